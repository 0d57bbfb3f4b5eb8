#pragma once
// Lets a control repaint at most once per display frame. Values may change
// thousands of times a second; between two paints only the area to redraw
// is collected, and the last change is always painted.
//
// All throttled controls (and the receive lists) repaint on one common
// frame grid, so the controls that changed within a frame are painted
// together in one pass over the window instead of one pass each.

#include <QRect>
#include <QTimer>
#include <functional>

class QWidget;

class TRepaintThrottle {
public:
    // 25 frames a second: smooth to the eye, cheap at a full bus.
    static constexpr int MinIntervalMs = 40;

    // atFrame, if given, runs at the frame with the collected area and
    // returns what is really to be repainted (empty: nothing), so a control
    // can leave costly work to the frame instead of doing it per change.
    explicit TRepaintThrottle(QWidget& widget, std::function<QRect(const QRect&)> atFrame = {});

    // Schedules a repaint of rect at the next frame.
    void Request(const QRect& rect);

    // Milliseconds until the next frame of the common grid (1..MinIntervalMs).
    static int MsToNextFrame();

private:
    void Flush();

    QWidget& FWidget;
    std::function<QRect(const QRect&)> FAtFrame;
    QTimer FTimer;
    QRect FPending;
};
