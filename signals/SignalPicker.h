#pragma once
// The signal picker: every signal of the loaded databases in one list,
// filtered as the user types (signal name, message name, identifier), each
// with its unit, range and comment. Shared by every window that binds to a
// signal; it returns names, which the caller keeps and resolves itself.
//
// Run it through the dialogs seam so tests can answer it, e.g.
//   PickSignal(Services().Databases(), this,
//              [this](QDialog& d) { return Services().Dialogs().RunDialog(d); });

#include "signals/core/DatabaseSet.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TSignalListModel;

struct TSignalChoice {
    QString Message;
    QString Signal; // empty when a message was picked
    uint32_t Id = 0;
    bool Extended = false;

    // "Message.Signal", as TDatabaseSet::FindSignal takes it.
    QString QualifiedName() const { return Message + QLatin1Char('.') + Signal; }
};

// What the picker lists: every signal, or every message.
enum class TPickerKind { Signal, Message };

// One choice, or any number (a window that takes many, as the plot).
enum class TPickerChoices { One, Many };

class TSignalPicker : public QDialog {
    Q_OBJECT
public:
    // Reads the names it shows at construction; keeps no pointer into the set
    // beyond the dialog's own run. channels: the messages of those channels'
    // databases.
    explicit TSignalPicker(const TDatabaseSet& databases, QWidget* parent = nullptr,
                           TPickerKind kind = TPickerKind::Signal,
                           TPickerChoices choices = TPickerChoices::One, TChannelMask channels = AllChannels);
    ~TSignalPicker() override;

    // Selects a signal when the list has it (e.g. the one bound now).
    void SetCurrent(const QString& message, const QString& signal);
    // As if typed into the filter field.
    void SetFilter(const QString& text);
    // Rows shown under the filter, and selecting one of them.
    int ShownCount() const;
    void SelectShown(int row);
    // Text of a shown row's cell, as the list shows it.
    QString ShownText(int row, int column) const;

    // The selected signal; none while nothing is selected. After typing, the
    // row whose name is what was typed is selected (else the first row), so
    // Return takes it.
    std::optional<TSignalChoice> Choice() const;
    // Choosing many: each row has a check box (a click or the space bar in
    // the list), ticks stay through later filtering. The ticked rows in the
    // order they were ticked, or the selected row while none is ticked.
    void SetShownChecked(int row, bool checked);
    bool ShownChecked(int row) const;
    std::vector<TSignalChoice> Choices() const;

    QLineEdit* FilterEdit() const { return FFilter; }
    QTableView* List() const { return FList; }
    QPushButton* OkButton() const { return FOk; }

    enum TColumn { ColSignal, ColMessage, ColId, ColUnit, ColRange, ColComment, ColumnCount };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter(const QString& text);
    void UpdateOk();
    void UpdateCount();

    TSignalListModel* FModel = nullptr;
    QLineEdit* FFilter = nullptr;
    QTableView* FList = nullptr;
    QLabel* FCount = nullptr;
    QPushButton* FOk = nullptr;
    bool FMany = false;
};

// Runs the picker with run (the dialogs seam's RunDialog) and returns the
// chosen signal, or none when cancelled. current: "Message.Signal" to select
// at the start, may be empty; channels as for TSignalPicker.
std::optional<TSignalChoice> PickSignal(const TDatabaseSet& databases, QWidget* parent,
                                        const std::function<int(QDialog&)>& run,
                                        const QString& currentMessage = QString(),
                                        const QString& currentSignal = QString(),
                                        TChannelMask channels = AllChannels);

// The same for any number of signals at once; empty when cancelled.
std::vector<TSignalChoice> PickSignals(const TDatabaseSet& databases, QWidget* parent,
                                       const std::function<int(QDialog&)>& run,
                                       TChannelMask channels = AllChannels);

// The same for a message: the choice names no signal.
std::optional<TSignalChoice> PickMessage(const TDatabaseSet& databases, QWidget* parent,
                                         const std::function<int(QDialog&)>& run,
                                         TChannelMask channels = AllChannels);
