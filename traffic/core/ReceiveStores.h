#pragma once
// Row stores of the receive list: the chronological "Protokoll" view in a
// bounded ring and the "ID Liste" view with one row per identifier.

#include "app/core/Nachricht.h"
#include "traffic/core/IdRowTrace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One kept frame of the "Protokoll" view, packed to 20 bytes.
struct TRxRow {
    uint32_t Id;
    uint32_t TimeMs;
    uint8_t Flags;
    uint8_t Dlc;
    uint8_t Data[8];
    uint8_t Channel = 0;
};
static_assert(sizeof(TRxRow) <= 20, "Protokoll rows stay compact");

// The data bytes a row holds: a frame's own length; a "Protokoll" row keeps
// eight at most.
inline int RowLength(const TNachricht& row) {
    return row.Length;
}
inline int RowLength(const TRxRow& row) {
    return std::min<int>(frames::LengthOfCode(row.Dlc, row.Flags & MsgFlagFd), 8);
}
// The channel of a row, for the databases of its channel.
inline unsigned RowChannel(const TNachricht& row) {
    return row.Channel;
}
inline unsigned RowChannel(const TRxRow&) {
    return 0; // a kept row holds no channel yet: the first
}

// Chronological rows in a ring of fixed-size chunks. Chunks are allocated as
// rows arrive (no copying, no slack beyond one chunk); at the bound the oldest
// row is overwritten. Rows carry an absolute sequence number so a view can
// tell dropped rows from new ones.
class TProtokollStore {
public:
    // About 80 MB of rows: minutes of a saturated bus, hours of a typical one.
    static constexpr std::size_t DefaultBound = 4'000'000;

    explicit TProtokollStore(std::size_t bound = DefaultBound);

    void Append(const TNachricht& msg);
    // Frees the rows and their memory.
    void Clear();

    std::size_t Count() const { return FCount; }
    std::size_t Bound() const { return FBound; }
    // Rows the bound pushed out since the store was last emptied.
    uint64_t Dropped() const { return FDropped; }
    // Row i counted from the oldest kept row (0 <= i < Count()).
    const TRxRow& Row(std::size_t i) const {
        std::size_t k = FHead + i;
        if (k >= FBound)
            k -= FBound;
        return FChunks[k >> ChunkShift][k & (ChunkRows - 1)];
    }
    // Sequence number of the oldest kept row and one past the newest.
    uint64_t FirstSeq() const { return FFirstSeq; }
    uint64_t EndSeq() const { return FFirstSeq + FCount; }
    // Bytes held by the row chunks and their index.
    std::size_t BytesReserved() const {
        return FChunks.size() * ChunkRows * sizeof(TRxRow) + FChunks.capacity() * sizeof(FChunks[0]);
    }

private:
    static constexpr std::size_t ChunkShift = 14; // 16384 rows, 320 KB a chunk
    static constexpr std::size_t ChunkRows = std::size_t(1) << ChunkShift;

    std::vector<std::unique_ptr<TRxRow[]>> FChunks;
    std::size_t FBound;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    uint64_t FFirstSeq = 0;
    uint64_t FDropped = 0;
};

// One row per identifier, sorted by identifier, each with its trace (the
// running average of the interval between its messages, the byte changes).
class TIdListStore {
public:
    // Result of Receive: the row index and whether the row is new.
    struct TResult {
        std::size_t Row;
        bool Inserted;
    };

    // Index where a new row for id would go, or the row of id (binary search).
    std::size_t Find(uint32_t id, bool& found) const;
    // wallMs: a monotonic clock in ms, for the time of byte changes.
    TResult Receive(const TNachricht& msg, int64_t wallMs = 0);
    void Clear();
    // Drops the rows whose frame keep(row) refuses, in one pass; how many went.
    template <typename Keep> std::size_t Retain(Keep&& keep) {
        std::size_t to = 0;
        for (std::size_t from = 0; from < FRows.size(); ++from)
            if (keep(FRows[from])) {
                if (to != from) {
                    FRows[to] = FRows[from];
                    FTraces[to] = FTraces[from];
                }
                ++to;
            }
        const std::size_t dropped = FRows.size() - to;
        FRows.resize(to);
        FTraces.resize(to);
        return dropped;
    }

    std::size_t Count() const { return FRows.size(); }
    const TNachricht& Row(std::size_t i) const { return FRows[i]; }
    const TIdRowTrace& Trace(std::size_t i) const { return FTraces[i]; }

    // True while a changed byte may still be highlighted at wallNowMs.
    bool Fading(int64_t wallNowMs) const {
        return FLastChangeMs != NeverChanged && wallNowMs - FLastChangeMs < ChangeFadeMs;
    }
    // Frames reach the list in batches, one per display frame while the bus
    // is busy: until a batch is this late, the bus is taken to stand at the
    // last frame, or rows whose frames wait in the next batch would look silent.
    static constexpr int64_t BatchGapMs = 50;
    // The bus time now: the last frame's time stamp plus the wall time since
    // it arrived, once that is longer than a batch gap.
    uint32_t BusNowMs(int64_t wallNowMs) const {
        if (FRows.empty())
            return 0;
        const int64_t since = wallNowMs - FLastArrivalMs;
        return uint32_t(FLastTimeMs + uint32_t(since <= BatchGapMs ? 0 : since));
    }

private:
    std::vector<TNachricht> FRows;
    std::vector<TIdRowTrace> FTraces; // beside FRows, same order
    int64_t FLastChangeMs = NeverChanged;
    int64_t FLastArrivalMs = 0;
    uint32_t FLastTimeMs = 0;
};

// The eight characters of the ASCII column: "." for control bytes, blanks
// past the row's length.
template <typename Row> void AsciiColumn(const Row& row, char out[8]) {
    const int n = std::min(RowLength(row), 8);
    for (int k = 0; k < 8; ++k)
        out[k] = k < n ? (row.Data[k] < 32 ? '.' : static_cast<char>(row.Data[k])) : ' ';
}
