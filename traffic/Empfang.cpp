/*
 * Shows received CAN frames in one of two views: a list with one row per identifier (FIdListe) or
 * a chronological log (FProtokoll, seen through the filtered view FView). ReceiveMessage drops
 * what the filter holds back and stores the rest; painting happens later, from timers that end in
 * RefreshTimerTimer, so many frames share one repaint. The grid holds no data of its own: it asks
 * back through PaintCell, RowLineCount and CellToolTip, which read the store of the current view.
 * FAnsicht decides which store counts, and switching it empties both. A new filter, changed
 * databases or changed channels come in through their own methods, which bring columns, cached
 * messages and the signal pane back in step.
 */
#include "traffic/Empfang.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "app/core/LogChannelNames.h"
#include "app/core/TrafficLog.h"
#include "displays/FrameGridTimer.h"
#include "displays/RepaintThrottle.h"
#include "filters/FilterBar.h"
#include "frames/FrameArena.h"
#include "logfiles/core/LogFile.h"
#include "signals/core/DatabaseSet.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/SignalPane.h"
#include "traffic/core/TrafficCsv.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace {
// Only marked for translation here; SaveFilter looks the text up when the dialog opens, under the
// same context "TEmpfangForm". A different context there would leave the text untranslated.
const char* const CsvFilter = QT_TRANSLATE_NOOP("TEmpfangForm", "CAN-Log (*.csv);;Alle Dateien (*.*)");
// The "Protokoll" view also goes out in the Linux CAN tools' log format.
const char* const ProtokollFilter =
    QT_TRANSLATE_NOOP("TEmpfangForm", "CAN-Log (*.csv);;candump-Log (*.log);;ASC-Log (*.asc);;TRC-Log "
                                      "(*.trc);;Mitschnitt (*.pcap);;Alle Dateien (*.*)");
// While the timing is shown, overdue rows are looked at this often.
constexpr int TimingRefreshMs = 250;
// How often the count of frames the filter held back is shown anew.
constexpr int HeldBackRefreshMs = 500;
// A slice of laying a new filter over the kept rows, between two looks at the event queue.
constexpr int FilterPassSliceMs = 8;
// Rows handed to one FView.Step call. The clock is read only between such calls, so a larger
// number makes a slice overrun FilterPassSliceMs by more.
constexpr std::size_t FilterPassRows = 65536;
// The name column: at least this wide, and no wider for the longest name.
constexpr int NameColumnWidth = 140;
// FitNameColumn clamps to these two bounds.
constexpr int MaxNameColumnWidth = 320;
const QString FilterKey = QStringLiteral("Filter");
// Written only for the "Protokoll" view: a section without it opens as "ID Liste".
const QString AnsichtKey = QStringLiteral("Ansicht");
// SaveState writes exactly this spelling, while LoadState trims the value and ignores case when
// comparing.
const QString ProtokollValue = QStringLiteral("Protokoll");
// The highlight of a byte that has just changed.
const QColor ChangeColor(255, 176, 64);
// Beside the frames' flags in FSeenFlags (the bit no frame flag uses).
constexpr uint8_t SeenOtherChannel = 0x08;
// FSeenFlags holds frame flags and this extra bit in one byte. If a frame flag took the same bit,
// a plain frame on the first channel would bring up the channel column.
static_assert((SeenOtherChannel & (MsgFlagFd | MsgFlagBrs | MsgFlagEsi | MsgFlagExtended | MsgFlagRemote |
                                   MsgFlagTx | MsgFlagError)) == 0);

// The database message of a frame on its channel.
template <typename Row> const TMessage* MessageOf(const TDatabaseSet& databases, const Row& row) {
    // Serves the rows of both views, as each has Channel, Id and Flags. The extended flag belongs
    // to the lookup because a standard and an extended identifier may have the same number and
    // still be different messages.
    return databases.Find(row.Channel, row.Id, row.Flags & MsgFlagExtended);
}

// "FD BRS", "Tx", ... for the "Art" column.
QString KindText(uint8_t flags) {
    // Words come in a fixed order with one space between them: Tx, Fd and Brs set together give
    // "Tx FD BRS", and none of the four gives an empty text. The constructor sizes the column for
    // all four words.
    QString text;
    const auto add = [&text](const char* word) {
        if (!text.isEmpty())
            text += u' ';
        text += QLatin1String(word);
    };
    if (flags & MsgFlagTx)
        add("Tx");
    if (flags & MsgFlagFd)
        add("FD");
    if (flags & MsgFlagBrs)
        add("BRS");
    if (flags & MsgFlagEsi)
        add("ESI");
    return text;
}

} // namespace

// Builds the widgets, then connects them, then runs the same update methods that later changes
// use. The check marks and the radio button get their first state before the connections exist, so
// setting them runs no handler on a window that is only half built.
TEmpfangForm::TEmpfangForm(TMainServices& services, QWidget* parent)
    : TEmpfangPrototypForm(services, tr("Empfang"), parent) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* kopfPanel = new QWidget;
    kopfPanel->setFixedHeight(51);
    auto* kopf = new QHBoxLayout(kopfPanel);
    kopf->setContentsMargins(4, 2, 4, 2);
    auto* ansichtGroup = new QGroupBox(tr("Ansicht"));
    auto* ansicht = new QHBoxLayout(ansichtGroup);
    ansicht->setContentsMargins(6, 0, 6, 0);
    FIdListRadio = new QRadioButton(tr("ID Liste"));
    FIdListRadio->setToolTip(tr("Zeigt jede ID einmalig in der Liste an."));
    FIdListRadio->setChecked(true);
    FProtokollRadio = new QRadioButton(tr("Protokoll"));
    FProtokollRadio->setToolTip(tr("Zeigt alle eingehenden Nachrichten chronologisch an."));
    ansicht->addWidget(FIdListRadio);
    ansicht->addWidget(FProtokollRadio);
    FListeLeerenBtn = new QPushButton(services.ButtonImage(BtnCancel), tr("Liste leeren"));
    FSpeichernBtn = new QPushButton(services.ButtonImage(BtnSave), tr("Speichern"));
    kopf->addWidget(ansichtGroup);
    kopf->addWidget(FListeLeerenBtn);
    kopf->addWidget(FSpeichernBtn);
    auto* extras = new QVBoxLayout;
    extras->setSpacing(0);
    FAenderungenCheck = new QCheckBox(tr("Änderungen"));
    FAenderungenCheck->setToolTip(
        tr("Hebt in der ID Liste die Datenbytes hervor, die sich mit der letzten Nachricht "
           "ihrer ID geändert haben."));
    FAenderungenCheck->setChecked(true);
    FZeitverhaltenCheck = new QCheckBox(tr("Zeitverhalten"));
    FZeitverhaltenCheck->setToolTip(
        tr("Zeigt in der ID Liste das kürzeste und längste Intervall und graut IDs aus, die "
           "länger als drei mittlere Intervalle ausgeblieben sind."));
    extras->addWidget(FAenderungenCheck);
    extras->addWidget(FZeitverhaltenCheck);
    kopf->addLayout(extras);
    kopf->addStretch();
    layout->addWidget(kopfPanel);
    FFilterBar = new TFilterBar;
    layout->addWidget(FFilterBar);
    // Said once the "Protokoll" rows reach their bound, under the filter so
    // it never widens the window.
    FDroppedLabel = new QLabel;
    FDroppedLabel->setWordWrap(true);
    FDroppedLabel->setContentsMargins(4, 0, 4, 2);
    FDroppedLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FDroppedLabel->hide();
    layout->addWidget(FDroppedLabel);

    FGrid = new TRxGrid;
    FGrid->SetColumns({tr("Kanal"), QStringLiteral("ID"), tr("Name"), QStringLiteral("DLC"),
                       QStringLiteral("D0"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3"),
                       QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("D6"), QStringLiteral("D7"),
                       QStringLiteral("Rm"), tr("Art"), tr("Zeitst."), QStringLiteral("ASCII"), tr("Min"),
                       tr("Max")});
    // The grid keeps this callback and the two below, and each of them captures this form. They
    // read the stores at the time of the call, so the grid must not be used after the form is
    // gone.
    FGrid->SetCellPainter([this](QPainter& p, const QRect& r, int c, int row) { PaintCell(p, r, c, row); });
    // A frame longer than eight bytes takes a line per eight, under D0..D7.
    FGrid->SetRowLines([this](qsizetype row) { return RowLineCount(std::size_t(row)); });
    FGrid->SetToolTipProvider([this](int column, int row) { return CellToolTip(column, std::size_t(row)); });
    // Below the grid the current row's signals, while a database is loaded.
    FSignalPane = new TSignalPane;
    // Extra height is shared three to two between list and signal pane. Neither can be dragged
    // down to nothing, since collapsing is switched off.
    auto* split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    split->addWidget(FGrid);
    split->addWidget(FSignalPane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    // Moving the current cell updates the pane at once; data that changes under an unmoved cell
    // reaches it through RefreshTimerTimer.
    connect(FGrid, &TRxGrid::CurrentRowChanged, this, &TEmpfangForm::UpdateSignalPane);
    setWidget(content);
    // The design minimum, or wider where the head row's captions need it.
    setMinimumSize(QSize(476, 160).expandedTo(minimumSizeHint()));

    // Toggled, not clicked: screen readers and keys toggle without a click.
    connect(FIdListRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetAnsicht(TAnsicht::IdListe);
    });
    connect(FProtokollRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetAnsicht(TAnsicht::Protokoll);
    });
    connect(FListeLeerenBtn, &QPushButton::clicked, this, &TEmpfangForm::ListeLeeren);
    connect(FSpeichernBtn, &QPushButton::clicked, this, &TEmpfangForm::SpeichernBtnClick);
    connect(FAenderungenCheck, &QCheckBox::toggled, this, &TEmpfangForm::SetHighlightChanges);
    connect(FZeitverhaltenCheck, &QCheckBox::toggled, this, &TEmpfangForm::SetShowTiming);
    FClock.start();
    // The handler uses FHeldBackTimer and, through ApplyFilterToRows, FFilterPass, both created
    // further down. That holds as long as no filter is set before they exist, so keep
    // DatabasesChanged and ChannelsChanged at the end of the constructor.
    connect(FFilterBar, &TFilterBar::FilterChanged, this, [this] {
        // The count belongs to one filter, so it starts again from zero with the next. The timer
        // need only run while an active filter can hold something back.
        FHeldBack = 0;
        FFilterBar->SetHeldBack(0);
        if (FFilterBar->Filter().Active())
            FHeldBackTimer->start();
        else
            FHeldBackTimer->stop();
        ApplyFilterToRows();
    });
    FHeldBackTimer = new TFrameGridTimer(this);
    FHeldBackTimer->setInterval(HeldBackRefreshMs);
    // The count grows per frame but is shown at this pace only. The note is renewed with it, as
    // the number of hidden rows can change while frames come in.
    connect(FHeldBackTimer, &TFrameGridTimer::timeout, this, [this] {
        FFilterBar->SetHeldBack(FHeldBack);
        ShowFilterNote();
    });
    // A new filter goes over the "Protokoll" rows kept in slices, as the search does.
    FFilterPass = new QTimer(this);
    // A timer with interval zero fires each time the event loop comes round, so input and new
    // frames are handled between two slices.
    FFilterPass->setInterval(0);
    connect(FFilterPass, &QTimer::timeout, this, &TEmpfangForm::FilterPassSlice);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, this, &TEmpfangForm::OpenSearch);
    // The shortcut works while the focus is in this window or one of its children, so several
    // lists can be open without competing for Ctrl+F.
    find->setContext(Qt::WidgetWithChildrenShortcut);

    // The periodic repaints fall on the display controls' frame grid too.
    FRefreshTimer = new TFrameGridTimer(this);
    connect(FRefreshTimer, &TFrameGridTimer::timeout, this, &TEmpfangForm::RefreshTimerTimer);
    // Single shot, because ScheduleRefresh works out the delay to the next display frame anew each
    // time. Qt's default coarse timer may be off by some percent and would miss that moment, hence
    // the precise type.
    FFollowTimer = new QTimer(this);
    FFollowTimer->setSingleShot(true);
    FFollowTimer->setTimerType(Qt::PreciseTimer);
    connect(FFollowTimer, &QTimer::timeout, this, &TEmpfangForm::RefreshTimerTimer);

    // The columns must exist by now: this also picks the stretch column, which depends on what is
    // visible.
    ASCIISpalteAnpassen();
    FGrid->SetColumnWidth(ColId, 80);
    FGrid->SetColumnWidth(ColName, NameColumnWidth);
    FGrid->SetColumnWidth(ColDlc, 27);
    DatenSpaltenAnpassen();
    FGrid->SetColumnWidth(ColRm, 30);
    // Measured with the longest text KindText can return, plus 8 pixels of margin.
    FGrid->SetColumnWidth(ColArt,
                          FGrid->fontMetrics().horizontalAdvance(QStringLiteral("Tx FD BRS ESI")) + 8);
    FGrid->SetColumnWidth(ColZeit, 80);
    FGrid->SetColumnWidth(ColAscii, 80);
    FGrid->SetColumnWidth(ColMin, 50);
    FGrid->SetColumnWidth(ColMax, 50);
    UpdateTimingColumns();
    FGrid->setToolTip(
        QStringList{tr("Kanal - Bus, auf dem die Nachricht kam"), tr("ID - Idenifier"),
                    tr("Name - Botschaft laut Datenbank"), tr("DLC - Länge der CAN-Nachricht"),
                    tr("Dx - Datenbytes (je acht in einer Zeile)"), tr("Rm - Remote"),
                    tr("Art - FD: CAN-FD-Nachricht, BRS: mit Bitratenumschaltung, ESI: Sender fehlerpassiv, "
                       "Tx: selbst gesendet"),
                    tr("Zeitst. - Zeitstempel"), tr("ASCII - Daten als Zeichen des ASCII-Codes")}
            .join(QLatin1Char('\n')));
    // Starts the refresh timer or switches to following every message, so both timers above must
    // already be there.
    AuffrischrateSetzen(services.RxRefreshMs());
    DatabasesChanged();
    ChannelsChanged();
    // Every column whole, the names of the databases loaded now included.
    // The splitter passes no change of the grid's size hint on by itself.
    FGrid->parentWidget()->updateGeometry();
    resize(sizeHint().expandedTo(minimumSize()));
}

// The base class handles the event first. FSizedInArea lets the resize happen once only, so a
// later change of parent does not overwrite a size that was restored or chosen by hand.
void TEmpfangForm::changeEvent(QEvent* event) {
    TEmpfangPrototypForm::changeEvent(event);
    // Only in the area does the window know its frame: the default size
    // once more with it, before a restored layout sets its own.
    if (event->type() == QEvent::ParentChange && !FSizedInArea && mdiArea()) {
        FSizedInArea = true;
        resize(sizeHint().expandedTo(minimumSize()));
    }
}

TEmpfangForm::~TEmpfangForm() = default;

namespace {
// F3 and Shift+F3 while the search bar is open (other modifiers are not ours).
bool IsSearchKey(const QKeyEvent& key) {
    // Shift is allowed because it picks the direction, and the keypad bit because it says nothing
    // about intent. Ctrl+F3 or Alt+F3 leaves a bit standing after the mask and is not taken.
    return key.key() == Qt::Key_F3 && (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
}
} // namespace

// Qt first sends ShortcutOverride; accepting it makes the key arrive as an ordinary KeyPress
// instead of setting off a shortcut.
bool TEmpfangForm::event(QEvent* event) {
    // F3 is also the main window's "Öffnen...": while the search bar is open
    // the list claims the key before any shortcut sees it, so neither side
    // is left ambiguous. Elsewhere F3 stays the main window's.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    // FSuche stays null until the first search, so it is tested before its visibility. The cast is
    // valid because both event types tested above carry a QKeyEvent.
    if (key && FSuche && FSuche->isVisible() && IsSearchKey(*static_cast<QKeyEvent*>(event))) {
        // Only the KeyPress searches. Acting on the ShortcutOverride as well would move two hits
        // for one press.
        if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier)
                FSuche->FindPrevious();
            else
                FSuche->FindNext();
        }
        event->accept();
        return true;
    }
    return TEmpfangPrototypForm::event(event);
}

// Runs once per frame and so does little: filter, store, and at most ask for a repaint. Nothing
// here touches the grid; row count and columns follow in RefreshTimerTimer.
void TEmpfangForm::ReceiveMessage(TNachricht* msg, bool&) {
    // Frames the filter holds back are not kept: the memory goes to what is shown.
    if (!FFilterBar->Filter().Pass(*msg)) {
        // Not shown here; FHeldBackTimer passes the number on to the filter bar.
        ++FHeldBack;
        return;
    }
    // Collects the kinds of frame seen since the list was last emptied. Bits are only added, so
    // RefreshTimerTimer can tell by one comparison whether a column has to appear. A channel index
    // other than 0 sets the extra bit.
    FSeenFlags |= msg->Flags | (msg->Channel != 0 ? SeenOtherChannel : 0);
    // The record is copied into this window's own store; the caller keeps it.
    if (FAnsicht == TAnsicht::Protokoll) {
        FProtokoll.Append(*msg);
    } else {
        // The second argument is this window's own running clock, not the frame's time stamp; the
        // fading of changed bytes is later measured against the same clock.
        const TIdListStore::TResult result = FIdListe.Receive(*msg, FClock.elapsed());
        // A new identifier looks its message up once.
        if (result.Inserted) {
            // FRowMessages runs parallel to FIdListe, row for row. A new identifier may land in
            // the middle, so its message goes in at the same index and the later ones move along.
            // If the sizes differ by anything but this one row, the positions cannot be relied on
            // and all are looked up again.
            if (FRowMessages.size() + 1 == FIdListe.Count())
                FRowMessages.insert(FRowMessages.begin() + std::ptrdiff_t(result.Row),
                                    MessageOf(Services().Databases(), *msg));
            else
                ResolveRowMessages();
        }
    }
    // With a fixed refresh rate FRefreshTimer repaints anyway, and nothing is queued here.
    if (FFollowEveryMessage)
        ScheduleRefresh();
}

void TEmpfangForm::SaveState(QStringList& lines) {
    // Only what differs from a new window writes a key: older files stay as they were.
    if (FAnsicht == TAnsicht::Protokoll)
        lines << AnsichtKey + u'=' + ProtokollValue;
    // The applied text is saved, not what is merely typed in the field.
    if (!FFilterBar->AppliedText().isEmpty())
        lines << FilterKey + u'=' + FFilterBar->AppliedText();
}

// The view comes before the filter, because switching it empties the lists and stops a running
// filter pass. A missing or unknown value leaves the view as it is, and a missing filter line
// applies an empty text.
bool TEmpfangForm::LoadState(const QStringList& lines) {
    // A restored window is new, in the "ID Liste" view: only the other view is said.
    if (ReadStateString(lines, AnsichtKey, QString())
            .trimmed()
            .compare(ProtokollValue, Qt::CaseInsensitive) == 0)
        SetAnsicht(TAnsicht::Protokoll);
    // A filter that names what no database loaded yet knows stays in the
    // field with its error until the databases come.
    FFilterBar->Apply(ReadStateString(lines, FilterKey, QString()));
    return true;
}

// DatabasesChanged and ChannelsChanged pass over the search bar while it does not exist, so it has
// to be given the present databases and channel names when it is made.
TProtokollSuche* TEmpfangForm::Suche() {
    // Made on first use: most lists never search.
    if (FSuche)
        return FSuche;
    FSuche = new TProtokollSuche(FProtokoll, FView);
    FSuche->SetDatabases(&Services().Databases());
    FSuche->SetChannels(Services().Channels().Names());
    // Index 2 puts the bar after the head panel (0) and the filter bar (1), above the note about
    // dropped rows. A widget added before these in the constructor would shift the number. The
    // cast relies on the layout made there.
    static_cast<QVBoxLayout*>(widget()->layout())->insertWidget(2, FSuche);
    // A search goes on from the last hit while that row is still shown, otherwise from the current
    // row. Row 0 counts as no choice, just as no current row does, and gives NoRow.
    FSuche->SetStartRow([this] {
        if (FView.Shown(FProtokoll, FFoundSeq))
            return FFoundSeq;
        const qsizetype row = FGrid->CurrentRow();
        return row > 0 ? CurrentSeq() : TProtokollSearch::NoRow;
    });
    connect(FSuche, &TProtokollSuche::Found, this, &TEmpfangForm::ShowFound);
    return FSuche;
}

// The search bar works on the log's store, so the key does nothing in the identifier list.
void TEmpfangForm::OpenSearch() {
    if (FAnsicht == TAnsicht::Protokoll)
        Suche()->Open();
}

// The hit is kept as a sequence number, not as a row: rows move when old ones are dropped or a
// filter is laid over them, while the number still finds the same frame.
void TEmpfangForm::ShowFound(uint64_t seq) {
    FFoundSeq = seq;
    std::size_t row;
    if (!FoundRow(row))
        return;
    // The grid learns its row count only at a refresh and may lag behind the store. It is brought
    // up to date first, so that a hit among the newest rows is within its range.
    FGrid->SetRowCount(static_cast<qsizetype>(Count()));
    FGrid->SetCurrentCell(FGrid->CurrentColumn(), static_cast<qsizetype>(row));
    FGrid->viewport()->update();
}

// False when the hit is not among the shown rows or the other view is on. The row is to be used
// only after true.
bool TEmpfangForm::FoundRow(std::size_t& row) const {
    return FAnsicht == TAnsicht::Protokoll && FView.RowOf(FProtokoll, FFoundSeq, row);
}

// Used when no fixed rate is set. Of a hundred frames arriving before the timer fires, the first
// starts it and the other ninety-nine return at the flag.
void TEmpfangForm::ScheduleRefresh() {
    // Following every message means one repaint for all frames that arrived
    // since the last one, on the display controls' common frame grid.
    if (FRefreshQueued)
        return;
    FRefreshQueued = true;
    FFollowTimer->start(TRepaintThrottle::MsToNextFrame());
}

// Both refresh timers end here. The flag is cleared first, so that the ScheduleRefresh at the end,
// or the next frame, can queue again; left set, it would block all later repaints in that mode.
// Trim comes before Count, so the grid gets the number of rows that are really left.
void TEmpfangForm::RefreshTimerTimer() {
    FRefreshQueued = false;
    if (FSeenFlags != FColumnsSeenFlags) // a kind of frame or a channel the columns did not show yet
        UpdateChannelColumns();
    FView.Trim(FProtokoll);
    ShowDropped();
    FGrid->SetRowCount(static_cast<qsizetype>(Count()));
    FGrid->viewport()->update();
    UpdateSignalPane();
    // Following every message, a fading highlight still needs the next
    // frames of its own; the periodic timer gives them anyway.
    if (FFollowEveryMessage && HighlightActive() && FIdListe.Fading(FClock.elapsed()))
        ScheduleRefresh();
}

// Both this and TimingActive hold only in the identifier list, as the traces they rely on belong
// to FIdListe. The check boxes keep their state while the log is shown.
bool TEmpfangForm::HighlightActive() const {
    return FAnsicht == TAnsicht::IdListe && FAenderungenCheck->isChecked();
}

bool TEmpfangForm::TimingActive() const {
    return FAnsicht == TAnsicht::IdListe && FZeitverhaltenCheck->isChecked();
}

// Called by the check box and usable from code. Setting the box from code emits toggled and comes
// back here once; the second setChecked changes nothing and emits nothing, so it ends there.
void TEmpfangForm::SetHighlightChanges(bool on) {
    FAenderungenCheck->setChecked(on);
    FGrid->viewport()->update();
}

// Comes back once through toggled in the same way as SetHighlightChanges.
void TEmpfangForm::SetShowTiming(bool on) {
    FZeitverhaltenCheck->setChecked(on);
    UpdateTimingColumns();
}

// Also runs on a change of view, since the columns depend on the view as well as on the check box.
// The stretch column is chosen after the visibility is set because it may fall on one of these
// two.
void TEmpfangForm::UpdateTimingColumns() {
    const bool on = TimingActive();
    FGrid->SetColumnVisible(ColMin, on);
    FGrid->SetColumnVisible(ColMax, on);
    UpdateStretchColumn();
    // Overdue rows turn grey while no frame comes, so something must repaint.
    if (!FTimingTimer) {
        FTimingTimer = new TFrameGridTimer(this);
        connect(FTimingTimer, &TFrameGridTimer::timeout, this, [this] { FGrid->viewport()->update(); });
    }
    // Started only while the timing is shown; a list without it causes no repaints of its own
    // while the bus is quiet.
    if (on)
        FTimingTimer->start(TimingRefreshMs);
    else
        FTimingTimer->stop();
}

// Gives the strength PaintCell uses as the colour's alpha, 0 meaning no highlight. The bounds
// matter because PaintCell asks for whole lines of eight: a 12-byte frame is asked for bytes 0 to
// 15.
int TEmpfangForm::ByteHighlight(std::size_t row, int byte) const {
    if (!HighlightActive() || row >= FIdListe.Count() || byte < 0 || byte >= int(frames::MaxFdLength))
        return 0;
    return ChangeFade(FIdListe.Trace(row).ChangedAtMs[byte], FClock.elapsed());
}

// The row is checked before Row and Trace are read, as && stops at the first false. The bus time
// is derived from this window's clock, so a row can become overdue without a new frame.
bool TEmpfangForm::RowIsOverdue(std::size_t row) const {
    return TimingActive() && row < FIdListe.Count() &&
           IsOverdue(FIdListe.Row(row), FIdListe.Trace(row), FIdListe.BusNowMs(FClock.elapsed()),
                     RowCycleMs(row));
}

// 0 stands for "no cycle time known", for an unknown message as well as for a value of zero or
// less. Converting a negative value directly would give a huge cycle.
uint32_t TEmpfangForm::RowCycleMs(std::size_t row) const {
    const TMessage* m = RowMessage(row);
    return m && m->CycleTimeMs > 0 ? uint32_t(m->CycleTimeMs) : 0;
}

// Null when the row does not exist or no database knows the frame, so callers test the result. The
// identifier list answers from FRowMessages; its pointers lead into the databases and hold until
// DatabasesChanged renews them.
const TMessage* TEmpfangForm::RowMessage(std::size_t row) const {
    if (row >= Count())
        return nullptr;
    if (FAnsicht == TAnsicht::Protokoll) {
        // Looked up for the rows painted only.
        return MessageOf(Services().Databases(), FView.Row(FProtokoll, row));
    }
    if (FRowMessages.size() != FIdListe.Count()) // rows came another way: look up directly
        return MessageOf(Services().Databases(), FIdListe.Row(row));
    return FRowMessages[row];
}

// Rebuilds the whole cache, wanted whenever rows were removed, the databases changed or the cache
// fell out of step.
void TEmpfangForm::ResolveRowMessages() {
    const TDatabaseSet& databases = Services().Databases();
    FRowMessages.resize(FIdListe.Count());
    for (std::size_t i = 0; i < FIdListe.Count(); ++i)
        FRowMessages[i] = MessageOf(databases, FIdListe.Row(i));
}

// Has to run before anything uses an old message pointer again: filter, search, FRowMessages and
// the signal pane are all renewed here, and the repaint comes last.
void TEmpfangForm::DatabasesChanged() {
    const bool loaded = !Services().Databases().Empty();
    // Filter and search keep pointers into the databases: compiled again.
    FFilterBar->SetDatabases(&Services().Databases());
    if (FSuche)
        FSuche->SetDatabases(&Services().Databases());
    // Visibility is set before UpdateStretchColumn reads it. Without a database the name column
    // goes and another one takes the spare width.
    FGrid->SetColumnVisible(ColName, loaded);
    FitNameColumn();
    UpdateStretchColumn();
    FSignalPane->FitNames(Services().Databases());
    FSignalPane->setHidden(!loaded);
    ResolveRowMessages();
    // The pane may hold a message of a database that is gone.
    FSignalPane->ShowNothing();
    // Fills the pane again for the current row, now with the message from the new databases; it
    // returns at once if the pane was just hidden.
    UpdateSignalPane();
    FGrid->viewport()->update();
}

// A filter and a search can name channels, so both get the new names before the columns are
// fitted.
void TEmpfangForm::ChannelsChanged() {
    const QStringList names = Services().Channels().Names();
    FFilterBar->SetChannels(names);
    if (FSuche)
        FSuche->SetChannels(names);
    UpdateChannelColumns();
    FGrid->viewport()->update();
}

// Noting the flags first tells RefreshTimerTimer that the columns are up to date; otherwise it
// would call this at each refresh.
void TEmpfangForm::UpdateChannelColumns() {
    FColumnsSeenFlags = FSeenFlags;
    const TChannelTable& channels = Services().Channels();
    // The channel column is shown for more than one configured channel, or once a frame came on a
    // channel other than the first, even if the table knows only one.
    const bool several = channels.Count() > 1 || (FSeenFlags & SeenOtherChannel);
    if (several) {
        // The title is measured too, so short names do not cut it off. A widest text of 40 pixels
        // gives a column of 48.
        int widest = FGrid->fontMetrics().horizontalAdvance(FGrid->ColumnTitle(ColKanal));
        for (const QString& name : channels.Names())
            widest = std::max(widest, FGrid->fontMetrics().horizontalAdvance(name));
        if (FGrid->ColumnWidth(ColKanal) != widest + 8)
            FGrid->SetColumnWidth(ColKanal, widest + 8);
    }
    bool fdBus = false;
    for (const TChannel& c : channels.All())
        fdBus = fdBus || c.DataKbits > 0;
    // An FD data rate on some channel brings up the column before the first such frame. Otherwise
    // a seen FD or Tx flag does; BRS or ESI alone does not.
    const bool kinds = fdBus || (FSeenFlags & (MsgFlagFd | MsgFlagTx));
    // Set only on a real change, as this can run from the refresh timer while the list is in use.
    if (FGrid->ColumnVisible(ColKanal) != several)
        FGrid->SetColumnVisible(ColKanal, several);
    if (FGrid->ColumnVisible(ColArt) != kinds)
        FGrid->SetColumnVisible(ColArt, kinds);
}

// Called on each refresh and each move of the current cell, hence the early return while no
// database is loaded.
void TEmpfangForm::UpdateSignalPane() {
    if (FSignalPane->isHidden())
        return;
    const qsizetype row = FGrid->CurrentRow();
    // The grid can have a current row without data behind it: ListeLeeren leaves it one row while
    // Count is 0.
    if (row < 0 || std::size_t(row) >= Count()) {
        FSignalPane->ShowNothing();
        return;
    }
    if (FAnsicht == TAnsicht::Protokoll) {
        const TRxFrame r = FView.Row(FProtokoll, std::size_t(row));
        FSignalPane->ShowFrame(RowMessage(std::size_t(row)), r.Id, r.Flags, r.Length, r.Data);
    } else {
        const TNachricht& r = FIdListe.Row(std::size_t(row));
        FSignalPane->ShowFrame(RowMessage(std::size_t(row)), r.Id, r.Flags, r.Length, r.Data);
    }
}

// Lists the bytes only where the cell cannot show them: a data or ASCII column, a row of several
// lines, and a cell whose bottom edge is at or below the visible area. In all other cases the
// row's timing text is given.
QString TEmpfangForm::CellToolTip(int column, std::size_t row) const {
    const bool bytes = (column >= ColD0 && column < ColD0 + 8) || column == ColAscii;
    if (!bytes || row >= Count() || RowLineCount(row) <= 1 ||
        FGrid->CellRect(column, qsizetype(row)).bottom() < FGrid->viewport()->height())
        return RowToolTip(row);
    // A frame taller than the list shows is cut off at its foot: its bytes here, sixteen a line.
    const TDisplaySettings& settings = Services().DisplaySettings();
    // A new line starts at each multiple of sixteen with its offset. A frame of 20 bytes gives
    // "+0:" with sixteen bytes and "+16:" with four.
    const auto text = [&](const uint8_t* data, int length) {
        QString out = tr("%1 Datenbytes:").arg(length);
        for (int k = 0; k < length; ++k)
            out += (k % 16 == 0 ? QStringLiteral("\n+%1: ").arg(k) : QStringLiteral(" ")) +
                   settings.FormatDataByte(data[k]);
        return out;
    };
    if (FAnsicht == TAnsicht::Protokoll) {
        const TRxFrame r = FView.Row(FProtokoll, row);
        return text(r.Data, r.Length);
    }
    const TNachricht& r = FIdListe.Row(row);
    return text(r.Data, r.Length);
}

// An empty text without the timing view or for a row that does not exist. The lines for cycle
// time, intervals and overdue are added only where there is something to say.
QString TEmpfangForm::RowToolTip(std::size_t row) const {
    if (!TimingActive() || row >= FIdListe.Count())
        return QString();
    const TNachricht& r = FIdListe.Row(row);
    const TIdRowTrace& trace = FIdListe.Trace(row);
    const uint32_t silent = FIdListe.BusNowMs(FClock.elapsed()) - r.TimeMs();
    QStringList lines{QStringLiteral("ID %1").arg(Services().DisplaySettings().FormatCanId(r.Id)),
                      tr("Zuletzt vor %1 ms").arg(silent)};
    const uint32_t cycle = RowCycleMs(row);
    if (cycle > 0)
        lines << tr("Zykluszeit laut Datenbank: %1 ms").arg(cycle);
    // Nothing is said about intervals until some have been measured; one frame alone has none.
    if (trace.Intervals > 0 && trace.IntervalCount > 0)
        lines << tr("Intervall: Mittel %1 ms, kürzestes %2 ms, längstes %3 ms")
                     .arg(AverageInterval(trace))
                     .arg(trace.MinInterval)
                     .arg(trace.MaxInterval);
    // Uses the same test as the greyed text, so tooltip and colour agree. The wording follows the
    // yardstick: the database's cycle time if there is one, else the measured average.
    if (IsOverdue(r, trace, FIdListe.BusNowMs(FClock.elapsed()), cycle))
        lines << (cycle > 0 ? tr("Überfällig: länger als %1 Zykluszeiten nicht gesehen")
                            : tr("Überfällig: länger als %1 mittlere Intervalle nicht gesehen"))
                     .arg(OverdueIntervals);
    return lines.join(QLatin1Char('\n'));
}

// A rate of zero or less means a repaint after each message instead of at fixed times. The two
// ways exclude each other, so the periodic timer is stopped then.
void TEmpfangForm::AuffrischrateSetzen(int rateMs) {
    FFollowEveryMessage = rateMs <= 0;
    if (rateMs > 0)
        FRefreshTimer->start(rateMs);
    else
        FRefreshTimer->stop();
}

// The number of rows of the current view; in the log those the filter shows, not those kept.
// Methods that take a row check it against this.
std::size_t TEmpfangForm::Count() const {
    return FAnsicht == TAnsicht::Protokoll ? FView.Count(FProtokoll) : FIdListe.Count();
}

void TEmpfangForm::SetAnsicht(TAnsicht ansicht) {
    FIdListRadio->setChecked(ansicht == TAnsicht::IdListe);
    FProtokollRadio->setChecked(ansicht == TAnsicht::Protokoll);
    // Changing a radio button can come back here through its toggled handler. That inner call
    // makes the switch, and the outer one then finds FAnsicht already equal and stops, so the list
    // is emptied once.
    if (ansicht == FAnsicht)
        return;
    // Set before the calls below, because ListeLeeren, the notes, Count and the timing columns all
    // read it.
    FAnsicht = ansicht;
    if (ansicht != TAnsicht::Protokoll && FSuche)
        FSuche->Close();
    ListeLeeren();
    UpdateTimingColumns();
}

// Empties both stores, whichever view is on. A running search is cancelled first because it reads
// the store being cleared, and the view is reset right after it so that no row of it points at
// frames that are gone. The filter itself stays in force for new frames.
void TEmpfangForm::ListeLeeren() {
    if (FSuche)
        FSuche->Cancel();
    FHeldBack = 0;
    FFilterBar->SetHeldBack(0);
    FProtokoll.Clear();
    FView.ShowAll(FProtokoll);
    FFilterPass->stop();
    FIdListe.Clear();
    FRowMessages.clear();
    // One empty row remains, not zero. Count is 0 then, so PaintCell draws nothing in it and
    // RowLineCount gives it one line.
    FGrid->SetRowCount(1);
    if (FSeenFlags != 0) { // no row needs the kind or the channel any more
        FSeenFlags = 0;
        UpdateChannelColumns();
    }
    FGrid->viewport()->update();
    UpdateSignalPane();
    ShowFilterNote();
    ShowDropped();
}

// A different way of showing data bytes can need wider or narrower columns, so the width is
// settled before the repaint.
void TEmpfangForm::DisplaySettingsChanged() {
    DatenSpaltenAnpassen();
    FGrid->viewport()->update();
}

void TEmpfangForm::RxSettingsChanged() {
    ASCIISpalteAnpassen();
    AuffrischrateSetzen(Services().RxRefreshMs());
}

// Measures a sample text for the display mode: nine digits for binary, which is eight bits and one
// digit of room, and a shorter one for the other modes.
void TEmpfangForm::DatenSpaltenAnpassen() {
    const bool binary = Services().DisplaySettings().DataDisplayMode == TDataDisplayMode::Binary;
    const int width =
        FGrid->fontMetrics().horizontalAdvance(binary ? QStringLiteral("000000000") : QStringLiteral("$@@"));
    // D0 stands for all eight, as they are set together. The repaint is still needed: two modes
    // can share a width and show different text.
    if (FGrid->ColumnWidth(ColD0) == width) {
        FGrid->viewport()->update();
        return;
    }
    for (int c = ColD0; c < ColD0 + 8; ++c)
        FGrid->SetColumnWidth(c, width);
}

void TEmpfangForm::ASCIISpalteAnpassen() {
    FGrid->SetColumnVisible(ColAscii, Services().RxShowAscii());
    UpdateStretchColumn();
}

// Measures every message name of all loaded databases, not just those in the list, so the column
// does not jump as frames arrive. With 8 pixels added, a widest name of 200 gives 208, one of 50
// gives 140 and one of 400 gives 320.
void TEmpfangForm::FitNameColumn() {
    const QFontMetrics metrics = FGrid->fontMetrics();
    int widest = 0;
    for (const auto& database : Services().Databases().Databases())
        for (const TMessage& m : database->Messages)
            widest = std::max(widest, metrics.horizontalAdvance(m.Name));
    FGrid->SetColumnWidth(ColName, std::clamp(widest + 8, NameColumnWidth, MaxNameColumnWidth));
}

// The name column takes the spare width while it is visible; otherwise the loop runs to the end
// and keeps the last visible column. To be called after each change of visibility.
void TEmpfangForm::UpdateStretchColumn() {
    int column = ColName;
    if (!FGrid->ColumnVisible(ColName))
        for (int c = 0; c < FGrid->ColumnCount(); ++c)
            if (FGrid->ColumnVisible(c))
                column = c;
    FGrid->SetStretchColumn(column);
}

// Does not check the row: the caller must have compared it with Count, as PaintCell does.
bool TEmpfangForm::RowIsRemote(std::size_t row) const {
    const uint8_t flags =
        FAnsicht == TAnsicht::Protokoll ? FView.Row(FProtokoll, row).Flags : FIdListe.Row(row).Flags;
    return flags & MsgFlagRemote;
}

namespace {
// Covers the columns that read alike in both views. Name and times are settled in CellText before
// this is called; a column not handled here gives an empty text.
template <typename Row>
QString RowCellText(const Row& row, int column, const TDisplaySettings& settings,
                    const TChannelTable& channels) {
    // Channels are counted from 0 but shown from 1: a frame on channel 2 with no entry in the
    // table reads "3".
    if (column == TEmpfangForm::ColKanal)
        return row.Channel < channels.Count() ? channels.At(row.Channel).Name
                                              : QString::number(row.Channel + 1);
    if (column == TEmpfangForm::ColId)
        return settings.FormatCanId(row.Id);
    if (column == TEmpfangForm::ColDlc)
        return QString::number(row.Dlc);
    if (column == TEmpfangForm::ColArt)
        return KindText(row.Flags);
    if (column >= TEmpfangForm::ColD0 && column < TEmpfangForm::ColD0 + 8) {
        // Byte k of each line of eight.
        const int k = column - TEmpfangForm::ColD0;
        const int n = RowLength(row);
        QString text;
        // With 12 bytes there are two lines: D3 shows bytes 3 and 11, while D4 shows byte 4 and
        // then an empty line, as 12 is past the end. The line break is written all the same, so
        // the lines stay level across the columns.
        for (int line = 0, lines = RowLines(n); line < lines; ++line) {
            if (line > 0)
                text += u'\n';
            if (line * 8 + k < n)
                text += settings.FormatDataByte(row.Data[line * 8 + k]);
        }
        return text;
    }
    if (column == TEmpfangForm::ColAscii) {
        // Room for the 64 characters of the longest FD frame. The first eight are taken whatever
        // the length, and further lines in full eights, so AsciiColumn has to fill whole lines.
        // PaintCell counts on eight characters and one break per line.
        char text[64];
        const int shown = AsciiColumn(row, text);
        QString out = QString::fromLatin1(text, 8);
        for (int at = 8; at < shown; at += 8)
            out += u'\n' + QString::fromLatin1(text + at, 8);
        return out;
    }
    return QString();
}
} // namespace

// A row without data has one line, so the empty row left after clearing keeps its normal height.
int TEmpfangForm::RowLineCount(std::size_t row) const {
    if (row >= Count())
        return 1;
    return RowLines(FAnsicht == TAnsicht::Protokoll ? FView.Row(FProtokoll, row).Length
                                                    : FIdListe.Row(row).Length);
}

// The time column differs by view: the log shows the frame's time stamp in milliseconds, the
// identifier list the average interval between frames.
QString TEmpfangForm::CellText(int column, std::size_t row) const {
    if (row >= Count())
        return QString();
    const TDisplaySettings& settings = Services().DisplaySettings();
    const TChannelTable& channels = Services().Channels();
    if (FAnsicht == TAnsicht::Protokoll) {
        const TRxFrame r = FView.Row(FProtokoll, row);
        if (column == ColName) {
            const TMessage* m = RowMessage(row);
            return m ? m->Name : QString();
        }
        return column == ColZeit ? QString::number(r.TimeMs) : RowCellText(r, column, settings, channels);
    }
    if (column == ColName) {
        const TMessage* m = RowMessage(row);
        return m ? m->Name : QString();
    }
    const TNachricht& r = FIdListe.Row(row);
    // "-" stands until there is an interval to average, and in the same way for Min and Max below.
    if (column == ColZeit)
        return FIdListe.Trace(row).IntervalCount > 0 ? QString::number(AverageInterval(FIdListe.Trace(row)))
                                                     : QStringLiteral("-");
    if (column == ColMin || column == ColMax) {
        const TIdRowTrace& trace = FIdListe.Trace(row);
        if (trace.Intervals == 0)
            return QStringLiteral("-");
        return QString::number(column == ColMin ? trace.MinInterval : trace.MaxInterval);
    }
    return RowCellText(r, column, settings, channels);
}

// Paints in layers: the search hit first, then the changed bytes over it, then the text, so that
// no background covers writing. The grid can ask for rows without data, hence the check at the
// top.
void TEmpfangForm::PaintCell(QPainter& p, const QRect& rect, int column, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= Count())
        return;
    // Centred across the column, but placed within the first line's height, so in a row of several
    // lines the mark stays beside the first.
    if (column == ColRm) {
        const QPixmap& pic = Services().CheckerImage(RowIsRemote(row) ? CheckMark : CheckEmpty);
        p.drawPixmap(rect.left() + (rect.width() + 1 - pic.width()) / 2,
                     rect.top() + (TRxGrid::RowHeight - pic.height()) / 2, pic);
        return;
    }
    std::size_t found;
    // Half transparent, so it tints the cell instead of replacing its background.
    if (FoundRow(found) && found == std::size_t(row)) {
        QColor c = palette().color(QPalette::Highlight);
        c.setAlpha(90);
        p.fillRect(rect, c);
    }
    // A row of several lines: one line per eight data bytes.
    const int lines = rect.height() > TRxGrid::RowHeight ? RowLineCount(std::size_t(row)) : 1;
    // The area of one line within the cell. QRect's bottom is the last pixel inside, so bottom + 1
    // - top is the height; the last line gets what remains of it if that is less than a full line.
    const auto lineRect = [&rect](int line) {
        return QRect(
            rect.left(), rect.top() + line * TRxGrid::RowHeight, rect.width(),
            std::min(TRxGrid::RowHeight, rect.bottom() + 1 - rect.top() - line * TRxGrid::RowHeight));
    };
    if (FAnsicht == TAnsicht::IdListe) {
        // Only the visible cells pay for this: the trace is read here, not per frame.
        if (column >= ColD0 && column < ColD0 + 8)
            for (int line = 0; line < lines; ++line) {
                const int strength = ByteHighlight(row, line * 8 + column - ColD0);
                if (strength > 0) {
                    QColor c = ChangeColor;
                    c.setAlpha(strength);
                    p.fillRect(lineRect(line), c);
                }
            }
        // The pen stays set for the rest of this cell, so the text drawn further down comes out
        // grey.
        if (RowIsOverdue(row))
            p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    }
    if (column == ColDlc && lines > 1) {
        // Where each further line of bytes starts, quietly.
        const QPen pen = p.pen();
        // The old pen is put back afterwards, so the length itself keeps its normal colour, or the
        // grey of an overdue row. A frame of 20 bytes gets "+8" and "+16" under its length.
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        for (int line = 1; line < lines; ++line)
            FGrid->DrawCellText(p, lineRect(line), u'+' + QString::number(line * 8));
        p.setPen(pen);
    }
    const QString text = CellText(column, row);
    if (column == ColAscii) {
        const QFont font = p.font();
        p.setFont(FFixedFont);
        for (int line = 0; line < lines; ++line)
            FAsciiText.Draw(p,
                            lineRect(line).adjusted(TRxGrid::TextOffset.x(), TRxGrid::TextOffset.y(), 0, 0),
                            lines > 1 ? text.mid(line * 9, 8) : text);
        p.setFont(font);
        return;
    }
    if (lines > 1 && column >= ColD0 && column < ColD0 + 8) {
        // The text has one part per line, empty ones included, so part and line share an index.
        // The second bound covers a cell that is given more lines than its text has.
        const QStringList parts = text.split(u'\n');
        for (int line = 0; line < lines && line < parts.size(); ++line)
            FGrid->DrawCellText(p, lineRect(line), parts[line]);
        return;
    }
    FGrid->DrawCellText(p, lineRect(0), text);
}

// The current row as a sequence number, which still means the same frame after rows were dropped
// or filtered. NoRow if there is no current row or it has no data. Meaningful in the log view
// only.
uint64_t TEmpfangForm::CurrentSeq() const {
    const qsizetype row = FGrid->CurrentRow();
    return row >= 0 && std::size_t(row) < FView.Count(FProtokoll) ? FView.Seq(FProtokoll, std::size_t(row))
                                                                  : TProtokollSearch::NoRow;
}

void TEmpfangForm::ApplyFilterToRows() {
    const TFrameFilter& filter = FFilterBar->Filter();
    if (FAnsicht == TAnsicht::Protokoll) {
        // Read before the new filter starts, while the row number still belongs to the old view.
        const uint64_t current = CurrentSeq();
        FFilterPass->stop();
        FView.Start(FProtokoll, filter);
        // A pass that has nothing to go over ends at once and is shown directly; otherwise
        // FilterPassSlice carries it on from the event loop and shows the result.
        if (FView.Running())
            FFilterPass->start();
        else
            ShowFilteredRows(current);
        ShowFilterNote();
        return;
    }
    // An "ID Liste" row is its identifier's last frame kept: one the filter
    // now holds back would stand there with frozen data, so it goes, and
    // comes back with the next frame that passes.
    const qsizetype current = FGrid->CurrentRow();
    const bool hadCurrent = current >= 0 && std::size_t(current) < FIdListe.Count();
    // A copy, because Retain removes rows and moves the others, and a reference into the list
    // would not survive that.
    const TNachricht currentRow = hadCurrent ? FIdListe.Row(std::size_t(current)) : TNachricht();
    // Without an active filter there is nothing to take out, and identifiers held back before
    // return with their next frame. Retain gives the number removed; at zero the rows and their
    // cached messages still match.
    if (!filter.Active() ||
        FIdListe.Retain([&filter](const TNachricht& row) { return filter.Pass(row); }) == 0)
        return;
    ResolveRowMessages();
    FGrid->SetRowCount(static_cast<qsizetype>(Count()));
    if (hadCurrent) {
        // Removed rows shift those below them, so the current cell follows the identifier and not
        // the old row number. Whether it was found is not looked at: for a removed one, the
        // position Find returns is used.
        bool found;
        const std::size_t row =
            FIdListe.Find(currentRow.Channel, currentRow.Id, currentRow.Flags & MsgFlagExtended, found);
        FGrid->SetCurrentCell(FGrid->CurrentColumn(), qsizetype(row));
    }
    FGrid->viewport()->update();
    UpdateSignalPane();
}

void TEmpfangForm::FilterPassSlice() {
    // The view stays as it was until the pass ends: the current row is
    // looked up anew in each slice, so the last one knows where it stood.
    const uint64_t current = CurrentSeq();
    QElapsedTimer clock;
    clock.start();
    // At least one step is made however slow it is, so the pass always gets on; further steps
    // follow until 8 ms are used up.
    bool more;
    do
        more = FView.Step(FProtokoll, FilterPassRows);
    while (more && clock.elapsed() < FilterPassSliceMs);
    // The timer is still running and brings the next slice; until then only the percentage is
    // renewed.
    if (more) {
        ShowFilterNote();
        return;
    }
    FFilterPass->stop();
    ShowFilteredRows(current);
    ShowFilterNote();
}

// RowAtOrAfter can point past the end when no later row is shown; the limit then takes the last
// one, so with 5 rows a result of 5 becomes row 4. With no rows at all, the subtraction would wrap
// around, hence the test for count.
void TEmpfangForm::ShowFilteredRows(uint64_t currentSeq) {
    const std::size_t count = Count();
    FGrid->SetRowCount(static_cast<qsizetype>(count));
    // The row that was current, or the next one shown after it.
    if (currentSeq != TProtokollSearch::NoRow && count > 0)
        FGrid->SetCurrentCell(FGrid->CurrentColumn(),
                              qsizetype(std::min(FView.RowAtOrAfter(FProtokoll, currentSeq), count - 1)));
    FGrid->viewport()->update();
    UpdateSignalPane();
}

// The hidden rows are kept in the store and can come back with another filter: 1000 kept and 940
// shown give 60. Frames held back on arrival are counted in FHeldBack and were never stored. In
// the identifier list the empty note clears an old one.
void TEmpfangForm::ShowFilterNote() {
    QString note;
    if (FAnsicht == TAnsicht::Protokoll) {
        if (FView.Running())
            note = tr("Filter wird angewandt … %1 %").arg(int(FView.Progress() * 100));
        else if (const std::size_t hidden = FProtokoll.Count() - FView.Count(FProtokoll); hidden > 0)
            note = tr("ausgeblendet: %1").arg(QLocale().toString(qulonglong(hidden)));
    }
    FFilterBar->SetNote(note);
}

void TEmpfangForm::ShowDropped() {
    const bool dropped = FAnsicht == TAnsicht::Protokoll && FProtokoll.Dropped() > 0;
    if (dropped)
        FDroppedLabel->setText(DroppedText());
    // Acts only when the state has to change. isHidden is asked because isVisible is also false
    // while the whole window is not on screen.
    if (FDroppedLabel->isHidden() == dropped)
        FDroppedLabel->setVisible(dropped);
}

QString TEmpfangForm::DroppedText() const {
    const QLocale locale;
    return tr("Das Protokoll behält die letzten %1 Nachrichten: %2 ältere verworfen.")
        .arg(locale.toString(qulonglong(FProtokoll.Bound())),
             locale.toString(qulonglong(FProtokoll.Dropped())));
}

// Brings the label up to date first, as the last frames may have come after the last refresh. An
// empty text means there is nothing to report.
QString TEmpfangForm::PlaybackEnded() {
    ShowDropped();
    if (FAnsicht != TAnsicht::Protokoll || FProtokoll.Dropped() == 0)
        return QString();
    // Short: the playback window's line is narrow, the list itself says the rest.
    return tr("%1: %2 ältere Nachrichten verworfen")
        .arg(windowTitle(), QLocale().toString(qulonglong(FProtokoll.Dropped())));
}

// FSaving stops a second save from starting while the progress window of the first is open. An
// empty path means the dialog was cancelled, and nothing happens then.
void TEmpfangForm::SpeichernBtnClick() {
    if (FSaving)
        return;
    TUserDialogs& dialogs = Services().Dialogs();
    if (Count() == 0) {
        dialogs.ShowError(this, tr("Keine Daten zum Speichern!"));
        return;
    }
    const QString path = dialogs.GetSaveFileName(
        this, {tr("CAN-Log speichern"), SaveFilter(), QStringLiteral("csv"), Services().LastRxLogFile()});
    if (path.isEmpty())
        return;
    // Assigned through the returned reference, so the next dialog proposes this file. It is kept
    // even if the writing fails.
    Services().LastRxLogFile() = path;
    // Stays empty on success; only a failure is shown.
    QString error;
    if (FAnsicht == TAnsicht::Protokoll)
        error = SaveProtokoll(path);
    else
        error = WriteCsvFile(path, RxLogHeader, FIdListe.Count(), [this](std::size_t i) {
            return RxLogIdListLine(FIdListe.Row(i), FIdListe.Trace(i));
        });
    if (!error.isEmpty())
        dialogs.ShowError(this, error);
}

// Works in two steps: the shown rows are copied into an arena of its own, then written from there
// while progress is reported. Only rows the filter lets through are saved.
QString TEmpfangForm::SaveProtokoll(const QString& path) {
    // The rows as they are now, each with its own length: the store goes on
    // taking frames meanwhile.
    frames::TFrameArena rows;
    FView.ForEach(FProtokoll, [&rows](const TRxFrame& r) {
        TCanFrame frame;
        frame.Id = r.Id;
        // 0x7FF is the largest standard identifier, so one of 0x800 or more is marked extended
        // even if its flag is missing. Smaller ones keep the flag they came with.
        frame.Flags = uint8_t(r.Flags | (r.Id > 0x7FF ? MsgFlagExtended : 0));
        frame.Dlc = r.Dlc;
        frame.Length = r.Length;
        frame.Channel = r.Channel;
        // Widened before multiplying: 5,000,000 ms make 5,000,000,000 µs, which no longer fits
        // into 32 bits.
        frame.TimeUs = int64_t(r.TimeMs) * 1000;
        // A remote frame can state a length but carries no data, so there is nothing to copy.
        if (!(r.Flags & MsgFlagRemote))
            std::memcpy(frame.Data, r.Data, r.Length);
        rows.Append(frame);
    });
    const std::size_t count = rows.Count();
    const QByteArrayList channelNames = InterfaceNames(Services().Channels());
    QString error;
    // Set around the whole progress run and cleared after it, on cancelling too, since that only
    // leaves the inner function.
    FSaving = true;
    Services().Dialogs().RunWithProgress(this,
                                         tr("Protokoll wird gespeichert: %1").arg(QFileInfo(path).fileName()),
                                         [&](const TUserDialogs::TProgress& progress) {
                                             // The format follows the extension; a cancelled file is not
                                             // written.
                                             const std::unique_ptr<TLogWriter> writer = OpenLogWriter(path);
                                             // The writer has to know the channel names before the
                                             // first frame is written.
                                             NameChannels(*writer, channelNames);
                                             constexpr std::size_t Step = 1 << 16;
                                             std::size_t i = 0;
                                             TCanFrame frame;
                                             for (auto at = rows.Begin(); rows.Read(at, frame); ++i) {
                                                 // Progress is reported at frame 0 and then at each
                                                 // 65536th. On a false answer the function returns
                                                 // without calling Finish, so the error stays empty
                                                 // and cancelling shows no message.
                                                 if (i % Step == 0 && !progress(int64_t(i), int64_t(count)))
                                                     return;
                                                 writer->Write(frame);
                                             }
                                             error = writer->Finish();
                                         });
    FSaving = false;
    return error;
}

// The log offers several formats, the identifier list only CSV, matching the two ways
// SpeichernBtnClick writes.
QString TEmpfangForm::SaveFilter() const {
    if (FAnsicht == TAnsicht::Protokoll)
        return QCoreApplication::translate("TEmpfangForm", ProtokollFilter);
    return QCoreApplication::translate("TEmpfangForm", CsvFilter);
}
