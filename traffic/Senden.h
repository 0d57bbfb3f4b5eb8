#pragma once
// Send list window: messages composed in a grid, sent by click or
// automatically at their own intervals.

#include "app/ChildForm.h"
#include "app/MainServices.h"
#include "traffic/core/SendeNachricht.h"
#include "traffic/core/TimerThread.h"

#include <bitset>
#include <memory>
#include <unordered_map>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class TSendCellDelegate;
class TSendGrid;
class TSendListModel;
struct TMessage;

class TSendenForm : public TChildForm {
    Q_OBJECT
public:
    explicit TSendenForm(TMainServices& services, QWidget* parent = nullptr);
    ~TSendenForm() override;

    QString ClassName() const override { return QStringLiteral("TSendenForm"); }
    void DisplaySettingsChanged() override;
    void DatabasesChanged() override;
    // Automatic sending waits while no adapter sends on a row's channel,
    // and says so.
    void ConnectionChanged() override { PublishRows(); }
    // The "Kanal" column, the rows' channel names and readiness.
    void ChannelsChanged() override;
    // The rows, kept with the layout.
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;

    void NachrichtSenden(std::size_t index);
    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void ListeLeeren();
    void LadenBtnClick();
    void SpeichernBtnClick();
    void DatenSpaltenAnpassen();
    // "Nachricht aus Datenbank...": a row for a message chosen in the picker.
    void NachrichtAusDatenbank();
    // "Signale bearbeiten...": the row's bytes as its message's signals.
    void SignaleBearbeiten(int row);
    // The database message of a row's identifier; null if none knows it.
    const TMessage* MessageOfRow(int row) const;
    // The row's fields that count with each automatic send (for this run only).
    std::vector<TCounterField> CountersOfRow(int row) const;
    // Takes what the send thread sent since the last look into the protocol
    // and the "TxMsg" counter (the periodic refresh does this).
    void CollectSent();

    const std::vector<TSendeNachricht>& Rows() const { return FRows; }
    std::vector<TSendeNachricht>& Rows() { return FRows; }
    TSendGrid* Grid() const { return FGrid; }
    QCheckBox* GeneralChecker() const { return FGeneralChecker; }
    // Under the buttons: why automatic sending waits; hidden while it sends.
    QLabel* WaitNote() const { return FWaitNote; }
    const TTimerThread* TimerThread() const { return FTimerThread.get(); }
    QAction* NachrichtAusDatenbankAction() const { return FActNachrichtAusDb; }
    QAction* SignaleBearbeitenAction() const { return FActSignaleBearbeiten; }
    // The refresh period that collects the send thread's sends.
    static constexpr int SentRefreshMs = 50;

private:
    void Toggle(int row, int column);
    void RowsReplaced();
    void ReplaceRows(std::vector<TSendeNachricht> rows);
    // Gives the send thread the rows as they now stand.
    void PublishRows();
    // Gives rows appended or dropped by direct access keys at the end.
    void SyncRowKeys();
    void UpdateActions();
    // waiting: the channels with rows that would send automatically now.
    void ShowWaitNote(const std::bitset<256>& waiting);
    // More than one channel to tell apart: the table's or the rows'.
    bool SeveralChannels() const;
    // "Kanal" and "FD" shown where needed.
    void UpdateOptionalColumns();
    // The lines and cells of the rows from first to last (an FD row's bytes).
    void UpdateRowShapes(int first, int last);
    // Why a frame did not go out (German, for the user).
    static QString NotSentReason(TSendReadiness readiness, int32_t result);

    std::vector<TSendeNachricht> FRows;
    std::vector<uint32_t> FRowKeys; // per row, for the send thread
    uint32_t FNextKey = 1;
    // Counter marks by row key: the send-list file has no place for them.
    std::unordered_map<uint32_t, std::vector<TCounterField>> FCounters;
    std::vector<uint32_t> FSentIndices;
    QAction* FActNachrichtAusDb = nullptr;
    QAction* FActSignaleBearbeiten = nullptr;
    TSendGrid* FGrid = nullptr;
    TSendListModel* FModel = nullptr;
    TSendCellDelegate* FDelegate = nullptr;
    QCheckBox* FGeneralChecker = nullptr;
    QLabel* FWaitNote = nullptr;
    std::unique_ptr<TTimerThread> FTimerThread;
};
