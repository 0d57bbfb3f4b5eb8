#include "instruments/BitIndikator.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "displays/CaptionLed.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/InstrumentFile.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

constexpr TColor LedOffColor = 0xC0C0C0u; // silver

// The LED column: its size is its size hint, so the frame can fit around it.
class TLedColumn : public QWidget {
public:
    QSize sizeHint() const override { return size(); }
};

} // namespace

TBitIndikatorForm::TBitIndikatorForm(TMainServices& services, QWidget* parent)
    : TEmpfangPrototypForm(services, QStringLiteral("Bit Indikator"), parent) {
    RestrictTitleBar(*this, TTitleButton::Maximize);
    CloseOnlyByCommand();

    FClient = new TLedColumn;
    FClient->setFixedSize(EmptyClientWidth, EmptyClientHeight);
    setWidget(FClient);

    BitIndikMenu = new QMenu(this);
    ConfigBtn = BitIndikMenu->addAction(QStringLiteral("Konfiguration"));
    AktivBtn = BitIndikMenu->addAction(QStringLiteral("Aktiv"));
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    BitIndikMenu->addSeparator();
    DestroyBtn = BitIndikMenu->addAction(QStringLiteral("Löschen"));
    connect(ConfigBtn, &QAction::triggered, this, [this] { ConfigBtnClick(); });
    connect(AktivBtn, &QAction::triggered, this, [this] { AktivBtnClick(); });
    connect(DestroyBtn, &QAction::triggered, this, [this] { DestroyBtnClick(); });

    FClient->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FClient, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { BitIndikMenu->popup(FClient->mapToGlobal(pos)); });

    FitToClient(*this);
}

TBitIndikatorForm::~TBitIndikatorForm() = default;

void TBitIndikatorForm::ReceiveMessage(TNachricht* msg, bool&) {
    if (!FAktiv || msg->Id != FNachrichtenID)
        return;
    const size_t count = std::min(FLedDefinitionen.size(), FLedAnzeigen.size());
    for (size_t i = 0; i < count; ++i)
        FLedAnzeigen[i]->SetState(LedBitSet(FLedDefinitionen[i], msg->Data));
}

void TBitIndikatorForm::BuildLeds() {
    for (TCaptionLed* led : FLedAnzeigen)
        delete led;
    FLedAnzeigen.clear();
    if (FLedDefinitionen.empty())
        return;
    FLedAnzeigen.reserve(FLedDefinitionen.size());
    for (const TLedDefinition& def : FLedDefinitionen) {
        auto* led = new TCaptionLed(FClient);
        led->setGeometry(0, 0, TCaptionLed::DefaultWidth, TCaptionLed::DefaultHeight);
        led->SetOffColor(LedOffColor);
        led->SetOnColor(def.Farbe);
        led->SetCaption(def.Bezeichnung);
        led->SetState(false);
        led->show();
        FLedAnzeigen.push_back(led);
    }
    FormResize();
}

void TBitIndikatorForm::FormResize() {
    if (FLedAnzeigen.empty())
        return;
    const int h = FLedAnzeigen.front()->height();
    for (size_t i = 0; i < FLedAnzeigen.size(); ++i)
        FLedAnzeigen[i]->move(0, static_cast<int>(i) * h);
    FClient->setFixedSize(FLedAnzeigen.front()->width(), static_cast<int>(FLedAnzeigen.size()) * h);
    FitToClient(*this);
}

void TBitIndikatorForm::SaveState(QStringList& lines) {
    lines << QStringLiteral("Name=%1").arg(Caption());
    lines << QStringLiteral("NachrichtenID=%1").arg(FNachrichtenID);
    for (size_t i = 0; i < FLedDefinitionen.size(); ++i)
        lines << QStringLiteral("LED%1=%2").arg(i).arg(LedDefinitionToText(FLedDefinitionen[i]));
}

bool TBitIndikatorForm::LoadState(const QStringList& lines) {
    setWindowTitle(ReadStateString(lines, QStringLiteral("Name"), Caption()));
    FNachrichtenID = static_cast<uint32_t>(
        ReadStateInt(lines, QStringLiteral("NachrichtenID"), static_cast<int32_t>(FNachrichtenID)));
    FLedDefinitionen.clear();
    bool complete = true;
    for (const QString& line : lines) {
        if (!IsLedStateLine(line))
            continue;
        TLedDefinition led;
        if (!LedDefinitionFromStateLine(line, led)) {
            complete = false;
            break;
        }
        FLedDefinitionen.push_back(led);
    }
    // Also after an unreadable line: the LEDs show the definitions read so far.
    BuildLeds();
    SetCaption(Caption());
    return complete;
}

void TBitIndikatorForm::ApplyInstrumentFile(const TIniFile& file) {
    // As the dialog would load the file and hand it over on OK.
    const TInstrumentGeneral general = ReadInstrumentGeneral(file, false);
    FNachrichtenID = IdThroughDialog(Services().DisplaySettings(), general.CanID);
    FLedDefinitionen = ReadLedDefinitions(file);
    if (FLedDefinitionen.empty()) {
        TLedDefinition first;
        first.Bezeichnung = QStringLiteral("LED 1");
        first.Farbe = 255;
        FLedDefinitionen.push_back(first);
    }
    BuildLeds();
    SetCaption(general.Name);
}

void TBitIndikatorForm::ConfigBtnClick() {
    TBitKonfigForm dialog(Services(), this);
    dialog.NameEdit->setText(Caption());
    dialog.SetCanId(FNachrichtenID);
    dialog.LoadLedDefinitions(FLedDefinitionen);
    if (Services().Dialogs().RunDialog(dialog) != QDialog::Accepted)
        return;
    FNachrichtenID = dialog.CanId();
    dialog.StoreLedDefinitions(FLedDefinitionen);
    BuildLeds();
    SetCaption(dialog.NameEdit->text());
}

void TBitIndikatorForm::AktivBtnClick() {
    FAktiv = AktivBtn->isChecked();
}

void TBitIndikatorForm::DestroyBtnClick() {
    CloseByCommand();
}
