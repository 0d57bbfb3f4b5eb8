#pragma once
// The frames of a recording put into one time order. Each source (the
// frames one channel received, those sent on it) comes in its own order,
// but the batches of different sources arrive some milliseconds apart: the
// frames are held until the clock is HoldUs past them, then handed on
// merged, oldest first. A frame that comes later than that goes on as it
// is; beyond MaxHeld frames held, the oldest go on at once, so memory
// stays bounded whatever the stamps say.

#include "frames/CanFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TTimeOrder {
public:
    static constexpr int64_t DefaultHoldUs = 100'000;
    static constexpr std::size_t DefaultMaxHeld = std::size_t(1) << 16;

    explicit TTimeOrder(int64_t holdUs = DefaultHoldUs, std::size_t maxHeld = DefaultMaxHeld)
        : FHoldUs(holdUs), FMaxHeld(maxHeld) {}

    void Add(const TCanFrame& frame);
    // Into out (cleared first): the frames stamped up to nowUs - HoldUs,
    // every frame with all, in time order.
    void Release(int64_t nowUs, bool all, std::vector<TCanFrame>& out);
    std::size_t Held() const { return FHeld; }

private:
    // A source's frames in arrival order; Next is the first not handed on.
    struct TSource {
        std::vector<TCanFrame> Frames;
        std::size_t Next = 0;
    };
    static std::size_t SourceOf(const TCanFrame& f) {
        return std::size_t(f.Channel) * 2 + ((f.Flags & MsgFlagTx) ? 1 : 0);
    }
    // The source whose next frame is the oldest, or -1.
    int Oldest() const;

    int64_t FHoldUs;
    std::size_t FMaxHeld;
    std::size_t FHeld = 0;
    std::array<TSource, 512> FSources;
    std::vector<uint16_t> FActive; // sources with frames held
};
