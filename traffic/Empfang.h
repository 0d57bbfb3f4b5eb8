#pragma once
// Receive list window: received traffic by identifier or in arrival order.

#include "app/EmpfangPrototyp.h"
#include "traffic/core/ReceiveStores.h"

class QPushButton;
class QRadioButton;
class QTimer;
class TRxGrid;

class TEmpfangForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    enum class TAnsicht { IdListe, Protokoll };
    enum TColumn { ColId = 0, ColDlc = 1, ColD0 = 2, ColRm = 10, ColZeit = 11, ColAscii = 12 };

    explicit TEmpfangForm(TMainServices& services, QWidget* parent = nullptr);
    ~TEmpfangForm() override;

    QString ClassName() const override { return QStringLiteral("TEmpfangForm"); }
    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    void DisplaySettingsChanged() override;
    void RxSettingsChanged() override;

    void ListeLeeren();
    void SpeichernBtnClick();
    void RefreshTimerTimer();
    void DatenSpaltenAnpassen();
    void ASCIISpalteAnpassen();
    void AuffrischrateSetzen(int rateMs);

    void SetAnsicht(TAnsicht ansicht);
    TAnsicht Ansicht() const { return FAnsicht; }
    std::size_t Count() const;
    // Text of a data cell as painted (row counts from 0 below the title row).
    QString CellText(int column, std::size_t row) const;
    bool RowIsRemote(std::size_t row) const;

    const TProtokollStore& Protokoll() const { return FProtokoll; }
    const TIdListStore& IdListe() const { return FIdListe; }
    TRxGrid* Grid() const { return FGrid; }
    QRadioButton* IdListRadio() const { return FIdListRadio; }
    QRadioButton* ProtokollRadio() const { return FProtokollRadio; }

private:
    void PaintCell(QPainter& p, const QRect& rect, int column, int row);
    void ScheduleRefresh();

    TAnsicht FAnsicht = TAnsicht::IdListe;
    TProtokollStore FProtokoll;
    TIdListStore FIdListe;
    TRxGrid* FGrid = nullptr;
    QRadioButton* FIdListRadio = nullptr;
    QRadioButton* FProtokollRadio = nullptr;
    QPushButton* FListeLeerenBtn = nullptr;
    QPushButton* FSpeichernBtn = nullptr;
    QTimer* FRefreshTimer = nullptr;
    QTimer* FFollowTimer = nullptr;
    bool FFollowEveryMessage = true;
    bool FRefreshQueued = false;
};
