#pragma once
// A read-only log of text lines, the newest at the bottom. Automatic sending
// adds hundreds of lines a second: adding one lays nothing out, only the
// visible lines are painted, and a text met before is painted from its kept
// glyphs. Routine lines are bounded apart from warnings and errors, which
// are marked and stay while routine lines come and go. Whole lines are
// selected with the mouse or Shift and the keys, and copied. Screen readers
// and test tools read the lines as one read-only text (TLineLogAccessible).

#include "app/core/LogLines.h"
#include "displays/CellTextPainter.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QStringList>

class TLineLog : public QAbstractScrollArea {
    Q_OBJECT
public:
    // maxLines bounds the routine lines, maxNotable the warnings and errors.
    explicit TLineLog(int maxLines, int maxNotable = 0, QWidget* parent = nullptr);

    // Appends lines, dropping the oldest beyond the bounds. A view at the
    // bottom stays there; one scrolled back keeps showing the same lines.
    void AddLines(const QStringList& lines);
    void AddLines(const TLogLines& lines);
    const QStringList& Lines() const { return FLines.Texts(); }
    const TLogLines& Entries() const { return FLines; }
    int MaxLines() const { return FLines.MaxRoutine(); }
    // Counts every change of the lines, for those who keep a copy.
    uint64_t Revision() const { return FRevision; }

    // The selected lines, one per line; empty without a selection.
    QString SelectedText() const;
    void SelectAll();
    void CopySelection() const;
    // Index of the first line shown.
    int FirstVisibleLine() const;
    // The selection as line indices; false without one.
    bool Selection(int& first, int& last) const;
    // The line the keys move from; -1 before any was chosen.
    int CursorLine() const;
    // Selects lines first..last (clamped) and shows the last.
    void SelectLines(int first, int last);
    void ClearSelection();
    // Scrolls so that the line is shown.
    void ShowLine(int line);
    // Where a line is painted, in viewport coordinates.
    QRect LineRect(int line) const;
    // Line index under a viewport position, clamped to the lines held.
    int LineAt(const QPoint& pos) const;
    // Warnings and errors are marked by their colour: in the text, and as a
    // bar in the margin, which stays put when the view scrolls sideways.
    static QColor KindColor(TLogLineKind kind, const QPalette& palette);
    // Where the lines' text begins, in viewport coordinates.
    int TextLeft() const;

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
    friend class TLineLogAccessible;
    static constexpr int Margin = 4;
    int LineHeight() const;
    int VisibleLines() const;
    void UpdateScrollBars();
    void MoveCursor(int line, bool extend);
    void SelectionChanged();

    TLogLines FLines;
    // The selection's ends as line numbers (TLogLines::Number), so it stays
    // on its lines while older ones go.
    int64_t FAnchor = -1;
    int64_t FCursor = -1;
    int FWidest = 0; // widest line met, for the horizontal range
    uint64_t FRevision = 0;
    // Set once an assistive tool has asked for the log's accessible
    // interface: only then do changes go out as events.
    bool FWatched = false;
    TCellTextPainter FText;
};
