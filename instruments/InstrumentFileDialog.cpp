#include "instruments/InstrumentFileDialog.h"

#include "app/IdEdit.h"
#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/IniFile.h"
#include "instruments/InstrumentWindowSupport.h"
#include "instruments/core/InstrumentFile.h"

#include <QLineEdit>

TInstrumentFileDialog::TInstrumentFileDialog(TMainServices& services, const QString& ownerClassName,
                                             bool withTerm, QWidget* parent)
    : QDialog(parent), FServices(services), FOwnerClassName(ownerClassName), FWithTerm(withTerm) {
    NameEdit = new QLineEdit(this);
    CANIDEdit = new TIdEdit(services.DisplaySettings(), this);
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
    WriteInstrumentGeneral(file, general, FWithTerm);
    WriteKindSection(file);
    QString error;
    if (!file.UpdateFile(&error))
        FServices.Dialogs().ShowError(this, error);
}
