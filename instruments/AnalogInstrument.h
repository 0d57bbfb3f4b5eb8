#pragma once
// Analog instrument: the term's value as the needle of a circular gauge.

#include "app/EmpfangPrototyp.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/InstrumentTerm.h"

class QAction;
class QMenu;
class TA3nalogGauge;
class TAnalogKonfigForm;

class TAnalogInstrumentForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    explicit TAnalogInstrumentForm(TMainServices& services, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TAnalogInstrumentForm"); }

    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
    void ApplyInstrumentFile(const TIniFile& file) override;

    void ApplySizeType(int32_t sizeType);
    void FormResize();

    void ConfigBtnClick();
    void AktivBtnClick();
    void DestroyBtnClick();

    // Fills a configuration dialog from the window, and takes its values
    // back as after OK.
    void FillDialog(TAnalogKonfigForm& dialog) const;
    void TakeBack(const TAnalogKonfigForm& dialog);

    bool Aktiv() const { return FAktiv; }
    uint32_t NachrichtenID() const { return FTerm.NachrichtenID; }
    QString Term() const { return FTerm.Term; }
    int32_t SizeType() const { return FSizeType; }
    QSize ClientSize() const;

    TA3nalogGauge* Gauge;
    QMenu* AnalogInstMenu;
    QAction* ConfigBtn;
    QAction* AktivBtn;
    QAction* DestroyBtn;

private:
    void Apply(const TInstrumentGeneral& general, const TScaleInstrumentSettings& settings);

    QWidget* FClient;
    TInstrumentTerm FTerm;
    bool FAktiv = true;
    int32_t FSizeType = INT32_MIN; // no measures applied yet
};
