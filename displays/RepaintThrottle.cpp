#include "displays/RepaintThrottle.h"

#include <QWidget>

TRepaintThrottle::TRepaintThrottle(QWidget& widget) : widget_(widget) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &widget, [this] { Flush(); });
}

void TRepaintThrottle::Request(const QRect& rect) {
    if (timer_.isActive()) {
        pending_ |= rect;
        return;
    }
    const qint64 elapsed = sincePaint_.isValid() ? sincePaint_.elapsed() : MinIntervalMs;
    if (elapsed >= MinIntervalMs) {
        widget_.update(rect);
        return;
    }
    pending_ = rect;
    timer_.start(int(MinIntervalMs - elapsed));
}

void TRepaintThrottle::Flush() {
    widget_.update(pending_);
    pending_ = QRect();
}
