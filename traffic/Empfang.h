#pragma once
// Receive list window: received traffic by identifier or in arrival order.

#include "app/EmpfangPrototyp.h"
#include "traffic/core/ReceiveStores.h"

#include <QElapsedTimer>

class QCheckBox;
class TFilterBar;
class TProtokollSuche;
class QPushButton;
class QRadioButton;
class QTimer;
class TRxGrid;

class TEmpfangForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    enum class TAnsicht { IdListe, Protokoll };
    enum TColumn {
        ColId = 0,
        ColDlc = 1,
        ColD0 = 2,
        ColRm = 10,
        ColZeit = 11,
        ColAscii = 12,
        ColMin = 13,
        ColMax = 14
    };

    explicit TEmpfangForm(TMainServices& services, QWidget* parent = nullptr);
    ~TEmpfangForm() override;

    QString ClassName() const override { return QStringLiteral("TEmpfangForm"); }
    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    // The filter's text, kept with the layout.
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;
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
    // "ID Liste": highlight strength 0..255 of a data byte now; whether a row is overdue now.
    int ByteHighlight(std::size_t row, int byte) const;
    bool RowIsOverdue(std::size_t row) const;
    // The figures of a row's timing, as its tooltip shows them.
    QString RowToolTip(std::size_t row) const;
    void SetHighlightChanges(bool on);
    void SetShowTiming(bool on);

    const TProtokollStore& Protokoll() const { return FProtokoll; }
    const TIdListStore& IdListe() const { return FIdListe; }
    TRxGrid* Grid() const { return FGrid; }
    TFilterBar* FilterBar() const { return FFilterBar; }
    // The search bar of the "Protokoll" view.
    TProtokollSuche* Suche();
    // Frames the filter held back since it was applied or the list emptied.
    uint64_t HeldBack() const { return FHeldBack; }
    // "Protokoll": the row the search found last, if it is still kept.
    bool FoundRow(std::size_t& row) const;
    QRadioButton* IdListRadio() const { return FIdListRadio; }
    QRadioButton* ProtokollRadio() const { return FProtokollRadio; }
    QCheckBox* AenderungenCheck() const { return FAenderungenCheck; }
    QCheckBox* ZeitverhaltenCheck() const { return FZeitverhaltenCheck; }

private:
    void PaintCell(QPainter& p, const QRect& rect, int column, int row);
    void ScheduleRefresh();
    void UpdateTimingColumns();
    bool HighlightActive() const;
    bool TimingActive() const;
    QString SaveFilter() const;
    // Writes the "Protokoll" rows in the format the extension names, in the
    // background; the error text or empty.
    QString SaveProtokoll(const QString& path);
    void OpenSearch();
    void ShowFound(uint64_t seq);

    TAnsicht FAnsicht = TAnsicht::IdListe;
    TProtokollStore FProtokoll;
    TIdListStore FIdListe;
    TRxGrid* FGrid = nullptr;
    QRadioButton* FIdListRadio = nullptr;
    QRadioButton* FProtokollRadio = nullptr;
    QPushButton* FListeLeerenBtn = nullptr;
    QPushButton* FSpeichernBtn = nullptr;
    QCheckBox* FAenderungenCheck = nullptr;
    QCheckBox* FZeitverhaltenCheck = nullptr;
    // Wall clock of byte changes and of the bus time while no frame comes.
    QElapsedTimer FClock;
    QTimer* FRefreshTimer = nullptr;
    QTimer* FFollowTimer = nullptr;
    QTimer* FTimingTimer = nullptr;
    TFilterBar* FFilterBar = nullptr;
    TProtokollSuche* FSuche = nullptr;
    QTimer* FHeldBackTimer = nullptr;
    uint64_t FHeldBack = 0;
    uint64_t FFoundSeq = ~uint64_t(0);
    bool FFollowEveryMessage = true;
    bool FRefreshQueued = false;
    bool FSaving = false;
};
