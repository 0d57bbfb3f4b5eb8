#include "instruments/InstrumentKonfigDialog.h"

#include "app/ChannelBox.h"
#include "app/IdEdit.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/LinesLabel.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/InstrumentTerm.h"
#include "instruments/core/SignalBinding.h"
#include "instruments/core/TermPreview.h"
#include "signals/core/DatabaseSet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The preview follows new frames this often while the dialog is open.
constexpr int PreviewRefreshMs = 500;
} // namespace

TInstrumentKonfigDialog::TInstrumentKonfigDialog(TMainServices& services, const QString& ownerClassName,
                                                 QWidget* parent)
    : TInstrumentFileDialog(services, ownerClassName, true, parent) {
    setWindowTitle(tr("Instrumenten Konfiguration"));
    EinheitEdit = new QLineEdit(this);
    BerechnungsTermEdit = new QLineEdit(this);
    // Two lines for the message: the dialog has a fixed size.
    TermVorschauLabel = new TLinesLabel(2, this);
    ColorEdit = new TColorBox(this);
    SizeEdit = new QComboBox(this);
    SizeEdit->addItems({tr("klein"), tr("mittel"), tr("groß")});
    SizeEdit->setCurrentIndex(-1);
    SkalaGroup = new QGroupBox(this);
    SignalBtn = new QPushButton(tr("Signal..."), this);
    SignalLoesenBtn = new QPushButton(tr("Signal lösen"), this);
    // "Message.Signal" names are long: two lines, cut with the name as tooltip.
    SignalLabel = new TLinesLabel(2, this);
    connect(SignalBtn, &QPushButton::clicked, this, &TInstrumentKonfigDialog::SignalBtnClick);
    connect(SignalLoesenBtn, &QPushButton::clicked, this, &TInstrumentKonfigDialog::SignalLoesenBtnClick);

    OKBtn = new QPushButton(services.ButtonImage(BtnOk), tr("OK"), this);
    AbbrechenBtn = new QPushButton(services.ButtonImage(BtnCancel), tr("Abbrechen"), this);
    LadenBtn = new QPushButton(services.ButtonImage(BtnLoad), tr("Laden"), this);
    SpeichernBtn = new QPushButton(services.ButtonImage(BtnSave), tr("Speichern"), this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TInstrumentKonfigDialog::OKBtnClick);
    connect(AbbrechenBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(LadenBtn, &QPushButton::clicked, this, &TInstrumentKonfigDialog::LadenBtnClick);
    connect(SpeichernBtn, &QPushButton::clicked, this, &TInstrumentKonfigDialog::SpeichernBtnClick);

    FGrid = new QGridLayout(this);
    const std::pair<const char*, QWidget*> rows[] = {
        {QT_TR_NOOP("Name"), NameEdit},
        {QT_TR_NOOP("ID"), CANIDEdit},
        {"", ChannelEdit},
        {QT_TR_NOOP("Einheit"), EinheitEdit},
        {QT_TR_NOOP("Berechnungs-Term"), BerechnungsTermEdit},
        {"", TermVorschauLabel},
        {QT_TR_NOOP("Farbe"), ColorEdit},
        {QT_TR_NOOP("Größe"), SizeEdit},
    };
    int row = 0;
    for (const auto& [caption, control] : rows) {
        if (control == ChannelEdit) {
            FGrid->addWidget(ChannelLabel, row, 0);
        } else if (*caption) {
            auto* label = new QLabel(tr(caption), this);
            label->setBuddy(control);
            FGrid->addWidget(label, row, 0);
        }
        FGrid->addWidget(control, row, 1);
        ++row;
    }
    // The signal's name gets the row's whole width, its buttons the next row.
    auto* signalCaption = new QLabel(tr("Signal"), this);
    signalCaption->setBuddy(SignalBtn);
    FGrid->addWidget(signalCaption, row, 0, Qt::AlignTop);
    FGrid->addWidget(SignalLabel, row++, 1);
    auto* signalButtons = new QHBoxLayout;
    signalButtons->addStretch(1);
    signalButtons->addWidget(SignalBtn);
    signalButtons->addWidget(SignalLoesenBtn);
    FGrid->addLayout(signalButtons, row++, 1);
    FGrid->addWidget(SkalaGroup, row++, 0, 1, 2);
    FGrid->setRowStretch(row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {OKBtn, AbbrechenBtn, LadenBtn, SpeichernBtn})
        buttons->addWidget(button);
    FGrid->addLayout(buttons, row, 0, 1, 2);

    connect(BerechnungsTermEdit, &QLineEdit::textChanged, this,
            &TInstrumentKonfigDialog::TermVorschauAktualisieren);
    connect(CANIDEdit, &QLineEdit::textChanged, this, &TInstrumentKonfigDialog::TermVorschauAktualisieren);
    // Another channel has other databases: the signal is looked up there.
    connect(ChannelEdit, &QComboBox::currentIndexChanged, this, [this] { SetSignalName(FSignalName); });
    auto* vorschauTimer = new QTimer(this);
    connect(vorschauTimer, &QTimer::timeout, this, &TInstrumentKonfigDialog::TermVorschauAktualisieren);
    vorschauTimer->start(PreviewRefreshMs);
    SetSignalName(QString());
}

void TInstrumentKonfigDialog::SetSignalName(const QString& name) {
    FSignalName = name;
    FPreviewSignal.SetName(name);
    FPreviewSignal.Resolve(Services().Databases(), ChannelChoice());
    SignalLabel->SetLinesText(name.isEmpty() ? tr("keins (Berechnungs-Term)") : name);
    SignalLoesenBtn->setEnabled(!name.isEmpty());
    const bool decides = SignalDecides();
    BerechnungsTermEdit->setEnabled(!decides);
    BerechnungsTermEdit->setToolTip(
        decides
            ? tr("Das Signal %1 bestimmt den Wert; \"Signal lösen\" gibt den Berechnungs-Term wieder frei.")
                  .arg(name)
            : QString());
    TermVorschauAktualisieren();
}

bool TInstrumentKonfigDialog::SignalDecides() const {
    return !FSignalName.isEmpty() &&
           bool(Services().Databases().FindSignal(FSignalName, ChannelChoice().Mask()));
}

void TInstrumentKonfigDialog::ApplySignalDefaults(const TSignalDefaults& defaults) {
    NameEdit->setText(defaults.Name);
    SetCanId(defaults.CanID);
    EinheitEdit->setText(defaults.Unit);
    SetSignalName(defaults.Reference);
}

void TInstrumentKonfigDialog::SignalBtnClick() {
    TSignalRef chosen;
    if (PickInstrumentSignal(Services(), this, FSignalName, ChannelChoice().Mask(), chosen))
        ApplySignalDefaults(SignalDefaultsOf(*chosen.Message, chosen.Signal));
}

void TInstrumentKonfigDialog::SignalLoesenBtnClick() {
    SetSignalName(QString());
}

void TInstrumentKonfigDialog::TermVorschauAktualisieren() {
    const TDatabaseSet& databases = Services().Databases();
    if (FPreviewSignal.NeedsResolve(databases))
        FPreviewSignal.Resolve(databases, ChannelChoice());
    TNachricht last;
    if (FPreviewSignal.IsResolved(databases)) {
        // The signal's own message decides, whatever the ID field says.
        const bool found = Services().LastMessage(
            FPreviewSignal.Message().Id, databases.InUseOn(FPreviewSignal.Message()) & ChannelChoice().Mask(),
            last);
        TSignalValue value;
        const bool carried = found && FPreviewSignal.Decode(last, value);
        TermVorschauLabel->SetLinesText(
            SignalPreviewText(FPreviewSignal.Signal(), found, carried ? &value : nullptr));
        TermVorschauLabel->SetTextColor(palette().color(QPalette::WindowText));
        return;
    }
    const bool found = Services().LastMessage(CanId(), ChannelChoice().Mask(), last);
    const TTermPreview preview = PreviewTerm(BerechnungsTermEdit->text(), found ? &last : nullptr);
    TermVorschauLabel->SetLinesText(PreviewText(preview));
    TermVorschauLabel->SetTextColor(preview.Kind == TTermPreview::TKind::Failed
                                        ? QColor(0xc0, 0x00, 0x00)
                                        : palette().color(QPalette::WindowText));
}

void TInstrumentKonfigDialog::FinishLayout(std::initializer_list<QWidget*> groupTabOrder, QSize clientSize) {
    QWidget* previous = NameEdit;
    auto chain = [&previous](QWidget* next) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget* w : {static_cast<QWidget*>(CANIDEdit), static_cast<QWidget*>(ChannelEdit),
                       static_cast<QWidget*>(EinheitEdit), static_cast<QWidget*>(BerechnungsTermEdit)})
        chain(w);
    for (QWidget* w : groupTabOrder)
        chain(w);
    for (QWidget* w : {static_cast<QWidget*>(OKBtn), static_cast<QWidget*>(AbbrechenBtn),
                       static_cast<QWidget*>(LadenBtn), static_cast<QWidget*>(SpeichernBtn),
                       static_cast<QWidget*>(ColorEdit), static_cast<QWidget*>(SizeEdit),
                       static_cast<QWidget*>(SignalBtn), static_cast<QWidget*>(SignalLoesenBtn)})
        chain(w);
    setFixedSize(sizeHint().expandedTo(clientSize));
}

void TInstrumentKonfigDialog::SetSizeType(int32_t sizeType) {
    SizeEdit->setCurrentIndex(sizeType >= 0 && sizeType <= 2 ? sizeType : -1);
}

void TInstrumentKonfigDialog::OKBtnClick() {
    InstrumentDateiName.clear();
    QString failure;
    int start = 0, length = 0;
    // While the signal decides, the greyed term is not the user's to mend:
    // it stays as it is, checked again once the signal is let go.
    if (SignalDecides() || CheckTerm(BerechnungsTermEdit->text(), failure, start, length)) {
        accept();
        return;
    }
    Services().Dialogs().ShowError(this, failure);
    BerechnungsTermEdit->setFocus();
    if (length > 0)
        BerechnungsTermEdit->setSelection(start, length);
    else
        BerechnungsTermEdit->deselect();
}

QString TInstrumentKonfigDialog::TermText() const {
    return BerechnungsTermEdit->text();
}

void TInstrumentKonfigDialog::SetTermText(const QString& term) {
    BerechnungsTermEdit->setText(term);
}
