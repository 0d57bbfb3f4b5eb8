#include "traffic/Senden.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "signals/SignalPicker.h"
#include "traffic/SendGrid.h"
#include "traffic/SignalEditor.h"
#include "traffic/core/SendListLayout.h"
#include "traffic/core/SignalRows.h"
#include "traffic/core/TimerThread.h"
#include "traffic/core/TrafficCsv.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>

namespace {
const char* const CsvFilter = QT_TRANSLATE_NOOP("TSendenForm", "CAN-Log (*.csv);;Alle Dateien (*.*)");
}

TSendenForm::TSendenForm(TMainServices& services, QWidget* parent)
    : TChildForm(services, tr("Senden"), parent) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* kopfPanel = new QWidget;
    kopfPanel->setFixedHeight(46);
    auto* kopf = new QHBoxLayout(kopfPanel);
    kopf->setContentsMargins(4, 2, 4, 2);
    auto button = [&](TButtonPicture picture, const QString& caption, void (TSendenForm::*slot)()) {
        auto* b = new QPushButton(services.ButtonImage(picture), caption);
        connect(b, &QPushButton::clicked, this, slot);
        kopf->addWidget(b);
        return b;
    };
    button(BtnAdd, tr("Hinzufügen"), &TSendenForm::HinzufuegenBtnClick);
    button(BtnRemove, tr("Entfernen"), &TSendenForm::EntfernenBtnClick);
    button(BtnCancel, tr("Liste Leeren"), &TSendenForm::ListeLeeren);
    button(BtnLoad, tr("Laden"), &TSendenForm::LadenBtnClick);
    button(BtnSave, tr("Speichern"), &TSendenForm::SpeichernBtnClick);
    FGeneralChecker = new QCheckBox(tr("General Auto Aktiv"));
    FGeneralChecker->setToolTip(tr("Aktiviert die Autosenden Funktion."));
    kopf->addWidget(FGeneralChecker);
    kopf->addStretch();
    layout->addWidget(kopfPanel);
    // A line of its own under the buttons, where it has the window's width.
    FWaitNote = new QLabel;
    FWaitNote->setObjectName(QStringLiteral("WaitNote"));
    FWaitNote->setContentsMargins(6, 0, 6, 4);
    FWaitNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    FWaitNote->hide();
    layout->addWidget(FWaitNote);

    FGrid = new TSendGrid;
    FModel = new TSendListModel(FRows, services, this);
    FDelegate = new TSendCellDelegate(FRows, services, FGrid->GedrueckteZeile, this);
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(FDelegate);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setFrameShape(QFrame::NoFrame);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->HasRows = [this] { return !FRows.empty(); };
    FGrid->SendRequested = [this](int row) { NachrichtSenden(static_cast<std::size_t>(row)); };
    FGrid->ToggleRequested = [this](int row, int column) { Toggle(row, column); };
    FGrid->IdDoubleClicked = [this](int row) {
        if (!MessageOfRow(row))
            return false;
        SignaleBearbeiten(row);
        return true;
    };
    FActNachrichtAusDb = new QAction(tr("Nachricht aus Datenbank..."), this);
    FActSignaleBearbeiten = new QAction(tr("Signale bearbeiten..."), this);
    connect(FActNachrichtAusDb, &QAction::triggered, this, &TSendenForm::NachrichtAusDatenbank);
    connect(FActSignaleBearbeiten, &QAction::triggered, this,
            [this] { SignaleBearbeiten(FGrid->currentIndex().row()); });
    FGrid->addAction(FActNachrichtAusDb);
    FGrid->addAction(FActSignaleBearbeiten);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FGrid->setToolTip(QStringList{tr("ID - Idenifier"), tr("DLC - Länge der CAN-Nachricht"),
                                  tr("Dx - Daten der Nachricht"), tr("Rem - Remote"),
                                  tr("Auto - Schaltet das automatische Senden der Nachricht ein bzw. aus"),
                                  tr("Intrv - Interval, indem die Nachricht wiederholt gesendet wird"),
                                  tr("Senden - Nachricht sofort senden")}
                          .join(QLatin1Char('\n')));
    layout->addWidget(FGrid);
    setWidget(content);
    // The design minimum, or wider where the head row's captions need it.
    setMinimumSize(QSize(570, 160).expandedTo(minimumSizeHint()));
    resize(720, 260);

    HinzufuegenBtnClick();
    FGrid->setColumnWidth(SendColId, 80);
    FGrid->setColumnWidth(SendColDlc, 27);
    DatenSpaltenAnpassen();
    FGrid->setColumnWidth(SendColRem, 30);
    FGrid->setColumnWidth(SendColAuto, 30);
    FGrid->setColumnWidth(SendColInterval, 56);
    FGrid->setColumnWidth(SendColSenden, 56);
    FGrid->setColumnWidth(SendColFd, FGrid->fontMetrics().horizontalAdvance(FdCellText([] {
        TSendeNachricht brs;
        brs.FrameFlags = MsgFlagFd | MsgFlagBrs;
        return brs;
    }())) + 8);
    // The channel first, the kind of frame beside its length; both shown
    // only where needed.
    QHeaderView* head = FGrid->horizontalHeader();
    head->moveSection(head->visualIndex(SendColKanal), 0);
    head->moveSection(head->visualIndex(SendColFd), head->visualIndex(SendColDlc) + 1);
    UpdateOptionalColumns();
    FGrid->setCurrentIndex(FModel->index(0, 0));

    FTimerThread = std::make_unique<TTimerThread>(services.TransmitPort());
    // Every change of a row reaches the model: each one goes to the thread.
    connect(FModel, &QAbstractItemModel::dataChanged, this, &TSendenForm::PublishRows);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TSendenForm::PublishRows);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TSendenForm::PublishRows);
    connect(FGeneralChecker, &QCheckBox::toggled, this, &TSendenForm::PublishRows);
    connect(FModel, &QAbstractItemModel::dataChanged, this, &TSendenForm::UpdateActions);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TSendenForm::UpdateActions);
    // A row's kind and length decide its lines and which columns show.
    connect(
        FModel, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) { UpdateRowShapes(from.row(), to.row()); });
    connect(FModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int from, int to) { UpdateRowShapes(from, to); });
    connect(FModel, &QAbstractItemModel::modelReset, this,
            [this] { UpdateRowShapes(0, int(FRows.size()) - 1); });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TSendenForm::UpdateActions);
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &TSendenForm::CollectSent);
    refresh->start(SentRefreshMs);
    PublishRows();
    UpdateActions();
}

// Stop() comes first, so that the last CollectSent() picks up what was sent until then. The thread
// object is released last because CollectSent() still reads from it.
TSendenForm::~TSendenForm() {
    FTimerThread->Stop();
    CollectSent(); // the last sends still count
    FTimerThread.reset();
}

// Gives new rows a key and drops surplus keys from the end: 3 keys for 5 rows gain two from
// FNextKey. It can't tell which row was removed, so code that deletes inside the list must erase
// that row's key itself. With keys 4, 5, 6 and row 0 deleted, trimming here would leave 4, 5 and
// shift the counters to the wrong rows.
void TSendenForm::SyncRowKeys() {
    while (FRowKeys.size() < FRows.size())
        FRowKeys.push_back(FNextKey++);
    FRowKeys.resize(FRows.size());
}

void TSendenForm::PublishRows() {
    if (!FTimerThread)
        return;
    SyncRowKeys();
    // Without an adapter that sends on its channel, a row waits (its
    // countdown stands still) and goes on where it stood once it sends again.
    std::array<TSendReadiness, 256> readiness;
    std::bitset<256> asked;
    auto readinessOf = [&](uint8_t channel) {
        if (!asked.test(channel)) {
            readiness[channel] = Services().ChannelSendReadiness(channel);
            asked.set(channel);
        }
        return readiness[channel];
    };
    const bool general = FGeneralChecker->isChecked();
    const TIdFormat idFormat = Services().DisplaySettings().IdFormat();
    std::vector<TAutoSendRow> rows(FRows.size());
    std::bitset<256> waiting;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        TAutoSendRow& r = rows[i];
        r.Key = FRowKeys[i];
        r.Index = uint32_t(i);
        r.Msg = BuildSendMessage(FRows[i], idFormat);
        r.IntervalMs = FRows[i].Interval;
        const bool wanted = general && (FRows[i].Flags & SendFlagAuto);
        const bool ready = wanted && readinessOf(FRows[i].Channel) == TSendReadiness::Ready;
        r.Active = ready;
        if (wanted && !ready)
            waiting.set(FRows[i].Channel);
        if (const auto counters = FCounters.find(r.Key); counters != FCounters.end())
            r.Counters = counters->second;
    }
    ShowWaitNote(waiting);
    FTimerThread->SetRows(std::move(rows));
}

void TSendenForm::CollectSent() {
    if (!FTimerThread)
        return;
    FSentIndices.clear();
    const uint64_t sent = FTimerThread->TakeSent(FSentIndices);
    for (uint32_t index : FSentIndices)
        Services().ProtokollAddLine(tr("Senden Nr.: %1").arg(index));
    if (sent)
        Services().AddTxCount(uint32_t(sent));
}

void TSendenForm::NachrichtSenden(std::size_t index) {
    if (index >= FRows.size())
        return;
    const TCanFrame frame = BuildSendMessage(FRows[index], Services().DisplaySettings().IdFormat());
    const int32_t result = Services().SendMessages(&frame, 1);
    if (result < 0) {
        // Not counted: "TxMsg" counts what an adapter took.
        const QString reason = NotSentReason(Services().ChannelSendReadiness(frame.Channel), result);
        Services().ProtokollAddWarning(
            SeveralChannels() ? tr("Senden Nr.: %1 nicht gesendet (%2): %3")
                                    .arg(index)
                                    .arg(SendChannelText(FRows[index], Services().Channels()), reason)
                              : tr("Senden Nr.: %1 nicht gesendet: %2").arg(index).arg(reason));
        return;
    }
    Services().ProtokollAddLine(tr("Senden Nr.: %1").arg(index));
    Services().IncrementTxCount();
}

QString TSendenForm::NotSentReason(TSendReadiness readiness, int32_t result) {
    switch (readiness) {
    case TSendReadiness::NotConnected:
        return tr("kein Adapter verbunden");
    case TSendReadiness::ListenOnly:
        return tr("Lauschmodus (listen only)");
    case TSendReadiness::Ready:
        break;
    }
    if (result == -4)
        return tr("der Kanal sendet kein CAN FD (Datenrate aus)");
    return result == -2 ? tr("Sendepuffer des Adapters voll")
                        : tr("der Adapter sendet nicht (Fehlercode %1)").arg(result);
}

bool TSendenForm::SeveralChannels() const {
    return Services().Channels().Count() > 1 ||
           std::any_of(FRows.begin(), FRows.end(), [](const TSendeNachricht& r) { return r.Channel != 0; });
}

void TSendenForm::ShowWaitNote(const std::bitset<256>& waiting) {
    const bool general = FGeneralChecker->isChecked();
    if (!SeveralChannels()) {
        // One channel: whenever its adapter does not send.
        const TSendReadiness readiness = Services().ChannelSendReadiness(0);
        const bool wait = general && readiness != TSendReadiness::Ready;
        if (wait)
            FWaitNote->setText(tr("Automatisches Senden wartet: %1").arg(NotSentReason(readiness, 0)));
        FWaitNote->setVisible(wait);
        return;
    }
    // Several: the channels whose rows would send.
    QStringList parts;
    for (int channel = 0; channel < int(waiting.size()); ++channel)
        if (waiting.test(std::size_t(channel))) {
            TSendeNachricht on;
            on.Channel = uint8_t(channel);
            parts << tr("%1: %2").arg(SendChannelText(on, Services().Channels()),
                                      NotSentReason(Services().ChannelSendReadiness(channel), 0));
        }
    if (!parts.isEmpty())
        FWaitNote->setText(tr("Automatisches Senden wartet auf %1").arg(parts.join(QStringLiteral("; "))));
    FWaitNote->setVisible(general && !parts.isEmpty());
}

void TSendenForm::UpdateOptionalColumns() {
    const TChannelTable& channels = Services().Channels();
    const bool fdChannel = std::any_of(channels.All().begin(), channels.All().end(),
                                       [](const TChannel& c) { return c.DataKbits > 0; });
    const bool fdRow =
        std::any_of(FRows.begin(), FRows.end(), [](const TSendeNachricht& r) { return r.Fd(); });
    FGrid->setColumnHidden(SendColKanal, !SeveralChannels());
    FGrid->setColumnHidden(SendColFd, !fdChannel && !fdRow);
    int width = FGrid->fontMetrics().horizontalAdvance(TSendListModel::tr("Kanal"));
    for (const QString& name : channels.Names())
        width = std::max(width, FGrid->fontMetrics().horizontalAdvance(name));
    FGrid->setColumnWidth(SendColKanal, width + 8);
}

void TSendenForm::UpdateRowShapes(int first, int last) {
    for (int row = std::max(first, 0); row <= last && std::size_t(row) < FRows.size(); ++row) {
        const TSendeNachricht& r = FRows[std::size_t(row)];
        // An FD row's bytes are one cell over D0..D7, eight to a line.
        const int span = r.Fd() ? SendColD7 - SendColD0 + 1 : 1;
        if (FGrid->columnSpan(row, SendColD0) != span)
            FGrid->setSpan(row, SendColD0, 1, span);
        const int height = RowLines(r) * TSendGrid::DefaultRowHeight;
        if (FGrid->rowHeight(row) != height)
            FGrid->setRowHeight(row, height);
    }
    UpdateOptionalColumns();
}

void TSendenForm::ChannelsChanged() {
    UpdateOptionalColumns();
    PublishRows(); // which channels send may have changed
    FGrid->viewport()->update();
}

void TSendenForm::Toggle(int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= FRows.size())
        return;
    if (column == SendColRem)
        ToggleRem(FRows[row]);
    else if (column == SendColAuto)
        ToggleAuto(FRows[row]);
    else if (column == SendColFd)
        ToggleFd(FRows[row]);
    FModel->RowChanged(row);
}

void TSendenForm::HinzufuegenBtnClick() {
    if (FRows.empty()) {
        // The blank row of an emptied list becomes the new row.
        FModel->BeginReset();
        FRows.emplace_back();
        FModel->EndReset();
        return;
    }
    // On the channel of the row the user is on.
    const int current = FGrid->currentIndex().row();
    TSendeNachricht added;
    if (current >= 0 && std::size_t(current) < FRows.size())
        added.Channel = FRows[std::size_t(current)].Channel;
    FRows.push_back(added);
    const int row = static_cast<int>(FRows.size()) - 1;
    FModel->RowsAppended(row, row);
}

// Removing the only row puts a new blank one in its place, while ListeLeeren() leaves the vector
// empty. The new row gets its own key when the reset publishes the list.
void TSendenForm::EntfernenBtnClick() {
    const int row = FGrid->currentIndex().row();
    if (row < 0 || static_cast<std::size_t>(row) >= FRows.size())
        return;
    // Read before the reset, which drops the current cell.
    const int column = FGrid->currentIndex().column();
    FModel->BeginReset();
    FRows.erase(FRows.begin() + row);
    // The counters go first, since the key is needed to find them. Both must be gone before
    // EndReset(), because that signal publishes the rows with their keys.
    if (std::size_t(row) < FRowKeys.size()) {
        FCounters.erase(FRowKeys[std::size_t(row)]);
        FRowKeys.erase(FRowKeys.begin() + row);
    }
    if (FRows.empty())
        FRows.emplace_back();
    FModel->EndReset();
    // The cursor stays at the same position or moves to the new last row: deleting row 2 of 3
    // gives min(2, 1) = 1.
    FGrid->setCurrentIndex(FModel->index(std::min(row, static_cast<int>(FRows.size()) - 1), column));
}

// Keys and counters are cleared inside the reset, so the publish that EndReset() sets off already
// hands over an empty list. Rows added later start with new keys and no counters.
void TSendenForm::ListeLeeren() {
    FModel->BeginReset();
    FRows.clear();
    FRowKeys.clear();
    FCounters.clear();
    FModel->EndReset();
}

void TSendenForm::RowsReplaced() {
    FModel->BeginReset();
    FModel->EndReset();
    // The reset has dropped the current cell. The index is valid for an empty list too, as the
    // model still reports one row.
    FGrid->setCurrentIndex(FModel->index(0, 0));
}

void TSendenForm::DisplaySettingsChanged() {
    PublishRows(); // the identifier format decides extended frames
    DatenSpaltenAnpassen();
    // The cells format their text while painting, so a repaint shows the new settings without a
    // model signal.
    FGrid->viewport()->update();
}

// Column D0 stands for all eight data columns, since the loop below sets them together. If it
// already has the right width, the others keep theirs. The width is measured on a sample text, so
// it follows the grid's font.
void TSendenForm::DatenSpaltenAnpassen() {
    const bool binary = Services().DisplaySettings().DataDisplayMode == TDataDisplayMode::Binary;
    const int width =
        FGrid->fontMetrics().horizontalAdvance(binary ? QStringLiteral("000000000") : QStringLiteral("$@@"));
    if (FGrid->columnWidth(SendColD0) == width) {
        FGrid->viewport()->update();
        return;
    }
    for (int c = SendColD0; c <= SendColD7; ++c)
        FGrid->setColumnWidth(c, width);
}

void TSendenForm::SpeichernBtnClick() {
    TUserDialogs& dialogs = Services().Dialogs();
    if (FRows.empty()) {
        dialogs.ShowError(this, tr("Keine Daten zum Speichern!"));
        return;
    }
    const QString path =
        dialogs.GetSaveFileName(this, {tr("CAN-Sendeliste speichern"), tr(CsvFilter), QStringLiteral("csv"),
                                       Services().LastSendListFile()});
    if (path.isEmpty())
        return;
    Services().LastSendListFile() = path;
    const QString error = WriteCsvFile(path, SendListHeader, FRows.size(),
                                       [this](std::size_t i) { return SendListLine(FRows[i]); });
    if (!error.isEmpty())
        dialogs.ShowError(this, error);
}

void TSendenForm::LadenBtnClick() {
    TUserDialogs& dialogs = Services().Dialogs();
    // The shared open dialog starts from the send list's own last name.
    Services().OpenDialogFileName() = Services().LastSendListFile();
    const QString path = GetSharedOpenFileName(
        Services(), this, {tr("CAN-Sendeliste laden"), tr(CsvFilter), QStringLiteral("csv"), QString()});
    if (path.isEmpty())
        return;
    Services().LastSendListFile() = path;
    TSendListLoad load = ReadSendListFile(path);
    ReplaceRows(std::move(load.Rows));
    if (!load.Error.isEmpty())
        dialogs.ShowError(this, load.Error);
}

void TSendenForm::ReplaceRows(std::vector<TSendeNachricht> rows) {
    FModel->BeginReset();
    FRows = std::move(rows);
    FRowKeys.clear();
    FCounters.clear();
    FModel->EndReset();
    RowsReplaced();
}

void TSendenForm::SaveState(QStringList& lines) {
    SaveSendListLayout(FRows, lines);
}

bool TSendenForm::LoadState(const QStringList& lines) {
    TSendListLayout layout = LoadSendListLayout(lines);
    // Without the rows' keys the window stays as new, with its blank row.
    if (layout.Present)
        ReplaceRows(std::move(layout.Rows));
    return layout.Error.isEmpty();
}

void TSendenForm::DatabasesChanged() {
    UpdateActions();
}

void TSendenForm::UpdateActions() {
    FActNachrichtAusDb->setEnabled(!Services().Databases().Empty());
    // Also disabled when there is no current cell, since row -1 finds no message.
    FActSignaleBearbeiten->setEnabled(MessageOfRow(FGrid->currentIndex().row()) != nullptr);
}

const TMessage* TSendenForm::MessageOfRow(int row) const {
    if (row < 0 || std::size_t(row) >= FRows.size())
        return nullptr;
    // The identifier format of the whole list decides first; a database
    // message of the other format with the same number is found as well.
    const bool extended = Services().DisplaySettings().IdFormat() != TIdFormat::Standard;
    const TDatabaseSet& databases = Services().Databases();
    const unsigned channel = FRows[std::size_t(row)].Channel;
    const TMessage* message = databases.Find(channel, FRows[std::size_t(row)].Id, extended);
    return message ? message : databases.Find(channel, FRows[std::size_t(row)].Id, !extended);
}

// An empty result covers both a row that has no key yet and a row without counters.
std::vector<TCounterField> TSendenForm::CountersOfRow(int row) const {
    if (row < 0 || std::size_t(row) >= FRowKeys.size())
        return {};
    const auto found = FCounters.find(FRowKeys[std::size_t(row)]);
    return found == FCounters.end() ? std::vector<TCounterField>() : found->second;
}

void TSendenForm::NachrichtAusDatenbank() {
    TUserDialogs& dialogs = Services().Dialogs();
    const TDatabaseSet& databases = Services().Databases();
    if (databases.Empty()) {
        dialogs.ShowInfo(this, tr("Keine Datenbank geladen (Datei > \"Datenbank laden...\")."));
        return;
    }
    const std::optional<TSignalChoice> choice =
        PickMessage(databases, this, [&dialogs](QDialog& d) { return dialogs.RunDialog(d); });
    if (!choice)
        return;
    const TMessage* message = databases.FindMessage(choice->Message);
    if (!message || message->Id != choice->Id || message->Extended != choice->Extended)
        return;
    TSendeNachricht row = RowForMessage(*message);
    // On the first channel whose databases give that message; an FD row
    // switches the bit rate where that channel has a data bit rate.
    const int channel = std::countr_zero(databases.InUseOn(*message));
    row.Channel = uint8_t(channel < Services().Channels().Count() ? channel : 0);
    if (row.Fd() && Services().Channels().At(row.Channel).DataKbits > 0)
        row.FrameFlags |= MsgFlagBrs;
    // The blank row of a new or emptied list becomes the message's row.
    const bool replaceBlank =
        FRows.empty() ||
        (FRows.size() == 1 && FRows[0].Id == 0 && FRows[0].Dlc == 0 && FRows[0].Flags == 0 &&
         FRows[0].Interval == 0 && FRows[0].FrameFlags == 0 && FRows[0].Channel == 0 &&
         std::all_of(FRows[0].Data, FRows[0].Data + RowBytes(FRows[0]), [](uint8_t b) { return b == 0; }));
    if (replaceBlank) {
        if (!FRowKeys.empty())
            FCounters.erase(FRowKeys[0]);
        FModel->BeginReset();
        FRows.assign(1, row);
        FModel->EndReset();
    } else {
        FRows.push_back(row);
        FModel->RowsAppended(int(FRows.size()) - 1, int(FRows.size()) - 1);
    }
    const int added = int(FRows.size()) - 1;
    FGrid->setCurrentIndex(FModel->index(added, SendColId));
    if (message->Extended != (Services().DisplaySettings().IdFormat() != TIdFormat::Standard))
        dialogs.ShowInfo(this, message->Extended
                                   ? tr("%1 hat einen erweiterten Identifier. Die Sendeliste sendet "
                                        "erweiterte Nachrichten, wenn unter \"CAN-Controller\" "
                                        "\"Erweiterte ID\" gewählt ist.")
                                         .arg(message->Name)
                                   : tr("%1 hat einen Standard-Identifier, die Sendeliste sendet zur Zeit "
                                        "erweiterte Nachrichten (\"CAN-Controller\" > \"Erweiterte ID\").")
                                         .arg(message->Name));
}

void TSendenForm::SignaleBearbeiten(int row) {
    const TMessage* message = MessageOfRow(row);
    if (!message)
        return;
    SyncRowKeys();
    const uint32_t key = FRowKeys[std::size_t(row)];
    const int length = RowBytes(FRows[std::size_t(row)]);
    TSignalEditor editor(*message, FRows[std::size_t(row)].Data, length, CountersOfRow(row), this);
    if (Services().Dialogs().RunDialog(editor) != QDialog::Accepted)
        return;
    std::memcpy(FRows[std::size_t(row)].Data, editor.Data(), length);
    std::vector<TCounterField> counters = editor.Counters();
    if (counters.empty())
        FCounters.erase(key);
    else
        FCounters[key] = std::move(counters);
    FModel->RowChanged(row); // reaches the send thread
}
