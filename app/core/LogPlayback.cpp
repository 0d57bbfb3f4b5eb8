#include "app/core/LogPlayback.h"

#include <algorithm>

void TLogPlayback::Load(frames::TFrameArena frames) {
    FFrames = std::move(frames);
    FPlaying = false;
    Rewind();
}

void TLogPlayback::Rewind() {
    FNext = FFrames.Begin();
    FPositionUs = 0;
}

int64_t TLogPlayback::LogTimeAt(int64_t wallUs) const {
    return FAnchorLogUs + (wallUs - FAnchorWallUs) * int64_t(FSpeed);
}

void TLogPlayback::Play(int64_t wallUs) {
    if (FFrames.Empty())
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

std::span<const TCanFrame> TLogPlayback::Next(int64_t wallUs, std::size_t maxFrames) {
    if (!FPlaying)
        return {};
    const std::size_t limit = std::min(FFrames.Count() - FNext.Index, maxFrames);
    if (FBatch.size() < limit)
        FBatch.resize(limit);
    std::size_t n = 0;
    if (FSpeed == Fastest) {
        while (n < limit)
            FFrames.Read(FNext, FBatch[n++]);
        if (n > 0)
            FPositionUs = FBatch[n - 1].TimeUs;
    } else {
        const int64_t due = LogTimeAt(wallUs);
        while (n < limit && FFrames.TimeAt(FNext) <= due)
            FFrames.Read(FNext, FBatch[n++]);
        // Behind (batch limit), the position is the last frame handed out.
        FPositionUs = n < limit ? std::max(FPositionUs, std::min(due, DurationUs()))
                                : (n > 0 ? FBatch[n - 1].TimeUs : FPositionUs);
        if (AtEnd())
            FPositionUs = DurationUs();
    }
    if (AtEnd())
        FPlaying = false;
    for (std::size_t i = 0; i < n; ++i)
        FBatch[i].Channel = FMap[FBatch[i].Channel];
    return {FBatch.data(), n};
}
