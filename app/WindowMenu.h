#pragma once
// The main window's "Fenster" menu: next and previous child window, cascade
// and tile, then one entry per child window. Also how windows become active
// while one is maximised: a window that cannot grow (an instrument fitted
// around its face) keeps its own size instead of filling the whole area.

#include <QObject>
#include <QPointer>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TChildForm;

class TWindowMenu : public QObject {
    Q_OBJECT
public:
    // Fills menu and manages the windows of area; both outlive this object.
    TWindowMenu(QMdiArea& area, QMenu& menu, QObject* parent);

    QAction* NextAction;     // "Nächstes Fenster", Ctrl+Tab
    QAction* PreviousAction; // "Vorheriges Fenster", Ctrl+Shift+Tab
    QAction* CascadeAction;  // "Überlappend"
    QAction* TileAction;     // "Nebeneinander"

    // The window's entry, at the end of the menu; it brings the window to
    // the front in its normal state.
    QAction* AddEntry(TChildForm& window);
    void RemoveEntry(QAction* entry);

    // Shows and activates a window just added to the area: maximised while
    // a window is maximised, unless it cannot grow.
    void ShowNew(QMdiSubWindow& window);

    // False for a window whose size is bounded (the instruments fit their
    // frame around a fixed face): maximised, it would be a small face in a
    // large empty window.
    static bool CanGrow(const QMdiSubWindow& window);

    // "Überlappend": each window keeps its size, staggered by a title bar.
    void Cascade();

private:
    // Activates the next or previous window, maximised where the one before was.
    void Step(bool forward);
    bool MaximizedMode() const;

    QMdiArea& FArea;
    QMenu& FMenu;
};
