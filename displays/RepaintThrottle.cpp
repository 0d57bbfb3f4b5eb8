/*
 * Merges repaint requests into one bounding rectangle and passes it on when a single-shot timer
 * fires; a static clock shared by all instances aligns the timers.
 */
#include "displays/RepaintThrottle.h"

#include <QElapsedTimer>
#include <QWidget>

TRepaintThrottle::TRepaintThrottle(QWidget& widget, std::function<QRect(const QRect&)> atFrame)
    : FWidget(widget), FAtFrame(std::move(atFrame)) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer); // stay on the grid
    QObject::connect(&FTimer, &QTimer::timeout, &widget, [this] { Flush(); });
}

int TRepaintThrottle::MsToNextFrame() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // At 95 ms elapsed, 15 ms of the frame are gone and 25 remain; exactly on a boundary it
    // returns 40, never 0.
    return MinIntervalMs - int(clock.elapsed() % MinIntervalMs);
}

void TRepaintThrottle::Request(const QRect& rect) {
    FPending |= rect;
    if (!FTimer.isActive())
        FTimer.start(MsToNextFrame());
}

void TRepaintThrottle::Flush() {
    const QRect area = FAtFrame ? FAtFrame(FPending) : FPending;
    FPending = QRect();
    if (!area.isEmpty())
        FWidget.update(area);
}
