#pragma once
// Value display: the term's value in seven-segment digits with a unit text.

#include "app/EmpfangPrototyp.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/InstrumentTerm.h"

class QAction;
class QLabel;
class QMenu;
class TLEDDisplay;
class TWerteKonfigForm;

class TWertAnzeigeForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    static constexpr int Margin = 5;

    explicit TWertAnzeigeForm(TMainServices& services, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TWertAnzeigeForm"); }

    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
    void ApplyInstrumentFile(const TIniFile& file) override;

    void ApplySizeType(int32_t sizeType);
    void FormResize();

    void ConfigBtnClick();
    void AktivBtnClick();
    void DestroyBtnClick();

    void FillDialog(TWerteKonfigForm& dialog) const;
    void TakeBack(const TWerteKonfigForm& dialog);

    bool Aktiv() const { return FAktiv; }
    uint32_t NachrichtenID() const { return FTerm.NachrichtenID; }
    QString Term() const { return FTerm.Term; }
    QString Einheit() const { return FEinheit; }
    int32_t SizeType() const { return FSizeType; }
    QSize ClientSize() const;

    TLEDDisplay* LEDDisplay;
    QLabel* EinheitLabel;
    QMenu* WertAnzMenu;
    QAction* ConfigBtn;
    QAction* AktivBtn;
    QAction* DestroyBtn;

private:
    void SetColorLED(TColor color);
    void Apply(const TInstrumentGeneral& general, const TValueDisplaySettings& settings);

    QWidget* FClient;
    TInstrumentTerm FTerm;
    bool FAktiv = true;
    QString FEinheit = QStringLiteral("x");
    int32_t FSizeType = INT32_MIN; // no measures applied yet
};
