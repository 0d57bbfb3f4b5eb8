#include "recording/core/RecordBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A frame's bytes in the ring: a remote frame has none.
std::size_t PayloadOf(const TCanFrame& f) {
    return f.Remote() ? 0 : std::min<std::size_t>(f.Length, sizeof f.Data);
}

std::size_t Padded(std::size_t n) {
    return (n + 7) & ~std::size_t(7);
}

struct TRecordHeader {
    int64_t TimeUs;
    uint32_t Id;
    uint8_t Flags, Dlc, Length, Channel;
};
static_assert(sizeof(TRecordHeader) == 16);

} // namespace

TRecordBuffer::TRecordBuffer(std::size_t bytes)
    : FMask(std::bit_ceil(std::max<std::size_t>(bytes, 4096)) - 1), FRing(new uint8_t[FMask + 1]) {}

void TRecordBuffer::CopyIn(uint64_t at, const void* from, std::size_t n) {
    const std::size_t pos = std::size_t(at & FMask);
    const std::size_t first = std::min(n, FMask + 1 - pos);
    std::memcpy(&FRing[pos], from, first);
    if (n > first)
        std::memcpy(&FRing[0], static_cast<const uint8_t*>(from) + first, n - first);
}

void TRecordBuffer::CopyOut(uint64_t at, void* to, std::size_t n) const {
    const std::size_t pos = std::size_t(at & FMask);
    const std::size_t first = std::min(n, FMask + 1 - pos);
    std::memcpy(to, &FRing[pos], first);
    if (n > first)
        std::memcpy(static_cast<uint8_t*>(to) + first, &FRing[0], n - first);
}

void TRecordBuffer::Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept {
    if (!frames || count <= 0)
        return;
    std::lock_guard lock(FProducers);
    const uint64_t head = FHead.load(std::memory_order_acquire);
    uint64_t tail = FTail;
    uint64_t lost = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TCanFrame& f = frames[i];
        const std::size_t payload = PayloadOf(f);
        const std::size_t need = HeaderBytes + Padded(payload);
        if (tail + need - head > FMask + 1) {
            ++FLostOn[f.Channel];
            ++lost;
            continue;
        }
        const TRecordHeader h{f.TimeUs + addUs, f.Id, f.Flags, f.Dlc, f.Length, f.Channel};
        CopyIn(tail, &h, HeaderBytes);
        CopyIn(tail + HeaderBytes, f.Data, payload);
        tail += need;
    }
    FTail = tail;
    FPublished.store(tail, std::memory_order_release);
    if (lost > 0)
        FLost.fetch_add(lost, std::memory_order_relaxed);
}

std::size_t TRecordBuffer::Pop(TCanFrame* out, std::size_t max) {
    uint64_t head = FHead.load(std::memory_order_relaxed);
    const uint64_t end = FPublished.load(std::memory_order_acquire);
    std::size_t n = 0;
    while (n < max && head != end) {
        TRecordHeader h;
        CopyOut(head, &h, HeaderBytes);
        TCanFrame& f = out[n++];
        f = TCanFrame{};
        f.TimeUs = h.TimeUs;
        f.Id = h.Id;
        f.Flags = h.Flags;
        f.Dlc = h.Dlc;
        f.Length = h.Length;
        f.Channel = h.Channel;
        const std::size_t payload = PayloadOf(f);
        CopyOut(head + HeaderBytes, f.Data, payload);
        head += HeaderBytes + Padded(payload);
    }
    FHead.store(head, std::memory_order_release);
    return n;
}

bool TRecordBuffer::Empty() const {
    return FHead.load(std::memory_order_relaxed) == FPublished.load(std::memory_order_acquire);
}

uint64_t TRecordBuffer::LostOn(uint8_t channel) const {
    std::lock_guard lock(FProducers);
    return FLostOn[channel];
}
