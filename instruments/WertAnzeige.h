#pragma once
// Value display: the term's value in seven-segment digits with a unit text.

#include "instruments/TermInstrumentForm.h"

class QLabel;
class TLEDDisplay;

class TWertAnzeigeForm : public TTermInstrumentForm {
    Q_OBJECT
public:
    static constexpr int Margin = 5;

    explicit TWertAnzeigeForm(TMainServices& services, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TWertAnzeigeForm"); }

    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;

    void ApplySizeType(int32_t sizeType);
    void FormResize();

    // The dialog is a TWerteKonfigForm.
    void FillDialog(TInstrumentKonfigDialog& dialog) const override;
    void TakeBack(const TInstrumentKonfigDialog& dialog) override;

    QString Einheit() const { return FEinheit; }
    int32_t SizeType() const { return FSizeType; }

    TLEDDisplay* LEDDisplay;
    QLabel* EinheitLabel;

protected:
    void ShowValue(int32_t value, const TNachricht& msg) override;
    // The physical value, and the value-table text instead of the unit
    // while the value has one.
    void ShowSignalValue(const TSignalValue& value, const TSignal& signal, const TNachricht& msg) override;
    void SignalChanged() override;
    std::unique_ptr<TInstrumentKonfigDialog> CreateDialog() override;
    void ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) override;

private:
    void SetColorLED(TColor color);
    void Apply(const TInstrumentGeneral& general, const TValueDisplaySettings& settings);

    QString FEinheit = QStringLiteral("x");
    // The value-table text shown (in the bound signal's database), null
    // while the unit is shown; compared only, to set the text on a change.
    const QString* FShownLabel = nullptr;
    int32_t FSizeType = INT32_MIN; // no measures applied yet
};
