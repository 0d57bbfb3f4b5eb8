#pragma once
// Lets a control repaint at most about once per screen refresh. Values may
// change thousands of times a second; between two paints only the area to
// redraw is collected, and the last change is always painted.

#include <QElapsedTimer>
#include <QRect>
#include <QTimer>

class QWidget;

class TRepaintThrottle {
public:
    static constexpr int MinIntervalMs = 15;

    explicit TRepaintThrottle(QWidget& widget);

    // Schedules a repaint of rect now, or at the end of the current interval.
    void Request(const QRect& rect);
    // The widget calls this from its paintEvent.
    void Painted() { sincePaint_.start(); }

private:
    void Flush();

    QWidget& widget_;
    QElapsedTimer sincePaint_;
    QTimer timer_;
    QRect pending_;
};
