#pragma once
// What the two term-based configuration dialogs share: unit, term, colour
// and size and the term check on OK, beside name, identifier and the
// instrument files of every configuration dialog. Each dialog adds its own
// section's controls.

#include "instruments/InstrumentFileDialog.h"
#include "instruments/core/SignalBinding.h"

#include <initializer_list>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class TColorBox;
class TLinesLabel;

class TInstrumentKonfigDialog : public TInstrumentFileDialog {
    Q_OBJECT
public:
    // ownerClassName is written as Typ when saving.
    TInstrumentKonfigDialog(TMainServices& services, const QString& ownerClassName, QWidget* parent);

    QLineEdit* EinheitEdit;
    QLineEdit* BerechnungsTermEdit;
    // Under the term: its value for the identifier's last frame, or its error.
    TLinesLabel* TermVorschauLabel;
    TColorBox* ColorEdit;
    QComboBox* SizeEdit; // "klein", "mittel", "groß"; -1 none chosen
    QGroupBox* SkalaGroup;
    QPushButton* OKBtn;
    QPushButton* AbbrechenBtn;
    QPushButton* LadenBtn;
    QPushButton* SpeichernBtn;
    // "Signal...": binds the instrument to a signal of the loaded databases;
    // "Signal lösen" returns to the term.
    QPushButton* SignalBtn;
    QPushButton* SignalLoesenBtn;
    TLinesLabel* SignalLabel; // the bound signal, or that the term decides

    // Selects a size entry; values outside 0..2 choose none.
    void SetSizeType(int32_t sizeType);

    // "Message.Signal"; empty: not bound. While the bound signal is in the
    // loaded databases it decides, not the term: the term is greyed (and
    // kept as it is) and the preview shows the signal's value.
    const QString& SignalName() const { return FSignalName; }
    void SetSignalName(const QString& name);
    bool SignalDecides() const;
    // What choosing a signal in the picker does: binds it and fills name,
    // identifier, unit and the kind's own controls (scale, decimals).
    virtual void ApplySignalDefaults(const TSignalDefaults& defaults);

    void OKBtnClick();
    void TermVorschauAktualisieren();
    void SignalBtnClick();
    void SignalLoesenBtnClick();

protected:
    // The constructor builds the common rows, the group box and the buttons;
    // the dialog puts its own controls into SkalaGroup, then calls
    // FinishLayout with them in tab order.
    void FinishLayout(std::initializer_list<QWidget*> groupTabOrder, QSize clientSize);
    QString TermText() const override;
    void SetTermText(const QString& term) override;

private:
    QGridLayout* FGrid;
    QString FSignalName;
    TSignalBinding FPreviewSignal; // the bound signal, for the preview
};
