#include "app/core/LogPlayback.h"

#include <algorithm>

void TLogPlayback::Load(std::vector<TCanMsg> frames) {
    FFrames = std::move(frames);
    FPlaying = false;
    Rewind();
}

void TLogPlayback::Rewind() {
    FNext = 0;
    FPositionUs = 0;
}

int64_t TLogPlayback::LogTimeAt(int64_t wallUs) const {
    return FAnchorLogUs + (wallUs - FAnchorWallUs) * int64_t(FSpeed);
}

void TLogPlayback::Play(int64_t wallUs) {
    if (FFrames.empty())
        return;
    if (AtEnd())
        Rewind();
    FPlaying = true;
    FAnchorWallUs = wallUs;
    FAnchorLogUs = FPositionUs;
}

void TLogPlayback::Pause(int64_t wallUs) {
    if (!FPlaying)
        return;
    if (FSpeed != Fastest)
        FPositionUs = std::clamp(LogTimeAt(wallUs), FPositionUs, DurationUs());
    FPlaying = false;
}

void TLogPlayback::SetSpeed(TSpeed speed, int64_t wallUs) {
    const bool playing = FPlaying;
    Pause(wallUs);
    FSpeed = speed;
    if (playing)
        Play(wallUs);
}

std::span<const TCanMsg> TLogPlayback::Next(int64_t wallUs, std::size_t maxFrames) {
    if (!FPlaying)
        return {};
    const std::size_t first = FNext;
    const std::size_t limit = std::min(FFrames.size(), first + maxFrames);
    std::size_t end = first;
    if (FSpeed == Fastest) {
        end = limit;
        if (end > first)
            FPositionUs = FrameTimeUs(FFrames[end - 1]);
    } else {
        const int64_t due = LogTimeAt(wallUs);
        while (end < limit && FrameTimeUs(FFrames[end]) <= due)
            ++end;
        // Behind (batch limit), the position is the last frame handed out.
        FPositionUs = end < limit ? std::max(FPositionUs, std::min(due, DurationUs()))
                                  : (end > first ? FrameTimeUs(FFrames[end - 1]) : FPositionUs);
        if (end == FFrames.size())
            FPositionUs = DurationUs();
    }
    FNext = end;
    if (AtEnd())
        FPlaying = false;
    return {FFrames.data() + first, end - first};
}
