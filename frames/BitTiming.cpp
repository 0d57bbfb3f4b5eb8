#include "frames/BitTiming.h"

namespace frames {

int64_t FrameTimeNs(const TFrameShape& frame, uint32_t nominalBitRate, uint32_t dataBitRate) {
    const TFrameBits bits = FrameBits(frame);
    const uint64_t nominal = nominalBitRate ? nominalBitRate : 1;
    const uint64_t data = dataBitRate ? dataBitRate : nominal;
    // In picoseconds, so that the two phases add up without a rounding step
    // of a nanosecond each; rounded down once, as a classic frame always was.
    const uint64_t ps =
        bits.Nominal * 1'000'000'000'000ull / nominal + bits.Data * 1'000'000'000'000ull / data;
    return static_cast<int64_t>(ps / 1000);
}

} // namespace frames
