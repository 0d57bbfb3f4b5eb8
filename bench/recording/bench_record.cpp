// A recording of four full 1 Mbit/s buses (8-byte frames, about 35,000
// frames/s together) through the adapter driver, as the application records:
// the stand-in library's load sources, the driver's tap into the recording's
// buffer on the library's thread, the driver's queue to this program's main
// thread (standing for the GUI thread, which counts what it gets), the
// recording's own thread writing the file.
//
// First the buses run 20 s without a recording (the library's threads' own
// CPU), then the tap is set and the recording runs for the given time.
// Per run it prints the frames written and lost (not recorded, and lost in
// the library's FIFO), each bus's load counter checked in the files kept
// without a gap, and the frames the buses carried from the first recorded
// to the last (by the counters) against the frames written; the CPU of the recording alone in % of one
// core (its writing thread, and what the tap adds on the library's thread:
// the buffer's Take timed, and the library threads' CPU against the stretch
// before); the memory (resident size sampled every 5 s: first, lowest,
// highest, last) against the recording's bound; bytes per frame on disk;
// what the main thread's own queue lost.
//
// "busy": the main thread spins 250 ms of every 300 ms (long repaints) and
// every 30 s stands still for 3 s (a modal box), as a GUI thread under load
// would; "quiet": it takes its events as they come.
//
// Usage: bench_record [seconds, default 600] [formats, default blf,log] [quiet|busy|both, default both]
//                     [folder for the files, default a temporary one]
// The files rotate every 50 MB, the newest two kept (ten minutes of candump
// are 1 GB); they are read back and removed at the end.
#include "can/BrellCanDrv.h"
#include "recording/core/Recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <unistd.h>

namespace {

constexpr int Buses = 4;
constexpr int64_t RotateBytes = 50'000'000;
constexpr int KeepFiles = 2;
constexpr int AloneSeconds = 20; // the driver alone, for the library threads' own CPU

// CPU seconds of each of this process's threads, and their names.
struct TThreadCpu {
    pid_t Tid;
    QByteArray Name;
    double Seconds;
};

std::vector<TThreadCpu> ThreadsCpu() {
    std::vector<TThreadCpu> out;
    const long ticks = sysconf(_SC_CLK_TCK);
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const QByteArray base = QByteArray("/proc/self/task/") + e->d_name;
        QFile stat(QString::fromLatin1(base + "/stat")), comm(QString::fromLatin1(base + "/comm"));
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        out.push_back({pid_t(atoi(e->d_name)), comm.readAll().trimmed(),
                       double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks)});
    }
    closedir(dir);
    return out;
}

double ThreadCpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds of CPU of the threads other than main (getpid()) and the recorder.
double LibraryThreadsCpu(const std::vector<TThreadCpu>& threads) {
    double s = 0;
    for (const TThreadCpu& t : threads)
        if (t.Tid != getpid() && t.Name != "quarvel-record")
            s += t.Seconds;
    return s;
}

double RecorderCpu(const std::vector<TThreadCpu>& threads) {
    for (const TThreadCpu& t : threads)
        if (t.Name == "quarvel-record")
            return t.Seconds;
    return 0;
}

long RssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The buffer under the tap, and how long its Take held the library's thread.
class TTimedTap final : public TFrameTap {
public:
    explicit TTimedTap(std::shared_ptr<TRecordBuffer> buffer) : FBuffer(std::move(buffer)) {}
    void Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept override {
        const double before = ThreadCpuNow();
        FBuffer->Take(frames, count, addUs);
        Ns.fetch_add(int64_t((ThreadCpuNow() - before) * 1e9), std::memory_order_relaxed);
        Frames.fetch_add(count, std::memory_order_relaxed);
        // Each bus's first counter, outside the time taken: with the last one
        // in the files it gives what the bus carried while recording.
        if (FSeen.load(std::memory_order_relaxed) != (1u << Buses) - 1)
            for (int32_t i = 0; i < count; ++i)
                if (const int ch = frames[i].Channel; ch < Buses && !(FSeen & (1u << ch))) {
                    std::memcpy(&First[ch], frames[i].Data, 4);
                    FSeen.fetch_or(1u << ch);
                }
    }
    std::atomic<int64_t> Ns{0}, Frames{0};
    uint32_t First[Buses] = {}; // read once the buses stopped

private:
    std::shared_ptr<TRecordBuffer> FBuffer;
    std::atomic<unsigned> FSeen{0};
};

void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    volatile uint64_t x = 0;
    while (t.elapsed() < ms)
        for (int i = 0; i < 10000; ++i)
            x = x + uint64_t(i);
}

struct TCheck {
    uint64_t Frames[Buses] = {};
    uint64_t Gaps[Buses] = {};
    uint32_t Last[Buses] = {};
    uint64_t Other = 0;
    QString Error;
};

// Each bus's load counter (the frame's first four bytes) without a gap
// from the bus's first frame in the files on, across the files in the order
// of their numbers; each file read on its own.
TCheck CheckFiles(const QStringList& paths) {
    TCheck c;
    uint32_t next[Buses] = {};
    bool seen[Buses] = {};
    for (const QString& path : paths) {
        const auto reader = OpenLogReader(path);
        TLogFrame f;
        while (reader->Next(f)) {
            const int ch = f.Frame.Channel;
            if (ch >= Buses || f.Frame.Length < 4) {
                ++c.Other;
                continue;
            }
            uint32_t n;
            std::memcpy(&n, f.Frame.Data, 4);
            if (seen[ch] && n != next[ch])
                ++c.Gaps[ch];
            seen[ch] = true;
            next[ch] = n + 1;
            c.Last[ch] = n;
            ++c.Frames[ch];
        }
        if (!reader->Error().isEmpty())
            c.Error += QFileInfo(path).fileName() + QStringLiteral(": ") + reader->Error() + u' ';
    }
    return c;
}

bool RunOne(const QString& folder, const QString& format, bool busy, int seconds) {
    const QString ini = QDir(folder).filePath(QStringLiteral("brellapi.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        for (int i = 0; i < Buses; ++i)
            f.write(QStringLiteral("[Adapter%1]\nSerial=LOAD%1\nSource=load\nLoadId=0x%2\nLoadDlc=8\n")
                        .arg(i + 1)
                        .arg(0x100 + i, 0, 16)
                        .toLatin1());
    }
    // Rotated, the newest two kept: the disk need not hold ten minutes of candump.
    const QString base = QStringLiteral("bench_%1").arg(busy ? "busy" : "quiet");
    const QString path = QDir(folder).filePath(base + u'.' + format);
    const auto ours = [&] {
        QStringList files;
        for (const QString& name :
             QDir(folder).entryList({base + QStringLiteral("_*.") + format}, QDir::Files, QDir::Name))
            files << QDir(folder).filePath(name);
        return files;
    };
    for (const QString& old : ours())
        QFile::remove(old);

    TBrellCAN driver;
    driver.SetLibraryPath(QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
    driver.SetCfgFile(ini);
    driver.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
    driver.SetPnPEnable(false);
    driver.SetRxDFifoSize(10000);
    uint64_t shown = 0;
    QObject::connect(&driver, &TBrellCAN::OnCanRxDEvent,
                     [&](uint32_t, const TCanFrame*, int32_t n) { shown += uint64_t(n); });
    if (driver.LoadDriver() != 0) {
        std::printf("library: %s\n", qPrintable(driver.LoadErrorText()));
        return false;
    }
    for (int i = 0; i < Buses; ++i)
        if (driver.OpenAdapter(uint32_t(i), QStringLiteral("LOAD%1").arg(i + 1), 1000, 0) != 0) {
            std::printf("adapter %d did not open\n", i + 1);
            return false;
        }

    for (int i = 0; i < Buses; ++i)
        driver.SelectMode(i, 1, 0x0FFF);
    // The buses alone first.
    QElapsedTimer wall;
    wall.start();
    const double libBefore = LibraryThreadsCpu(ThreadsCpu());
    QTimer::singleShot(AloneSeconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    const double libAlone =
        (LibraryThreadsCpu(ThreadsCpu()) - libBefore) / (double(wall.nsecsElapsed()) / 1e9);

    TRecorder recorder;
    TRecordOptions options;
    options.Path = path;
    options.Rotation = {RotateBytes, 0, KeepFiles};
    for (int i = 0; i < Buses; ++i)
        options.ChannelNames << QByteArray("can") + QByteArray::number(i);
    QString error;
    if (!recorder.Start(options, error)) {
        std::printf("recording: %s\n", qPrintable(error));
        return false;
    }
    auto tap = std::make_shared<TTimedTap>(recorder.Buffer());
    const auto before = ThreadsCpu();
    const double libAtStart = LibraryThreadsCpu(before), mainAtStart = ThreadCpuNow();
    wall.restart();
    driver.SetFrameTap(tap);
    std::vector<long> rss{RssKb()};
    QTimer sample;
    sample.setInterval(5000);
    QObject::connect(&sample, &QTimer::timeout, [&] { rss.push_back(RssKb()); });
    sample.start();
    QTimer busyTimer;
    busyTimer.setInterval(300);
    int busyTurns = 0;
    QObject::connect(&busyTimer, &QTimer::timeout, [&] {
        Spin(++busyTurns % 100 == 0 ? 3000 : 250); // every 30 s a modal box of 3 s
    });
    if (busy)
        busyTimer.start();
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    busyTimer.stop();
    sample.stop();
    rss.push_back(RssKb());
    const auto t = ThreadsCpu();
    const double span = double(wall.nsecsElapsed()) / 1e9;
    const double recCpu = RecorderCpu(t) - RecorderCpu(before);
    const double libCpu = LibraryThreadsCpu(t) - libAtStart;
    const double mainCpu = ThreadCpuNow() - mainAtStart;

    for (int i = 0; i < Buses; ++i)
        driver.SelectMode(i, 0, 0);
    driver.StopDriver();
    driver.SetFrameTap(nullptr);
    const QString stopped = recorder.Stop();
    const TRecordStatus status = recorder.Status();
    uint64_t libraryLost = 0, queueLost = 0;
    for (int i = 0; i < Buses; ++i) {
        libraryLost += driver.RxLoss(uint32_t(i)).LibraryFrames;
        queueLost += driver.RxLoss(uint32_t(i)).QueueFrames;
    }
    const QStringList files = ours();
    int64_t bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    QElapsedTimer readTime;
    readTime.start();
    const TCheck check = CheckFiles(files);
    uint64_t inFile = 0, gaps = 0;
    for (int i = 0; i < Buses; ++i)
        inFile += check.Frames[i], gaps += check.Gaps[i];

    std::printf("\n== %s, GUI thread %s: %.0f s recorded (%d buses, 8-byte frames, 1 Mbit/s)\n",
                qPrintable(format.toUpper()), busy ? "busy" : "quiet", span, Buses);
    std::printf("frames written %llu (%.0f/s), not recorded %llu, lost in the library's FIFO %llu%s%s\n",
                (unsigned long long)status.Written, double(status.Written) / span,
                (unsigned long long)status.NotRecorded, (unsigned long long)libraryLost,
                stopped.isEmpty() ? "" : ", stopped: ", qPrintable(stopped));
    std::printf("files: %d begun, the newest %lld kept (%lld MB each); read back: %llu frames, per bus",
                status.Files, (long long)files.size(), (long long)(RotateBytes / 1'000'000),
                (unsigned long long)inFile);
    for (int i = 0; i < Buses; ++i)
        std::printf(" %llu", (unsigned long long)check.Frames[i]);
    std::printf(", counter gaps %llu, other frames %llu%s%s (read in %.1f s)\n", (unsigned long long)gaps,
                (unsigned long long)check.Other,
                check.Error.isEmpty() ? "" : ", error: ", qPrintable(check.Error),
                double(readTime.elapsed()) / 1000);
    uint64_t carried = 0;
    for (int i = 0; i < Buses; ++i)
        carried += uint64_t(check.Last[i] - tap->First[i]) + 1;
    std::printf("the buses carried %llu frames from the first recorded to the last (their counters): %llu "
                "written, %lld missing\n",
                (unsigned long long)carried, (unsigned long long)status.Written,
                (long long)carried - (long long)status.Written);
    const double takeShare = 100 * double(tap->Ns.load()) / 1e9 / span;
    const double libDelta = 100 * (libCpu / span - libAlone);
    std::printf(
        "CPU of the recording: its thread %.2f %% of a core; on the library's thread the buffer's Take "
        "%.0f ns a frame (%.2f %%), the library's threads %+.2f %% against the buses alone (the driver's "
        "copy for the tap, the Take, noise); together %.2f %% (thread + Take), %.2f %% (thread + "
        "difference)\n",
        100 * recCpu / span, tap->Frames.load() ? double(tap->Ns.load()) / double(tap->Frames.load()) : 0.0,
        takeShare, libDelta, 100 * recCpu / span + takeShare, 100 * recCpu / span + std::max(0.0, libDelta));
    std::printf("other CPU: the library's threads (four simulated buses and their callbacks) %.1f %% (alone "
                "%.1f %%), main thread %.1f %%\n",
                100 * libCpu / span, 100 * libAlone, 100 * mainCpu / span);
    const auto [lo, hi] = std::minmax_element(rss.begin(), rss.end());
    // After the first minute the buffer's pages have all been touched.
    const std::size_t minute = std::min(rss.size() - 1, std::size_t(12));
    const auto [lateLo, lateHi] = std::minmax_element(rss.begin() + std::ptrdiff_t(minute), rss.end());
    std::printf(
        "memory (resident, %zu samples every 5 s): first %.1f MB, lowest %.1f, highest %.1f, last %.1f "
        "(the recording's bound: 16 MiB buffer + at most 5 MB held for the time order + the writer's "
        "container, about 30 MB)\n",
        rss.size(), double(rss.front()) / 1024, double(*lo) / 1024, double(*hi) / 1024,
        double(rss.back()) / 1024);
    std::printf("memory from the first minute on: lowest %.1f MB, highest %.1f MB\n", double(*lateLo) / 1024,
                double(*lateHi) / 1024);
    std::printf("on disk: %.1f MB kept, %.2f bytes per frame\n", double(bytes) / 1e6,
                inFile ? double(bytes) / double(inFile) : 0.0);
    std::printf("the main thread's own queue: %llu frames shown, %llu lost%s\n", (unsigned long long)shown,
                (unsigned long long)queueLost, busy ? " (its queue overflows while it is busy)" : "");
    for (const QString& file : files)
        QFile::remove(file);
    return status.NotRecorded == 0 && libraryLost == 0 && gaps == 0 && carried == status.Written;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 600;
    const QStringList formats = QString::fromLatin1(argc > 2 ? argv[2] : "blf,log").split(u',');
    const QString gui = QString::fromLatin1(argc > 3 ? argv[3] : "both");
    QTemporaryDir temp;
    const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : temp.path();
    bool ok = true;
    for (const QString& format : formats)
        for (const bool busy : {false, true})
            if (gui == QLatin1String("both") || (gui == QLatin1String("busy")) == busy)
                ok = RunOne(folder, format, busy, seconds) && ok;
    return ok ? 0 : 1;
}
