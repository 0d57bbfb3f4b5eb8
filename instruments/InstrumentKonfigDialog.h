#pragma once
// What the two term-based configuration dialogs share: name, identifier,
// unit, term, colour and size, the term check on OK, and loading and saving
// instrument files. Each dialog adds its own section's controls.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <initializer_list>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TColorBox;
class TIdEdit;
class TIniFile;
class TMainServices;

class TInstrumentKonfigDialog : public QDialog {
    Q_OBJECT
public:
    // ownerClassName is written as Typ when saving.
    TInstrumentKonfigDialog(TMainServices& services, const QString& ownerClassName, QWidget* parent);

    QLineEdit* NameEdit;
    TIdEdit* CANIDEdit;
    QLineEdit* EinheitEdit;
    QLineEdit* BerechnungsTermEdit;
    TColorBox* ColorEdit;
    QComboBox* SizeEdit; // "klein", "mittel", "groß"; -1 none chosen
    QGroupBox* SkalaGroup;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;
    QPushButton* LadenBtn;
    QPushButton* SpeichernBtn;

    // The file name that saving proposes; empty when the dialog opens.
    QString InstrumentDateiName;

    // Puts an identifier in as text; the change handler parses it back.
    void SetCanId(uint32_t id);
    uint32_t CanId() const;
    // Selects a size entry; values outside 0..2 choose none.
    void SetSizeType(int32_t sizeType);

    void OKBtnClick();
    void LadenBtnClick();
    void SpeichernBtnClick();

protected:
    // The constructor builds the common rows, the group box and the buttons;
    // the dialog puts its own controls into SkalaGroup, then calls
    // FinishLayout with them in tab order.
    void FinishLayout(std::initializer_list<QWidget*> groupTabOrder, QSize clientSize);
    virtual void ReadKindSection(const TIniFile& file) = 0;
    virtual void WriteKindSection(TIniFile& file) const = 0;

private:
    TMainServices& FServices;
    QString FOwnerClassName;
    QGridLayout* FGrid;
};
