#pragma once
// A read-only grid that paints its rows on demand: one fixed title row, rows
// of one or more lines of one height, and a painter callback per cell.
// Nothing is stored per row, so it shows millions of rows at the cost of the
// visible ones: it scrolls by rows, and only the rows on screen (and as many
// at the end) are asked for their lines.

#include "displays/CellTextPainter.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <vector>

class TRxGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Paints the content of one data cell; row counts from 0 below the title.
    using TCellPainter = std::function<void(QPainter&, const QRect&, int column, int row)>;

    explicit TRxGrid(QWidget* parent = nullptr);

    void SetColumns(const QStringList& titles);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const QString& ColumnTitle(int column) const { return FColumns[column].Title; }
    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const { return FColumns[column].Width; }
    void SetColumnVisible(int column, bool visible);
    // The column that takes whatever room the others leave, so the grid
    // fills its width; -1: none. ColumnWidth stays the width it was given.
    void SetStretchColumn(int column);
    int StretchColumn() const { return FStretchColumn; }
    int ShownWidth(int column) const;
    // The visible columns' given widths together: what the grid needs to
    // show every column whole.
    int ContentWidth() const;
    // What the grid asks for: every column whole and this many data rows.
    void SetHintRows(int rows) { FHintRows = rows; }
    QSize sizeHint() const override;
    bool ColumnVisible(int column) const { return FColumns[column].Visible; }
    void SetCellPainter(TCellPainter painter) { FPainter = std::move(painter); }
    // A tooltip of a data cell; an empty text shows the grid's own tooltip.
    using TToolTipProvider = std::function<QString(int column, int row)>;
    void SetToolTipProvider(TToolTipProvider provider) { FToolTips = std::move(provider); }

    // Data rows below the title row; an empty grid shows one blank row.
    void SetRowCount(qsizetype rows);
    qsizetype RowCount() const { return FRows; }
    // The lines of a row (1 to MaxRowLines); none set: every row one line.
    using TRowLines = std::function<int(qsizetype row)>;
    void SetRowLines(TRowLines lines);
    int RowLines(qsizetype row) const;
    static constexpr int MaxRowLines = 8;
    // The height of one line; a row is as high as its lines.
    static constexpr int RowHeight = 16;
    // Text sits 1 pixel right of and 2 pixels below a cell's top left corner.
    static constexpr QPoint TextOffset{1, 2};
    // Draws a cell's text there, cut at the cell's edges, in the painter's
    // font and pen; the painters of cells use it for their texts.
    void DrawCellText(QPainter& p, const QRect& cell, const QString& text);

    int CurrentColumn() const { return FCurrentColumn; }
    qsizetype CurrentRow() const { return FCurrentRow; }
    void SetCurrentCell(int column, qsizetype row);

    // Cell under a viewport position; false over the title row or outside.
    bool CellAt(const QPoint& pos, int& column, qsizetype& row) const;
    QRect CellRect(int column, qsizetype row) const;

signals:
    // The current row changed by mouse, keys or SetCurrentCell.
    void CurrentRowChanged(qsizetype row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct TColumn {
        QString Title;
        int Width = 35;
        bool Visible = true;
    };
    int TotalWidth() const;
    int ColumnLeft(int column) const;
    // Rows wholly shown from the top row on (at least one).
    int VisibleRows() const;
    // The top row that shows the last row at the bottom.
    qsizetype LastTop() const;
    // The row that puts row at the bottom of the view.
    qsizetype TopShowing(qsizetype row) const;
    int RowsHeight() const { return viewport()->height() - RowHeight; }
    void UpdateScrollBars();
    void EnsureCurrentVisible();

    std::vector<TColumn> FColumns;
    TCellPainter FPainter;
    TToolTipProvider FToolTips;
    TRowLines FRowLines;
    TCellTextPainter FText;
    std::vector<QLine> FLines; // kept: no allocation per paint
    qsizetype FRows = 1;
    int FStretchColumn = -1;
    int FHintRows = 12;
    int FCurrentColumn = 0;
    qsizetype FCurrentRow = 0;
};
