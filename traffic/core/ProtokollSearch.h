#pragma once
// Finds the next (or previous) "Protokoll" row a filter passes, a slice of
// rows at a time, so a window can look through millions of rows between
// two repaints and stop whenever the user wants. Positions are the store's
// sequence numbers: rows that arrive or fall out meanwhile do not confuse it.

#include "filters/core/FrameFilter.h"
#include "traffic/core/ProtokollView.h"
#include "traffic/core/ReceiveStores.h"

#include <cstddef>
#include <cstdint>

class TProtokollSearch {
public:
    enum class TState { Idle, Running, Found, NotFound };
    static constexpr uint64_t NoRow = ~uint64_t(0);

    // Looks at the rows kept now, from the one after fromSeq onwards
    // (forward) or from the one before it backwards, round past the end,
    // fromSeq itself last. fromSeq NoRow (or a row no longer kept) starts
    // at the first row, or the last one backwards.
    void Start(const TProtokollStore& store, const TFrameFilter& filter, uint64_t fromSeq, bool forward);
    // Looks at up to rows rows of the store (which must be the one given to
    // Start); with a view, at the rows it shows only.
    TState Step(const TProtokollStore& store, std::size_t rows, const TProtokollView* view = nullptr);
    void Cancel() { FState = TState::Idle; }

    TState State() const { return FState; }
    uint64_t FoundSeq() const { return FFoundSeq; }
    // The hit lies beyond the end the search went round.
    bool WentRound() const { return FWentRound; }
    // Share of the rows looked at, 0..1.
    double Progress() const { return FTotal ? double(FLooked) / double(FTotal) : 1.0; }

private:
    TFrameFilter FFilter;
    TState FState = TState::Idle;
    bool FForward = true;
    bool FFromRow = false; // started from a kept row (going round means something)
    bool FWentRound = false;
    uint64_t FFirst = 0; // the rows kept at the start
    uint64_t FFrom = 0;  // offset of the start row from FFirst
    uint64_t FFoundSeq = 0;
    uint64_t FLooked = 0;
    uint64_t FTotal = 0;
};
