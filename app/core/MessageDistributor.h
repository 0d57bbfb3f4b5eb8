#pragma once
// Turns a batch of adapter records into TNachricht records, counts them and
// offers each to every receiver in order.
//
// Each record is built into one reused buffer, so a frame costs no
// allocation; it is valid only during ReceiveMessage. Receivers that keep
// messages copy them and leave owned set: the buffer always stays ours.

#include "app/core/Nachricht.h"
#include "brellapi/brellapi.h"

#include <QtGlobal>
#include <cstdint>

class TMessageDistributor {
public:
    int32_t RxCount() const { return FRxCount; }
    void ResetRxCount() { FRxCount = 0; }

    // receivers: a range of pointers to objects with
    // ReceiveMessage(TNachricht*, bool& owned). A count of 0 or less
    // delivers nothing.
    template <typename Receivers>
    void Distribute(const TCanMsg* msgs, int32_t count, const Receivers& receivers) {
        for (int32_t i = 0; i < count; ++i) {
            BuildNachricht(msgs[i], FRecord);
            bool owned = true;
            // Wraps like the 32-bit counter it is instead of overflowing.
            FRxCount = int32_t(uint32_t(FRxCount) + 1u);
            for (auto* receiver : receivers)
                receiver->ReceiveMessage(&FRecord, owned);
            Q_ASSERT_X(owned, "TMessageDistributor",
                       "a receiver took over the shared record; it must copy it");
        }
    }

private:
    TNachricht FRecord{};
    int32_t FRxCount = 0;
};
