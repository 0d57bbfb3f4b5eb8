// The plot's curve store: thinning keeps every peak, memory stays bounded,
// the cursor reads the value at its time.

#include "plot/core/CurveStore.h"
#include "plot/core/PlotCurves.h"
#include "tests/support/Records.h"
#include "tests/support/SmallDbc.h"

#include "signals/core/DbcReader.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

struct TSpike {
    int64_t T;
    double V;
};

// A slow wave with isolated spikes above and below it, one point every 10 ms.
std::vector<TSpike> Fill(TCurveStore& store, int64_t start, int count, int spikeEvery) {
    std::vector<TSpike> spikes;
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        const int64_t t = start + int64_t(i) * 10;
        double v = 100.0 * std::sin(i / 500.0);
        if (i % spikeEvery == spikeEvery / 2) {
            v = (random() % 2 ? 1000.0 : -1000.0) - double(i) * 1e-3; // each spike its own value
            spikes.push_back({t, v});
        }
        store.Append(t, v);
    }
    return spikes;
}

bool Contains(const std::vector<TPlotPoint>& points, double v) {
    return std::any_of(points.begin(), points.end(), [v](const TPlotPoint& p) { return p.Value == v; });
}

} // namespace

class TPlotStoreTest : public QObject {
    Q_OBJECT
private slots:
    void EveryPeakSurvivesThinning_data();
    void EveryPeakSurvivesThinning();
    void RecentPointsAtFullResolution();
    void DenseColumnsKeepTheirExtremes();
    void AnHourStaysInItsBound();
    void CursorReadsTheValueAtItsTime();
    void ExportGivesPointsAndSliceExtremes();
    void ClockNeverGoesBack();
    void FramesReachOnlyTheirCurves();
    void CurvesOnChannelsAndFdFrames();
    void CurveColorsDiffer();
};

void TPlotStoreTest::EveryPeakSurvivesThinning_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("fromPercent");
    QTest::addColumn<int>("toPercent");
    // Whole run, old (thinned) part only, across the boundary to full
    // resolution, recent only; narrow and wide plots.
    QTest::newRow("all, 100 columns") << 100 << 0 << 100;
    QTest::newRow("all, 3 columns") << 3 << 0 << 100;
    QTest::newRow("all, 2000 columns") << 2000 << 0 << 100;
    QTest::newRow("old part") << 400 << 10 << 60;
    QTest::newRow("across the boundary") << 50 << 50 << 99;
    QTest::newRow("recent part") << 20 << 97 << 100;
}

void TPlotStoreTest::EveryPeakSurvivesThinning() {
    QFETCH(int, columns);
    QFETCH(int, fromPercent);
    QFETCH(int, toPercent);
    // Small tiers, so the run merges its slices many times over.
    TCurveStore store({1000, 64, 10});
    const int count = 200000;
    const std::vector<TSpike> spikes = Fill(store, 5000, count, 997);
    QVERIFY(store.SliceMs() > 10 * 1000); // thinned hard
    const int64_t first = store.FirstTime(), span = store.LastTime() - first;
    const int64_t from = first + span * fromPercent / 100, to = first + span * toPercent / 100;

    std::vector<TPlotPoint> drawn;
    store.Query(from, to, columns, drawn);
    QVERIFY(drawn.size() <= std::size_t(4 * columns + 8));
    QVERIFY(std::is_sorted(drawn.begin(), drawn.end(),
                           [](const TPlotPoint& a, const TPlotPoint& b) { return a.Time < b.Time; }));
    // Each spike shows: near it (within a slice and a column) the line reaches
    // at least as far. Several spikes in one column show as the largest.
    const double near = (double(store.SliceMs()) + double(to - from) / columns + 10) / 1000.0;
    int checked = 0;
    for (const TSpike& s : spikes)
        if (s.T >= from && s.T <= to) {
            ++checked;
            const bool shown = std::any_of(drawn.begin(), drawn.end(), [&](const TPlotPoint& p) {
                return std::abs(p.Time - s.T / 1000.0) <= near && (s.V > 0 ? p.Value >= s.V : p.Value <= s.V);
            });
            QVERIFY2(shown, qPrintable(QString("spike at %1 ms lost").arg(s.T)));
        }
    QVERIFY(checked > 0);
    // Nothing drawn lies beyond the range by more than the neighbouring slice.
    const double slack = double(2 * store.SliceMs() + 10) / 1000.0;
    QVERIFY(drawn.front().Time >= from / 1000.0 - slack);
    QVERIFY(drawn.back().Time <= to / 1000.0 + slack);
}

void TPlotStoreTest::RecentPointsAtFullResolution() {
    TCurveStore store({1000, 64, 10});
    Fill(store, 0, 50000, 1000000);
    // The last 1000 points (10 s) come back exactly when there is room for them.
    std::vector<TPlotPoint> drawn;
    const int64_t from = store.FullResolutionFrom();
    QCOMPARE(from, int64_t(49000) * 10);
    store.Query(from, store.LastTime(), 1000, drawn);
    QCOMPARE(drawn.size(), std::size_t(1000));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const int n = 49000 + int(i);
        QCOMPARE(drawn[i].Time, n * 10 / 1000.0);
        QCOMPARE(drawn[i].Value, 100.0 * std::sin(n / 500.0));
    }
    // A range inside takes one neighbour on either side, so the line reaches the edges.
    store.Query(from + 1005, from + 2005, 1000, drawn);
    QCOMPARE(drawn.size(), std::size_t(102));
    QCOMPARE(drawn.front().Time, (from + 1000) / 1000.0);
    QCOMPARE(drawn.back().Time, (from + 2010) / 1000.0);
}

void TPlotStoreTest::AnHourStaysInItsBound() {
    // 100 points/s for an hour with the window's limits.
    TCurveStore store;
    const TCurveStore::TLimits limits;
    Fill(store, 0, 100 * 60 * 12, 4999);
    const std::size_t after12Minutes = store.MemoryBytes();
    const std::vector<TSpike> spikes = Fill(store, store.LastTime() + 10, 100 * 60 * 48, 4999);
    QCOMPARE(store.Count(), std::size_t(360000));
    QCOMPARE(store.MemoryBytes(), after12Minutes);
    QVERIFY(store.MemoryBytes() <= TCurveStore::BoundBytes(limits));
    QVERIFY(TCurveStore::BoundBytes(limits) < 2 * 1024 * 1024);
    // The last 10 minutes at full resolution.
    QVERIFY(store.LastTime() - store.FullResolutionFrom() >= 10 * 60 * 1000);

    std::vector<TPlotPoint> drawn;
    store.Query(store.FirstTime(), store.LastTime(), 1000, drawn);
    QVERIFY(drawn.size() <= 4008);
    for (const TSpike& s : spikes)
        QVERIFY(Contains(drawn, s.V));
}

void TPlotStoreTest::CursorReadsTheValueAtItsTime() {
    TCurveStore store({4, 8, 10});
    double v = 0;
    QVERIFY(!store.ValueAt(0, v));
    // Points every 10 ms from 1000 ms: value = time.
    for (int64_t t = 1000; t <= 2000; t += 10)
        store.Append(t, double(t));
    struct {
        int64_t At;
        bool Found;
        double Value;
    } cases[] = {
        {999, false, 0},    // before the first point
        {2000, true, 2000}, // a point's own time
        {1995, true, 1990}, // between points: the one before
        {9000, true, 2000}, // after the last
        {1972, true, 1970}, // full resolution holds 1970..2000
        // Older: the last value of its slice (8 slices over 1000 ms are 160 ms wide).
        {1001, true, 1150},
        {1500, true, 1630},
    };
    QCOMPARE(store.SliceMs(), int64_t(160));
    for (const auto& c : cases) {
        v = -1;
        QCOMPARE(store.ValueAt(c.At, v), c.Found);
        if (c.Found)
            QCOMPARE(v, c.Value);
    }
}

void TPlotStoreTest::ExportGivesPointsAndSliceExtremes() {
    TCurveStore store({4, 8, 10});
    for (int64_t t = 0; t <= 1000; t += 10)
        store.Append(t, t == 330 ? -5.0 : double(t));
    std::vector<TPlotPoint> rows;
    store.Export(960, 1000, rows);
    // Full resolution from 970 on, the slice of 960..1119 before it.
    QCOMPARE(rows.size(), std::size_t(2 + 4));
    QCOMPARE(rows[0].Time, 0.96);
    QCOMPARE(rows[0].Value, 960.0);
    QCOMPARE(rows[1].Value, 1000.0);
    QCOMPARE(rows[2].Time, 0.97);
    QCOMPARE(rows.back().Value, 1000.0);
    store.Export(300, 400, rows);
    QVERIFY(Contains(rows, -5.0)); // the dip at 330 ms survives in its slice
}

// Hundreds of points per pixel column, the ring wrapped at a point that is
// no multiple of anything: every column's smallest and largest value is drawn.
void TPlotStoreTest::DenseColumnsKeepTheirExtremes() {
    TCurveStore store(TCurveStore::TLimits{4096, 16384, 10});
    std::mt19937 random(11);
    std::vector<TPlotPoint> all;
    for (int i = 0; i < 10007; ++i) {
        const int64_t t = 1000 + i / 20; // 20 points per millisecond
        const double v = double(random() % 100000);
        store.Append(t, v);
        all.push_back({double(t), v});
    }
    const int64_t from = store.FullResolutionFrom() + 1, to = store.LastTime() - 1;
    const int columns = 7;
    std::vector<TPlotPoint> drawn;
    store.Query(from, to, columns, drawn);
    QVERIFY(drawn.size() <= std::size_t(4 * columns + 8));
    const double columnMs = double(to - from) / columns;
    for (int c = 0; c < columns; ++c) {
        double low = 1e9, high = -1e9;
        for (const TPlotPoint& p : all)
            if (p.Time >= double(from) + c * columnMs && p.Time < double(from) + (c + 1) * columnMs) {
                low = std::min(low, p.Value);
                high = std::max(high, p.Value);
            }
        QVERIFY2(Contains(drawn, low), qPrintable(QString::number(c)));
        QVERIFY2(Contains(drawn, high), qPrintable(QString::number(c)));
    }
}

void TPlotStoreTest::ClockNeverGoesBack() {
    TPlotClock clock;
    QCOMPARE(clock.Map(5000), int64_t(5000));
    QCOMPARE(clock.Map(5010), int64_t(5010));
    // A log played again: its time starts from zero, the plot goes on.
    QCOMPARE(clock.Map(0), int64_t(5010));
    QCOMPARE(clock.Map(20), int64_t(5030));
    // Wrap of the 32-bit millisecond count.
    QCOMPARE(clock.Map(0xFFFFFFF0u), int64_t(0xFFFFFFF0u) + 5010);
    QCOMPARE(clock.Map(5), int64_t(0xFFFFFFF0u) + 5010);
}

// A curve takes the frames of its channel or of any; a signal in byte 40 of
// a 64-byte frame; a term over byte 40 follows a change there (the frames'
// first eight bytes alone do not decide); channels kept in "Kurve<i>Kanal"
// and followed through a rename.
void TPlotStoreTest::CurvesOnChannelsAndFdFrames() {
    TDatabaseSet databases;
    const TDbcReadResult read = ReadDbc(QByteArrayView("VERSION \"\"\n\nBO_ 2566849024 Status: 64 ECU\n"
                                                       " SG_ Speed : 327|16@0+ (1,0) [0|8000] \"rpm\" X\n"),
                                        QStringLiteral("status.dbc"));
    std::vector<TDiagnostic> diagnostics;
    databases.Add(read.Database, diagnostics);
    TPlotSettings settings;
    auto setup = [](TCurveSource source, const char* channel) {
        TCurveSetup s;
        s.Source = source;
        s.Signal = QStringLiteral("Status.Speed");
        s.Id = 0x18FF0200;
        s.Term = QStringLiteral("d40");
        s.Channel = QString::fromLatin1(channel);
        return s;
    };
    settings.Curves = {setup(TCurveSource::Signal, ""), setup(TCurveSource::Signal, "Chassis"),
                       setup(TCurveSource::Term, ""), setup(TCurveSource::Term, "PT")};
    QStringList lines;
    SavePlotSettings(settings, lines);
    QCOMPARE(lines.filter(QStringLiteral("Kanal")), QStringList({"Kurve1Kanal=Chassis", "Kurve3Kanal=PT"}));
    TPlotSettings back;
    QVERIFY(LoadPlotSettings(lines, back));
    TPlotCurves curves;
    for (const TCurveSetup& s : back.Curves)
        curves.Add(s);
    QVERIFY(curves.Resolve(databases, {"PT", "Chassis"}).isEmpty());

    uint8_t data[64] = {};
    data[40] = 0x0B;
    data[41] = 0xB8;
    auto feed = [&](uint8_t channel) {
        TNachricht m = frames::FdFrame(0x18FF0200, true, MsgFlagBrs, 64, data);
        m.Channel = channel;
        curves.Feed(m);
    };
    auto counts = [&] {
        QList<int> n;
        for (int i = 0; i < curves.Count(); ++i)
            n << int(curves[i].Store.Count());
        return n;
    };
    feed(0);
    QCOMPARE(counts(), QList<int>({1, 0, 1, 1}));
    QCOMPARE(curves[0].Store.LastValue(), 3000.0);
    QCOMPARE(curves[2].Store.LastValue(), 11.0);
    data[40] = 0x0C;
    feed(1);
    QCOMPARE(counts(), QList<int>({2, 1, 2, 1}));
    QCOMPARE(curves[1].Store.LastValue(), 3256.0);
    QCOMPARE(curves[2].Store.LastValue(), 12.0);

    // "Chassis" renamed in place: the curve follows; then PT removed: the
    // renamed channel is the first, and PT's curve takes nothing.
    curves.Resolve(databases, {"PT", "Fahrwerk"});
    QCOMPARE(curves[1].Setup.Channel, QStringLiteral("Fahrwerk"));
    curves.Resolve(databases, {"Fahrwerk"});
    QCOMPARE(curves.MissingChannels(), QStringList({"PT"}));
    feed(0);
    QCOMPARE(counts(), QList<int>({3, 2, 3, 1}));
}

QTEST_GUILESS_MAIN(TPlotStoreTest)
// Frames find their curves by identifier: several curves on one identifier,
// standard and extended identifiers, signal curves only on their own kind of
// identifier, and the look-up follows removing and changing curves.
void TPlotStoreTest::FramesReachOnlyTheirCurves() {
    TDatabaseSet databases;
    LoadSmallDbc(databases);
    TPlotCurves curves;
    auto term = [](uint32_t id, const char* text) {
        TCurveSetup s;
        s.Id = id;
        s.Term = QString::fromLatin1(text);
        return s;
    };
    auto signal = [](const char* name) {
        TCurveSetup s;
        s.Source = TCurveSource::Signal;
        s.Signal = QString::fromLatin1(name);
        return s;
    };
    curves.Add(term(0x100, "d0"));
    curves.Add(signal("Distance.Odometer"));
    curves.Add(term(0x100, "d1"));
    curves.Add(term(DistanceId, "d0"));
    curves.Add(signal("EngineData.EngineRPM"));
    curves.Add(term(0x7FF, "d0"));
    QVERIFY(curves.Resolve(databases, {}).isEmpty());

    uint32_t time = 0;
    auto feed = [&](uint32_t id, std::initializer_list<uint8_t> data, uint8_t flags = 0) {
        const TNachricht m = Message(id, data, time += 10, flags);
        curves.Feed(m);
    };
    auto counts = [&] {
        QList<int> n;
        for (int i = 0; i < curves.Count(); ++i)
            n << int(curves[i].Store.Count());
        return n;
    };
    feed(0x100, {1, 2});
    feed(DistanceId, {0x10, 0x27, 0, 0}, MsgFlagExtended);
    feed(EngineId, {0x2B, 0x70, 0x03, 0x82, 0, 0, 0, 0});
    feed(EngineId, {0x2B, 0x70, 0x03, 0x82, 0, 0, 0, 0}, MsgFlagExtended); // not the engine's message
    feed(0x7FF, {9});
    feed(0x200, {1});
    QCOMPARE(counts(), QList<int>({1, 1, 1, 1, 1, 1}));
    QCOMPARE(curves[0].Store.LastValue(), 1.0);
    QCOMPARE(curves[1].Store.LastValue(), 10.0); // 10000 * 0.001 km
    QCOMPARE(curves[2].Store.LastValue(), 2.0);
    QCOMPARE(curves[3].Store.LastValue(), 16.0);
    QCOMPARE(curves[4].Store.LastValue(), 2780.0);
    QCOMPARE(curves[5].Store.LastValue(), 9.0);

    curves.Remove(0);
    curves.Change(4, term(0x123, "d0"));
    feed(0x100, {3, 4});
    feed(0x7FF, {9});
    feed(0x123, {5});
    QCOMPARE(counts(), QList<int>({1, 2, 1, 1, 1}));
    QCOMPARE(curves[1].Store.LastValue(), 4.0);
    QCOMPARE(curves[4].Store.LastValue(), 5.0);
    // The same bytes again under a changed term give the new term's value.
    curves.Change(4, term(0x123, "d0 + 1"));
    feed(0x123, {5});
    feed(0x123, {5});
    QCOMPARE(curves[4].Store.Count(), std::size_t(2));
    QCOMPARE(curves[4].Store.LastValue(), 6.0);
}

// 24 curves, 24 colours no two of which are near each other; the 25th
// starts again.
void TPlotStoreTest::CurveColorsDiffer() {
    auto rgb = [](TColor c) {
        return std::array<int, 3>{int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    };
    for (int i = 0; i < CurveColorCount; ++i)
        for (int j = i + 1; j < CurveColorCount; ++j) {
            const auto a = rgb(CurveColor(i)), b = rgb(CurveColor(j));
            const double distance = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            QVERIFY2(distance >= 40, qPrintable(QString("curves %1 and %2").arg(i + 1).arg(j + 1)));
        }
    QCOMPARE(CurveColor(CurveColorCount), CurveColor(0));
}

#include "tst_plot_store.moc"
