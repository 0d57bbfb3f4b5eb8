// Timing of automatic sending: one row at 1 ms, twenty at 10 ms and one at
// 100 ms, recorded at the moment the frames are handed to the adapter
// library. Runs quiet, beside two CPU-bound processes and with the GUI thread
// kept busy. Per row: mean period per send made and per slot of its grid,
// gap error (median / 99th percentile / maximum), drift at the end and the
// most it fell behind its grid, and the slots a late send passed over (a
// stalled machine: sent once, not made up). Beside it, a bare real-time
// thread measures how late this machine wakes anyone in the same seconds.
//
//   bench_auto_send [seconds per scenario, default 60] [quiet|cpu|gui|all]
#include "bench/support/Headless.h"
#include "bench/support/WakeProbe.h"
#include "tests/support/FakeServices.h"
#include "traffic/Senden.h"
#include "traffic/core/TimerThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
struct TSendRecord {
    int64_t Ns;
    uint32_t Id;
};

// Records every frame where it leaves for the adapter library (written by
// the send thread only, read after it has stopped).
class TTimingPort : public TTransmitPort {
public:
    std::vector<TSendRecord> Records;
    TTimingPort() {
        // Touched before the run: a first touch of a page is a fault the
        // virtual machine may take milliseconds to serve, not the schedule's.
        Records.resize(1 << 22);
        Records.clear();
    }
    int32_t Transmit(const TCanFrame* msgs, int32_t count) override {
        const int64_t now = BenchNowNs();
        for (int32_t i = 0; i < count; ++i)
            Records.push_back({now, msgs[i].Id});
        return count;
    }
};

class TTimingServices : public TFakeMainServices {
public:
    TTimingPort TimingPort;
    TTransmitPort& TransmitPort() override { return TimingPort; }
};

struct TRowSpec {
    uint32_t Id;
    uint32_t IntervalMs;
};

std::vector<TRowSpec> BenchRows() {
    std::vector<TRowSpec> rows{{0x100, 1}};
    for (uint32_t i = 0; i < 20; ++i)
        rows.push_back({0x200 + i, 10});
    rows.push_back({0x300, 100});
    return rows;
}

struct TRowFigures {
    std::size_t Sends = 0;
    double MeanMs = 0;                            // per send actually made
    double SlotMs = 0;                            // per slot of the row's grid
    double MedianErr = 0, P99Err = 0, MaxErr = 0; // |gap - interval|
    double DriftMs = 0;                           // the last send against its slot
    double MaxBehindMs = 0;                       // the most a send came after its slot
    long Missed = 0;                              // slots a late send passed over
};

// The grid of a row is its first send + n x interval. A send normally takes
// the next slot, so a row that drifts falls behind and shows it; only after
// a gap of one and a half intervals or more (a stall: sent once, not made
// up) does it take the last slot at or before it, and the slots passed over
// count as missed.
TRowFigures Figures(const std::vector<int64_t>& times, uint32_t intervalMs) {
    TRowFigures f;
    f.Sends = times.size();
    if (times.size() < 2)
        return f;
    const double interval = intervalMs;
    const int64_t period = int64_t(intervalMs) * 1000000;
    const int64_t tolerance = 50000; // the first send may itself be a little late
    std::vector<double> errors;
    errors.reserve(times.size());
    int64_t slot = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const int64_t gap = times[i] - times[i - 1];
        errors.push_back(std::fabs(gap / 1e6 - interval));
        const int64_t onGrid = (times[i] - times[0] + tolerance) / period;
        slot = (2 * gap >= 3 * period) ? std::max(slot + 1, onGrid) : slot + 1;
        const double behind = (times[i] - times[0] - slot * period) / 1e6;
        f.MaxBehindMs = std::max(f.MaxBehindMs, behind);
        f.DriftMs = behind;
    }
    f.Missed = long(slot) - long(times.size() - 1);
    f.MeanMs = (times.back() - times.front()) / 1e6 / double(times.size() - 1);
    f.SlotMs = (times.back() - times.front()) / 1e6 / double(slot);
    f.MedianErr = Percentile(errors, 0.5);
    f.P99Err = Percentile(errors, 0.99);
    f.MaxErr = Percentile(errors, 1.0);
    return f;
}

void RunScenario(QApplication& app, const char* name, double seconds, bool cpuHogs, bool guiBusy) {
    TTimingServices services;
    auto* form = new TSendenForm(services);
    const std::vector<TRowSpec> specs = BenchRows();
    form->ListeLeeren();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        form->HinzufuegenBtnClick();
        TSendeNachricht& row = form->Rows()[i];
        row.Id = specs[i].Id;
        row.Dlc = 8;
        row.Flags = SendFlagAuto;
        row.Interval = row.Countdown = specs[i].IntervalMs;
    }
    const std::vector<pid_t> hogs = cpuHogs ? StartCpuHogs(2) : std::vector<pid_t>{};

    // A busy GUI thread: 40 ms of work in every 50 ms, and a 300 ms stall
    // (an error box, a long repaint) once a second.
    QTimer busy;
    int busyRound = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        const int ms = (++busyRound % 20 == 0) ? 300 : 40;
        while (t.elapsed() < ms) {
        }
    });
    if (guiBusy)
        busy.start(10);

    TWakeProbe probe;
    form->GeneralChecker()->setChecked(true);
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    busy.stop();
    const uint64_t late = form->TimerThread()->LateSends();
    delete form; // joins the send thread
    probe.Stop();
    StopCpuHogs(hogs);

    std::printf("\n== %s, %.0f s; late sends: %llu\n", name, seconds, static_cast<unsigned long long>(late));
    std::printf("%-6s %8s %7s %10s %10s %9s %9s %9s %9s %10s %7s\n", "id", "interval", "sends", "mean ms",
                "slot ms", "err med", "err p99", "err max", "drift ms", "behind ms", "missed");
    std::vector<double> pooledErrors;
    double tenBehind = 0, tenMeanMin = 1e9, tenMeanMax = 0;
    long tenMissed = 0;
    for (const TRowSpec& wanted : specs) {
        std::vector<int64_t> times;
        for (const TSendRecord& r : services.TimingPort.Records)
            if (r.Id == wanted.Id)
                times.push_back(r.Ns);
        const TRowFigures f = Figures(times, wanted.IntervalMs);
        std::printf("0x%-4X %8u %7zu %10.4f %10.4f %9.3f %9.3f %9.3f %9.3f %10.3f %7ld\n", wanted.Id,
                    wanted.IntervalMs, f.Sends, f.MeanMs, f.SlotMs, f.MedianErr, f.P99Err, f.MaxErr,
                    f.DriftMs, f.MaxBehindMs, f.Missed);
        if (wanted.IntervalMs == 10) {
            for (std::size_t i = 1; i < times.size(); ++i)
                pooledErrors.push_back(std::fabs((times[i] - times[i - 1]) / 1e6 - 10.0));
            tenBehind = std::max(tenBehind, f.MaxBehindMs);
            tenMissed += f.Missed;
            tenMeanMin = std::min(tenMeanMin, f.MeanMs);
            tenMeanMax = std::max(tenMeanMax, f.MeanMs);
        }
    }
    std::printf("10 ms rows pooled: mean %.4f..%.4f ms, gap error median %.3f / p99 %.3f / max %.3f ms, "
                "most behind %.3f ms, missed %ld\n",
                tenMeanMin, tenMeanMax, Percentile(pooledErrors, 0.5), Percentile(pooledErrors, 0.99),
                Percentile(pooledErrors, 1.0), tenBehind, tenMissed);
    probe.Print();
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const std::string which = argc > 2 ? argv[2] : "all";
    QApplication app(argc, argv);
    if (which == "all" || which == "quiet")
        RunScenario(app, "quiet", seconds, false, false);
    if (which == "all" || which == "cpu")
        RunScenario(app, "beside two CPU-bound processes", seconds, true, false);
    if (which == "all" || which == "gui")
        RunScenario(app, "GUI thread busy", seconds, false, true);
    return 0;
}
