/*
 * Shows a growing list of text lines in a scroll area, paints only the rows in view and lets the
 * user select, copy and page through whole lines. Appended lines go through AddLines, which trims
 * the store, refreshes the scroll ranges and then restores the view. The selection is held as two
 * line numbers, FAnchor and FCursor, not as indexes, and is turned into indexes only when needed,
 * because trimming shifts the indexes. Mouse and arrow or paging keys all end in MoveCursor, which
 * sets these numbers, scrolls and reports the change.
 */
#include "displays/LineLog.h"

#include "displays/LineLogAccessible.h"
#include "displays/QuietScrollBar.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <optional>

QColor TLineLog::KindColor(TLogLineKind kind, const QPalette& palette) {
    switch (kind) {
    case TLogLineKind::Error:
        return QColor(190, 0, 20);
    case TLogLineKind::Warning:
        return QColor(160, 95, 0);
    default:
        return palette.color(QPalette::Text);
    }
}

TLineLog::TLineLog(int maxLines, int maxNotable, QWidget* parent)
    : QAbstractScrollArea(parent), FLines(maxLines, maxNotable) {
    InstallLineLogAccessible();
    // The scroll area takes ownership of both bars. The vertical one counts in lines, the
    // horizontal one in pixels, hence the different single steps below.
    setVerticalScrollBar(new TQuietScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new TQuietScrollBar(Qt::Horizontal));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills what it is asked to paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
}

// Never below 1, as other methods divide by it.
int TLineLog::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

// Counts whole rows only; a row cut off at the bottom edge is painted but not counted. At least 1,
// so that paging moves even in a very low viewport.
int TLineLog::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

int TLineLog::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

void TLineLog::UpdateScrollBars() {
    QScrollBar* bar = verticalScrollBar();
    // The largest value is the top line at which the last line just fits: 100 lines with 20
    // visible give 0 to 80.
    bar->setRange(0, std::max(0, int(FLines.Size()) - VisibleLines()));
    bar->setPageStep(VisibleLines());
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, FWidest + 2 * Margin - viewport()->width()));
    across->setPageStep(viewport()->width());
}

void TLineLog::AddLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    TLogLines batch(int(lines.size()), 0);
    for (const QString& line : lines)
        batch.Append(line);
    AddLines(batch);
}

void TLineLog::AddLines(const TLogLines& lines) {
    if (lines.IsEmpty())
        return;
    // A copy for the accessibility events only while someone listens.
    std::optional<TLogLines> before;
    if (FWatched)
        before = FLines;
    QScrollBar* bar = verticalScrollBar();
    // Both the bottom test and the number of the top line must be taken before the append, since
    // trimming and the new range change what the bar's value means.
    const bool atBottom = bar->value() >= bar->maximum();
    const int64_t firstShown =
        FLines.IsEmpty() ? 0 : FLines.Number(std::min<qsizetype>(bar->value(), FLines.Size() - 1));
    FLines.Append(lines);
    FLines.Trim();
    ++FRevision;
    // Lines repeat ("Senden Nr.: 3"): measure only one that might be wider.
    const QFontMetrics metrics = fontMetrics();
    // Length times the widest character serves as a cheap upper bound: 20 characters at 15 pixels
    // cannot beat an FWidest of 300, so the line is not measured. FWidest does not shrink when
    // wide lines are trimmed.
    for (const QString& line : lines.Texts())
        if (line.size() * metrics.maxWidth() > FWidest)
            FWidest = std::max(FWidest, metrics.horizontalAdvance(line));
    // The range has to be set first, as setValue clamps to it. A view at the bottom follows the
    // new lines; any other keeps its top line by number.
    UpdateScrollBars();
    bar->setValue(atBottom ? bar->maximum() : int(FLines.IndexOf(firstShown)));
    viewport()->update();
    if (before)
        TLineLogAccessible::LinesChanged(this, *before);
}

// Gives the ends in ascending order, whichever way the user dragged. The last index comes from the
// number after the selection: with line number 10 at index 0, numbers 12 and 10 give 0 and
// IndexOf(13) - 1 = 2. If both lookups land on the same index, last falls below first and the
// result is false.
bool TLineLog::Selection(int& first, int& last) const {
    if (FAnchor < 0 || FLines.IsEmpty())
        return false;
    first = int(FLines.IndexOf(std::min(FAnchor, FCursor)));
    last = int(FLines.IndexOf(std::max(FAnchor, FCursor) + 1)) - 1;
    return first <= last;
}

// The number is compared again after the lookup, because IndexOf may land on another line when the
// cursor's own has been trimmed; that counts as no cursor.
int TLineLog::CursorLine() const {
    if (FCursor < 0)
        return -1;
    const qsizetype i = FLines.IndexOf(FCursor);
    return i < FLines.Size() && FLines.Number(i) == FCursor ? int(i) : -1;
}

// Out-of-range ends are clamped. The cursor goes to last, even if that lies above first, and the
// view scrolls there.
void TLineLog::SelectLines(int first, int last) {
    if (FLines.IsEmpty())
        return;
    const int end = int(FLines.Size()) - 1;
    FAnchor = FLines.Number(std::clamp(first, 0, end));
    FCursor = FLines.Number(std::clamp(last, 0, end));
    ShowLine(std::clamp(last, 0, end));
    viewport()->update();
    SelectionChanged();
}

void TLineLog::ClearSelection() {
    if (FAnchor < 0)
        return;
    FAnchor = FCursor = -1;
    viewport()->update();
    SelectionChanged();
}

void TLineLog::ShowLine(int line) {
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + VisibleLines())
        bar->setValue(line - VisibleLines() + 1);
}

QRect TLineLog::LineRect(int line) const {
    return QRect(0, (line - FirstVisibleLine()) * LineHeight(), viewport()->width(), LineHeight());
}

int TLineLog::TextLeft() const {
    return Margin - horizontalScrollBar()->value();
}

void TLineLog::SelectionChanged() {
    if (FWatched)
        TLineLogAccessible::SelectionChanged(this);
}

QString TLineLog::SelectedText() const {
    int first, last;
    if (!Selection(first, last))
        return {};
    return Lines().mid(first, last - first + 1).join(QLatin1Char('\n'));
}

// Unlike SelectLines, leaves the view where it is.
void TLineLog::SelectAll() {
    if (FLines.IsEmpty())
        return;
    FAnchor = FLines.Number(0);
    FCursor = FLines.Number(FLines.Size() - 1);
    viewport()->update();
    SelectionChanged();
}

// An empty text, also that of a single selected blank line, leaves the clipboard as it was.
void TLineLog::CopySelection() const {
    const QString text = SelectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TLineLog::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QRect area = event->rect();
    p.fillRect(area, pal.color(QPalette::Base));
    const int height = LineHeight();
    const int left = TextLeft();
    // This start range matches no line, and a false result from Selection leaves either it or
    // another range with last below first, so the result needs no check.
    int selFirst = 0, selLast = -1;
    Selection(selFirst, selLast);
    for (int i = FirstVisibleLine(), top = 0; i < FLines.Size() && top <= area.bottom(); ++i, top += height) {
        if (top + height <= area.top())
            continue;
        const bool selected = i >= selFirst && i <= selLast;
        const TLogLineKind kind = FLines.Kind(i);
        if (selected)
            p.fillRect(QRect(area.left(), top, area.width(), height), pal.color(QPalette::Highlight));
        // Drawn after the highlight, so the coloured strip at the left edge stays visible on
        // selected lines. It does not move with horizontal scrolling.
        if (kind != TLogLineKind::Routine)
            p.fillRect(QRect(0, top, Margin - 1, height), KindColor(kind, pal));
        p.setPen(selected ? pal.color(QPalette::HighlightedText) : KindColor(kind, pal));
        // A box wider than any line: nothing is cut.
        FText.Draw(p, QRect(left, top, FWidest + height, height), FLines.Text(i));
    }
}

void TLineLog::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Read before the new height changes the range, so a log that was following its end still does
    // afterwards.
    const bool atBottom = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (atBottom)
        bar->setValue(bar->maximum());
}

void TLineLog::scrollContentsBy(int, int) {
    viewport()->update();
}

// FWidest is in pixels of the old font, so every kept line is measured again, and the line height
// alters the vertical range too.
void TLineLog::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    FWidest = 0;
    const QFontMetrics metrics = fontMetrics();
    for (const QString& line : Lines())
        FWidest = std::max(FWidest, metrics.horizontalAdvance(line));
    UpdateScrollBars();
}

int TLineLog::LineAt(const QPoint& pos) const {
    // Positions above the viewport need their own case: integer division would turn -5 / 16 into
    // 0, and dragging upwards would never scroll.
    const int line = FirstVisibleLine() + (pos.y() < 0 ? -1 : pos.y() / LineHeight());
    return std::clamp(line, 0, std::max(0, int(FLines.Size()) - 1));
}

// With extend the anchor stays put and the selection stretches to the new line; without it, or
// with no anchor yet, the selection collapses to that line.
void TLineLog::MoveCursor(int line, bool extend) {
    if (FLines.IsEmpty())
        return;
    line = std::clamp(line, 0, int(FLines.Size()) - 1);
    FCursor = FLines.Number(line);
    if (!extend || FAnchor < 0)
        FAnchor = FCursor;
    ShowLine(line);
    viewport()->update();
    SelectionChanged();
}

void TLineLog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    MoveCursor(LineAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void TLineLog::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    // Past the top or bottom edge the view follows one line at a time.
    MoveCursor(pos.y() >= viewport()->height() ? FirstVisibleLine() + VisibleLines() : LineAt(pos), true);
    event->accept();
}

void TLineLog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    event->accept();
}

void TLineLog::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        CopySelection();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    // With no cursor, or one whose line was trimmed, keys start from the top visible line.
    const int current = CursorLine() >= 0 ? CursorLine() : FirstVisibleLine();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        MoveCursor(current - 1, extend);
        break;
    case Qt::Key_Down:
        MoveCursor(current + 1, extend);
        break;
    case Qt::Key_PageUp:
        MoveCursor(current - VisibleLines(), extend);
        break;
    case Qt::Key_PageDown:
        MoveCursor(current + VisibleLines(), extend);
        break;
    case Qt::Key_Home:
        MoveCursor(0, extend);
        break;
    case Qt::Key_End:
        MoveCursor(int(FLines.Size()) - 1, extend);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TLineLog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Kopieren"), this, &TLineLog::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    // Uses the same text test as CopySelection, so the entry is enabled just when copying would do
    // something.
    copy->setEnabled(!SelectedText().isEmpty());
    QAction* all = menu.addAction(tr("Alles markieren"), this, &TLineLog::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!FLines.IsEmpty());
    menu.exec(event->globalPos());
}
