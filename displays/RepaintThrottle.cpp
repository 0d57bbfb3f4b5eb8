#include "displays/RepaintThrottle.h"

#include <QElapsedTimer>
#include <QWidget>

TRepaintThrottle::TRepaintThrottle(QWidget& widget, std::function<QRect(const QRect&)> atFrame)
    : widget_(widget), atFrame_(std::move(atFrame)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer); // stay on the grid
    QObject::connect(&timer_, &QTimer::timeout, &widget, [this] { Flush(); });
}

int TRepaintThrottle::MsToNextFrame() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return MinIntervalMs - int(clock.elapsed() % MinIntervalMs);
}

void TRepaintThrottle::Request(const QRect& rect) {
    pending_ |= rect;
    if (!timer_.isActive())
        timer_.start(MsToNextFrame());
}

void TRepaintThrottle::Flush() {
    const QRect area = atFrame_ ? atFrame_(pending_) : pending_;
    pending_ = QRect();
    if (!area.isEmpty())
        widget_.update(area);
}
