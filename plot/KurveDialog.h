#pragma once
// Dialog for one plot curve: name, source (a term on an identifier, or the
// database signal shown read-only), unit, colour and value axis.

#include "plot/core/PlotCurves.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class TChannelBox;
class TColorBox;
class TIdEdit;
class TMainServices;

class TKurveDialog : public QDialog {
    Q_OBJECT
public:
    TKurveDialog(TMainServices& services, const TCurveSetup& setup, QWidget* parent = nullptr);

    // The setup as edited; valid after OK.
    TCurveSetup Setup() const;

    void accept() override;

    QLineEdit* NameEdit;
    TIdEdit* IdEdit = nullptr;     // term curves
    QLineEdit* TermEdit = nullptr; // term curves
    TChannelBox* ChannelEdit;      // shown where there is a choice
    QLineEdit* UnitEdit;
    TColorBox* ColorBox;
    QCheckBox* AutoCheck;
    QDoubleSpinBox* LowSpin;
    QDoubleSpinBox* HighSpin;

private:
    TMainServices& FServices;
    TCurveSetup FSetup;
};
