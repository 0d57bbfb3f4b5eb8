#pragma once
// The recorded values of one plot curve in bounded memory.
//
// Two tiers: the newest points at full resolution in a ring, and over the
// whole run since the first point one bucket per time slice holding the
// minimum, maximum and last value. When the buckets fill, neighbours merge
// and the slice doubles, so memory stays fixed however long the run and no
// peak is ever lost: a merged bucket keeps the smaller minimum and the
// larger maximum.
//
// Times are milliseconds that never decrease (see TPlotClock).

#include <cstddef>
#include <cstdint>
#include <vector>

struct TPlotPoint {
    double Time; // seconds
    double Value;
};

class TCurveStore {
public:
    struct TLimits {
        int RawCapacity = 65536;    // about 11 minutes at 100 points/s
        int BucketCapacity = 16384; // an hour fits in slices of 320 ms
        int64_t FirstSliceMs = 10;
    };

    TCurveStore() : TCurveStore(TLimits{}) {}
    explicit TCurveStore(TLimits limits);

    // Memory is taken at the first point, then never again: a frame costs
    // no allocation.
    void Append(int64_t timeMs, double value);
    void Clear();

    bool Empty() const { return FRawCount == 0; }
    // These need a point.
    int64_t FirstTime() const { return FFirstTime; }
    int64_t LastTime() const { return Raw(FRawCount - 1).T; }
    double LastValue() const { return Raw(FRawCount - 1).V; }
    // Oldest time still held at full resolution.
    int64_t FullResolutionFrom() const { return Raw(0).T; }
    int64_t SliceMs() const { return FSliceMs; }
    std::size_t Count() const { return FTotal; }
    // Changes with every Clear: the same count may be other values.
    uint64_t Generation() const { return FGeneration; }

    // The value at a time: the last one recorded at or before it (older than
    // the full-resolution tier: the last of its slice). False before the
    // first point.
    bool ValueAt(int64_t timeMs, double& value) const;

    // What to draw for [fromMs, toMs] on columns pixel columns, in time
    // order, replacing out's contents: per column every point where it has
    // few, otherwise its first, smallest, largest and last point, or where
    // the slices are narrow enough, its slices' minimum and maximum. One
    // point on either side beyond the range is included so lines reach the
    // edges.
    void Query(int64_t fromMs, int64_t toMs, int columns, std::vector<TPlotPoint>& out) const;
    // The same for columns columnMs wide counted from gridMs: any part of a
    // picture asked for again gets in each column what the whole picture got.
    void QueryColumns(double gridMs, double columnMs, int64_t fromMs, int64_t toMs,
                      std::vector<TPlotPoint>& out) const;

    // Every value held for [fromMs, toMs] in time order: the recorded points,
    // and for the thinned part each slice's minimum and maximum at the
    // slice's start time.
    void Export(int64_t fromMs, int64_t toMs, std::vector<TPlotPoint>& out) const;

    // Bytes this store holds (after its first point).
    std::size_t MemoryBytes() const;
    static std::size_t BoundBytes(const TLimits& limits);

private:
    struct TRawPoint {
        int64_t T;
        double V;
    };
    // Minimum and maximum of each run of BlockPoints points at full
    // resolution, so a pixel column over thousands of points costs tens.
    static constexpr std::size_t BlockPoints = 64;
    struct TBlock {
        double Min;
        double Max;
        std::size_t MinSeq; // the points' numbers since the first
        std::size_t MaxSeq;
    };
    struct TBucket {
        double Min;
        double Max;
        double Last;
        bool Used() const { return Min <= Max; }
    };

    // No division: the query walks tens of thousands of points per redraw.
    const TRawPoint& Raw(std::size_t i) const {
        const std::size_t at = FRawHead + i;
        return FRaw[at < FRaw.size() ? at : at - FRaw.size()];
    }
    // First index whose time is at or after t (FRawCount if none).
    std::size_t RawLowerBound(int64_t t) const;
    void AddToBuckets(int64_t t, double v);
    void MergeBuckets();
    void QueryRaw(int64_t from, int64_t to, double grid, double columnMs, std::vector<TPlotPoint>& out) const;
    void QueryBuckets(int64_t from, int64_t to, double grid, double columnMs,
                      std::vector<TPlotPoint>& out) const;

    TLimits FLimits;
    std::vector<TRawPoint> FRaw; // ring, FRaw.size() == capacity once used
    std::size_t FRawHead = 0;
    std::size_t FRawCount = 0;
    std::vector<TBlock> FBlocks; // by point number / BlockPoints, a ring
    std::vector<TBucket> FBuckets;
    int64_t FFirstTime = 0;
    int64_t FSliceMs;
    std::size_t FTotal = 0;
    uint64_t FGeneration = 0;
    std::size_t FBlockSlot = 0; // the block of the newest point
    // The slice the newest point fell into (none yet: an empty span).
    std::size_t FBucket = 0;
    int64_t FBucketStart = 1;
    int64_t FBucketEnd = 0;
};

// Turns the frames' millisecond time stamps into plot times that never go
// back: a log played again or an adapter opened anew starts its time stamps
// from zero, and its frames go on from the last time instead.
class TPlotClock {
public:
    int64_t Map(uint32_t timeMs) {
        int64_t t = int64_t(timeMs) + FOffset;
        if (FStarted && t < FLast) {
            FOffset += FLast - t;
            t = FLast;
        }
        FStarted = true;
        FLast = t;
        return t;
    }
    void Reset() { *this = TPlotClock(); }

private:
    int64_t FOffset = 0;
    int64_t FLast = 0;
    bool FStarted = false;
};
