#include "traffic/RxGrid.h"

#include "displays/QuietScrollBar.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <algorithm>

TRxGrid::TRxGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new TQuietScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new TQuietScrollBar(Qt::Horizontal));
    // paintEvent fills the whole viewport, and the style fills the scroll
    // bars, so nothing behind them is painted again each time the list moves on.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
}

void TRxGrid::SetColumns(const QStringList& titles) {
    FColumns.clear();
    for (const QString& title : titles)
        FColumns.push_back({title, 35, true});
    UpdateScrollBars();
    viewport()->update();
}

void TRxGrid::SetColumnWidth(int column, int width) {
    FColumns[column].Width = width;
    updateGeometry(); // the size hint follows the columns
    UpdateScrollBars();
    viewport()->update();
}

void TRxGrid::SetColumnVisible(int column, bool visible) {
    FColumns[column].Visible = visible;
    if (!visible && FCurrentColumn == column)
        FCurrentColumn = 0;
    updateGeometry();
    UpdateScrollBars();
    viewport()->update();
}

void TRxGrid::SetRowCount(qsizetype rows) {
    rows = std::max<qsizetype>(rows, 1);
    if (rows == FRows)
        return;
    FRows = rows;
    if (FCurrentRow >= FRows)
        FCurrentRow = FRows - 1;
    UpdateScrollBars();
}

void TRxGrid::SetCurrentCell(int column, qsizetype row) {
    const qsizetype before = FCurrentRow;
    FCurrentColumn = std::clamp(column, 0, ColumnCount() - 1);
    // A hidden column hands the focus to the next one shown.
    for (int c = FCurrentColumn; c < ColumnCount(); ++c)
        if (FColumns[c].Visible) {
            FCurrentColumn = c;
            break;
        }
    FCurrentRow = std::clamp<qsizetype>(row, 0, FRows - 1);
    EnsureCurrentVisible();
    viewport()->update();
    if (FCurrentRow != before)
        emit CurrentRowChanged(FCurrentRow);
}

void TRxGrid::SetStretchColumn(int column) {
    FStretchColumn = column;
    UpdateScrollBars();
}

int TRxGrid::ContentWidth() const {
    int w = 0;
    for (const TColumn& c : FColumns)
        if (c.Visible)
            w += c.Width;
    return w;
}

int TRxGrid::ShownWidth(int column) const {
    const TColumn& c = FColumns[column];
    if (column != FStretchColumn || !c.Visible)
        return c.Width;
    return c.Width + std::max(0, viewport()->width() - ContentWidth());
}

QSize TRxGrid::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {ContentWidth() + verticalScrollBar()->sizeHint().width() + frame,
            RowHeight * (1 + FHintRows) + frame};
}

int TRxGrid::TotalWidth() const {
    int w = ContentWidth();
    if (FStretchColumn >= 0 && FStretchColumn < ColumnCount() && FColumns[FStretchColumn].Visible)
        w = std::max(w, viewport()->width());
    return w;
}

int TRxGrid::ColumnLeft(int column) const {
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < column; ++c)
        if (FColumns[c].Visible)
            x += ShownWidth(c);
    return x;
}

void TRxGrid::SetRowLines(TRowLines lines) {
    FRowLines = std::move(lines);
    UpdateScrollBars();
}

int TRxGrid::RowLines(qsizetype row) const {
    if (!FRowLines || row < 0 || row >= FRows)
        return 1;
    return std::clamp(FRowLines(row), 1, MaxRowLines);
}

int TRxGrid::VisibleRows() const {
    const int lines = RowsHeight() / RowHeight;
    if (!FRowLines)
        return std::max(1, lines);
    int rows = 0;
    int used = 0;
    for (qsizetype row = verticalScrollBar()->value(); row < FRows; ++row) {
        used += RowLines(row);
        if (used > lines)
            break;
        ++rows;
    }
    return std::max(1, rows + std::max(0, lines - used)); // below the last row, room counts in lines
}

qsizetype TRxGrid::TopShowing(qsizetype row) const {
    const int lines = std::max(1, RowsHeight() / RowHeight);
    int used = RowLines(row);
    qsizetype top = row;
    while (top > 0 && used + RowLines(top - 1) <= lines)
        used += RowLines(--top);
    return top;
}

qsizetype TRxGrid::LastTop() const {
    if (!FRowLines)
        return std::max<qsizetype>(0, FRows - VisibleRows());
    return TopShowing(FRows - 1);
}

namespace {
// The scroll area lays its bars out anew after every range change, and that
// repaints both bars, each time a growing list takes new rows. Only a range
// that shows or hides the bar, or moves its value, needs that.
void SetRange(QScrollBar& bar, int maximum) {
    const bool quiet = (bar.maximum() > 0) == (maximum > 0) && bar.value() <= maximum;
    const QSignalBlocker block(quiet ? &bar : nullptr);
    bar.setRange(0, maximum);
}
} // namespace

void TRxGrid::UpdateScrollBars() {
    const qsizetype maxTop = LastTop();
    SetRange(*verticalScrollBar(), static_cast<int>(std::min<qsizetype>(maxTop, INT_MAX)));
    verticalScrollBar()->setPageStep(VisibleRows());
    SetRange(*horizontalScrollBar(), std::max(0, TotalWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
}

void TRxGrid::EnsureCurrentVisible() {
    QScrollBar* bar = verticalScrollBar();
    if (FCurrentRow < bar->value())
        bar->setValue(static_cast<int>(FCurrentRow));
    else if (FCurrentRow >= bar->value() + VisibleRows())
        bar->setValue(
            static_cast<int>(FRowLines ? TopShowing(FCurrentRow) : FCurrentRow - VisibleRows() + 1));
}

QRect TRxGrid::CellRect(int column, qsizetype row) const {
    // Rows far off the view count one line each: only those on screen are asked.
    constexpr qsizetype Asked = 1000;
    const qsizetype first = verticalScrollBar()->value();
    qsizetype lines = 0;
    if (row >= first)
        for (qsizetype r = first; r < row; ++r)
            lines += r - first < Asked ? RowLines(r) : 1;
    else
        for (qsizetype r = row; r < first; ++r)
            lines -= first - r <= Asked ? RowLines(r) : 1;
    const qsizetype top = RowHeight + lines * RowHeight;
    return QRect(ColumnLeft(column), static_cast<int>(top), ShownWidth(column), RowLines(row) * RowHeight);
}

bool TRxGrid::CellAt(const QPoint& pos, int& column, qsizetype& row) const {
    if (pos.y() < RowHeight)
        return false;
    row = verticalScrollBar()->value();
    for (int top = RowHeight + RowLines(row) * RowHeight; top <= pos.y() && row < FRows;
         top += RowLines(row) * RowHeight)
        ++row;
    if (row >= FRows)
        return false;
    int x = -horizontalScrollBar()->value();
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!FColumns[c].Visible)
            continue;
        const int width = ShownWidth(c);
        if (pos.x() >= x && pos.x() < x + width) {
            column = c;
            return true;
        }
        x += width;
    }
    return false;
}

void TRxGrid::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QPalette& pal = palette();
    const QRect area = event->rect(); // the throttle asks for changed rows only
    const qsizetype first = verticalScrollBar()->value();
    const int bottom = viewport()->height();
    p.fillRect(area, pal.color(QPalette::Base));
    // Every cell's lines in one go after the cells: a cell paints inside them.
    FLines.clear();

    int next = RowHeight;
    for (qsizetype row = first; row < FRows && next < bottom; ++row) {
        const int top = next;
        const int height = RowLines(row) * RowHeight;
        next += height;
        if (top > area.bottom() || top + height <= area.top())
            continue;
        for (int c = 0; c < ColumnCount(); ++c) {
            if (!FColumns[c].Visible)
                continue;
            const QRect cell(ColumnLeft(c), top, ShownWidth(c), height);
            if (!cell.intersects(area))
                continue;
            const QRect inner = cell.adjusted(0, 0, -1, -1);
            const bool focused = hasFocus() && row == FCurrentRow && c == FCurrentColumn;
            if (focused)
                p.fillRect(inner, pal.color(QPalette::Highlight));
            p.setPen(pal.color(focused ? QPalette::HighlightedText : QPalette::Text));
            if (FPainter)
                FPainter(p, inner, c, static_cast<int>(row));
            FLines.emplace_back(cell.topRight(), cell.bottomRight());
            FLines.emplace_back(cell.bottomLeft(), cell.bottomRight());
        }
    }
    if (!FLines.empty()) {
        p.setPen(pal.color(QPalette::Mid));
        p.drawLines(FLines.data(), int(FLines.size()));
    }
    // Title row last, fixed above the scrolled rows.
    if (area.top() >= RowHeight)
        return;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!FColumns[c].Visible)
            continue;
        const QRect cell(ColumnLeft(c), 0, ShownWidth(c), RowHeight);
        p.fillRect(cell.adjusted(0, 0, -1, -1), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::ButtonText));
        DrawCellText(p, cell, FColumns[c].Title);
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(cell.topRight(), cell.bottomRight());
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
    }
}

void TRxGrid::DrawCellText(QPainter& p, const QRect& cell, const QString& text) {
    FText.Draw(p, cell.adjusted(TextOffset.x(), TextOffset.y(), 0, 0), text);
}

void TRxGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TRxGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

bool TRxGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && FToolTips) {
        auto* help = static_cast<QHelpEvent*>(event);
        int column;
        qsizetype row;
        if (CellAt(help->pos(), column, row)) {
            const QString text = FToolTips(column, static_cast<int>(row));
            if (!text.isEmpty()) {
                QToolTip::showText(help->globalPos(), text, viewport(), CellRect(column, row));
                return true;
            }
        }
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TRxGrid::mousePressEvent(QMouseEvent* event) {
    int column;
    qsizetype row;
    if (CellAt(event->position().toPoint(), column, row))
        SetCurrentCell(column, row);
    QAbstractScrollArea::mousePressEvent(event);
}

void TRxGrid::keyPressEvent(QKeyEvent* event) {
    int column = FCurrentColumn;
    qsizetype row = FCurrentRow;
    auto step = [&](int dir) {
        for (int c = column + dir; c >= 0 && c < ColumnCount(); c += dir)
            if (FColumns[c].Visible)
                return c;
        return column;
    };
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        column = step(-1);
        break;
    case Qt::Key_Right:
        column = step(1);
        break;
    case Qt::Key_PageUp:
        row -= VisibleRows();
        break;
    case Qt::Key_PageDown:
        row += VisibleRows();
        break;
    case Qt::Key_Home:
        row = 0;
        break;
    case Qt::Key_End:
        row = FRows - 1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SetCurrentCell(column, row);
}
