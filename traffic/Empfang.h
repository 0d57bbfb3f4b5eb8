#pragma once
// Receive list window: received traffic by identifier or in arrival order.

#include "app/EmpfangPrototyp.h"
#include "displays/CellTextPainter.h"
#include "traffic/core/ProtokollView.h"
#include "traffic/core/ReceiveStores.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <vector>

class QCheckBox;
class QLabel;
class TFilterBar;
class TProtokollSuche;
class QPushButton;
class QRadioButton;
class QTimer;
class TFrameGridTimer;
class TRxGrid;
class TSignalPane;
struct TMessage;

class TEmpfangForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    enum class TAnsicht { IdListe, Protokoll };
    enum TColumn {
        ColKanal = 0, // the channel's name, while more than one is configured
        ColId = 1,
        ColName = 2, // the message's name, while a database is loaded
        ColDlc = 3,
        ColD0 = 4, // D0..D7; a longer frame takes a line per eight bytes
        ColRm = 12,
        ColArt = 13, // FD, BRS, ESI, Tx, once the list can see such frames
        ColZeit = 14,
        ColAscii = 15,
        ColMin = 16,
        ColMax = 17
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
    void DatabasesChanged() override;
    void ChannelsChanged() override;
    // Says when the "Protokoll" rows reached their bound.
    QString PlaybackEnded() override;

    void ListeLeeren();
    void SpeichernBtnClick();
    void RefreshTimerTimer();
    void DatenSpaltenAnpassen();
    void ASCIISpalteAnpassen();
    void AuffrischrateSetzen(int rateMs);

    void SetAnsicht(TAnsicht ansicht);
    TAnsicht Ansicht() const { return FAnsicht; }
    std::size_t Count() const;
    // Text of a data cell as painted (row counts from 0 below the title row);
    // a row of several lines has them joined by "\n".
    QString CellText(int column, std::size_t row) const;
    // The lines a row takes: one per eight data bytes.
    int RowLineCount(std::size_t row) const;
    bool RowIsRemote(std::size_t row) const;
    // "ID Liste": highlight strength 0..255 of a data byte (0..63) now; whether a row is overdue now.
    int ByteHighlight(std::size_t row, int byte) const;
    bool RowIsOverdue(std::size_t row) const;
    // The figures of a row's timing, as its tooltip shows them.
    QString RowToolTip(std::size_t row) const;
    // A cell's tool tip: a row's timing, or all bytes of a frame whose
    // lines the list cannot show whole.
    QString CellToolTip(int column, std::size_t row) const;
    // The database message of a row; null when no loaded database knows it.
    const TMessage* RowMessage(std::size_t row) const;
    // Shows the current row's signals in the signal pane.
    void UpdateSignalPane();
    void SetHighlightChanges(bool on);
    void SetShowTiming(bool on);

    const TProtokollStore& Protokoll() const { return FProtokoll; }
    // The "Protokoll" rows the filter shows; a new filter is laid over them in slices.
    const TProtokollView& View() const { return FView; }
    QLabel* DroppedLabel() const { return FDroppedLabel; }
    const TIdListStore& IdListe() const { return FIdListe; }
    TRxGrid* Grid() const { return FGrid; }
    TFilterBar* FilterBar() const { return FFilterBar; }
    // The search bar of the "Protokoll" view.
    TProtokollSuche* Suche();
    // Frames the filter held back since it was applied or the list emptied.
    uint64_t HeldBack() const { return FHeldBack; }
    // "Protokoll": the row the search found last, if it is still kept.
    bool FoundRow(std::size_t& row) const;
    TSignalPane* SignalPane() const { return FSignalPane; }
    QRadioButton* IdListRadio() const { return FIdListRadio; }
    QRadioButton* ProtokollRadio() const { return FProtokollRadio; }
    QCheckBox* AenderungenCheck() const { return FAenderungenCheck; }
    QCheckBox* ZeitverhaltenCheck() const { return FZeitverhaltenCheck; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintCell(QPainter& p, const QRect& rect, int column, int row);
    void ScheduleRefresh();
    void UpdateTimingColumns();
    // The name column as wide as the loaded databases' longest message name
    // (within bounds); the name column, or else the last one, takes the
    // room the window has beyond the columns.
    void FitNameColumn();
    void UpdateStretchColumn();
    // The "Kanal" column with more than one channel, the "Art" column once
    // a channel has a data bit rate or a frame came that needs it.
    void UpdateChannelColumns();
    bool HighlightActive() const;
    bool TimingActive() const;
    QString SaveFilter() const;
    // Writes the "Protokoll" rows in the format the extension names, in the
    // background; the error text or empty.
    QString SaveProtokoll(const QString& path);
    void OpenSearch();
    void ShowFound(uint64_t seq);
    // The cycle time the database gives for a row's message, 0 if none.
    uint32_t RowCycleMs(std::size_t row) const;
    void ResolveRowMessages();
    // The sequence number of the current "Protokoll" row, NoRow for none.
    uint64_t CurrentSeq() const;
    // A new filter in effect goes over the rows kept.
    void ApplyFilterToRows();
    void FilterPassSlice();
    void ShowFilteredRows(uint64_t currentSeq);
    void ShowFilterNote();
    void ShowDropped();
    QString DroppedText() const;

    TAnsicht FAnsicht = TAnsicht::IdListe;
    TProtokollStore FProtokoll;
    TProtokollView FView;
    QTimer* FFilterPass = nullptr;
    QLabel* FDroppedLabel = nullptr;
    TIdListStore FIdListe;
    TRxGrid* FGrid = nullptr;
    TSignalPane* FSignalPane = nullptr;
    // Beside the "ID Liste" rows: each row's message, looked up when the row
    // appears and again when the databases change, never per frame.
    std::vector<const TMessage*> FRowMessages;
    QRadioButton* FIdListRadio = nullptr;
    QRadioButton* FProtokollRadio = nullptr;
    QPushButton* FListeLeerenBtn = nullptr;
    QPushButton* FSpeichernBtn = nullptr;
    QCheckBox* FAenderungenCheck = nullptr;
    QCheckBox* FZeitverhaltenCheck = nullptr;
    // Wall clock of byte changes and of the bus time while no frame comes.
    QElapsedTimer FClock;
    TFrameGridTimer* FRefreshTimer = nullptr;
    QTimer* FFollowTimer = nullptr;
    TCellTextPainter FAsciiText;                                            // in the fixed font
    QFont FFixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont); // asked once, not per cell
    TFrameGridTimer* FTimingTimer = nullptr;
    TFilterBar* FFilterBar = nullptr;
    TProtokollSuche* FSuche = nullptr;
    TFrameGridTimer* FHeldBackTimer = nullptr;
    uint64_t FHeldBack = 0;
    uint64_t FFoundSeq = ~uint64_t(0);
    // The flags of every frame taken (and whether one came on another
    // channel than the first), for the "Art" and "Kanal" columns; those the
    // columns were last set for.
    uint8_t FSeenFlags = 0;
    uint8_t FColumnsSeenFlags = 0;
    bool FFollowEveryMessage = true;
    bool FSizedInArea = false; // the default size was set again with the frame
    bool FRefreshQueued = false;
    bool FSaving = false;
};
