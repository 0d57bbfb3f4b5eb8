#include "traffic/core/IdRowTrace.h"

int ChangeFade(int64_t changedAtMs, int64_t nowMs) {
    if (changedAtMs == NeverChanged)
        return 0;
    const int64_t age = nowMs - changedAtMs;
    if (age >= ChangeFadeMs)
        return 0;
    if (age <= 0)
        return 255;
    return int(255 * (ChangeFadeMs - age) / ChangeFadeMs);
}

bool IsOverdue(const TNachricht& row, const TIdRowTrace& trace, uint32_t busNowMs, uint32_t cycleMs) {
    if (cycleMs == 0 && trace.IntervalCount == 0)
        return false;
    const int64_t silent = int64_t(busNowMs) - int64_t(row.TimeMs());
    const uint32_t interval = cycleMs ? cycleMs : AverageInterval(trace);
    return silent > int64_t(OverdueIntervals) * (interval ? interval : 1);
}
