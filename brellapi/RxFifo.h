#pragma once
// The adapter's receive FIFO with its acceptance filter and overrun
// accounting. Every source of received frames feeds it the same way, so the
// loss figures do not depend on where frames come from.

#include "brellapi/FrameRecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brellsim {

class RxFifo {
public:
    enum class PushResult { Stored, Filtered, Lost };

    // Empties the FIFO and sizes it (at least one frame). The storage grows
    // as frames come, so a large size costs memory only when it is used.
    void SetCapacity(uint32_t frames) {
        FCapacity = std::max<uint32_t>(frames, 1);
        FRing.assign(std::min<std::size_t>(FCapacity, 1024), TCanFdMsg{});
        FHead = FSize = 0;
        FOverrun = false;
    }
    void SetFilter(uint32_t code, uint32_t mask) {
        FCode = code;
        FMask = mask;
    }

    PushResult Push(const TCanFdMsg& msg) {
        if (FMask && (msg.Id & FMask) != (FCode & FMask))
            return PushResult::Filtered;
        if (FSize == FCapacity) {
            ++FLost;
            FOverrun = true;
            return PushResult::Lost;
        }
        if (FSize == FRing.size())
            Grow();
        FRing[(FHead + FSize) % FRing.size()] = msg;
        ++FSize;
        return PushResult::Stored;
    }

    // Takes up to max frames, oldest first.
    std::size_t Pop(TCanFdMsg* out, std::size_t max) {
        const std::size_t n = std::min(max, FSize);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = FRing[(FHead + i) % FRing.size()];
        FHead = (FHead + n) % FRing.size();
        FSize -= n;
        return n;
    }

    void Clear() { FHead = FSize = 0; }
    // Empties the FIFO where nobody will take its frames any more: they
    // count as lost, so every frame the bus carried is received or lost.
    void DropAsLost() {
        FLost += static_cast<uint32_t>(FSize);
        Clear();
    }
    std::size_t Size() const { return FSize; }
    bool Empty() const { return FSize == 0; }

    // A frame was lost since the FIFO was last found empty.
    bool Overrun() const { return FOverrun; }
    // Ends an overrun once the FIFO has been emptied; true if one ended.
    bool SettleOverrun() {
        if (!FOverrun || FSize != 0)
            return false;
        FOverrun = false;
        return true;
    }
    void ClearOverrun() { FOverrun = false; }

    // Frames the adapter lost before they reached the FIFO (a device's own
    // overrun, the kernel's drops) count as the FIFO's own losses.
    void CountLost(uint32_t frames) {
        if (frames == 0)
            return;
        FLost += frames;
        FOverrun = true;
    }

    // Frames the receiver could not take (FD frames for a classic
    // receiver): lost, but the FIFO did not overflow.
    void CountUnhandled(uint32_t frames) { FLost += frames; }

    uint32_t Lost() const { return FLost; }
    void ResetLost() { FLost = 0; }

private:
    void Grow() {
        std::vector<TCanFdMsg> bigger(std::min<std::size_t>(FCapacity, 2 * FRing.size()));
        for (std::size_t i = 0; i < FSize; ++i)
            bigger[i] = FRing[(FHead + i) % FRing.size()];
        FRing.swap(bigger);
        FHead = 0;
    }

    std::size_t FCapacity = 1;
    std::vector<TCanFdMsg> FRing{TCanFdMsg{}};
    std::size_t FHead = 0;
    std::size_t FSize = 0;
    uint32_t FCode = 0, FMask = 0;
    bool FOverrun = false;
    uint32_t FLost = 0;
};

} // namespace brellsim
