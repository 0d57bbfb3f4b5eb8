#pragma once
// The oscillogram's samples and pictures, on plain pixel buffers (32-bit
// 0xAARRGGBB) so the window can show them without copying.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

struct TMesswert {
    int32_t Datenwert;
    uint32_t Zeitstempel;
};

// Every sample since the window was created, oldest first. Grows in blocks
// that never move, so appending never copies old samples. Blocks of 512 KB
// are few enough that the holes short-lived allocations leave between them
// do not add up over hours (8 KB blocks cost a fifth more than their
// samples at a full bus), and large enough for the allocator to map them
// apart from the heap; their pages become resident as samples fill them.
class TSampleStore {
public:
    static constexpr size_t BlockSize = 65536;

    void Append(const TMesswert& sample);
    void Clear();
    size_t Count() const { return FCount; }
    size_t Capacity() const { return FBlocks.size() * BlockSize; }
    const TMesswert& operator[](size_t index) const { return FBlocks[index / BlockSize][index % BlockSize]; }

private:
    std::vector<std::unique_ptr<TMesswert[]>> FBlocks;
    size_t FCount = 0;
};

constexpr int PlotWidth = 400;
constexpr int PlotHeight = 101;
constexpr int GridWidth = PlotWidth + 10;
constexpr uint32_t PlotBackgroundColor = 0xFF0A320Au; // (10,50,10)
constexpr uint32_t PlotGridColor = 0xFF0A410Au;       // (10,65,10)
constexpr uint32_t PlotTraceColor = 0xFFDCC80Au;      // (220,200,10)

// Row of a value: (H - 1) - round((v - min) * (H / (max - min))), halves to
// even. Equal scale ends give the factor 0 (every value on the bottom row)
// instead of a division by zero. Rows outside 0..H-1 are off the picture.
int64_t PlotRow(int32_t value, int32_t minWert, int32_t maxWert);

// Fills a GridWidth x PlotHeight buffer with the background and the grid.
void DrawGridPixels(uint32_t* grid);

// Composes the plot (PlotWidth x PlotHeight) from the grid, shifted by the
// sample count, and the trace of the newest samples.
void ComposePlotPixels(const uint32_t* grid, const TSampleStore& samples, int32_t minWert, int32_t maxWert,
                       uint32_t* plot);

// Writes the data log: "Zeitstempel;Datenwert", then one line per sample,
// lines ended by CR LF. False if a write failed.
bool WriteDataLog(QIODevice& device, const TSampleStore& samples);
