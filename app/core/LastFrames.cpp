#include "app/core/LastFrames.h"

#include <algorithm>

void TLastFrames::AddChannel(unsigned channel) {
    if (channel >= FStandard.size())
        FStandard.resize(channel + 1);
    FStandard[channel].Frames.reset(new TCanFrame[StandardIds]);
    FStandard[channel].Taken.reset(new uint64_t[StandardIds]());
}

bool TLastFrames::Find(unsigned channel, uint32_t id, bool extended, TNachricht& out) const {
    if (!extended && id < StandardIds) {
        if (channel >= FStandard.size() || !FStandard[channel].Frames || FStandard[channel].Taken[id] == 0)
            return false;
        out = FStandard[channel].Frames[id];
        return true;
    }
    const auto it = FOther.find(Key(channel, id, extended));
    if (it == FOther.end())
        return false;
    out = it->second.Frame;
    return true;
}

bool TLastFrames::Find(uint32_t id, TNachricht& out, TChannels channels) const {
    const TCanFrame* newest = nullptr;
    uint64_t newestTaken = 0;
    const auto consider = [&](const TCanFrame& frame, uint64_t taken) {
        if (taken > newestTaken) {
            newest = &frame;
            newestTaken = taken;
        }
    };
    const auto on = [channels](unsigned channel) { return (channels >> std::min(channel, 63u)) & 1; };
    if (id < StandardIds)
        for (unsigned c = 0; c < FStandard.size(); ++c)
            if (on(c) && FStandard[c].Frames)
                consider(FStandard[c].Frames[id], FStandard[c].Taken[id]);
    // Extended identifiers, and standard ones beyond 0x7FF (no table holds them): a look-up per channel.
    for (unsigned c = 0; c < ChannelCount; ++c)
        if (on(c))
            for (bool extended : {true, false})
                if (const auto it = FOther.find(Key(c, id, extended)); it != FOther.end())
                    consider(it->second.Frame, it->second.Taken);
    if (!newest)
        return false;
    out = *newest;
    return true;
}
