#pragma once
// Row stores of the receive list: the chronological "Protokoll" view in a
// bounded ring and the "ID Liste" view with one row per identifier.

#include "app/core/Nachricht.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One kept frame of the "Protokoll" view, packed to 20 bytes.
struct TRxRow {
    uint32_t Id;
    uint32_t TimeMs;
    uint8_t Flags;
    uint8_t Dlc;
    uint8_t Data[8];
};
static_assert(sizeof(TRxRow) <= 20, "Protokoll rows stay compact");

// Chronological rows in one contiguous ring. Below the bound the buffer grows
// in doubling steps; at the bound the oldest row is overwritten. Rows carry an
// absolute sequence number so a view can tell dropped rows from new ones.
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
    // Row i counted from the oldest kept row (0 <= i < Count()).
    const TRxRow& Row(std::size_t i) const {
        std::size_t k = FHead + i;
        if (k >= FRows.size())
            k -= FRows.size();
        return FRows[k];
    }
    // Sequence number of the oldest kept row and one past the newest.
    uint64_t FirstSeq() const { return FFirstSeq; }
    uint64_t EndSeq() const { return FFirstSeq + FCount; }
    // Bytes held by the row buffer (capacity, not count).
    std::size_t BytesReserved() const { return FRows.capacity() * sizeof(TRxRow); }

private:
    std::vector<TRxRow> FRows;
    std::size_t FBound;
    std::size_t FHead = 0;
    std::size_t FCount = 0;
    uint64_t FFirstSeq = 0;
};

// One row per identifier, sorted by identifier, each carrying the running
// average of the interval between its messages.
class TIdListStore {
public:
    // Result of Receive: the row index and whether the row is new.
    struct TResult {
        std::size_t Row;
        bool Inserted;
    };

    // Index where a new row for id would go, or the row of id (binary search).
    std::size_t Find(uint32_t id, bool& found) const;
    TResult Receive(const TNachricht& msg);
    void Clear();

    std::size_t Count() const { return FRows.size(); }
    const TNachricht& Row(std::size_t i) const { return FRows[i]; }

private:
    std::vector<TNachricht> FRows;
};

// Average interval in ms of an "ID Liste" row, valid when IntervalCount > 0.
inline uint32_t AverageInterval(const TNachricht& row) {
    return row.IntervalCount ? row.IntervalSum / row.IntervalCount : 0;
}

// The eight characters of the ASCII column: "." for control bytes, blanks
// past the DLC.
template <typename Row> void AsciiColumn(const Row& row, char out[8]) {
    const int n = row.Dlc < 8 ? row.Dlc : 8;
    for (int k = 0; k < 8; ++k)
        out[k] = k < n ? (row.Data[k] < 32 ? '.' : static_cast<char>(row.Data[k])) : ' ';
}
