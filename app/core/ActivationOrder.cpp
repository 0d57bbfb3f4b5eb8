/*
 * Keeps the windows in creation order, each with a stamp from a counter that grows with every
 * activation, and derives the focus order from the stamps. Created has to come first: Activated
 * ignores a window that is not entered.
 */
#include "app/core/ActivationOrder.h"

#include <algorithm>

void TActivationOrder::Created(const void* window) {
    // Entering a window twice keeps its place and its stamp.
    if (!Contains(window))
        FEntries.push_back({window, 0});
}

void TActivationOrder::Activated(const void* window) {
    for (auto& e : FEntries)
        if (e.Window == window) {
            e.LastActivation = ++FClock;
            return;
        }
}

void TActivationOrder::Removed(const void* window) {
    std::erase_if(FEntries, [window](const TEntry& e) { return e.Window == window; });
}

bool TActivationOrder::Contains(const void* window) const {
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [window](const TEntry& e) { return e.Window == window; });
}

void TActivationOrder::Order(std::vector<const void*>& out) const {
    out.clear();
    // Few windows: a selection by descending stamp is cheaper than sorting a copy.
    uint64_t below = UINT64_MAX;
    // Stamps are unique, so each round finds one window. With A at 3, B at 0 and C at 5 the rounds
    // take C, then A, and the loop below appends B.
    for (;;) {
        const TEntry* best = nullptr;
        for (const auto& e : FEntries)
            if (e.LastActivation != 0 && e.LastActivation < below &&
                (!best || e.LastActivation > best->LastActivation))
                best = &e;
        if (!best)
            break;
        out.push_back(best->Window);
        below = best->LastActivation;
    }
    for (const auto& e : FEntries)
        if (e.LastActivation == 0)
            out.push_back(e.Window);
}

std::vector<const void*> TActivationOrder::Order() const {
    std::vector<const void*> out;
    Order(out);
    return out;
}
