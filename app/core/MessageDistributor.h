#pragma once
// Counts a batch of frames and offers each to every receiver in order.
//
// Each receiver gets a copy of the frame on the stack, so a frame costs no
// allocation and no receiver can change the batch (the driver's, or the
// log a playback plays) through the pointer it is handed; the copy is
// valid only during ReceiveMessage. Receivers that keep messages copy them
// and leave owned set: the record always stays ours.
//
// A receiver may run a modal loop (an error box) inside ReceiveMessage, in
// which the next batches are distributed. Each distribution in progress has
// its own receiver list (TReceiverLists), and a receiver that goes away
// meanwhile is taken out of every list still in use.

#include "app/core/Nachricht.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

class TMessageDistributor {
public:
    int32_t RxCount() const { return FRxCount; }
    void ResetRxCount() { FRxCount = 0; }

    // receivers: a range of pointers (null entries are skipped) to objects
    // with ReceiveMessage(TNachricht*, bool& owned). A count of 0 or less
    // delivers nothing. Frames we sent (received false) are not counted.
    template <typename Receivers>
    void Distribute(const TCanFrame* frames, int32_t count, const Receivers& receivers,
                    bool received = true) {
        for (int32_t i = 0; i < count; ++i) {
            TNachricht record = frames[i];
            bool owned = true;
            // Wraps like the 32-bit counter it is instead of overflowing.
            FRxCount = int32_t(uint32_t(FRxCount) + (received ? 1u : 0u));
            for (auto* receiver : receivers)
                if (receiver)
                    receiver->ReceiveMessage(&record, owned);
            Q_ASSERT_X(owned, "TMessageDistributor",
                       "a receiver took over the shared record; it must copy it");
        }
    }

private:
    int32_t FRxCount = 0;
};

// The receiver lists of the distributions in progress, innermost last.
template <typename T> class TReceiverLists {
public:
    // A cleared list for a new distribution; valid until the matching Leave.
    std::vector<T*>& Enter() {
        if (FLists.size() == FDepth)
            FLists.emplace_back();
        std::vector<T*>& list = FLists[FDepth++];
        list.clear();
        return list;
    }
    void Leave() { --FDepth; }
    // A receiver went away: no distribution in progress calls it again.
    template <typename U> void Forget(const U* gone) {
        for (std::size_t i = 0; i < FDepth; ++i)
            for (T*& entry : FLists[i])
                if (entry && static_cast<const U*>(entry) == gone)
                    entry = nullptr;
    }

private:
    std::deque<std::vector<T*>> FLists; // deque: a nested Enter keeps outer lists in place
    std::size_t FDepth = 0;
};
