#pragma once
// One frame of a replay on its way from the log to the adapter, and the
// choice of a log's channels and frames a replay sends.

#include "filters/core/FrameFilter.h"
#include "frames/CanFrame.h"

#include <QByteArray>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TDatabaseSet;

struct TReplayItem {
    // As it goes out: on the channel the map gives, not marked sent; TimeUs
    // as the log has it.
    TCanFrame Frame;
    int64_t OffsetUs = 0; // log time from where the replay begins, earlier rounds added
    int64_t PassUs = 0;   // the same within its pass
    int64_t FilePos = 0;  // bytes of the log read up to this frame
    uint32_t Round = 0;   // 0 for the first pass through the log
};

// Which channel each of the log's channels goes out on, or none.
class TChannelMap {
public:
    static constexpr int None = -1;

    // Every log channel onto the channel of its number.
    TChannelMap() {
        for (std::size_t i = 0; i < FTarget.size(); ++i)
            FTarget[i] = int16_t(i);
    }
    static TChannelMap AllTo(int channel) {
        TChannelMap map;
        map.FTarget.fill(int16_t(channel));
        return map;
    }
    static TChannelMap Nothing() { return AllTo(None); }

    void Set(uint8_t logChannel, int channel) { FTarget[logChannel] = int16_t(channel < 0 ? None : channel); }
    int Target(uint8_t logChannel) const { return FTarget[logChannel]; }

private:
    std::array<int16_t, 256> FTarget{};
};

struct TReplaySelection {
    int64_t FromUs = -1; // from the log's first frame; -1: from its start
    int64_t ToUs = -1;   // likewise, the first time not sent; -1: to its end
    uint32_t Rounds = 1; // passes through the log; 0: for ever
    // On the frames as the log has them; compiled against FilterDatabases,
    // which the reading thread keeps alive while the application's set changes.
    TFrameFilter Filter;
    std::shared_ptr<const TDatabaseSet> FilterDatabases;
    TChannelMap Map;
    // Log channels by the interface name a candump log gives them (case
    // ignored), where they go (TChannelMap::None: nowhere): over Map once a
    // frame shows which index the log gave the name.
    std::vector<std::pair<QByteArray, int>> NamedMap;
    // The channels (after the map) that carry CAN FD frames; an FD frame
    // for another is not sent (an adapter of a classic bus would refuse it
    // for ever).
    std::bitset<256> FdChannels = std::bitset<256>().set();
};
