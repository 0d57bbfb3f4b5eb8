#pragma once
// Where a copy of every frame goes on its way in and out while something
// records: handed over on the library's callback thread as received frames
// arrive, and on a sender's thread once the library took its frames. Take()
// copies and returns at once; it never waits for whoever takes the frames
// out.

#include "frames/CanFrame.h"

#include <cstdint>

class TFrameTap {
public:
    virtual ~TFrameTap() = default;
    // The frames, each at TimeUs + addUs: microseconds of the monotonic
    // clock (std::chrono::steady_clock since its epoch). Sent frames carry
    // MsgFlagTx.
    virtual void Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept = 0;
};
