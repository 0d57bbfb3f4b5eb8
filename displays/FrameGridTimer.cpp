#include "displays/FrameGridTimer.h"

#include "displays/RepaintThrottle.h"

#include <algorithm>

TFrameGridTimer::TFrameGridTimer(QObject* parent) : QObject(parent) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer); // stay on the grid
    connect(&FTimer, &QTimer::timeout, this, &TFrameGridTimer::Tick);
    FClock.start();
}

void TFrameGridTimer::start(int periodMs) {
    FPeriodMs = periodMs;
    start();
}

void TFrameGridTimer::start() {
    FActive = true;
    FDueMs = FClock.elapsed();
    Schedule();
}

void TFrameGridTimer::stop() {
    FActive = false;
    FTimer.stop();
}

void TFrameGridTimer::Schedule() {
    constexpr int Frame = TRepaintThrottle::MinIntervalMs;
    const qint64 now = FClock.elapsed();
    // The due times keep the period on average; one that has passed (a busy
    // or modal GUI thread) is not made up for with a burst of ticks.
    FDueMs = std::max(FDueMs + std::max(FPeriodMs, 0), now);
    const qint64 dueIn = FDueMs - now;
    if (FPeriodMs < Frame) {
        FTimer.start(int(dueIn));
        return;
    }
    // The first frame of the grid at or after the due time.
    const int nextFrame = TRepaintThrottle::MsToNextFrame();
    const qint64 frames = dueIn <= nextFrame ? 0 : (dueIn - nextFrame + Frame - 1) / Frame;
    FTimer.start(int(nextFrame + frames * Frame));
}

void TFrameGridTimer::Tick() {
    emit timeout();
    if (FActive && !FTimer.isActive()) // a handler may have stopped or restarted it
        Schedule();
}
