#pragma once
// The bus load of each channel: the frames of its own bus, at its own bit
// rate and data bit rate, received and sent. Frames may be added from any
// thread. Channel 1's meter also takes those of a log playback, as the one
// bus load always has.

#include "app/core/BusLoad.h"
#include "app/core/Channels.h"

#include <array>
#include <cstdint>

class TChannelBusLoads {
public:
    // Each frame counts on its channel's bus (a batch holds runs of one channel).
    void Add(const TCanFrame* frames, int32_t count) {
        for (int32_t i = 0; i < count;) {
            int32_t end = i + 1;
            while (end < count && frames[end].Channel == frames[i].Channel)
                ++end;
            if (frames[i].Channel < MaxChannels)
                FMeters[frames[i].Channel].Add(frames + i, end - i);
            i = end;
        }
    }
    TBusLoadMeter& Meter(int channel) { return FMeters.at(std::size_t(channel)); }
    // Each channel's figures since the last call, over elapsedMs (channel
    // 1's played frames over the log time, see TBusLoadMeter::Take).
    std::array<TBusLoadReading, MaxChannels> Take(const TChannelTable& channels, int64_t elapsedMs,
                                                  int64_t logPositionUs = -1) {
        std::array<TBusLoadReading, MaxChannels> readings{};
        for (int c = 0; c < MaxChannels; ++c) {
            const bool known = c < channels.Count();
            readings[std::size_t(c)] = FMeters[std::size_t(c)].Take(
                known ? BitRateOf(channels.At(c).BaudIndex) : 0, elapsedMs, c == 0 ? logPositionUs : -1,
                known ? channels.At(c).DataKbits * 1000 : 0);
        }
        return readings;
    }

private:
    std::array<TBusLoadMeter, MaxChannels> FMeters;
};
