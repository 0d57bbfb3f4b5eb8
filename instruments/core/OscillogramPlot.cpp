#include "instruments/core/OscillogramPlot.h"

#include "logfiles/core/FileErrors.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstring>

void TSampleStore::Append(const TMesswert& sample) {
    if (FCount == Capacity())
        FBlocks.push_back(
            std::make_unique_for_overwrite<TMesswert[]>(BlockSize)); // untouched pages stay unmapped
    FBlocks[FCount / BlockSize][FCount % BlockSize] = sample;
    ++FCount;
}

void TSampleStore::Clear() {
    FBlocks.clear();
    FCount = 0;
}

int64_t PlotRow(int32_t value, int32_t minWert, int32_t maxWert) {
    // Both differences wrap as signed 32-bit numbers.
    const auto diff = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(minWert));
    const auto range = static_cast<int32_t>(static_cast<uint32_t>(maxWert) - static_cast<uint32_t>(minWert));
    const double factor = range == 0 ? 0.0 : static_cast<double>(PlotHeight) / range;
    // nearbyint rounds halves to even in the default rounding mode.
    return (PlotHeight - 1) - static_cast<int64_t>(std::nearbyint(diff * factor));
}

void DrawGridPixels(uint32_t* grid) {
    std::fill(grid, grid + GridWidth * PlotHeight, PlotBackgroundColor);
    // Lines leave out their end point: verticals cover rows 0..H-2,
    // horizontals columns 0..GridWidth-2.
    for (int x = 0; x < GridWidth; ++x)
        if ((GridWidth + 1 + x) % 10 == 0)
            for (int y = 0; y < PlotHeight - 1; ++y)
                grid[y * GridWidth + x] = PlotGridColor;
    for (int y = 0; y < PlotHeight; y += 10)
        std::fill(grid + y * GridWidth, grid + y * GridWidth + GridWidth - 1, PlotGridColor);
}

namespace {
void SetPixel(uint32_t* plot, int64_t x, int64_t y) {
    if (x >= 0 && x < PlotWidth && y >= 0 && y < PlotHeight)
        plot[y * PlotWidth + x] = PlotTraceColor;
}

// Line from (x0, y0) to (x0 + 1, y1) without its end point, as the
// platform's line drawing does: the column switches halfway down.
void DrawStep(uint32_t* plot, int64_t x0, int64_t y0, int64_t y1) {
    const int64_t n = std::llabs(y1 - y0);
    if (n <= 1) {
        SetPixel(plot, x0, y0);
        return;
    }
    const int64_t step = y1 > y0 ? 1 : -1;
    // Only the rows inside the picture are visited.
    const int64_t first = step > 0 ? std::max<int64_t>(0, -y0) : std::max<int64_t>(0, y0 - (PlotHeight - 1));
    const int64_t last =
        step > 0 ? std::min<int64_t>(n - 1, (PlotHeight - 1) - y0) : std::min<int64_t>(n - 1, y0);
    for (int64_t t = first; t <= last; ++t)
        SetPixel(plot, 2 * t >= n ? x0 + 1 : x0, y0 + step * t);
}
} // namespace

void ComposePlotPixels(const uint32_t* grid, const TSampleStore& samples, int32_t minWert, int32_t maxWert,
                       uint32_t* plot) {
    const auto n = static_cast<int64_t>(samples.Count());
    const int64_t phase = n % 10;
    for (int y = 0; y < PlotHeight; ++y)
        std::memcpy(plot + y * PlotWidth, grid + y * GridWidth + phase, PlotWidth * sizeof(uint32_t));
    const int64_t firstColumn = std::max<int64_t>(0, PlotWidth - n + 1);
    if (firstColumn >= PlotWidth)
        return;
    int64_t previous =
        PlotRow(samples[static_cast<size_t>(n - PlotWidth + firstColumn - 1)].Datenwert, minWert, maxWert);
    for (int64_t i = firstColumn; i < PlotWidth; ++i) {
        const int64_t row =
            PlotRow(samples[static_cast<size_t>(n - PlotWidth + i)].Datenwert, minWert, maxWert);
        DrawStep(plot, i - 1, previous, row);
        previous = row;
    }
}

bool WriteDataLog(QIODevice& device, const TSampleStore& samples) {
    QByteArray text("Zeitstempel;Datenwert\r\n");
    text.reserve(static_cast<qsizetype>(samples.Count() * 20 + 32));
    for (size_t i = 0; i < samples.Count(); ++i) {
        text += QByteArray::number(samples[i].Zeitstempel);
        text += ';';
        text += QByteArray::number(samples[i].Datenwert);
        text += "\r\n";
    }
    return WriteWhole(device, text);
}
