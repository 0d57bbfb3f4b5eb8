#include "traffic/core/ReceiveStores.h"

#include <algorithm>
#include <cstring>

TProtokollStore::TProtokollStore(std::size_t bound) : FBound(bound ? bound : 1) {}

void TProtokollStore::Append(const TNachricht& msg) {
    std::size_t k;
    if (FCount < FBound) {
        k = FCount++; // below the bound the ring has not wrapped: FHead is 0
        if ((k >> ChunkShift) == FChunks.size())
            FChunks.emplace_back(new TRxRow[ChunkRows]);
    } else {
        k = FHead;
        if (++FHead == FBound)
            FHead = 0;
        ++FFirstSeq;
        ++FDropped;
    }
    TRxRow& row = FChunks[k >> ChunkShift][k & (ChunkRows - 1)];
    row.Id = msg.Id;
    row.TimeMs = msg.TimeMs();
    row.Flags = msg.Flags;
    row.Dlc = msg.Dlc;
    std::memcpy(row.Data, msg.Data, sizeof row.Data); // the row's eight bytes (0 past the frame's length)
    row.Channel = msg.Channel;
}

void TProtokollStore::Clear() {
    FFirstSeq += FCount;
    std::vector<std::unique_ptr<TRxRow[]>>().swap(FChunks);
    FHead = 0;
    FCount = 0;
    FDropped = 0;
}

std::size_t TIdListStore::Find(uint32_t id, bool& found) const {
    auto it = std::lower_bound(FRows.begin(), FRows.end(), id,
                               [](const TNachricht& row, uint32_t key) { return row.Id < key; });
    found = it != FRows.end() && it->Id == id;
    return static_cast<std::size_t>(it - FRows.begin());
}

namespace {

// Marks the data bytes that differ from the row's previous frame. Remote
// frames carry no data, so they neither change bytes nor count as a base.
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
    const std::size_t i = Find(msg.Id, found);
    if (!found) {
        FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(i), msg);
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
    std::vector<TIdRowTrace>().swap(FTraces);
    FLastChangeMs = NeverChanged;
}
