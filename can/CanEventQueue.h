#pragma once
// Bounded queue that carries the adapter library's callbacks to the GUI
// thread: frames, status and plug-and-play events in one order.
//
// Producers (the library's threads) never wait for the consumer: they copy
// what they got and return; what does not fit is counted as lost. Producers
// take turns among themselves. One consumer takes events out; an event's
// frames are copied out with it, so their room is free again before a
// handler runs, even one that runs a nested event loop.
//
// The library's records become the application's frames here, as they are
// copied in: the only place they are converted on the way in.

#include "brellapi/brellapi.h"
#include "can/BrellCanTypes.h"
#include "frames/CanFrame.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

enum class TCanEventKind : uint8_t { PnP, Status, Rx };

struct TCanEvent {
    TCanEventKind Kind = TCanEventKind::Rx;
    uint32_t Index = 0;
    int32_t PnPStatus = 0;
    TDeviceStatus DeviceStatus;
    int32_t Count = 0; // Rx: frames that came with it (0 for an empty batch)
};

// Where an adapter's frames come from: its channel, and what moves its
// time stamps (counted from its opening) onto the connection's one clock.
struct TFrameOrigin {
    uint8_t Channel = 0;
    int64_t TimeOffsetUs = 0;
};

class TCanEventQueue {
public:
    // Over three seconds of a full 1 Mbit/s bus (about 20,800 frames/s).
    static constexpr std::size_t DefaultCapacity = std::size_t(1) << 16;
    // Event places that frames may not take, so a full queue still takes
    // status and plug-and-play events.
    static constexpr std::size_t ReservedEvents = 1024;

    // Capacities are rounded up to powers of two.
    explicit TCanEventQueue(std::size_t frameCapacity = DefaultCapacity,
                            std::size_t eventCapacity = DefaultCapacity);

    // Producer side: the library's records of either kind, or frames.
    void PushRx(uint32_t index, const TCanMsg* msgs, int32_t count, const TFrameOrigin& origin = {});
    void PushRx(uint32_t index, const TCanFdMsg* msgs, int32_t count, const TFrameOrigin& origin = {});
    void PushRx(uint32_t index, const TCanFrame* frames, int32_t count);
    void PushStatus(uint32_t index, const TDeviceStatus& status);
    void PushPnP(uint32_t index, int32_t status);

    // Consumer side: the oldest event, its frames copied into frames (grown
    // as needed, never shrunk). False when the queue is empty.
    bool Pop(TCanEvent& event, std::vector<TCanFrame>& frames);
    bool Empty() const;

    // Frames that found no room, and how many times the queue began to
    // overflow (after having been emptied since the last time).
    uint64_t LostFrames() const { return FLostFrames.load(std::memory_order_relaxed); }
    // Those of the adapter under index (indices of the library's range).
    uint64_t LostFrames(uint32_t index) const {
        return index < FLostByIndex.size() ? FLostByIndex[index].load(std::memory_order_relaxed) : 0;
    }
    uint64_t LossEpisodes() const { return FLossEpisodes.load(std::memory_order_relaxed); }
    std::size_t FrameCapacity() const { return FFrameMask + 1; }

private:
    // Status and plug-and-play events may use the reserved places.
    void PushControl(uint32_t index, TCanEvent& event);
    bool PushEventLocked(const TCanEvent& event, bool mayUseReserve);
    void CountLossLocked(uint32_t index, std::size_t frames);
    // convert(i, slot) fills slot with the i-th frame.
    template <typename Convert> void PushRxWith(uint32_t index, int32_t count, bool any, Convert convert);

    std::size_t FFrameMask, FEventMask;
    std::unique_ptr<TCanFrame[]> FFrames;
    std::unique_ptr<TCanEvent[]> FEvents;

    std::mutex FProducers;
    uint64_t FFrameTail = 0; // producers only
    alignas(64) std::atomic<uint64_t> FEventTail{0};
    alignas(64) std::atomic<uint64_t> FFrameHead{0};
    std::atomic<uint64_t> FEventHead{0};
    alignas(64) std::atomic<uint64_t> FLostFrames{0};
    std::atomic<uint64_t> FLossEpisodes{0};
    std::array<std::atomic<uint64_t>, BRELL_MAX_ADAPTERS> FLostByIndex{};
    std::atomic<bool> FOverflowing{false};
};
