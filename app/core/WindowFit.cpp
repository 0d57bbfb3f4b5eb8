#include "app/core/WindowFit.h"

#include <algorithm>

namespace {

// One axis: the start and length within [areaStart, areaStart + areaLength).
void FitAxis(int64_t& start, int64_t& length, int64_t areaStart, int64_t areaLength, int64_t minimum) {
    if (length <= 0)
        length = minimum;
    length = std::max(std::min(length, areaLength), minimum);
    start = std::max(std::min(start, areaStart + areaLength - length), areaStart);
}

} // namespace

QRect FitWindow(int32_t left, int32_t top, int32_t width, int32_t height, const QRect& area,
                const QSize& minimum) {
    int64_t x = left, y = top, w = width, h = height;
    FitAxis(x, w, area.x(), area.width(), minimum.width());
    FitAxis(y, h, area.y(), area.height(), minimum.height());
    return QRect(int(x), int(y), int(w), int(h));
}
