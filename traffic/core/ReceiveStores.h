#pragma once
// Row stores of the receive list: the chronological "Protokoll" view in a
// bounded ring and the "ID Liste" view with one row per identifier.

#include "app/core/Nachricht.h"
#include "traffic/core/IdRowTrace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// One kept frame of the "Protokoll" view, 20 bytes: a frame of up to eight
// bytes whole; for a longer one Data holds where its bytes lie in the
// store's payload ring.
struct TRxRow {
    uint32_t Id;
    uint32_t TimeMs;
    uint8_t Flags;
    uint8_t Dlc;
    uint8_t Length;
    uint8_t Channel;
    uint8_t Data[8];
};
static_assert(sizeof(TRxRow) == 20, "Protokoll rows stay compact");

// A kept frame as the windows read it: its bytes where they lie, valid
// until the store takes or drops frames.
struct TRxFrame {
    uint32_t Id;
    uint32_t TimeMs;
    uint8_t Flags;
    uint8_t Dlc;
    uint8_t Length;
    uint8_t Channel;
    const uint8_t* Data; // Length bytes
};

// The data bytes a row holds: the frame's own length.
template <typename Row> int RowLength(const Row& row) {
    return row.Length;
}
// Lines a row takes in a receive list: eight bytes a line.
inline int RowLines(int length) {
    return length <= 8 ? 1 : (length + 7) / 8;
}

// Chronological rows in a ring of fixed-size chunks, each frame with its own
// length: 20 bytes for a frame of up to eight bytes, 20 plus its bytes for a
// longer one, whose bytes go into a ring of their own. Chunks are allocated
// as rows arrive (no copying, no slack beyond one chunk); at either bound
// (frames, or bytes of longer frames) the oldest rows go. Rows carry an
// absolute sequence number so a view can tell dropped rows from new ones.
class TProtokollStore {
public:
    // About 80 MB of rows: minutes of a saturated bus, hours of a typical one.
    static constexpr std::size_t DefaultBound = 4'000'000;
    // The bytes of frames longer than eight: about two million 64-byte frames.
    static constexpr std::size_t DefaultPayloadBound = std::size_t(128) << 20;

    explicit TProtokollStore(std::size_t bound = DefaultBound,
                             std::size_t payloadBound = DefaultPayloadBound);

    void Append(const TNachricht& msg);
    // Frees the rows and their memory.
    void Clear();

    std::size_t Count() const { return FCount; }
    std::size_t Bound() const { return FBound; }
    std::size_t PayloadBound() const { return FPayloadRing; }
    // Rows the bounds pushed out since the store was last emptied.
    uint64_t Dropped() const { return FDropped; }
    // Row i counted from the oldest kept row (0 <= i < Count()).
    TRxFrame Row(std::size_t i) const {
        const TRxRow& r = RowAt(i);
        TRxFrame f{r.Id, r.TimeMs, r.Flags, r.Dlc, r.Length, r.Channel, r.Data};
        if (r.Length > 8)
            f.Data = PayloadAt(r);
        return f;
    }
    // Sequence number of the oldest kept row and one past the newest.
    uint64_t FirstSeq() const { return FFirstSeq; }
    uint64_t EndSeq() const { return FFirstSeq + FCount; }
    // Bytes held by the row chunks, the payload chunks and their indexes.
    std::size_t BytesReserved() const;
    // Bytes a kept frame of this many data bytes takes.
    static std::size_t BytesPerFrame(int length) { return sizeof(TRxRow) + (length > 8 ? length : 0); }

private:
    static constexpr std::size_t ChunkShift = 14; // 16384 rows, 320 KB a chunk
    static constexpr std::size_t ChunkRows = std::size_t(1) << ChunkShift;

    const TRxRow& RowAt(std::size_t i) const {
        std::size_t k = FHead + i;
        if (k >= FBound)
            k -= FBound;
        return FChunks[k >> ChunkShift][k & (ChunkRows - 1)];
    }
    const uint8_t* PayloadAt(const TRxRow& row) const {
        uint64_t at;
        std::memcpy(&at, row.Data, sizeof at);
        const uint64_t ring = at % FPayloadRing;
        return FPayload[std::size_t(ring >> FPayloadShift)].get() + (ring & (FPayloadChunk - 1));
    }
    void DropOldest();
    // Room for length bytes in the payload ring, the oldest rows dropped
    // for it; where they go.
    uint64_t TakePayload(std::size_t length);

    std::vector<std::unique_ptr<TRxRow[]>> FChunks; // all chunks of the ring, allocated as needed
    std::size_t FBound;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    uint64_t FFirstSeq = 0;
    uint64_t FDropped = 0;
    // The payload ring: bytes [FPayloadFirst, FPayloadEnd) counted since the
    // store was emptied are kept; a frame's bytes never straddle a chunk.
    std::vector<std::unique_ptr<uint8_t[]>> FPayload;
    std::size_t FPayloadChunk;
    std::size_t FPayloadShift;
    std::size_t FPayloadRing;
    uint64_t FPayloadFirst = 0;
    uint64_t FPayloadEnd = 0;
};

// One row per channel, identifier and kind of identifier (standard or
// extended), sorted by them in that order, each with its trace (the running
// average of the interval between its messages, the byte changes).
class TIdListStore {
public:
    // Result of Receive: the row index and whether the row is new.
    struct TResult {
        std::size_t Row;
        bool Inserted;
    };

    // Index where a new row for the frame's channel and identifier would
    // go, or its row (binary search).
    std::size_t Find(uint8_t channel, uint32_t id, bool extended, bool& found) const;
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
                    FKeys[to] = FKeys[from];
                }
                ++to;
            }
        const std::size_t dropped = FRows.size() - to;
        FRows.resize(to);
        FTraces.resize(to);
        FKeys.resize(to);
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
    std::vector<uint64_t> FKeys;      // beside FRows: channel, identifier, extended, searched per frame
    int64_t FLastChangeMs = NeverChanged;
    int64_t FLastArrivalMs = 0;
    uint32_t FLastTimeMs = 0;
};

// The characters of the ASCII column, eight a line: "." for control bytes,
// blanks past the row's length; how many (8 for a row of one line).
template <typename Row> int AsciiColumn(const Row& row, char out[64]) {
    const int n = std::min(RowLength(row), 64);
    const int shown = RowLines(n) * 8;
    for (int k = 0; k < shown; ++k)
        out[k] = k < n ? (row.Data[k] < 32 ? '.' : static_cast<char>(row.Data[k])) : ' ';
    return shown;
}
