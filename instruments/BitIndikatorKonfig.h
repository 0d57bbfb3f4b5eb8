#pragma once
// "Bit Indikator Konfiguration": name, identifier and the LED definitions of
// a bit indicator, edited on the dialog's own copy.

#include "instruments/core/LedDefinition.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TMainServices;
class TLedTableModel;

class TBitKonfigForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int MaxLedCount = 23;

    explicit TBitKonfigForm(TMainServices& services, QWidget* parent = nullptr);
    ~TBitKonfigForm() override;

    // Copies the window's definitions in; an empty list changes nothing.
    void LoadLedDefinitions(const TLedDefinitions& list);
    // Copies the dialog's definitions out (never empty).
    void StoreLedDefinitions(TLedDefinitions& list) const;
    const TLedDefinitions& LedDefinitionen() const { return FLedDefinitionen; }

    // The number CANIDEdit carries beside its text.
    uint32_t CanId() const { return FCanId; }

    QString InstrumentDateiName;

    QLineEdit* NameEdit = nullptr;
    QLineEdit* CANIDEdit = nullptr;
    QTableView* BitNameGrid = nullptr;
    QComboBox* BitComboBox = nullptr;
    QComboBox* ColorBox = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* AbbrechenBtn = nullptr;
    QPushButton* LadenBtn = nullptr;
    QPushButton* SpeichernBtn = nullptr;
    QPushButton* HinzufuegenBtn = nullptr;
    QPushButton* EntfernenBtn = nullptr;

    void OKBtnClick();
    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void LadenBtnClick();
    void SpeichernBtnClick();

    // Opens the in-place editor of a colour, byte or bit cell.
    void BitNameGridSelectCell(int column, int row);
    void ComboBoxExit();
    void ColorBoxExit();
    // Caption editing in column 0; captions of 40 characters or more are dropped.
    void BitNameGridSetEditText(int row, const QString& text);

    // Whether an opened editor also opens its drop-down list (off in tests).
    void SetOpenEditorLists(bool open) { FOpenEditorLists = open; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddLedDefinition(unsigned n);
    void RowsChanged();
    void CANIDEditChange();
    void ShowCanIdFormatted();
    void CloseEditorList(QComboBox* box);
    void HideEditor(QComboBox* box);
    void TabFromEditor(QComboBox* box);

    TMainServices& FServices;
    TLedDefinitions FLedDefinitionen;
    TLedTableModel* FModel = nullptr;
    uint32_t FCanId = 0;
    int FEditorRow = -1;
    int FEditorColumn = -1;
    bool FOpenEditorLists = true;
    bool FHidingEditor = false;
};
