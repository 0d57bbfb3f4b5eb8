#include "app/WindowMenu.h"

#include "app/ChildForm.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>

#include <algorithm>

TWindowMenu::TWindowMenu(QMdiArea& area, QMenu& menu, QObject* parent)
    : QObject(parent), FArea(area), FMenu(menu) {
    // The area's own rule would maximise every window activated while one
    // is maximised, an instrument's fixed face included; Step and ShowNew
    // keep that for the windows that can grow.
    FArea.setOption(QMdiArea::DontMaximizeSubWindowOnActivation);

    NextAction = new QAction(tr("Nächstes Fenster"), this);
    NextAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    PreviousAction = new QAction(tr("Vorheriges Fenster"), this);
    // Ctrl+Shift+Tab arrives as Backtab on some platforms and as Tab on
    // others; the first is the one the menu shows.
    PreviousAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    CascadeAction = new QAction(tr("Überlappend"), this);
    CascadeAction->setStatusTip(tr("Ordnet die Fenster versetzt übereinander an"));
    TileAction = new QAction(tr("Nebeneinander"), this);
    TileAction->setStatusTip(tr("Ordnet die Fenster nebeneinander an, so dass keines ein anderes verdeckt"));
    connect(NextAction, &QAction::triggered, this, [this] { Step(true); });
    connect(PreviousAction, &QAction::triggered, this, [this] { Step(false); });
    connect(CascadeAction, &QAction::triggered, this, &TWindowMenu::Cascade);
    connect(TileAction, &QAction::triggered, &FArea, &QMdiArea::tileSubWindows);

    FMenu.addActions({NextAction, PreviousAction});
    FMenu.addSeparator();
    FMenu.addActions({CascadeAction, TileAction});
    FMenu.addSeparator();
}

QAction* TWindowMenu::AddEntry(TChildForm& window) {
    auto* entry = new QAction(window.windowTitle(), this);
    QPointer<TChildForm> target(&window);
    connect(entry, &QAction::triggered, this, [target] {
        if (target)
            target->FormShow();
    });
    FMenu.addAction(entry);
    return entry;
}

void TWindowMenu::RemoveEntry(QAction* entry) {
    if (!entry)
        return;
    FMenu.removeAction(entry);
    delete entry;
}

bool TWindowMenu::CanGrow(const QMdiSubWindow& window) {
    return window.isMaximized() ||
           (window.maximumWidth() >= QWIDGETSIZE_MAX && window.maximumHeight() >= QWIDGETSIZE_MAX);
}

bool TWindowMenu::MaximizedMode() const {
    // Also while an instrument is in front of a maximised window.
    for (const QMdiSubWindow* w : FArea.subWindowList())
        if (w->isVisible() && w->isMaximized())
            return true;
    return false;
}

void TWindowMenu::ShowNew(QMdiSubWindow& window) {
    const bool maximized = MaximizedMode();
    window.show();
    FArea.setActiveSubWindow(&window);
    if (maximized && CanGrow(window))
        window.showMaximized();
}

void TWindowMenu::Cascade() {
    // The area's own cascade gives every window a size of its choosing (the
    // protocol window shrinks to a few lines): here each keeps its size as
    // far as the area allows, one title bar further down and right than the
    // one below it, the front window staying in front.
    const QSize area = FArea.viewport()->size();
    const int step = FArea.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    int at = 0;
    for (QMdiSubWindow* w : FArea.subWindowList(QMdiArea::StackingOrder)) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        if (w->isMaximized())
            w->showNormal();
        if (at > 0 && (at + w->width() > area.width() || at + w->height() > area.height()))
            at = 0; // from the top left again rather than off the area
        const QSize room(std::max(1, area.width() - at), std::max(1, area.height() - at));
        w->setGeometry(QRect(QPoint(at, at), w->size().boundedTo(room).expandedTo(w->minimumSize())));
        w->raise();
        at += step;
    }
}

void TWindowMenu::Step(bool forward) {
    const bool maximized = MaximizedMode();
    if (forward)
        FArea.activateNextSubWindow();
    else
        FArea.activatePreviousSubWindow();
    QMdiSubWindow* now = FArea.activeSubWindow();
    if (maximized && now && !now->isMaximized() && !now->isMinimized() && CanGrow(*now))
        now->showMaximized();
}
