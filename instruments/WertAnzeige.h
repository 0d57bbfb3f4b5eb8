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
    std::unique_ptr<TInstrumentKonfigDialog> CreateDialog() override;
    void ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) override;

private:
    void SetColorLED(TColor color);
    void Apply(const TInstrumentGeneral& general, const TValueDisplaySettings& settings);

    QString FEinheit = QStringLiteral("x");
    int32_t FSizeType = INT32_MIN; // no measures applied yet
};
