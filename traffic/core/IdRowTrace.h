#pragma once
// What the "ID Liste" keeps beside each row for the eye: when each data byte
// last changed (for the fading highlight) and the shortest and longest
// interval (for the timing health). Nothing of it is saved.

#include "app/core/Nachricht.h"

#include <climits>
#include <cstdint>

constexpr int64_t NeverChanged = INT64_MIN;
// How long a changed byte stays highlighted.
constexpr int64_t ChangeFadeMs = 1000;
// An identifier is overdue after this many average intervals without a frame.
constexpr uint32_t OverdueIntervals = 3;

struct TIdRowTrace {
    int64_t ChangedAtMs[8]; // wall-clock ms of the byte's last change, or NeverChanged
    uint32_t MinInterval;   // both valid when Intervals > 0
    uint32_t MaxInterval;
    uint32_t Intervals;
};

// Highlight strength of a byte: 255 right after its change, falling linearly
// to 0 after ChangeFadeMs.
int ChangeFade(int64_t changedAtMs, int64_t nowMs);

// A row that has not been seen for more than OverdueIntervals of its
// interval at bus time busNowMs. The interval is cycleMs where the database
// gives one, else the row's measured average (none yet: never overdue).
bool IsOverdue(const TNachricht& row, uint32_t busNowMs, uint32_t cycleMs = 0);
