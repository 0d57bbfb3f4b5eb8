#pragma once
// The last frame of every identifier seen, per channel and kind of
// identifier. Standard identifiers sit in a fixed table per channel,
// allocated with the channel's first frame, so keeping a frame costs no
// allocation; an extended identifier allocates once, when it is first seen.
// Each frame kept carries when it came, so a look-up over several channels
// (or over both kinds of an identifier number, as the instruments bind)
// gives the newest.

#include "app/core/Nachricht.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TLastFrames {
public:
    // Channels of a look-up, one bit each (bit 63 stands for 63 and above).
    using TChannels = uint64_t;
    static constexpr TChannels AnyChannel = ~TChannels(0);

    void Take(const TCanFrame& frame) {
        ++FTaken;
        if (!(frame.Flags & MsgFlagExtended) && frame.Id < StandardIds) {
            if (frame.Channel >= FStandard.size() || !FStandard[frame.Channel].Frames)
                AddChannel(frame.Channel);
            TStandard& table = FStandard[frame.Channel];
            table.Frames[frame.Id] = frame;
            table.Taken[frame.Id] = FTaken;
        } else {
            TKept& kept = FOther[Key(frame.Channel, frame.Id, frame.Flags & MsgFlagExtended)];
            kept.Frame = frame;
            kept.Taken = FTaken;
        }
    }
    void Take(const TCanFrame* frames, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Take(frames[i]);
    }
    // The newest frame of the identifier number (standard or extended) on
    // one of the channels; false when none has been seen there.
    bool Find(uint32_t id, TNachricht& out, TChannels channels = AnyChannel) const;
    // The last frame of the identifier on one channel.
    bool Find(unsigned channel, uint32_t id, bool extended, TNachricht& out) const;

private:
    static constexpr uint32_t StandardIds = 0x800;
    static constexpr unsigned ChannelCount = 256; // TCanFrame::Channel's range
    struct TStandard {
        std::unique_ptr<TCanFrame[]> Frames;
        std::unique_ptr<uint64_t[]> Taken; // 0: none seen
    };
    struct TKept {
        TCanFrame Frame;
        uint64_t Taken = 0;
    };
    static uint64_t Key(unsigned channel, uint32_t id, bool extended) {
        return (uint64_t(channel) << 33) | (uint64_t(id) << 1) | (extended ? 1u : 0u);
    }
    void AddChannel(unsigned channel);

    std::vector<TStandard> FStandard; // by channel
    std::unordered_map<uint64_t, TKept> FOther;
    uint64_t FTaken = 0;
};
