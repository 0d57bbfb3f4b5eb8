#include "can/CanEventQueue.h"

#include "frames/LibraryRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::size_t PowerOfTwo(std::size_t n) {
    return std::bit_ceil(std::max<std::size_t>(n, 2));
}

} // namespace

TCanEventQueue::TCanEventQueue(std::size_t frameCapacity, std::size_t eventCapacity)
    : FFrameMask(PowerOfTwo(frameCapacity) - 1),
      FEventMask(PowerOfTwo(std::max(eventCapacity, ReservedEvents + 1)) - 1),
      FFrames(new TCanFrame[FFrameMask + 1]), FEvents(new TCanEvent[FEventMask + 1]) {}

void TCanEventQueue::CountLossLocked(uint32_t index, std::size_t frames) {
    if (frames == 0)
        return;
    FLostFrames.fetch_add(frames, std::memory_order_relaxed);
    if (index < FLostByIndex.size())
        FLostByIndex[index].fetch_add(frames, std::memory_order_relaxed);
    if (!FOverflowing.exchange(true, std::memory_order_relaxed))
        FLossEpisodes.fetch_add(1, std::memory_order_relaxed);
}

bool TCanEventQueue::PushEventLocked(const TCanEvent& event, bool mayUseReserve) {
    const uint64_t tail = FEventTail.load(std::memory_order_relaxed);
    const uint64_t used = tail - FEventHead.load(std::memory_order_acquire);
    const std::size_t room = FEventMask + 1 - used;
    if (room == 0 || (!mayUseReserve && room <= ReservedEvents))
        return false;
    FEvents[tail & FEventMask] = event;
    // Sequentially consistent, as the consumer's wake-up flag (see TBrellCAN).
    FEventTail.store(tail + 1, std::memory_order_seq_cst);
    return true;
}

template <typename Convert>
void TCanEventQueue::PushRxWith(uint32_t index, int32_t count, bool any, Convert convert) {
    const std::size_t wanted = count > 0 && any ? static_cast<std::size_t>(count) : 0;
    std::lock_guard lock(FProducers);
    const std::size_t frameRoom =
        FFrameMask + 1 - static_cast<std::size_t>(FFrameTail - FFrameHead.load(std::memory_order_acquire));
    const std::size_t stored = std::min(wanted, frameRoom);
    if (wanted == 0 || stored > 0) {
        // Converted straight into the ring; a batch may wrap around its end.
        for (std::size_t i = 0; i < stored; ++i)
            convert(i, FFrames[(FFrameTail + i) & FFrameMask]);
        TCanEvent event;
        event.Kind = TCanEventKind::Rx;
        event.Index = index;
        event.Count = static_cast<int32_t>(stored);
        if (!PushEventLocked(event, false)) {
            CountLossLocked(index, wanted);
            return;
        }
        FFrameTail += stored;
    }
    if (stored < wanted)
        CountLossLocked(index, wanted - stored);
}

void TCanEventQueue::PushRx(uint32_t index, const TCanMsg* msgs, int32_t count, const TFrameOrigin& origin) {
    PushRxWith(index, count, msgs != nullptr, [&](std::size_t i, TCanFrame& slot) {
        slot = frames::FrameFromCanMsg(msgs[i], origin.Channel, origin.TimeOffsetUs);
    });
}

void TCanEventQueue::PushRx(uint32_t index, const TCanFdMsg* msgs, int32_t count,
                            const TFrameOrigin& origin) {
    PushRxWith(index, count, msgs != nullptr, [&](std::size_t i, TCanFrame& slot) {
        slot = frames::FrameFromFdMsg(msgs[i], origin.Channel, origin.TimeOffsetUs);
    });
}

void TCanEventQueue::PushRx(uint32_t index, const TCanFrame* frames, int32_t count) {
    PushRxWith(index, count, frames != nullptr, [&](std::size_t i, TCanFrame& slot) { slot = frames[i]; });
}

void TCanEventQueue::PushStatus(uint32_t index, const TDeviceStatus& status) {
    TCanEvent event;
    event.Kind = TCanEventKind::Status;
    event.DeviceStatus = status;
    PushControl(index, event);
}

void TCanEventQueue::PushPnP(uint32_t index, int32_t status) {
    TCanEvent event;
    event.Kind = TCanEventKind::PnP;
    event.PnPStatus = status;
    PushControl(index, event);
}

void TCanEventQueue::PushControl(uint32_t index, TCanEvent& event) {
    event.Index = index;
    std::lock_guard lock(FProducers);
    PushEventLocked(event, true);
}

bool TCanEventQueue::Pop(TCanEvent& event, std::vector<TCanFrame>& frames) {
    const uint64_t head = FEventHead.load(std::memory_order_relaxed);
    if (head == FEventTail.load(std::memory_order_seq_cst)) {
        // Emptied: the next overflow is a new episode.
        FOverflowing.store(false, std::memory_order_relaxed);
        return false;
    }
    event = FEvents[head & FEventMask];
    if (event.Kind == TCanEventKind::Rx && event.Count > 0) {
        const std::size_t n = static_cast<std::size_t>(event.Count);
        if (frames.size() < n)
            frames.resize(n);
        const uint64_t frameHead = FFrameHead.load(std::memory_order_relaxed);
        const std::size_t at = frameHead & FFrameMask;
        const std::size_t first = std::min(n, FFrameMask + 1 - at);
        std::memcpy(frames.data(), &FFrames[at], first * sizeof(TCanFrame));
        if (n > first)
            std::memcpy(frames.data() + first, &FFrames[0], (n - first) * sizeof(TCanFrame));
        FFrameHead.store(frameHead + n, std::memory_order_release);
    }
    FEventHead.store(head + 1, std::memory_order_release);
    return true;
}

bool TCanEventQueue::Empty() const {
    return FEventHead.load(std::memory_order_relaxed) == FEventTail.load(std::memory_order_seq_cst);
}
