/*
 * Keeps a bounded list of text lines and paints those in view, with the vertical scroll bar
 * counting lines and the horizontal one pixels. Adding lines, resizing and font changes all
 * recompute the scroll ranges. Mouse and keys both go through MoveCursor, which moves the
 * selection and scrolls it into view. Anchor and cursor are numbered from the first line ever
 * added, so FDropped has to be subtracted before they can index FLines.
 */
#include "displays/LineLog.h"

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

// A bound below 1 is raised to 1, so the newest line is always kept.
TLineLog::TLineLog(int maxLines, QWidget* parent)
    : QAbstractScrollArea(parent), FMaxLines(std::max(1, maxLines)) {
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

int TLineLog::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

// Counts whole lines: 100 pixels at 16 per line give 6, and a partly shown seventh is left out. At
// least 1, so paging always moves.
int TLineLog::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

int TLineLog::FirstVisibleLine() const {
    return verticalScrollBar()->value();
}

// The vertical value is the index of the top line: 50 lines with 6 visible give a range of 0 to
// 44.
void TLineLog::UpdateScrollBars() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, int(FLines.size()) - VisibleLines()));
    bar->setPageStep(VisibleLines());
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, FWidest + 2 * Margin - viewport()->width()));
    across->setPageStep(viewport()->width());
}

void TLineLog::AddLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Has to be read before the range grows, or a view at the end would no longer count as being
    // there.
    const bool atBottom = bar->value() >= bar->maximum();
    FLines.append(lines);
    const qsizetype excess = FLines.size() - FMaxLines;
    if (excess > 0) {
        FLines.remove(0, excess); // the list only moves its start
        FDropped += excess;
    }
    // Lines repeat ("Senden Nr.: 3"): measure only one that might be wider.
    const QFontMetrics metrics = fontMetrics();
    // Character count times the widest glyph is a cheap estimate that spares most measuring: with
    // FWidest at 600 and a maxWidth of 20, lines of up to 30 characters are skipped. FWidest does
    // not shrink when lines are dropped.
    for (const QString& line : lines)
        if (line.size() * metrics.maxWidth() > FWidest)
            FWidest = std::max(FWidest, metrics.horizontalAdvance(line));
    // Taken before UpdateScrollBars, which may clamp the value. With 3 lines dropped, a view at
    // 200 moves to 197 and shows the same text; if its top line is gone, it stops at 0.
    const int kept = bar->value() - int(std::max<qsizetype>(excess, 0));
    UpdateScrollBars();
    bar->setValue(atBottom ? bar->maximum() : std::max(0, kept));
    viewport()->update();
}

bool TLineLog::Selection(int& first, int& last) const {
    if (FAnchor < 0)
        return false;
    const qint64 from = std::min(FAnchor, FCursor) - FDropped;
    const qint64 to = std::max(FAnchor, FCursor) - FDropped;
    if (to < 0 || FLines.isEmpty())
        return false;
    first = int(std::max<qint64>(from, 0));
    last = int(std::min<qint64>(to, FLines.size() - 1));
    return first <= last;
}

QString TLineLog::SelectedText() const {
    int first, last;
    if (!Selection(first, last))
        return {};
    return FLines.mid(first, last - first + 1).join(QLatin1Char('\n'));
}

// Covers the lines held now; lines added later stay outside the selection.
void TLineLog::SelectAll() {
    if (FLines.isEmpty())
        return;
    FAnchor = FDropped;
    FCursor = FDropped + FLines.size() - 1;
    viewport()->update();
}

void TLineLog::CopySelection() const {
    const QString text = SelectedText();
    // Without selected text the clipboard keeps its content.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TLineLog::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QRect area = event->rect();
    p.fillRect(area, pal.color(QPalette::Base));
    const int height = LineHeight();
    const int left = Margin - horizontalScrollBar()->value();
    // This empty range stays in place when Selection finds nothing, so no line is highlighted.
    int selFirst = 0, selLast = -1;
    Selection(selFirst, selLast);
    for (int i = FirstVisibleLine(), top = 0; i < FLines.size() && top <= area.bottom(); ++i, top += height) {
        if (top + height <= area.top())
            continue;
        const bool selected = i >= selFirst && i <= selLast;
        if (selected)
            p.fillRect(QRect(area.left(), top, area.width(), height), pal.color(QPalette::Highlight));
        p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // A box wider than any line: nothing is cut.
        FText.Draw(p, QRect(left, top, FWidest + height, height), FLines[i]);
    }
}

void TLineLog::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Read before the base call and the new range, so that a view at the end can be put back
    // there.
    const bool atBottom = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (atBottom)
        bar->setValue(bar->maximum());
}

void TLineLog::scrollContentsBy(int, int) {
    viewport()->update();
}

void TLineLog::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    FWidest = 0;
    const QFontMetrics metrics = fontMetrics();
    for (const QString& line : std::as_const(FLines))
        FWidest = std::max(FWidest, metrics.horizontalAdvance(line));
    UpdateScrollBars();
}

int TLineLog::LineAt(const QPoint& pos) const {
    // Division rounds towards zero, so -5 / 16 would give the top line itself. The explicit -1
    // makes a drag above the edge scroll up by one line.
    const int line = FirstVisibleLine() + (pos.y() < 0 ? -1 : pos.y() / LineHeight());
    return std::clamp(line, 0, std::max(0, int(FLines.size()) - 1));
}

// Callers may pass a line out of range; it is clamped here. Without extend, or with no anchor yet,
// the selection collapses to this one line.
void TLineLog::MoveCursor(int line, bool extend) {
    if (FLines.isEmpty())
        return;
    line = std::clamp(line, 0, int(FLines.size()) - 1);
    FCursor = FDropped + line;
    if (!extend || FAnchor < 0)
        FAnchor = FCursor;
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + VisibleLines())
        bar->setValue(line - VisibleLines() + 1);
    viewport()->update();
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
    // With no cursor yet, or once its line was dropped, the keys start from the top line in view.
    const int current = FCursor >= FDropped ? int(FCursor - FDropped) : FirstVisibleLine();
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
        MoveCursor(int(FLines.size()) - 1, extend);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TLineLog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Kopieren"), this, &TLineLog::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    // Both enabled states are fixed when the menu opens.
    copy->setEnabled(!SelectedText().isEmpty());
    QAction* all = menu.addAction(QStringLiteral("Alles markieren"), this, &TLineLog::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!FLines.isEmpty());
    menu.exec(event->globalPos());
}
