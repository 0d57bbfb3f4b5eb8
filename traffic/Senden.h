#pragma once
// Send list window: messages composed in a grid, sent by click or
// automatically at their own intervals.

#include "app/ChildForm.h"
#include "traffic/core/SendeNachricht.h"

#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class TSendCellDelegate;
class TSendGrid;
class TSendListModel;
class TTimerThread;

class TSendenForm : public TChildForm {
    Q_OBJECT
public:
    explicit TSendenForm(TMainServices& services, QWidget* parent = nullptr);
    ~TSendenForm() override;

    QString ClassName() const override { return QStringLiteral("TSendenForm"); }
    void DisplaySettingsChanged() override;

    void NachrichtSenden(std::size_t index);
    void HinzufuegenBtnClick();
    void EntfernenBtnClick();
    void ListeLeeren();
    void LadenBtnClick();
    void SpeichernBtnClick();
    void DatenSpaltenAnpassen();
    // Takes what the send thread sent since the last look into the protocol
    // and the "TxMsg" counter (the periodic refresh does this).
    void CollectSent();

    const std::vector<TSendeNachricht>& Rows() const { return FRows; }
    std::vector<TSendeNachricht>& Rows() { return FRows; }
    TSendGrid* Grid() const { return FGrid; }
    QCheckBox* GeneralChecker() const { return FGeneralChecker; }
    const TTimerThread* TimerThread() const { return FTimerThread.get(); }
    // The refresh period that collects the send thread's sends.
    static constexpr int SentRefreshMs = 50;

private:
    void Toggle(int row, int column);
    void RowsReplaced();
    // Gives the send thread the rows as they now stand.
    void PublishRows();

    std::vector<TSendeNachricht> FRows;
    std::vector<uint32_t> FRowKeys; // per row, for the send thread
    uint32_t FNextKey = 1;
    std::vector<uint32_t> FSentIndices;
    TSendGrid* FGrid = nullptr;
    TSendListModel* FModel = nullptr;
    TSendCellDelegate* FDelegate = nullptr;
    QCheckBox* FGeneralChecker = nullptr;
    std::unique_ptr<TTimerThread> FTimerThread;
};
