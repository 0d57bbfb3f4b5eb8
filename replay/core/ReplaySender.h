#pragma once
// The sending side of a replay, one step at a time: hands every frame that
// is due to the adapter, in log order and each once, and says when it is
// next needed. Time comes from the caller and the frames go to a transmit
// port, so a test drives it with its own clock and port; the replay's
// thread drives it with the monotonic clock.

#include "can/TransmitPort.h"
#include "replay/core/ReplayBuffer.h"
#include "replay/core/ReplaySchedule.h"

#include <cstdint>
#include <vector>

// Takes the frames an adapter took, for the receive lists.
class TReplaySentSink {
public:
    virtual ~TReplaySentSink() = default;
    // The frames as they went out, at now (ns of the sending clock).
    virtual void Sent(const TCanFrame* frames, int32_t count, int64_t now) = 0;
};

struct TReplayStep {
    enum class TKind {
        At,       // call again at Deadline
        NoFrames, // the feed has none yet: call again when it has
        Paused,   // call again after Resume
        Done      // every frame sent
    };
    TKind Kind = TKind::At;
    int64_t Deadline = 0;
};

class TReplaySender {
public:
    // At most this many frames go to the adapter in one call.
    static constexpr int MaxBatch = 64;
    // A frame the adapter refused is offered again after this long.
    static constexpr int64_t RetryNs = 500'000;
    // Refused for this long: the adapter takes nothing (not connected).
    static constexpr int64_t AdapterGoneNs = 100'000'000;

    TReplaySender(TTransmitPort& port, TReplayFeed& feed, TReplaySentSink* sink = nullptr);

    // The first frame at offset 0 is due at now.
    void Start(int64_t now, double speed);
    // Sends what is due at now.
    TReplayStep Step(int64_t now);

    void Pause(int64_t now) { FSchedule.Pause(now); }
    void Resume(int64_t now) { FSchedule.Resume(now); }
    void SetSpeed(double speed, int64_t now) { FSchedule.SetSpeed(speed, now); }
    const TReplaySchedule& Schedule() const { return FSchedule; }

    uint64_t Sent() const { return FSent; }
    uint64_t LateSends() const { return FSchedule.LateSends(); }
    // The last frame sent: its place in the log and its pass.
    int64_t LastOffsetUs() const { return FLastOffsetUs; }
    int64_t LastPassUs() const { return FLastPassUs; }
    int64_t LastFilePos() const { return FLastFilePos; }
    uint32_t LastRound() const { return FLastRound; }
    // The adapter has refused every frame for a while (not connected).
    bool AdapterRefuses(int64_t now) const {
        return FRefusedSince >= 0 && now - FRefusedSince >= AdapterGoneNs;
    }

private:
    struct TPending {
        TReplayItem Item;
        bool Late = false; // moved the schedule on: late whenever it goes
    };
    void Take(const TReplayItem& item, int64_t now);

    TTransmitPort& FPort;
    TReplayFeed& FFeed;
    TReplaySentSink* FSink;
    TReplaySchedule FSchedule;
    std::vector<TPending> FPending; // taken from the feed, not yet taken by the adapter
    std::vector<TCanFrame> FBatch;
    std::vector<TCanFrame> FSentFrames;
    uint64_t FSent = 0;
    int64_t FLastOffsetUs = 0;
    int64_t FLastPassUs = 0;
    int64_t FLastFilePos = 0;
    uint32_t FLastRound = 0;
    int64_t FRefusedSince = -1;
};
