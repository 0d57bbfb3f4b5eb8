// Reading logs of each format: a recorded vehicle log repeated to the wanted
// number of frames is written as candump, ASC and BLF (zlib containers, as
// the common tools write them), then each file is read through the log
// reader (which streams: it holds one container or line at a time); prints
// frames per second.
//
// Usage: bench_logfiles [frames, default 10000000] [log, default camaro-engineon.log]

#include "logfiles/core/LogFile.h"
#include "tests/support/BlfBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<TLogFrame> Source(const QString& path) {
    std::vector<TLogFrame> frames;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        frames.push_back(f);
    if (frames.empty())
        qFatal("no frames in %s", qPrintable(path));
    return frames;
}

// The source repeated, each copy after the one before.
template <typename Fn> void Repeat(const std::vector<TLogFrame>& src, int64_t count, Fn fn) {
    const int64_t span = src.back().Frame.TimeUs - src.front().Frame.TimeUs + 1000;
    for (int64_t i = 0; i < count; ++i) {
        TCanFrame f = src[std::size_t(i) % src.size()].Frame;
        f.TimeUs += int64_t(i / int64_t(src.size())) * span;
        fn(f);
    }
}

void Read(const char* name, const QString& path, int64_t expected) {
    QElapsedTimer clock;
    clock.start();
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    int64_t frames = 0;
    uint64_t sum = 0;
    while (reader->Next(f)) {
        ++frames;
        sum += f.Frame.Id + f.Frame.Data[0];
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-8s %11lld frames  %8.2f s  %6.2f M frames/s  %7.1f MB file%s\n", name, (long long)frames,
                s, double(frames) / s / 1e6, double(QFile(path).size()) / 1e6,
                frames == expected ? "" : "  (frames missing!)");
    if (!reader->Error().isEmpty())
        std::printf("         stopped: %s\n", qPrintable(reader->Error()));
    (void)sum;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int64_t count = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const QString log = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QStringLiteral(QUARVEL_TRAFFIC_DIR "/camaro-engineon.log");
    const std::vector<TLogFrame> src = Source(log);
    QTemporaryDir dir;
    std::printf("writing %lld frames in each format (from %s)...\n", (long long)count, qPrintable(log));

    QElapsedTimer clock;
    for (const char* name : {"log.log", "log.asc"}) {
        clock.start();
        const auto writer = OpenLogWriter(dir.filePath(QLatin1String(name)));
        Repeat(src, count, [&](const TCanFrame& f) { writer->Write(f); });
        if (!writer->Finish().isEmpty())
            qFatal("cannot write %s", name);
        std::printf("  %s written in %.1f s\n", name, double(clock.nsecsElapsed()) / 1e9);
    }
    {
        clock.start();
        QFile blf(dir.filePath(QStringLiteral("log.blf")));
        if (!blf.open(QIODevice::WriteOnly))
            qFatal("cannot write log.blf");
        blf.write(TBlfBuilder::Header());
        TBlfBuilder builder;
        const int64_t startUs = src.front().Frame.TimeUs;
        Repeat(src, count, [&](const TCanFrame& f) {
            builder.Can((f.TimeUs - startUs) * 1000, f);
            if (builder.ObjectBytes() >= (8u << 20)) {
                blf.write(builder.Containers(true));
                builder.Clear();
            }
        });
        blf.write(builder.Containers(true));
        std::printf("  log.blf written in %.1f s\n", double(clock.nsecsElapsed()) / 1e9);
    }

    std::printf("\nreading (goal for 10 M ASC frames: under 30 s, BLF at least as fast):\n");
    Read("candump", dir.filePath(QStringLiteral("log.log")), count);
    Read("ASC", dir.filePath(QStringLiteral("log.asc")), count);
    Read("BLF", dir.filePath(QStringLiteral("log.blf")), count);
    return 0;
}
