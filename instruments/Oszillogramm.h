#pragma once
// Oscillogram: keeps every value of the term with its time stamp and draws
// the newest ones as a scrolling trace over a grid.

#include "instruments/TermInstrumentForm.h"
#include "instruments/core/OscillogramPlot.h"

#include <QImage>
#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;

class TOszillogrammForm : public TTermInstrumentForm {
    Q_OBJECT
public:
    static constexpr int Margin = 5;
    static constexpr QPoint PlotOrigin{6, 36};

    explicit TOszillogrammForm(TMainServices& services, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TOszillogrammForm"); }

    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;

    void DrawGrid();
    // Composes the plot now and asks for its copy to the screen with the
    // next paint cycle.
    void FormPaint();
    void ClearSamples();

    void SpeichernBtnClick();
    void LoeschenBtnClick();

    // The dialog is a TAnalogKonfigForm; only the scale ends are the window's.
    void FillDialog(TInstrumentKonfigDialog& dialog) const override;
    void TakeBack(const TInstrumentKonfigDialog& dialog) override;

    // Follows the check box.
    bool Aktiv() const override;
    int32_t MinWert() const { return FMinWert; }
    int32_t MaxWert() const { return FMaxWert; }
    const TSampleStore& Messwerte() const { return FMesswerte; }
    const QString& LogDateiName() const { return FLogDateiName; }
    // The pictures, composed up to the newest sample.
    const QImage& PlotBild();
    const QImage& GitterBild() const { return FGitterBild; }

    QCheckBox* AktivChecker;
    QPushButton* SpeichernBtn;
    QPushButton* LoeschenBtn;
    QPushButton* KonfigBtn;
    QFrame* RahmenBevel;

protected:
    void ShowValue(int32_t value, const TNachricht& msg) override;
    // Samples are whole numbers: the physical value, rounded.
    void ShowSignalValue(const TSignalValue& value, const TSignal& signal, const TNachricht& msg) override;
    void Deactivate() override;
    std::unique_ptr<TInstrumentKonfigDialog> CreateDialog() override;
    void ApplyFile(const TInstrumentGeneral& general, const TIniFile& file) override;

private:
    void Apply(const TInstrumentGeneral& general, int32_t minWert, int32_t maxWert);
    void ComposeIfNeeded();

    QWidget* FPlotView;
    int32_t FMinWert = 0;
    int32_t FMaxWert = 10000;
    TSampleStore FMesswerte;
    QString FLogDateiName;
    std::vector<uint32_t> FPlotPixels;
    std::vector<uint32_t> FGridPixels;
    QImage FPlotBild;   // over FPlotPixels
    QImage FGitterBild; // over FGridPixels
    bool FPlotStale = true;
};
