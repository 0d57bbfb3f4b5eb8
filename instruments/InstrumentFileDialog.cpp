#include "instruments/InstrumentFileDialog.h"

#include "app/ChannelBox.h"
#include "app/IdEdit.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/InstrumentFile.h"

#include <QLabel>
#include <QLineEdit>

TInstrumentFileDialog::TInstrumentFileDialog(TMainServices& services, const QString& ownerClassName,
                                             bool withTerm, QWidget* parent)
    : QDialog(parent), FServices(services), FOwnerClassName(ownerClassName), FWithTerm(withTerm) {
    NameEdit = new QLineEdit(this);
    CANIDEdit = new TIdEdit(services.DisplaySettings(), this);
    ChannelEdit = new TChannelBox(this);
    ChannelLabel = new QLabel(tr("Kanal"), this);
    ChannelLabel->setBuddy(ChannelEdit);
    SetChannel(QString());
}

QString TInstrumentFileDialog::Channel() const {
    return ChannelEdit->Choice();
}

void TInstrumentFileDialog::SetChannel(const QString& name) {
    const QStringList names = FServices.Channels().Names();
    ChannelEdit->SetChannels(names);
    ChannelEdit->SetChoice(name);
    const bool shown = TChannelBox::Needed(names, name);
    ChannelEdit->setVisible(shown);
    ChannelLabel->setVisible(shown);
}

TChannelChoice TInstrumentFileDialog::ChannelChoice() const {
    TChannelChoice choice;
    choice.SetName(Channel());
    choice.Resolve(FServices.Channels().Names());
    return choice;
}

uint32_t TInstrumentFileDialog::CanId() const {
    return CANIDEdit->Number();
}

void TInstrumentFileDialog::SetCanId(uint32_t id) {
    CANIDEdit->setText(FServices.DisplaySettings().FormatCanId(id));
}

void TInstrumentFileDialog::LadenBtnClick() {
    const QString fileName = AskInstrumentFileToLoad(FServices, this);
    if (fileName.isEmpty())
        return;
    const TIniFile file(fileName);
    const TInstrumentGeneral general = ReadInstrumentGeneral(file, FWithTerm);
    NameEdit->setText(general.Name);
    InstrumentDateiName = NameEdit->text();
    // The text counts as an edit: the number is parsed back at once.
    CANIDEdit->SetNumber(general.CanID);
    SetCanId(general.CanID);
    if (FWithTerm)
        SetTermText(general.Term);
    SetChannel(general.Channel);
    ReadKindSection(file);
}

void TInstrumentFileDialog::SpeichernBtnClick() {
    const QString fileName = AskInstrumentFileToSave(FServices, this, InstrumentDateiName, NameEdit->text());
    if (fileName.isEmpty())
        return;
    InstrumentDateiName = fileName;
    TIniFile file(fileName);
    TInstrumentGeneral general;
    general.Typ = FOwnerClassName;
    general.Name = NameEdit->text();
    general.CanID = CanId();
    general.Term = TermText();
    general.Channel = Channel();
    WriteInstrumentGeneral(file, general, FWithTerm);
    WriteKindSection(file);
    QString error;
    if (!file.UpdateFile(&error))
        FServices.Dialogs().ShowError(this, error);
}
