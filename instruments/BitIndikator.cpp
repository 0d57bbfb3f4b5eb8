#include "instruments/BitIndikator.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "displays/CaptionLed.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/InstrumentFile.h"

#include <QAction>
#include <QCoreApplication>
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
    : TEmpfangPrototypForm(services, tr("Bit Indikator"), parent) {
    RestrictTitleBar(*this, TTitleButton::Maximize);
    CloseOnlyByCommand();

    FClient = new TLedColumn;
    FClient->setFixedSize(EmptyClientWidth, EmptyClientHeight);
    setWidget(FClient);

    BitIndikMenu = new QMenu(this);
    ConfigBtn = BitIndikMenu->addAction(tr("Konfiguration"));
    AktivBtn = BitIndikMenu->addAction(tr("Aktiv"));
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    BitIndikMenu->addSeparator();
    DestroyBtn = BitIndikMenu->addAction(tr("Löschen"));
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
    if (!FAktiv || !FChannel.Takes(msg->Channel))
        return;
    const size_t count = std::min(FLedDefinitionen.size(), FLedAnzeigen.size());
    if (FFirstBoundLed < 0) {
        if (msg->Id != FNachrichtenID)
            return;
        for (size_t i = 0; i < count; ++i)
            FLedAnzeigen[i]->SetState(LedBitSet(FLedDefinitionen[i], msg->Data, msg->Length));
        return;
    }
    // Bound LEDs follow their signal's message, the others the identifier.
    const TDatabaseSet& databases = Services().Databases();
    if (FLedSignals[static_cast<size_t>(FFirstBoundLed)].NeedsResolve(databases))
        ResolveLedSignals();
    const bool idMatches = msg->Id == FNachrichtenID;
    for (size_t i = 0; i < count; ++i) {
        const TSignalBinding& binding = FLedSignals[i];
        if (binding.IsResolved(databases)) {
            TSignalValue value;
            if (binding.Decode(*msg, value))
                FLedAnzeigen[i]->SetState(LedSignalLit(FLedDefinitionen[i], value.Raw));
        } else if (idMatches) {
            FLedAnzeigen[i]->SetState(LedBitSet(FLedDefinitionen[i], msg->Data, msg->Length));
        }
    }
}

bool TBitIndikatorForm::LedSignalActive(size_t i) const {
    return i < FLedSignals.size() && FLedSignals[i].IsResolved(Services().Databases());
}

void TBitIndikatorForm::DatabasesChanged() {
    if (FFirstBoundLed >= 0)
        ResolveLedSignals();
}

void TBitIndikatorForm::ChannelsChanged() {
    ResolveChannel();
    if (FFirstBoundLed >= 0)
        ResolveLedSignals();
}

void TBitIndikatorForm::SetChannel(const QString& name) {
    if (name == FChannel.Name())
        return;
    FChannel.SetName(name);
    ResolveChannel();
}

void TBitIndikatorForm::ResolveChannel() {
    FChannel.Resolve(Services().Channels().Names());
    if (FChannel.Missing())
        Services().ProtokollAddLine(MissingChannelText(Caption(), FChannel.Name()));
}

void TBitIndikatorForm::BindLedSignals() {
    FLedSignals.assign(FLedDefinitionen.size(), TSignalBinding());
    FFirstBoundLed = -1;
    for (size_t i = 0; i < FLedDefinitionen.size(); ++i) {
        FLedSignals[i].SetName(FLedDefinitionen[i].Signal);
        if (FFirstBoundLed < 0 && FLedSignals[i].IsBound())
            FFirstBoundLed = static_cast<int>(i);
    }
    if (FFirstBoundLed >= 0)
        ResolveLedSignals();
}

void TBitIndikatorForm::ResolveLedSignals() {
    const TDatabaseSet& databases = Services().Databases();
    for (TSignalBinding& binding : FLedSignals) {
        if (binding.IsBound() && binding.Resolve(databases, FChannel))
            Services().ProtokollAddLine(MissingSignalText(
                Caption(), binding.Name(), QCoreApplication::translate("SignalBinding", BitFallbackText)));
    }
}

void TBitIndikatorForm::BuildLeds() {
    BindLedSignals();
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
    if (!FChannel.Any())
        lines << QStringLiteral("Kanal=") + FChannel.Name();
    for (size_t i = 0; i < FLedDefinitionen.size(); ++i)
        lines << QStringLiteral("LED%1=%2").arg(i).arg(LedDefinitionToText(FLedDefinitionen[i]));
    for (size_t i = 0; i < FLedDefinitionen.size(); ++i)
        if (!FLedDefinitionen[i].Signal.isEmpty())
            lines << LedSignalKey(i) + u'=' + LedSignalText(FLedDefinitionen[i]);
}

bool TBitIndikatorForm::LoadState(const QStringList& lines) {
    setWindowTitle(ReadStateString(lines, QStringLiteral("Name"), Caption()));
    FNachrichtenID = static_cast<uint32_t>(
        ReadStateInt(lines, QStringLiteral("NachrichtenID"), static_cast<int32_t>(FNachrichtenID)));
    SetChannel(ReadStateString(lines, QStringLiteral("Kanal"), FChannel.Name()).trimmed());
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
    for (size_t i = 0; i < FLedDefinitionen.size(); ++i)
        LedSignalFromText(ReadStateString(lines, LedSignalKey(i), QString()), FLedDefinitionen[i]);
    // Also after an unreadable line: the LEDs show the definitions read so far.
    BuildLeds();
    SetCaption(Caption());
    return complete;
}

void TBitIndikatorForm::ApplyInstrumentFile(const TIniFile& file) {
    // As the dialog would load the file and hand it over on OK.
    const TInstrumentGeneral general = ReadInstrumentGeneral(file, false);
    FNachrichtenID = IdThroughDialog(Services().DisplaySettings(), general.CanID);
    SetCaption(general.Name);
    SetChannel(general.Channel);
    FLedDefinitionen = ReadLedDefinitions(file);
    if (FLedDefinitionen.empty()) {
        TLedDefinition first;
        first.Bezeichnung = QStringLiteral("LED 1");
        first.Farbe = 255;
        FLedDefinitionen.push_back(first);
    }
    SetCaption(general.Name);
    BuildLeds();
}

void TBitIndikatorForm::ConfigBtnClick() {
    TBitKonfigForm dialog(Services(), this);
    dialog.NameEdit->setText(Caption());
    dialog.SetCanId(FNachrichtenID);
    dialog.SetChannel(FChannel.Name());
    dialog.LoadLedDefinitions(FLedDefinitionen);
    if (Services().Dialogs().RunDialog(dialog) != QDialog::Accepted)
        return;
    FNachrichtenID = dialog.CanId();
    dialog.StoreLedDefinitions(FLedDefinitionen);
    // Named first: a missing signal or channel is reported under the new name.
    SetCaption(dialog.NameEdit->text());
    SetChannel(dialog.Channel());
    BuildLeds();
}

void TBitIndikatorForm::AktivBtnClick() {
    FAktiv = AktivBtn->isChecked();
}

void TBitIndikatorForm::DestroyBtnClick() {
    CloseByCommand();
}
