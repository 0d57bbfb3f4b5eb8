#pragma once
// The search bar of the "Protokoll" view (Ctrl+F): finds the next or
// previous row that matches a filter expression. It looks through the rows
// in slices on a timer, so the window stays responsive over millions of
// rows, and a search can be cancelled.

#include "traffic/core/ProtokollSearch.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class TDatabaseSet;
class TFilterEdit;

class TProtokollSuche : public QWidget {
    Q_OBJECT
public:
    // Searches the rows view shows.
    TProtokollSuche(const TProtokollStore& store, const TProtokollView& view, QWidget* parent = nullptr);

    void SetDatabases(const TDatabaseSet* databases);
    // The channels' names a search may name (index = a frame's channel).
    void SetChannels(const QStringList& names);
    // Where a search starts: the sequence number of the row now current
    // (TProtokollSearch::NoRow for none).
    void SetStartRow(std::function<uint64_t()> startRow) { FStartRow = std::move(startRow); }

    // Shows the bar with the field focused.
    void Open();
    // Cancels a running search and hides the bar.
    void Close();
    void FindNext() { Find(true); }
    void FindPrevious() { Find(false); }
    void Cancel();
    bool Running() const { return FSearch.State() == TProtokollSearch::TState::Running; }

    TFilterEdit* Edit() const { return FEdit; }
    QLabel* Status() const { return FStatus; }

signals:
    void Found(uint64_t seq);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Find(bool forward);
    void Slice();

    const TProtokollStore& FStore;
    const TProtokollView& FView;
    const TDatabaseSet* FDatabases = nullptr;
    QStringList FChannels;
    std::function<uint64_t()> FStartRow;
    TProtokollSearch FSearch;
    TFilterEdit* FEdit = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FNextBtn = nullptr;
    QPushButton* FPreviousBtn = nullptr;
    QPushButton* FCancelBtn = nullptr;
    QTimer* FSliceTimer = nullptr;
};
