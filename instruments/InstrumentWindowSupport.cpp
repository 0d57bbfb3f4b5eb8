#include "instruments/InstrumentWindowSupport.h"

#include "app/core/DisplaySettings.h"

#include <QMdiSubWindow>
#include <QMenu>

void RestrictTitleBar(QMdiSubWindow& window) {
    window.setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    // A system menu of our own: the standard one carries the close entry and
    // its shortcut.
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Wiederherstellen"), &window, &QWidget::showNormal);
    menu->addAction(QStringLiteral("Minimieren"), &window, &QWidget::showMinimized);
    window.setSystemMenu(menu);
}

void FitToClient(QMdiSubWindow& window) {
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!window.isMinimized())
        window.resize(window.sizeHint());
    window.setMaximumSize(window.sizeHint());
}

uint32_t IdThroughDialog(const TDisplaySettings& settings, uint32_t id) {
    uint32_t value = id;
    ParseNumber(settings.FormatCanId(id), value, settings.IdMaxValue());
    return value;
}
