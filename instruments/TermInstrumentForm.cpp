#include "instruments/TermInstrumentForm.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "instruments/InstrumentKonfigDialog.h"
#include "instruments/InstrumentWindowSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

TTermInstrumentForm::TTermInstrumentForm(TMainServices& services, const QString& caption, QWidget* parent)
    : TEmpfangPrototypForm(services, caption, parent), FClient(new QWidget) {
    setWidget(FClient);
}

QSize TTermInstrumentForm::ClientSize() const {
    return FClient->size();
}

void TTermInstrumentForm::ReceiveMessage(TNachricht* msg, bool&) {
    if (!Aktiv())
        return;
    if (FSignal.IsBound()) {
        const TDatabaseSet& databases = Services().Databases();
        if (FSignal.NeedsResolve(databases))
            ResolveSignal();
        if (FSignal.IsResolved(databases)) {
            TSignalValue value;
            if (FSignal.Decode(*msg, value))
                ShowSignalValue(value, FSignal.Signal(), *msg);
            return;
        }
    }
    int32_t value = 0;
    switch (FTerm.Evaluate(*msg, value)) {
    case TInstrumentTerm::TResult::Ignored:
        return;
    case TInstrumentTerm::TResult::Value:
        ShowValue(value, *msg);
        return;
    case TInstrumentTerm::TResult::Failed:
        // Inactive before the box, so messages arriving meanwhile are ignored.
        Deactivate();
        Services().Dialogs().ShowError(this, FTerm.FailureText());
        return;
    }
}

void TTermInstrumentForm::ChannelsChanged() {
    ResolveChannel();
    if (FSignal.IsBound())
        ResolveSignal();
}

void TTermInstrumentForm::ApplyInstrumentFile(const TIniFile& file) {
    TInstrumentGeneral general = ReadInstrumentGeneral(file);
    general.CanID = IdThroughDialog(Services().DisplaySettings(), general.CanID);
    general.Signal = ReadInstrumentSignal(file);
    ApplyFile(general, file);
}

void TTermInstrumentForm::DatabasesChanged() {
    if (FSignal.IsBound())
        ResolveSignal();
}

bool TTermInstrumentForm::SignalActive() const {
    return FSignal.IsResolved(Services().Databases());
}

void TTermInstrumentForm::SetSignal(const QString& name) {
    if (name == FSignal.Name() && !FSignal.NeedsResolve(Services().Databases()))
        return;
    FSignal.SetName(name);
    ResolveSignal();
}

void TTermInstrumentForm::SetChannel(const QString& name) {
    if (name == FTerm.Channel.Name())
        return;
    FTerm.Channel.SetName(name);
    ResolveChannel();
    // The signal is looked up again in that channel's databases.
    FSignal.SetName(QString());
}

void TTermInstrumentForm::ResolveChannel() {
    FTerm.Channel.Resolve(Services().Channels().Names());
    if (FTerm.Channel.Missing())
        Services().ProtokollAddLine(MissingChannelText(Caption(), FTerm.Channel.Name()));
}

void TTermInstrumentForm::ResolveSignal() {
    if (FSignal.Resolve(Services().Databases(), FTerm.Channel))
        Services().ProtokollAddLine(MissingSignalText(
            Caption(), FSignal.Name(), QCoreApplication::translate("SignalBinding", TermFallbackText)));
    SignalChanged();
}

void TTermInstrumentForm::ConfigBtnClick() {
    const std::unique_ptr<TInstrumentKonfigDialog> dialog = CreateDialog();
    FillDialog(*dialog);
    if (Services().Dialogs().RunDialog(*dialog) == QDialog::Accepted)
        TakeBack(*dialog);
}

void TTermInstrumentForm::AktivBtnClick() {
    FAktiv = AktivBtn->isChecked();
}

void TTermInstrumentForm::DestroyBtnClick() {
    CloseByCommand();
}

void TTermInstrumentForm::FillDialog(TInstrumentKonfigDialog& dialog) const {
    dialog.NameEdit->setText(Caption());
    dialog.SetCanId(FTerm.NachrichtenID);
    dialog.SetChannel(FTerm.Channel.Name());
    dialog.BerechnungsTermEdit->setText(FTerm.Term);
    dialog.SetSignalName(FSignal.Name());
}

void TTermInstrumentForm::SetUpMenuInstrument(Qt::GlobalColor background) {
    RestrictTitleBar(*this, TTitleButton::Minimize);
    CloseOnlyByCommand();
    FClient->setAutoFillBackground(true);
    QPalette palette = FClient->palette();
    palette.setColor(QPalette::Window, background);
    FClient->setPalette(palette);

    InstrumentMenu = new QMenu(this);
    ConfigBtn = InstrumentMenu->addAction(tr("Konfigurieren"), this, &TTermInstrumentForm::ConfigBtnClick);
    AktivBtn = InstrumentMenu->addAction(tr("Aktiv"), this, &TTermInstrumentForm::AktivBtnClick);
    AktivBtn->setCheckable(true);
    AktivBtn->setChecked(true);
    InstrumentMenu->addSeparator();
    DestroyBtn = InstrumentMenu->addAction(tr("Löschen"), this, &TTermInstrumentForm::DestroyBtnClick);
    FClient->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FClient, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { InstrumentMenu->popup(FClient->mapToGlobal(pos)); });
}

TInstrumentGeneral TTermInstrumentForm::GeneralFrom(const TInstrumentKonfigDialog& dialog) const {
    TInstrumentGeneral general;
    general.Name = dialog.NameEdit->text();
    general.CanID = dialog.CanId();
    general.Term = dialog.BerechnungsTermEdit->text();
    general.Signal = dialog.SignalName();
    general.Channel = dialog.Channel();
    return general;
}

void TTermInstrumentForm::ApplyGeneral(const TInstrumentGeneral& general) {
    SetCaption(general.Name);
    FTerm.NachrichtenID = general.CanID;
    FTerm.Term = general.Term;
    SetChannel(general.Channel);
    SetSignal(general.Signal);
}

void TTermInstrumentForm::SaveNameAndId(QStringList& lines) const {
    lines << QStringLiteral("Name=") + Caption()
          << QStringLiteral("NachrichtenID=") + QString::number(FTerm.NachrichtenID);
    if (!FTerm.Channel.Any())
        lines << QStringLiteral("Kanal=") + FTerm.Channel.Name();
}

QString TTermInstrumentForm::TermLine() const {
    return QStringLiteral("Term=") + FTerm.Term;
}

void TTermInstrumentForm::SaveSignalLine(QStringList& lines) const {
    if (FSignal.IsBound())
        lines << QStringLiteral("Signal=") + FSignal.Name();
}

TInstrumentGeneral TTermInstrumentForm::LoadGeneral(const QStringList& lines) const {
    TInstrumentGeneral general;
    general.Name = ReadStateString(lines, QStringLiteral("Name"), Caption());
    general.CanID = static_cast<uint32_t>(
        ReadStateInt(lines, QStringLiteral("NachrichtenID"), static_cast<int32_t>(FTerm.NachrichtenID)));
    general.Term = ReadStateString(lines, QStringLiteral("Term"), FTerm.Term);
    general.Signal = ReadStateString(lines, QStringLiteral("Signal"), FSignal.Name()).trimmed();
    general.Channel = ReadStateString(lines, QStringLiteral("Kanal"), FTerm.Channel.Name()).trimmed();
    return general;
}

int32_t TTermInstrumentForm::DialogSizeType(int32_t sizeType) {
    return sizeType < 0 || sizeType > 2 ? -1 : sizeType;
}
