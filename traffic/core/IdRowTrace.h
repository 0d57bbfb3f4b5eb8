#pragma once
// What the "ID Liste" keeps beside each row: when each data byte last
// changed (for the fading highlight), the running average of the interval
// (shown and saved with the row) and the shortest and longest interval (for
// the timing health).

#include "app/core/Nachricht.h"

#include <climits>
#include <cstdint>

constexpr int64_t NeverChanged = INT64_MIN;
// How long a changed byte stays highlighted.
constexpr int64_t ChangeFadeMs = 1000;
// An identifier is overdue after this many average intervals without a frame.
constexpr uint32_t OverdueIntervals = 3;

struct TIdRowTrace {
    int64_t ChangedAtMs[64]; // wall-clock ms of the byte's last change, or NeverChanged
    uint32_t MinInterval;    // both valid when Intervals > 0
    uint32_t MaxInterval;
    uint32_t Intervals;
    // The running average: intervals summed (ms) and how many.
    uint32_t IntervalCount;
    uint32_t IntervalSum;
};

// Average interval in ms of an "ID Liste" row, valid when IntervalCount > 0.
inline uint32_t AverageInterval(const TIdRowTrace& trace) {
    return trace.IntervalCount ? trace.IntervalSum / trace.IntervalCount : 0;
}

// Highlight strength of a byte: 255 right after its change, falling linearly
// to 0 after ChangeFadeMs.
int ChangeFade(int64_t changedAtMs, int64_t nowMs);

// A row that has not been seen for more than OverdueIntervals of its
// interval at bus time busNowMs. The interval is cycleMs where the database
// gives one, else the row's measured average (none yet: never overdue).
bool IsOverdue(const TNachricht& row, const TIdRowTrace& trace, uint32_t busNowMs, uint32_t cycleMs = 0);
