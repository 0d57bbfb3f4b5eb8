// Reading logs of each format: a recorded vehicle log repeated to the wanted
// number of frames (classic), and CAN FD traffic of 8 to 64 bytes on two
// channels (FD), each written as candump, ASC, BLF (zlib containers, as the
// common tools write them), the receive log, TRC and pcap, and the pcap's
// packets as a pcapng of two interfaces, then read through the log reader
// (which streams: it holds one container or line at a time); prints frames
// per second, and how long writing took.
//
// Usage: bench_logfiles [frames, default 10000000] [log, default camaro-engineon.log] [classic|fd|both]

#include "logfiles/core/LogFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// CAN FD traffic as a powertrain bus of today carries it: every FD length
// from 8 to 64 bytes, most with bit rate switch, on two channels, a frame
// every 250 us.
std::vector<TLogFrame> FdSource() {
    std::vector<TLogFrame> frames;
    uint8_t bytes[64];
    for (int k = 0; k < 64; ++k)
        bytes[k] = uint8_t(k * 37 + 11);
    const uint8_t lengths[] = {8, 12, 16, 20, 24, 32, 48, 64};
    for (int i = 0; i < 1000; ++i) {
        TLogFrame f;
        bytes[0] = uint8_t(i);
        f.Frame = frames::FdFrame(0x100 + uint32_t(i % 50), i % 7 == 0, i % 5 ? MsgFlagBrs : 0,
                                  lengths[i % std::size(lengths)], bytes);
        f.Frame.Channel = uint8_t(i % 2);
        f.Frame.TimeUs = int64_t(1717547797) * 1'000'000 + int64_t(i) * 250;
        frames.push_back(f);
    }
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
        sum += f.Frame.Id + f.Frame.Data[0] + f.Frame.Data[f.Frame.Length ? f.Frame.Length - 1 : 0];
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    std::printf("  %-12s %11lld frames  %8.2f s  %6.2f M frames/s  %8.1f MB file%s\n", name,
                (long long)frames, s, double(frames) / s / 1e6, double(QFile(path).size()) / 1e6,
                frames == expected ? "" : "  (frames missing!)");
    if (!reader->Error().isEmpty())
        std::printf("               stopped: %s\n", qPrintable(reader->Error()));
    (void)sum;
}

// A pcap's packets as enhanced packet blocks of a pcapng, every other one on
// a second interface, as a capture of two interfaces has them.
void PcapToPcapng(const QString& from, const QString& to) {
    QFile pcap(from), ng(to);
    if (!pcap.open(QIODevice::ReadOnly) || !ng.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(to));
    QByteArray out;
    const auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    u32(0x0A0D0D0A), u32(28), u32(0x1A2B3C4D), u32(1), u32(0xFFFFFFFF), u32(0xFFFFFFFF), u32(28);
    for (int k = 0; k < 2; ++k)
        u32(1), u32(20), u32(227), u32(262144), u32(20); // SocketCAN, no options
    pcap.read(24);
    for (int64_t i = 0;; ++i) {
        uint32_t h[4];
        if (pcap.read(reinterpret_cast<char*>(h), 16) != 16)
            break;
        const QByteArray packet = pcap.read(h[2]);
        const uint64_t us = uint64_t(h[0]) * 1'000'000 + h[1];
        const uint32_t size = 32 + uint32_t(packet.size());
        u32(6), u32(size), u32(uint32_t(i % 2)), u32(uint32_t(us >> 32)), u32(uint32_t(us)), u32(h[2]),
            u32(h[3]);
        out += packet;
        u32(size);
        if (out.size() > (1 << 20)) {
            ng.write(out);
            out.clear();
        }
    }
    ng.write(out);
}

void Run(const char* title, const std::vector<TLogFrame>& src, int64_t count) {
    QTemporaryDir dir;
    std::printf("\n%s: writing %lld frames in each format...\n", title, (long long)count);
    const char* const names[] = {"log.log", "log.asc", "log.blf", "log.csv", "log.trc", "log.pcap"};
    QElapsedTimer clock;
    for (const char* name : names) {
        clock.start();
        // Exchanged: a receive log's times from the first frame, as convert writes them.
        const auto writer = OpenLogWriter(dir.filePath(QLatin1String(name)), TRxLogStyle::Exchange);
        Repeat(src, count, [&](const TCanFrame& f) { writer->Write(f); });
        if (!writer->Finish().isEmpty())
            qFatal("cannot write %s", name);
        std::printf("  %s written in %.1f s\n", name, double(clock.nsecsElapsed()) / 1e9);
    }
    PcapToPcapng(dir.filePath(QStringLiteral("log.pcap")), dir.filePath(QStringLiteral("log.pcapng")));
    std::printf("%s: reading (goal for 10 M ASC frames: under 30 s, BLF at least as fast):\n", title);
    const char* const labels[] = {"candump", "ASC", "BLF", "receive log", "TRC", "pcap"};
    for (std::size_t k = 0; k < std::size(names); ++k)
        Read(labels[k], dir.filePath(QLatin1String(names[k])), count);
    Read("pcapng", dir.filePath(QStringLiteral("log.pcapng")), count);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int64_t count = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const QString log = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2])
                                               : QStringLiteral(QUARVEL_TRAFFIC_DIR "/camaro-engineon.log");
    const char* which = argc > 3 ? argv[3] : "both";
    if (std::strcmp(which, "fd") != 0)
        Run(qPrintable(QStringLiteral("classic (%1)").arg(log)), Source(log), count);
    if (std::strcmp(which, "classic") != 0)
        Run("CAN FD (8..64 bytes, two channels)", FdSource(), count);
    return 0;
}
