#pragma once
// When each frame of a replay is due. Times are nanoseconds of a monotonic
// clock the caller passes in, so the rules can be driven by a test's clock.
//
// A frame at offset t of the log (microseconds from where the replay
// begins, loops added) is due at start + t / speed, computed afresh for
// every frame: no error adds up, however late single sends go out. Pausing
// and changing the speed move the start, so the log's spacing stays.
//
// A send more than LateAfterNs behind its deadline counts late. Frames that
// fell behind by up to MaxCatchUpNs (a short stall of the machine, the
// adapter's queue full for a moment) go out at once, each once, and the
// following ones keep their deadlines; further behind, the start moves on
// by the delay, so a long stall is not made up in a burst of frames.

#include <cstdint>
#include <limits>

class TReplaySchedule {
public:
    static constexpr int64_t LateAfterNs = 1'000'000;
    static constexpr int64_t MaxCatchUpNs = 20'000'000;
    static constexpr double MinSpeed = 0.1;
    static constexpr double MaxSpeed = 10.0;
    // As fast as the adapter takes the frames: every frame is due at once.
    static constexpr double Unpaced = 0.0;

    // Offset 0 is due at now.
    void Start(int64_t now, double speed);
    // The deadline of the frame at offsetUs.
    int64_t Due(int64_t offsetUs) const;
    // The frame at offsetUs is about to go at now: if it fell more than
    // MaxCatchUpNs behind, the start moves on so that it is due now, and
    // true says it is late whenever it goes.
    bool CatchUp(int64_t offsetUs, int64_t now);
    // The frame at offsetUs went out at now; late: CatchUp said so.
    void Sent(int64_t offsetUs, int64_t now, bool late = false);

    void Pause(int64_t now);
    void Resume(int64_t now);
    bool Paused() const { return FPaused; }
    // From now on at speed (brought into range; Unpaced stays).
    void SetSpeed(double speed, int64_t now);
    double Speed() const { return FSpeed; }

    // Where the replay stands in the log at now (microseconds, as offsets).
    int64_t PositionUs(int64_t now) const;

    uint64_t LateSends() const { return FLate; }
    // How far the start moved on for long stalls, in all.
    int64_t SkippedNs() const { return FSkippedNs; }

    static double ClampSpeed(double speed);

private:
    int64_t FAnchorNs = 0;       // when FAnchorOffsetUs is due
    int64_t FAnchorOffsetUs = 0; // the log offset of that moment
    double FSpeed = 1.0;
    bool FPaused = false;
    int64_t FPausedAt = 0;
    uint64_t FLate = 0;
    int64_t FSkippedNs = 0;
    int64_t FLastSentUs = 0; // where an unpaced replay stands
};
