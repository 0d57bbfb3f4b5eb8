#pragma once
// The frames on their way to a recording's file: the library's callback
// thread and the senders' threads put them in (TFrameTap), the recording's
// own thread takes them out, and neither ever waits for the other. Bounded
// in bytes: each frame takes a 16-byte header and its own bytes (24 bytes
// for an 8-byte frame), so 16 MiB hold about 20 seconds of four full
// 1 Mbit/s buses. What finds no room is counted, per channel, as not
// recorded.

#include "can/FrameTap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class TRecordBuffer final : public TFrameTap {
public:
    static constexpr std::size_t DefaultBytes = std::size_t(16) << 20;

    // bytes is rounded up to a power of two (at least 4 KiB).
    explicit TRecordBuffer(std::size_t bytes = DefaultBytes);

    // Producers, any number of threads; they take turns among themselves.
    void Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept override;

    // The one consumer: up to max frames into out, oldest first; how many.
    std::size_t Pop(TCanFrame* out, std::size_t max);
    bool Empty() const;

    // Frames that found no room, in all and on one channel.
    uint64_t Lost() const { return FLost.load(std::memory_order_relaxed); }
    uint64_t LostOn(uint8_t channel) const;
    std::size_t Capacity() const { return FMask + 1; }

private:
    static constexpr std::size_t HeaderBytes = 16;
    void CopyIn(uint64_t at, const void* from, std::size_t n);
    void CopyOut(uint64_t at, void* to, std::size_t n) const;

    std::size_t FMask;
    std::unique_ptr<uint8_t[]> FRing;

    mutable std::mutex FProducers;
    uint64_t FTail = 0;                  // producers only
    std::array<uint64_t, 256> FLostOn{}; // under FProducers
    alignas(64) std::atomic<uint64_t> FPublished{0};
    alignas(64) std::atomic<uint64_t> FHead{0};
    alignas(64) std::atomic<uint64_t> FLost{0};
};
