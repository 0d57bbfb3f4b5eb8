#pragma once
// Plays a recorded log against a wall clock: at each call it hands out the
// frames whose log time has come, at one or ten times the recorded speed
// or as fast as the caller takes them.

#include "app/core/TrafficLog.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TLogPlayback {
public:
    // Speed factor; Fastest hands out frames regardless of their time.
    enum TSpeed : int { Fastest = 0, Normal = 1, Fast = 10 };

    void Load(frames::TFrameArena frames);
    // The channel each of the log's channels plays on (the frames keep the
    // log's own); at first each on its own number.
    void SetChannelMap(const std::array<uint8_t, 256>& map) { FMap = map; }
    std::size_t FrameCount() const { return FFrames.Count(); }
    // Log time of the last frame, and the log time reached so far.
    int64_t DurationUs() const { return FFrames.LastTimeUs(); }
    int64_t PositionUs() const { return FPositionUs; }
    std::size_t Position() const { return FNext.Index; }
    bool AtEnd() const { return FFrames.AtEnd(FNext); }
    bool Playing() const { return FPlaying; }
    TSpeed Speed() const { return FSpeed; }

    // wallUs: a monotonic clock in µs. Playing at the end starts again from
    // the beginning.
    void Play(int64_t wallUs);
    void Pause(int64_t wallUs);
    void SetSpeed(TSpeed speed, int64_t wallUs);
    void Rewind();

    // The frames due at wallUs, at most maxFrames; stops playing at the end.
    // Valid until the next call.
    std::span<const TCanFrame> Next(int64_t wallUs, std::size_t maxFrames);

private:
    int64_t LogTimeAt(int64_t wallUs) const;
    static std::array<uint8_t, 256> IdentityMap() {
        std::array<uint8_t, 256> map;
        for (std::size_t i = 0; i < map.size(); ++i)
            map[i] = uint8_t(i);
        return map;
    }

    frames::TFrameArena FFrames;
    frames::TFrameArena::TCursor FNext;
    std::vector<TCanFrame> FBatch;
    std::array<uint8_t, 256> FMap = IdentityMap();
    int64_t FPositionUs = 0;
    int64_t FAnchorWallUs = 0;
    int64_t FAnchorLogUs = 0;
    bool FPlaying = false;
    TSpeed FSpeed = Normal;
};
