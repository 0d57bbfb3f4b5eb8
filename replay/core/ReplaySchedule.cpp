#include "replay/core/ReplaySchedule.h"

#include <algorithm>
#include <cmath>

double TReplaySchedule::ClampSpeed(double speed) {
    if (!(speed > 0.0)) // also NaN
        return Unpaced;
    return std::clamp(speed, MinSpeed, MaxSpeed);
}

void TReplaySchedule::Start(int64_t now, double speed) {
    FAnchorNs = now;
    FAnchorOffsetUs = 0;
    FSpeed = ClampSpeed(speed);
    FPaused = false;
    FLate = 0;
    FSkippedNs = 0;
    FLastSentUs = 0;
}

int64_t TReplaySchedule::Due(int64_t offsetUs) const {
    if (FSpeed == Unpaced)
        return std::numeric_limits<int64_t>::min();
    const double ns = double(offsetUs - FAnchorOffsetUs) * 1000.0 / FSpeed;
    return FAnchorNs + std::llround(ns);
}

bool TReplaySchedule::CatchUp(int64_t offsetUs, int64_t now) {
    if (FSpeed == Unpaced)
        return false;
    const int64_t behind = now - Due(offsetUs);
    if (behind <= MaxCatchUpNs)
        return false;
    FAnchorNs += behind;
    FSkippedNs += behind;
    return true;
}

void TReplaySchedule::Sent(int64_t offsetUs, int64_t now, bool late) {
    FLastSentUs = offsetUs;
    if (FSpeed != Unpaced && (late || now - Due(offsetUs) > LateAfterNs))
        ++FLate;
}

int64_t TReplaySchedule::PositionUs(int64_t now) const {
    if (FSpeed == Unpaced)
        return FLastSentUs;
    const int64_t at = FPaused ? FPausedAt : now;
    return FAnchorOffsetUs + std::llround(double(at - FAnchorNs) * FSpeed / 1000.0);
}

void TReplaySchedule::Pause(int64_t now) {
    if (FPaused)
        return;
    FPaused = true;
    FPausedAt = now;
}

void TReplaySchedule::Resume(int64_t now) {
    if (!FPaused)
        return;
    FPaused = false;
    FAnchorNs += now - FPausedAt;
}

void TReplaySchedule::SetSpeed(double speed, int64_t now) {
    speed = ClampSpeed(speed);
    if (speed == FSpeed)
        return;
    if (FSpeed != Unpaced) {
        // The position of now stays where it is; from there at the new speed.
        const int64_t at = FPaused ? FPausedAt : now;
        FAnchorOffsetUs = PositionUs(now);
        FAnchorNs = at;
    } else {
        // Unpaced, the next frame after the last one sent goes at once.
        FAnchorOffsetUs = FLastSentUs;
        FAnchorNs = FPaused ? FPausedAt : now;
    }
    FSpeed = speed;
}
