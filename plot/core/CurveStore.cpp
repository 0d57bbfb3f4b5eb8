#include "plot/core/CurveStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double None = std::numeric_limits<double>::infinity();

TPlotPoint At(int64_t timeMs, double value) {
    return {double(timeMs) / 1000.0, value};
}
} // namespace

TCurveStore::TCurveStore(TLimits limits)
    : FLimits(limits), FSliceMs(std::max<int64_t>(1, limits.FirstSliceMs)) {
    FLimits.RawCapacity = std::max(2, FLimits.RawCapacity);
    FLimits.BucketCapacity = std::max(2, FLimits.BucketCapacity);
}

void TCurveStore::Append(int64_t timeMs, double value) {
    if (FRaw.empty()) {
        FRaw.resize(std::size_t(FLimits.RawCapacity));
        FBuckets.reserve(std::size_t(FLimits.BucketCapacity));
        FBlocks.resize(FRaw.size() / BlockPoints + 2);
        FFirstTime = timeMs;
    }
    // No division per value: 20 curves at a full bus append 170,000 a second.
    {
        const std::size_t seq = FTotal;
        if (seq % BlockPoints == 0 && seq > 0 && ++FBlockSlot == FBlocks.size())
            FBlockSlot = 0;
        TBlock& b = FBlocks[FBlockSlot];
        if (seq % BlockPoints == 0)
            b = {value, value, seq, seq};
        if (value < b.Min) {
            b.Min = value;
            b.MinSeq = seq;
        }
        if (value > b.Max) {
            b.Max = value;
            b.MaxSeq = seq;
        }
    }
    if (FRawCount < FRaw.size()) {
        std::size_t at = FRawHead + FRawCount;
        if (at >= FRaw.size())
            at -= FRaw.size();
        FRaw[at] = {timeMs, value};
        ++FRawCount;
    } else {
        FRaw[FRawHead] = {timeMs, value};
        if (++FRawHead == FRaw.size())
            FRawHead = 0;
    }
    AddToBuckets(timeMs, value);
    ++FTotal;
}

void TCurveStore::Clear() {
    const uint64_t generation = FGeneration + 1;
    *this = TCurveStore(FLimits);
    FGeneration = generation;
}

void TCurveStore::AddToBuckets(int64_t t, double v) {
    if (t < FBucketStart || t >= FBucketEnd) {
        std::size_t index = std::size_t((t - FFirstTime) / FSliceMs);
        while (index >= std::size_t(FLimits.BucketCapacity)) {
            MergeBuckets();
            index = std::size_t((t - FFirstTime) / FSliceMs);
        }
        while (FBuckets.size() <= index)
            FBuckets.push_back(TBucket{None, -None, 0.0});
        FBucket = index;
        FBucketStart = FFirstTime + int64_t(index) * FSliceMs;
        FBucketEnd = FBucketStart + FSliceMs;
    }
    TBucket& b = FBuckets[FBucket];
    b.Min = std::min(b.Min, v);
    b.Max = std::max(b.Max, v);
    b.Last = v;
}

void TCurveStore::MergeBuckets() {
    const std::size_t n = FBuckets.size();
    for (std::size_t j = 0; 2 * j < n; ++j) {
        TBucket merged = FBuckets[2 * j];
        if (2 * j + 1 < n) {
            const TBucket& later = FBuckets[2 * j + 1];
            merged.Min = std::min(merged.Min, later.Min);
            merged.Max = std::max(merged.Max, later.Max);
            if (later.Used())
                merged.Last = later.Last;
        }
        FBuckets[j] = merged;
    }
    FBuckets.resize((n + 1) / 2);
    FSliceMs *= 2;
}

std::size_t TCurveStore::RawLowerBound(int64_t t) const {
    std::size_t lo = 0, hi = FRawCount;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (Raw(mid).T < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool TCurveStore::ValueAt(int64_t timeMs, double& value) const {
    if (Empty() || timeMs < FFirstTime)
        return false;
    if (timeMs >= FullResolutionFrom()) {
        value = Raw(RawLowerBound(timeMs + 1) - 1).V;
        return true;
    }
    for (std::size_t i = std::size_t((timeMs - FFirstTime) / FSliceMs) + 1; i-- > 0;)
        if (i < FBuckets.size() && FBuckets[i].Used()) {
            value = FBuckets[i].Last;
            return true;
        }
    return false;
}

void TCurveStore::Query(int64_t fromMs, int64_t toMs, int columns, std::vector<TPlotPoint>& out) const {
    QueryColumns(double(fromMs), double(toMs - fromMs) / std::max(1, columns), fromMs, toMs, out);
}

void TCurveStore::QueryColumns(double gridMs, double columnMs, int64_t fromMs, int64_t toMs,
                               std::vector<TPlotPoint>& out) const {
    out.clear();
    if (Empty() || toMs < fromMs)
        return;
    columnMs = std::max(1e-3, columnMs);
    // Slices much narrower than a column serve as well as the points and
    // cost far less: zoomed out over an hour, each curve is a few thousand
    // slices instead of minutes of points.
    if (double(FSliceMs) * 4 <= columnMs) {
        QueryBuckets(fromMs, toMs, gridMs, columnMs, out);
        return;
    }
    const int64_t rawFrom = FullResolutionFrom();
    if (fromMs < rawFrom) {
        QueryBuckets(fromMs, std::min(toMs, rawFrom - 1), gridMs, columnMs, out);
        // The line goes on to the first point at full resolution when that is
        // the next one.
        if (toMs < rawFrom && (toMs - FFirstTime) / FSliceMs + 1 >= (rawFrom - 1 - FFirstTime) / FSliceMs)
            out.push_back(At(Raw(0).T, Raw(0).V));
    }
    if (toMs >= rawFrom)
        QueryRaw(std::max(fromMs, rawFrom), toMs, gridMs, columnMs, out);
}

void TCurveStore::QueryRaw(int64_t from, int64_t to, double grid, double columnMs,
                           std::vector<TPlotPoint>& out) const {
    std::size_t begin = RawLowerBound(from);
    std::size_t end = RawLowerBound(to + 1);
    if (begin > 0)
        --begin;
    if (end < FRawCount)
        ++end;
    // Per column every point where it has few, otherwise its first, smallest,
    // largest and last point, in time order; a column's end is found by
    // comparing times, not by a division per point.
    // Point numbers of ring index 0: blocks are counted from the first point.
    const std::size_t base = FTotal - FRawCount;
    std::size_t i = begin;
    while (i < end) {
        const double column = std::floor(double(Raw(i).T - grid) / columnMs);
        const int64_t next = int64_t(std::ceil(grid + (column + 1) * columnMs));
        const std::size_t stop = std::max(i + 1, std::min(end, RawLowerBound(next)));
        if (stop - i <= 4) {
            for (; i < stop; ++i)
                out.push_back(At(Raw(i).T, Raw(i).V));
            continue;
        }
        std::size_t low = i, high = i;
        auto point = [&](std::size_t k) {
            if (Raw(k).V < Raw(low).V)
                low = k;
            if (Raw(k).V > Raw(high).V)
                high = k;
        };
        std::size_t k = i + 1;
        for (; k < stop && (base + k) % BlockPoints != 0; ++k)
            point(k);
        for (; k + BlockPoints <= stop; k += BlockPoints) {
            const TBlock& b = FBlocks[((base + k) / BlockPoints) % FBlocks.size()];
            if (b.Min < Raw(low).V)
                low = b.MinSeq - base;
            if (b.Max > Raw(high).V)
                high = b.MaxSeq - base;
        }
        for (; k < stop; ++k)
            point(k);
        const std::size_t picks[4] = {i, std::min(low, high), std::max(low, high), stop - 1};
        for (int p = 0; p < 4; ++p)
            if (p == 0 || picks[p] != picks[p - 1])
                out.push_back(At(Raw(picks[p]).T, Raw(picks[p]).V));
        i = stop;
    }
}

void TCurveStore::QueryBuckets(int64_t from, int64_t to, double grid, double columnMs,
                               std::vector<TPlotPoint>& out) const {
    if (FBuckets.empty() || to < FFirstTime)
        return;
    const bool perBucket = double(FSliceMs) * 2 >= columnMs;
    // One slice before the range, or where slices are summed up by column,
    // the whole column before it, so the line comes in from where it was.
    int64_t first = (from - FFirstTime) / FSliceMs - 1;
    if (!perBucket) {
        const double before = grid + (std::floor((double(from) - grid) / columnMs) - 1) * columnMs;
        first = int64_t(std::ceil((before - double(FFirstTime)) / double(FSliceMs)));
    }
    first = std::max<int64_t>(0, first);
    const int64_t last = std::min<int64_t>(int64_t(FBuckets.size()) - 1, (to - FFirstTime) / FSliceMs + 1);
    // Minimum and maximum at one time, ending with the one nearer the last
    // value, where the line goes on from.
    auto emit = [&out](int64_t t, double low, double high, double lastValue) {
        const bool highLast = std::abs(lastValue - high) < std::abs(lastValue - low);
        out.push_back(At(t, highLast ? low : high));
        if (low != high)
            out.push_back(At(t, highLast ? high : low));
    };
    int64_t column = std::numeric_limits<int64_t>::min();
    int64_t columnStart = 0;
    double low = None, high = -None, lastValue = 0;
    for (int64_t i = first; i <= last; ++i) {
        const TBucket& b = FBuckets[std::size_t(i)];
        if (!b.Used())
            continue;
        const int64_t start = FFirstTime + i * FSliceMs;
        if (perBucket) {
            emit(start, b.Min, b.Max, b.Last);
            continue;
        }
        const int64_t c = int64_t(std::floor((double(start) - grid) / columnMs));
        if (c != column) {
            if (low <= high)
                emit(columnStart, low, high, lastValue);
            column = c;
            columnStart = start;
            low = None;
            high = -None;
        }
        low = std::min(low, b.Min);
        high = std::max(high, b.Max);
        lastValue = b.Last;
    }
    if (!perBucket && low <= high)
        emit(columnStart, low, high, lastValue);
}

void TCurveStore::Export(int64_t fromMs, int64_t toMs, std::vector<TPlotPoint>& out) const {
    out.clear();
    if (Empty() || toMs < fromMs)
        return;
    const int64_t rawFrom = FullResolutionFrom();
    if (fromMs < rawFrom) {
        const int64_t to = std::min(toMs, rawFrom - 1);
        for (std::size_t i = std::size_t(std::max<int64_t>(0, (fromMs - FFirstTime) / FSliceMs));
             i < FBuckets.size(); ++i) {
            const int64_t start = FFirstTime + int64_t(i) * FSliceMs;
            if (start > to)
                break;
            const TBucket& b = FBuckets[i];
            if (!b.Used())
                continue;
            out.push_back(At(start, b.Min));
            if (b.Max != b.Min)
                out.push_back(At(start, b.Max));
        }
    }
    if (toMs >= rawFrom)
        for (std::size_t i = RawLowerBound(std::max(fromMs, rawFrom)); i < FRawCount && Raw(i).T <= toMs; ++i)
            out.push_back(At(Raw(i).T, Raw(i).V));
}

std::size_t TCurveStore::MemoryBytes() const {
    return FRaw.capacity() * sizeof(TRawPoint) + FBlocks.capacity() * sizeof(TBlock) +
           FBuckets.capacity() * sizeof(TBucket);
}

std::size_t TCurveStore::BoundBytes(const TLimits& limits) {
    const std::size_t raw = std::size_t(std::max(2, limits.RawCapacity));
    return raw * sizeof(TRawPoint) + (raw / BlockPoints + 2) * sizeof(TBlock) +
           std::size_t(std::max(2, limits.BucketCapacity)) * sizeof(TBucket);
}
