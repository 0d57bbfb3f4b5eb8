#pragma once
// A read-only log of text lines, the newest at the bottom, at most a fixed
// number kept. Automatic sending adds hundreds of lines a second: adding one
// lays nothing out, only the visible lines are painted, and a text met
// before is painted from its kept glyphs. Whole lines are selected with the
// mouse or Shift and the keys, and copied.

#include "displays/CellTextPainter.h"

#include <QAbstractScrollArea>
#include <QStringList>

class TLineLog : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLineLog(int maxLines, QWidget* parent = nullptr);

    // Appends lines, dropping the oldest beyond the bound. A view at the
    // bottom stays there; one scrolled back keeps showing the same lines.
    void AddLines(const QStringList& lines);
    const QStringList& Lines() const { return FLines; }
    int MaxLines() const { return FMaxLines; }

    // The selected lines, one per line; empty without a selection.
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;
    // Index of the first line shown.
    int FirstVisibleLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int Margin = 4;
    int LineHeight() const;
    int VisibleLines() const;
    void UpdateScrollBars();
    // Line index under a viewport position, clamped to the lines held.
    int LineAt(const QPoint& pos) const;
    // The selection as line indices; false without one.
    bool Selection(int& first, int& last) const;
    void MoveCursor(int line, bool extend);

    QStringList FLines;
    int FMaxLines;
    // Lines dropped from the top so far: the selection counts from the first
    // line ever added, so it stays on its lines while older ones go.
    qint64 FDropped = 0;
    qint64 FAnchor = -1;
    qint64 FCursor = -1;
    int FWidest = 0; // widest line met, for the horizontal range
    TCellTextPainter FText;
};
