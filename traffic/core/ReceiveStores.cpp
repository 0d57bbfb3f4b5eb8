#include "traffic/core/ReceiveStores.h"

#include <algorithm>
#include <cstring>

namespace {
// The payload ring's chunks: 1 MiB, or less for a small bound (tests).
std::size_t PayloadChunkFor(std::size_t bound) {
    std::size_t chunk = std::size_t(1) << 20;
    while (chunk > 64 && chunk > bound)
        chunk >>= 1;
    return chunk;
}
std::size_t Log2(std::size_t power) {
    std::size_t shift = 0;
    while ((std::size_t(1) << shift) < power)
        ++shift;
    return shift;
}
} // namespace

TProtokollStore::TProtokollStore(std::size_t bound, std::size_t payloadBound)
    : FBound(bound ? bound : 1), FPayloadChunk(PayloadChunkFor(payloadBound)),
      FPayloadShift(Log2(FPayloadChunk)),
      FPayloadRing(std::max<std::size_t>(1, payloadBound / FPayloadChunk) * FPayloadChunk) {}

void TProtokollStore::DropOldest() {
    const TRxRow& oldest = RowAt(0);
    if (oldest.Length > 8) {
        uint64_t at;
        std::memcpy(&at, oldest.Data, sizeof at);
        FPayloadFirst = at + oldest.Length;
    }
    const std::size_t left = FHead >> ChunkShift;
    if (++FHead == FBound)
        FHead = 0;
    --FCount;
    ++FFirstSeq;
    ++FDropped;
    if (FCount == 0)
        FPayloadFirst = FPayloadEnd;
    // Rows dropped for the bytes of long frames leave room in the ring: a
    // chunk the head has left is given back while no kept row can be in it
    // (at least a chunk's rows free), so memory follows the rows kept.
    if ((FHead & (ChunkRows - 1)) == 0 && FBound - FCount >= ChunkRows)
        FChunks[left].reset();
}

uint64_t TProtokollStore::TakePayload(std::size_t length) {
    uint64_t at = FPayloadEnd;
    // A frame's bytes stay within one chunk: the rest of a chunk too short for them is skipped.
    if ((at & (FPayloadChunk - 1)) + length > FPayloadChunk)
        at = (at | (FPayloadChunk - 1)) + 1;
    while (FCount > 0 && at + length - FPayloadFirst > FPayloadRing)
        DropOldest();
    if (FCount == 0)
        FPayloadFirst = at;
    if (FPayload.empty())
        FPayload.resize(FPayloadRing / FPayloadChunk);
    std::unique_ptr<uint8_t[]>& chunk = FPayload[std::size_t((at % FPayloadRing) >> FPayloadShift)];
    if (!chunk)
        chunk.reset(new uint8_t[FPayloadChunk]);
    FPayloadEnd = at + length;
    return at;
}

void TProtokollStore::Append(const TNachricht& msg) {
    if (FCount == FBound)
        DropOldest();
    const uint8_t length = std::min<uint8_t>(msg.Length, frames::MaxFdLength);
    uint64_t payload = 0;
    if (length > 8)
        payload = TakePayload(length); // may drop rows, so before the row's place is known
    std::size_t k = FHead + FCount;
    if (k >= FBound)
        k -= FBound;
    if (FChunks.empty())
        FChunks.resize((FBound + ChunkRows - 1) >> ChunkShift);
    std::unique_ptr<TRxRow[]>& chunk = FChunks[k >> ChunkShift];
    if (!chunk)
        chunk.reset(new TRxRow[ChunkRows]);
    TRxRow& row = chunk[k & (ChunkRows - 1)];
    row.Id = msg.Id;
    row.TimeMs = msg.TimeMs();
    row.Flags = msg.Flags;
    row.Dlc = msg.Dlc;
    row.Length = length;
    row.Channel = msg.Channel;
    if (length > 8) {
        std::memcpy(row.Data, &payload, sizeof payload);
        const uint64_t ring = payload % FPayloadRing;
        std::memcpy(FPayload[std::size_t(ring >> FPayloadShift)].get() + (ring & (FPayloadChunk - 1)),
                    msg.Data, length);
    } else {
        std::memcpy(row.Data, msg.Data, sizeof row.Data); // the row's eight bytes (0 past the frame's length)
    }
    ++FCount;
}

void TProtokollStore::Clear() {
    FFirstSeq += FCount;
    std::vector<std::unique_ptr<TRxRow[]>>().swap(FChunks);
    std::vector<std::unique_ptr<uint8_t[]>>().swap(FPayload);
    FHead = 0;
    FCount = 0;
    FDropped = 0;
    FPayloadFirst = FPayloadEnd = 0;
}

std::size_t TProtokollStore::BytesReserved() const {
    std::size_t bytes = FChunks.capacity() * sizeof(FChunks[0]) + FPayload.capacity() * sizeof(FPayload[0]);
    for (const auto& chunk : FChunks)
        bytes += chunk ? ChunkRows * sizeof(TRxRow) : 0;
    for (const auto& chunk : FPayload)
        bytes += chunk ? FPayloadChunk : 0;
    return bytes;
}

namespace {

// The order of the rows: channel, identifier, standard before extended.
uint64_t RowKey(uint8_t channel, uint32_t id, bool extended) {
    return (uint64_t(channel) << 33) | (uint64_t(id) << 1) | (extended ? 1u : 0u);
}
uint64_t RowKey(const TNachricht& row) {
    return RowKey(row.Channel, row.Id, row.Flags & MsgFlagExtended);
}

// Marks the data bytes that differ from the row's previous frame. Remote
// frames carry no data, so they neither change bytes nor count as a base.
} // namespace

std::size_t TIdListStore::Find(uint8_t channel, uint32_t id, bool extended, bool& found) const {
    const uint64_t key = RowKey(channel, id, extended);
    const auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key);
    found = it != FKeys.end() && *it == key;
    return static_cast<std::size_t>(it - FKeys.begin());
}

namespace {

bool MarkChanges(const TNachricht& before, const TNachricht& after, TIdRowTrace& trace, int64_t wallMs) {
    if ((before.Flags | after.Flags) & MsgFlagRemote)
        return false;
    bool changed = false;
    const int n = std::min<int>(after.Length, std::size(trace.ChangedAtMs));
    for (int k = 0; k < n; ++k)
        if (k >= before.Length || before.Data[k] != after.Data[k]) {
            trace.ChangedAtMs[k] = wallMs;
            changed = true;
        }
    return changed;
}

} // namespace

TIdListStore::TResult TIdListStore::Receive(const TNachricht& msg, int64_t wallMs) {
    FLastArrivalMs = wallMs;
    FLastTimeMs = msg.TimeMs();
    bool found;
    const std::size_t i = Find(msg.Channel, msg.Id, msg.Flags & MsgFlagExtended, found);
    if (!found) {
        FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(i), msg);
        FKeys.insert(FKeys.begin() + static_cast<std::ptrdiff_t>(i), RowKey(msg));
        TIdRowTrace trace{};
        for (int64_t& at : trace.ChangedAtMs)
            at = NeverChanged;
        FTraces.insert(FTraces.begin() + static_cast<std::ptrdiff_t>(i), trace);
        return {i, true};
    }
    TNachricht& row = FRows[i];
    TIdRowTrace& trace = FTraces[i];
    if (MarkChanges(row, msg, trace, wallMs))
        FLastChangeMs = wallMs;
    const uint32_t t0 = row.TimeMs();
    const uint32_t count = trace.IntervalCount;
    const uint32_t sum = trace.IntervalSum;
    row = msg;
    if (t0 < msg.TimeMs()) {
        const uint32_t interval = msg.TimeMs() - t0;
        trace.IntervalSum = sum + interval;
        trace.IntervalCount = count + 1;
        trace.MinInterval = trace.Intervals ? std::min(trace.MinInterval, interval) : interval;
        trace.MaxInterval = trace.Intervals ? std::max(trace.MaxInterval, interval) : interval;
        ++trace.Intervals;
    } else {
        // Time did not advance (same ms or clock wrap): restart the average
        // with the old average as its only sample.
        trace.IntervalSum = count > 0 ? sum / count : sum;
        trace.IntervalCount = 1;
    }
    return {i, false};
}

void TIdListStore::Clear() {
    std::vector<TNachricht>().swap(FRows);
    std::vector<uint64_t>().swap(FKeys);
    std::vector<TIdRowTrace>().swap(FTraces);
    FLastChangeMs = NeverChanged;
}
