#include "traffic/core/ProtokollSearch.h"

void TProtokollSearch::Start(const TProtokollStore& store, const TFrameFilter& filter, uint64_t fromSeq,
                             bool forward) {
    FFilter = filter;
    FForward = forward;
    FWentRound = false;
    FFirst = store.FirstSeq();
    FTotal = store.Count();
    FLooked = 0;
    FFromRow = fromSeq >= FFirst && fromSeq < store.EndSeq();
    // Without a start row the walk begins at the first (last) row: the row
    // "before" it is the last (first) one.
    FFrom = FFromRow ? fromSeq - FFirst : (forward ? FTotal - 1 : 0);
    FState = FTotal ? TState::Running : TState::NotFound;
}

TProtokollSearch::TState TProtokollSearch::Step(const TProtokollStore& store, std::size_t rows,
                                                const TProtokollView* view) {
    if (FState != TState::Running)
        return FState;
    const uint64_t first = store.FirstSeq();
    const uint64_t end = store.EndSeq();
    for (; rows > 0 && FLooked < FTotal; --rows) {
        const uint64_t k = ++FLooked;
        // Offset of the k-th row of the walk, round the rows kept at the start.
        const uint64_t offset = FForward ? (FFrom + k) % FTotal : (FFrom + FTotal - k % FTotal) % FTotal;
        const uint64_t seq = FFirst + offset;
        // Rows that fell out at the bound (or were cleared) meanwhile are skipped.
        if (seq < first || seq >= end || (view && !view->Shown(store, seq)))
            continue;
        if (FFilter.Pass(store.Row(std::size_t(seq - first)))) {
            FFoundSeq = seq;
            FWentRound = FFromRow && (FForward ? FFrom + k >= FTotal : k > FFrom);
            return FState = TState::Found;
        }
    }
    if (FLooked >= FTotal)
        FState = TState::NotFound;
    return FState;
}
