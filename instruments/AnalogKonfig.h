#pragma once
// "Instrumenten Konfiguration" of the scale instruments (analog instrument
// and oscillogram).

#include "instruments/InstrumentKonfigDialog.h"
#include "instruments/core/InstrumentFile.h"

class QCheckBox;
class QSpinBox;

class TAnalogKonfigForm : public TInstrumentKonfigDialog {
    Q_OBJECT
public:
    TAnalogKonfigForm(TMainServices& services, const QString& ownerClassName, QWidget* parent);

    QSpinBox* MinSkalaSpin;
    QSpinBox* MaxSkalaSpin;
    QSpinBox* SkalaTeilungSpin;
    QSpinBox* SkalaUnterteilungSpin;
    QSpinBox* IndMinSpin;
    QSpinBox* IndMaxSpin;
    QCheckBox* MinRangeCheck;
    QCheckBox* MidRangeCheck;
    QCheckBox* MaxRangeCheck;
    TColorBox* MinRangeColorEdit;
    TColorBox* MidRangeColorEdit;
    TColorBox* MaxRangeColorEdit;

    // The scale keys as the controls show them now, and back.
    TScaleInstrumentSettings ScaleSettings() const;
    void SetScaleSettings(const TScaleInstrumentSettings& settings);
    // Also the scale: its ends and divisions.
    void ApplySignalDefaults(const TSignalDefaults& defaults) override;

protected:
    void ReadKindSection(const TIniFile& file) override;
    void WriteKindSection(TIniFile& file) const override;
};
