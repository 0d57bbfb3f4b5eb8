/*
 * Declares the instrument window that puts a gauge on top of the term and signal handling of
 * TTermInstrumentForm. The base class calls in through the protected overrides, and the public
 * part serves configuration and saving.
 */
#pragma once
// Analog instrument: the term's value as the needle of a circular gauge.

#include "instruments/TermInstrumentForm.h"

class TA3nalogGauge;

class TAnalogInstrumentForm : public TTermInstrumentForm {
    Q_OBJECT
public:
    explicit TAnalogInstrumentForm(TMainServices& services, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TAnalogInstrumentForm"); }

    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;

    // Leaves the window size alone; call FormResize afterwards.
    void ApplySizeType(int32_t sizeType);
    void FormResize();

    // The dialog is a TAnalogKonfigForm.
    void FillDialog(TInstrumentKonfigDialog& dialog) const override;
    void TakeBack(const TInstrumentKonfigDialog& dialog) override;

    int32_t SizeType() const { return FSizeType; }

    // Set once in the constructor and used everywhere without a null check.
    TA3nalogGauge* Gauge;

protected:
    void ShowValue(int32_t value, const TNachricht& msg) override;
    void ShowSignalValue(const TSignalValue& value, const TSignal& signal, const TNachricht& msg) override;
    std::unique_ptr<TInstrumentKonfigDialog> CreateDialog() override;
    void ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) override;

private:
    void Apply(const TInstrumentGeneral& general, const TScaleInstrumentSettings& settings);

    // No real size type equals this start value, so the first ApplySizeType is not skipped as
    // unchanged.
    int32_t FSizeType = INT32_MIN; // no measures applied yet
};
