#pragma once
// Where a window restored from the settings file goes: whatever the file
// says (a height of 2147483647, a position far off every screen), the
// window lies within the area it is shown in and keeps its minimum size.

#include <QRect>
#include <QSize>
#include <cstdint>

// The window's place within area: a size of 0 or less takes the minimum, a
// larger one is cut to the area (never below the minimum), and the window is
// moved as little as it takes to lie within the area; where the area is
// smaller than the minimum, at its top left corner.
QRect FitWindow(int32_t left, int32_t top, int32_t width, int32_t height, const QRect& area,
                const QSize& minimum);
