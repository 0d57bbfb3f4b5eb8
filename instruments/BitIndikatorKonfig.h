#pragma once
// "Bit Indikator Konfiguration": name, identifier and the LED definitions of
// a bit indicator, edited on the dialog's own copy.

#include "instruments/InstrumentFileDialog.h"
#include "instruments/core/LedDefinition.h"

#include <QPersistentModelIndex>
#include <QPointer>

class QLabel;
class QPushButton;
class QTableView;
struct TMessage;
class TLedCellDelegate;
class TLedTableModel;

class TBitKonfigForm : public TInstrumentFileDialog {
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

    QTableView* BitNameGrid = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* AbbrechenBtn = nullptr;
    QPushButton* LadenBtn = nullptr;
    QPushButton* SpeichernBtn = nullptr;
    QPushButton* HinzufuegenBtn = nullptr;
    QPushButton* EntfernenBtn = nullptr;
    // The current LED's signal: "Signal..." binds it, "Signal lösen" returns
    // it to its byte and bit; the label says which it shows.
    QPushButton* SignalBtn = nullptr;
    QPushButton* SignalLoesenBtn = nullptr;
    QLabel* SignalLabel = nullptr;

    void OKBtnClick();
    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void SignalBtnClick();
    void SignalLoesenBtnClick();

    // Binds LED row to a signal and names the LED after it: a 1-bit signal
    // as it is, another to the value-table entry chosen in a list (run
    // through the dialogs seam). False when the user cancels or the signal
    // has neither one bit nor a value table (said in a message).
    bool BindLed(int row, const TMessage& message, int signalIndex);

    // The drop-down editor open on a colour, byte or bit cell; null when none is.
    QWidget* CellEditor() const { return FEditor; }

    // Whether an opened editor also opens its drop-down list (off in tests).
    void SetOpenEditorLists(bool open) { FOpenEditorLists = open; }

protected:
    void ReadKindSection(const TIniFile& file) override;
    void WriteKindSection(TIniFile& file) const override;

private:
    void AddLedDefinition(unsigned n);
    void RowsChanged();
    // The colour, byte and bit cells are edited in place as soon as they
    // become current; the editor goes when it is left.
    void OpenCellEditor(const QModelIndex& index);
    void CloseCellEditor();
    // The LED the signal buttons act on: the grid's current row, else the first.
    int SignalRow() const;
    void ShowLedSignal();

    TLedDefinitions FLedDefinitionen;
    TLedTableModel* FModel = nullptr;
    TLedCellDelegate* FDelegate = nullptr;
    QPointer<QWidget> FEditor;
    QPersistentModelIndex FEditorIndex;
    bool FOpenEditorLists = true;
};
