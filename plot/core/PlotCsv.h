#pragma once
// CSV export of a plot's shown time range: a time column and one column per
// curve, one row per time at which any curve has a value. Numbers in C
// notation, ";" between fields, whatever the user's locale.

#include "plot/core/CurveStore.h"

#include <QString>
#include <vector>

class QIODevice;

struct TCsvCurve {
    QString Name; // with its unit
    const TCurveStore* Store;
};

// False when the device would not take the text.
bool WritePlotCsv(QIODevice& device, const std::vector<TCsvCurve>& curves, int64_t fromMs, int64_t toMs);
