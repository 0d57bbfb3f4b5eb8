// The signal plot's goals, for both plotting libraries Debian offers:
// 20 curves fed at 100 points/s each (CPU on top of feeding alone, longest
// event-loop stall), an hour of them in bounded memory, and a redraw of the
// whole hour. The curves are drawn from the store's per-column query, as the
// window draws them. Offscreen; prints figures.
//
// Arguments: seconds per live run (10), plot library ("both", "qcp",
// "charts").

#include "bench/support/Headless.h"
#include "plot/core/CurveStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <qcustomplot.h>

namespace {

constexpr int Curves = 20;
constexpr int PointsPerSecond = 100;
constexpr int Width = 1000;
constexpr int Height = 600;

qint64 ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

double Value(int curve, int64_t t) {
    return 1000.0 * curve + 400.0 * std::sin(double(t) / (700.0 + 90.0 * curve)) + double((t * 7919) % 13);
}

// What the window needs of a plotting library.
class TBackend {
public:
    virtual ~TBackend() = default;
    virtual const char* Name() const = 0;
    virtual QWidget* Widget() = 0;
    virtual void SetData(int curve, const std::vector<TPlotPoint>& points, double low, double high) = 0;
    virtual void SetTimeRange(double from, double to) = 0;
    // Queued (live) or at once (timed redraw).
    virtual void Redraw(bool now) = 0;
};

class TCustomPlotBackend : public TBackend {
public:
    TCustomPlotBackend() {
        FPlot.resize(Width, Height);
        QCPAxisRect* rect = FPlot.axisRect();
        for (int c = 0; c < Curves; ++c) {
            QCPAxis* axis = c == 0 ? FPlot.yAxis : rect->addAxis(QCPAxis::atLeft);
            QCPGraph* graph = FPlot.addGraph(FPlot.xAxis, axis);
            graph->setPen(QPen(QColor::fromHsv(c * 360 / Curves, 220, 200)));
            graph->setAdaptiveSampling(false); // the store has thinned already
            graph->setAntialiased(false);
        }
    }
    const char* Name() const override { return "QCustomPlot"; }
    QWidget* Widget() override { return &FPlot; }
    void SetData(int curve, const std::vector<TPlotPoint>& points, double low, double high) override {
        FBuffer.resize(qsizetype(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            FBuffer[qsizetype(i)] = QCPGraphData(points[i].Time, points[i].Value);
        QCPGraph* graph = FPlot.graph(curve);
        graph->data()->set(FBuffer, true);
        graph->valueAxis()->setRange(low, high);
    }
    void SetTimeRange(double from, double to) override { FPlot.xAxis->setRange(from, to); }
    void Redraw(bool now) override {
        FPlot.replot(now ? QCustomPlot::rpImmediateRefresh : QCustomPlot::rpQueuedReplot);
    }

private:
    QCustomPlot FPlot;
    QVector<QCPGraphData> FBuffer;
};

class TChartsBackend : public TBackend {
public:
    TChartsBackend() {
        FView.setChart(FChart);
        FView.resize(Width, Height);
        FChart->legend()->hide();
        FChart->addAxis(FTime, Qt::AlignBottom);
        for (int c = 0; c < Curves; ++c) {
            auto* series = new QLineSeries;
            series->setPen(QPen(QColor::fromHsv(c * 360 / Curves, 220, 200)));
            FChart->addSeries(series);
            auto* axis = new QValueAxis;
            FChart->addAxis(axis, Qt::AlignLeft);
            series->attachAxis(FTime);
            series->attachAxis(axis);
            FSeries.push_back(series);
            FAxes.push_back(axis);
        }
    }
    const char* Name() const override { return "Qt Charts"; }
    QWidget* Widget() override { return &FView; }
    void SetData(int curve, const std::vector<TPlotPoint>& points, double low, double high) override {
        FBuffer.resize(qsizetype(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i)
            FBuffer[qsizetype(i)] = QPointF(points[i].Time, points[i].Value);
        FSeries[std::size_t(curve)]->replace(FBuffer);
        FAxes[std::size_t(curve)]->setRange(low, high);
    }
    void SetTimeRange(double from, double to) override { FTime->setRange(from, to); }
    void Redraw(bool now) override {
        if (now)
            FView.repaint();
        else
            FView.viewport()->update();
    }

private:
    QChart* FChart = new QChart;
    QChartView FView;
    QValueAxis* FTime = new QValueAxis;
    std::vector<QLineSeries*> FSeries;
    std::vector<QValueAxis*> FAxes;
    QList<QPointF> FBuffer;
};

std::unique_ptr<TBackend> MakeBackend(const QString& name) {
    if (name == QLatin1String("qcp"))
        return std::make_unique<TCustomPlotBackend>();
    return std::make_unique<TChartsBackend>();
}

// Draws every curve over [from, to] from the stores.
void Draw(TBackend& backend, const std::vector<TCurveStore>& stores, int64_t from, int64_t to, bool now,
          std::vector<TPlotPoint>& points) {
    for (int c = 0; c < Curves; ++c) {
        stores[std::size_t(c)].Query(from, to, Width, points);
        backend.SetData(c, points, 1000.0 * c - 500, 1000.0 * c + 500);
    }
    backend.SetTimeRange(from / 1000.0, to / 1000.0);
    backend.Redraw(now);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct TLiveResult {
    double CpuPercent = 0;
    double LongestGapMs = 0;    // between feed ticks: includes time the shared machine took the core away
    double LongestRedrawMs = 0; // the event loop blocked by one redraw (wall)
    double MedianRedrawMs = 0;
    double LongestRedrawCpuMs = 0; // the same in CPU time: without the waits a shared machine adds
};

// Feeds 20 curves at 100 points/s from a 10 ms timer for the given time and
// redraws every refreshMs (no backend: feeding alone).
TLiveResult RunLive(TBackend* backend, int seconds, int refreshMs, int64_t windowMs) {
    std::vector<TCurveStore> stores(Curves);
    std::vector<TPlotPoint> points;
    QElapsedTimer clock;
    clock.start();
    int64_t fed = 0; // ms of data fed
    double longestGap = 0;
    qint64 lastTick = -1;

    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, double(now - lastTick) / 1e6);
        lastTick = now;
        for (const int64_t due = now / 1000000; fed + 1000 / PointsPerSecond <= due;) {
            fed += 1000 / PointsPerSecond;
            for (int c = 0; c < Curves; ++c)
                stores[std::size_t(c)].Append(fed, Value(c, fed));
        }
    });
    // Drawn at once inside the handler, so that its time is the time the
    // event loop is blocked.
    std::vector<double> redraws;
    double longestCpu = 0;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (!backend)
            return;
        const qint64 start = clock.nsecsElapsed(), cpu0 = ThreadCpuNs();
        Draw(*backend, stores, std::max<int64_t>(0, fed - windowMs), std::max(fed, windowMs), true, points);
        redraws.push_back(double(clock.nsecsElapsed() - start) / 1e6);
        longestCpu = std::max(longestCpu, double(ThreadCpuNs() - cpu0) / 1e6);
    });
    if (backend)
        backend->Widget()->show();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const qint64 cpu0 = ProcessCpuNs();
    const qint64 wall0 = clock.nsecsElapsed();
    feed.start(1000 / PointsPerSecond);
    refresh.start(refreshMs);
    loop.exec();
    const qint64 cpu = ProcessCpuNs() - cpu0, wall = clock.nsecsElapsed() - wall0;
    if (backend)
        backend->Widget()->hide();
    TLiveResult r{100.0 * double(cpu) / double(wall), longestGap, 0, 0};
    if (!redraws.empty()) {
        r.LongestRedrawMs = *std::max_element(redraws.begin(), redraws.end());
        r.MedianRedrawMs = Median(redraws);
        r.LongestRedrawCpuMs = longestCpu;
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString which = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("both");
    QStringList libraries;
    if (which != QLatin1String("charts"))
        libraries << QStringLiteral("qcp");
    if (which != QLatin1String("qcp"))
        libraries << QStringLiteral("charts");

    std::printf("%d curves at %d points/s each, plot %d x %d, live runs of %d s\n", Curves, PointsPerSecond,
                Width, Height, seconds);
    const TLiveResult idle = RunLive(nullptr, seconds, 100, 10000);
    std::printf("feeding alone: CPU %.1f%% of one core, longest timer gap %.1f ms\n", idle.CpuPercent,
                idle.LongestGapMs);

    // An hour of 20 curves, filled at once.
    const long rss0 = RssKb();
    std::vector<TCurveStore> hour(Curves);
    const int64_t hourMs = 3600 * 1000;
    QElapsedTimer fillTime;
    fillTime.start();
    for (int64_t t = 0; t < hourMs; t += 1000 / PointsPerSecond)
        for (int c = 0; c < Curves; ++c)
            hour[std::size_t(c)].Append(t, Value(c, t));
    const double fillNs = double(fillTime.nsecsElapsed()) / (double(hourMs) / 10 * Curves);
    std::size_t bytes = 0;
    for (const TCurveStore& s : hour)
        bytes += s.MemoryBytes();
    std::printf("an hour: %lld points in %.1f MB (bound %.1f MB = %d x %.2f MB; process grew %.1f MB), "
                "%.0f ns per point appended, slices %lld ms, last %.1f min at full resolution\n",
                static_cast<long long>(hourMs / 10 * Curves), bytes / 1048576.0,
                Curves * TCurveStore::BoundBytes({}) / 1048576.0, Curves,
                TCurveStore::BoundBytes({}) / 1048576.0, (RssKb() - rss0) / 1024.0, fillNs,
                static_cast<long long>(hour[0].SliceMs()),
                (hour[0].LastTime() - hour[0].FullResolutionFrom()) / 60000.0);
    std::vector<TPlotPoint> points;
    std::vector<double> queryMs;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        for (const TCurveStore& s : hour)
            s.Query(0, hourMs, Width, points);
        queryMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("query of the whole hour for all curves at %d columns: %.1f ms (median of 7)\n", Width,
                Median(queryMs));

    for (const QString& library : libraries) {
        for (const int refreshMs : {50, 100}) {
            for (const int64_t windowMs : {int64_t(10000), int64_t(600000)}) {
                std::unique_ptr<TBackend> backend = MakeBackend(library);
                const TLiveResult r = RunLive(backend.get(), seconds, refreshMs, windowMs);
                std::printf(
                    "%-11s live, window %3lld s, redraw every %3d ms: CPU %.1f%% of one core (+%.1f%% on "
                    "feeding alone); redraw %.1f ms median, %.1f ms longest (%.1f ms CPU); longest timer gap "
                    "%.1f ms\n",
                    backend->Name(), static_cast<long long>(windowMs / 1000), refreshMs, r.CpuPercent,
                    r.CpuPercent - idle.CpuPercent, r.MedianRedrawMs, r.LongestRedrawMs, r.LongestRedrawCpuMs,
                    r.LongestGapMs);
            }
        }
        std::unique_ptr<TBackend> backend = MakeBackend(library);
        backend->Widget()->show();
        std::vector<double> redrawMs, redrawCpuMs;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            const qint64 cpu0 = ThreadCpuNs();
            Draw(*backend, hour, 0, hourMs, true, points);
            redrawCpuMs.push_back(double(ThreadCpuNs() - cpu0) / 1e6);
            redrawMs.push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        std::printf("%-11s zoomed out over the hour: query, hand-over and redraw %.1f ms wall, %.1f ms CPU "
                    "(medians of 7)\n",
                    backend->Name(), Median(redrawMs), Median(redrawCpuMs));
    }
    return 0;
}
