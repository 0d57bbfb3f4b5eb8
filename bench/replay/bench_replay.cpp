// Timing of a log replayed onto the bus: a recorded log (the shared
// durango-traction-control.log, 54,725 frames in 21.5 s, repeated to ten
// minutes and written as a candump file) sent by the replay's threads, each
// frame recorded at the moment it is handed to the adapter library. Per
// frame: its send time against its time in the log (counted from the first
// frame): median, 99th percentile and maximum, and the drift at the end;
// frames late by the replay's own count (over 1 ms). Quiet and beside two
// CPU-bound processes; beside it a bare real-time thread measures how late
// this machine wakes anyone in the same seconds.
//
//   bench_replay [seconds of log, default 600] [quiet|cpu|all] [log]
#include "bench/support/WakeProbe.h"
#include "logfiles/core/LogFile.h"
#include "replay/core/ReplayEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <string>

namespace {
struct TSendRecord {
    int64_t Ns;
    uint32_t Index;
};

// Records every frame where it leaves for the adapter library (written by
// the sending thread only, read after it has stopped), with its number in
// the log.
class TTimingPort final : public TTransmitPort {
public:
    std::vector<TSendRecord> Records;
    explicit TTimingPort(std::size_t frames) {
        Records.resize(frames); // touched before the run: page faults are not the schedule's
        Records.clear();
    }
    int32_t Transmit(const TCanFrame* msgs, int32_t count) override {
        const int64_t now = BenchNowNs();
        for (int32_t i = 0; i < count; ++i)
            Records.push_back({now, uint32_t(msgs[i].TimeUs)});
        return count;
    }
};

// The log repeated until it spans seconds, written as candump; the time of
// each frame from the first, in µs.
bool WriteLongLog(const QString& source, const QString& path, double seconds, std::vector<int64_t>& times) {
    std::vector<TCanFrame> frames;
    {
        const auto reader = OpenLogReader(source);
        TLogFrame f;
        while (reader->Next(f))
            frames.push_back(f.Frame);
        if (frames.size() < 2)
            return false;
    }
    const int64_t first = frames.front().TimeUs;
    const int64_t span = frames.back().TimeUs - first;
    const int64_t period = span + span / int64_t(frames.size() - 1);
    const auto writer = OpenLogWriter(path);
    const int64_t until = int64_t(seconds * 1e6);
    for (int64_t base = 0; base < until; base += period)
        for (TCanFrame f : frames) {
            const int64_t t = base + f.TimeUs - first;
            if (t >= until)
                break;
            f.TimeUs = 1'700'000'000'000'000 + t;
            times.push_back(t);
            if (!writer->Write(f))
                return false;
        }
    return writer->Finish().isEmpty();
}

void RunScenario(const char* name, const QString& log, const std::vector<int64_t>& times, bool cpuHogs) {
    TTimingPort port(times.size() + 1024);
    // The frame's number rides in its time stamp field, which the library
    // does not read on transmission.
    class TNumbering final : public TTransmitPort {
    public:
        explicit TNumbering(TTimingPort& p) : FPort(p) {}
        int32_t Transmit(const TCanFrame* msgs, int32_t count) override {
            FNumbered.assign(msgs, msgs + count);
            for (TCanFrame& f : FNumbered)
                f.TimeUs = FNext++;
            return FPort.Transmit(FNumbered.data(), count);
        }
        TTimingPort& FPort;
        uint32_t FNext = 0;
        std::vector<TCanFrame> FNumbered;
    } numbering(port);
    const std::vector<pid_t> hogs = cpuHogs ? StartCpuHogs(2) : std::vector<pid_t>{};
    TWakeProbe probe;
    TReplayEngine engine(numbering);
    engine.SetKeepSent(false);
    QString error;
    if (!engine.Start(log, TReplaySelection{}, 1.0, error)) {
        std::printf("%s: %s\n", qPrintable(log), qPrintable(error));
        return;
    }
    while (engine.Progress().State == TReplayState::Running)
        QThread::msleep(100);
    const TReplayProgress p = engine.Progress();
    engine.Stop();
    probe.Stop();
    StopCpuHogs(hogs);

    // Lateness of each frame against the log, from the first frame's send.
    std::vector<double> late;
    late.reserve(port.Records.size());
    const int64_t t0 = port.Records.empty() ? 0 : port.Records.front().Ns;
    double early = 0;
    for (const TSendRecord& r : port.Records) {
        const double ms = double(r.Ns - t0 - times[r.Index] * 1000) / 1e6;
        late.push_back(ms);
        early = std::min(early, ms);
    }
    std::vector<double> tail(late.end() - std::min<std::ptrdiff_t>(1000, std::ptrdiff_t(late.size())),
                             late.end());
    const auto over = [&](double ms) {
        return long(std::count_if(late.begin(), late.end(), [&](double x) { return x > ms; }));
    };
    std::printf("\n== %s: %zu frames of %zu sent over %.1f s of log; late by the replay's count (over 1 ms): "
                "%llu\n",
                name, port.Records.size(), times.size(), double(times.back()) / 1e6,
                static_cast<unsigned long long>(p.Late));
    std::printf(
        "send time against the log: median %.3f / p99 %.3f / p99.9 %.3f / max %.3f ms (earliest %.3f); "
        "%ld over 0.5 ms, %ld over 1 ms\n",
        Percentile(late, 0.5), Percentile(late, 0.99), Percentile(late, 0.999), Percentile(late, 1.0), early,
        over(0.5), over(1.0));
    std::printf("drift at the end: the last 1000 frames median %.3f ms, the last frame %.3f ms\n",
                Percentile(tail, 0.5), late.empty() ? 0.0 : late.back());
    probe.Print();
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    const std::string which = argc > 2 ? argv[2] : "all";
    const QString source = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                    : QStringLiteral(QUARVEL_TRAFFIC_DIR "/durango-traction-control.log");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("replay.log"));
    std::vector<int64_t> times;
    if (!WriteLongLog(source, log, seconds, times)) {
        std::printf("cannot make the log from %s\n", qPrintable(source));
        return 1;
    }
    std::printf("log: %s repeated to %.1f s, %zu frames (%.0f frames/s), %lld bytes as candump\n",
                qPrintable(QDir(source).dirName()), double(times.back()) / 1e6, times.size(),
                double(times.size()) / (double(times.back()) / 1e6),
                static_cast<long long>(QFileInfo(log).size()));
    if (which == "all" || which == "quiet")
        RunScenario("quiet", log, times, false);
    if (which == "all" || which == "cpu")
        RunScenario("beside two CPU-bound processes", log, times, true);
    return 0;
}
