#pragma once
// Which of the kept "Protokoll" rows are shown. Frames the filter holds back
// on arrival are never kept; a filter set later is laid over the rows kept
// by then, a slice at a time, so millions of rows are hidden or shown again
// while the window goes on working. Rows are named by the store's sequence
// numbers, so rows that fall out at the bound or arrive meanwhile need no
// care, and nothing here depends on what a row holds: the filter alone reads
// it.
//
// The rows shown are a list of the older ones (4 bytes each, only where a
// filter hid some) followed by every row from a point on: rows kept after a
// filter was set passed it on arrival, so they cost nothing per frame.

#include "filters/core/FrameFilter.h"
#include "traffic/core/ReceiveStores.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TProtokollView {
public:
    // Every kept row shown (no filter, or the list emptied); stops a pass.
    void ShowAll(const TProtokollStore& store);
    // Lays filter over the rows kept now. Until the pass ends the rows shown
    // stay as they were; rows kept from now on are shown either way.
    void Start(const TProtokollStore& store, const TFrameFilter& filter);
    // Looks at up to rows kept rows; returns true while the pass goes on.
    bool Step(const TProtokollStore& store, std::size_t rows);
    bool Running() const { return FRunning; }
    // Share of the pass done, 0..1.
    double Progress() const;

    std::size_t Count(const TProtokollStore& store) const;
    // Sequence number of the row-th row shown (row < Count()).
    uint64_t Seq(const TProtokollStore& store, std::size_t row) const;
    // The row-th row shown.
    TRxFrame Row(const TProtokollStore& store, std::size_t row) const {
        return store.Row(std::size_t(Seq(store, row) - store.FirstSeq()));
    }
    // The row shown that holds seq; false if it is hidden or no longer kept.
    bool RowOf(const TProtokollStore& store, uint64_t seq, std::size_t& row) const;
    // The first row shown at or after seq (Count() if none).
    std::size_t RowAtOrAfter(const TProtokollStore& store, uint64_t seq) const;
    bool Shown(const TProtokollStore& store, uint64_t seq) const {
        std::size_t row;
        return RowOf(store, seq, row);
    }
    // Calls f(row) for every row shown, the oldest first.
    template <typename F> void ForEach(const TProtokollStore& store, F&& f) const {
        const uint64_t first = store.FirstSeq();
        for (std::size_t i = ListHead(first); i < FShown.size(); ++i)
            f(store.Row(std::size_t(FBase + FShown[i] - first)));
        for (uint64_t seq = TailStart(first); seq < store.EndSeq(); ++seq)
            f(store.Row(std::size_t(seq - first)));
    }

    // Gives back the memory of listed rows that fell out at the bound.
    void Trim(const TProtokollStore& store);
    std::size_t BytesReserved() const { return (FShown.capacity() + FNext.capacity()) * sizeof(uint32_t); }

private:
    // Index into FShown of the first listed row still kept.
    std::size_t ListHead(uint64_t firstSeq) const;
    uint64_t TailStart(uint64_t firstSeq) const { return FTailFrom > firstSeq ? FTailFrom : firstSeq; }

    // Rows shown: FBase + FShown[i] (ascending), then every row from FTailFrom on.
    std::vector<uint32_t> FShown;
    uint64_t FBase = 0;
    uint64_t FTailFrom = 0;

    // The pass: rows [FPassFrom, FPassEnd) looked at up to FPassAt.
    TFrameFilter FFilter;
    std::vector<uint32_t> FNext;
    uint64_t FPassFrom = 0;
    uint64_t FPassAt = 0;
    uint64_t FPassEnd = 0;
    bool FRunning = false;
};
