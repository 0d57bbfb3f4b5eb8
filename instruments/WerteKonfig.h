#pragma once
// "Instrumenten Konfiguration" of the value display.

#include "instruments/InstrumentKonfigDialog.h"
#include "instruments/core/InstrumentFile.h"

class QSpinBox;

class TWerteKonfigForm : public TInstrumentKonfigDialog {
    Q_OBJECT
public:
    TWerteKonfigForm(TMainServices& services, const QString& ownerClassName, QWidget* parent);

    QSpinBox* PrecDigitEdit; // 0 to 3

    TValueDisplaySettings ValueSettings() const;
    void SetValueSettings(const TValueDisplaySettings& settings);
    // Also the decimals the factor needs (at most the three the display offers).
    void ApplySignalDefaults(const TSignalDefaults& defaults) override;

protected:
    void ReadKindSection(const TIniFile& file) override;
    void WriteKindSection(TIniFile& file) const override;
};
