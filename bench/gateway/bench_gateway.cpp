// The gateway forwarding a full bus from channel 1 to channel 2 through the
// adapter driver and the stand-in library: channel 1 a simulated adapter at
// a full bus (classic 1 Mbit/s with 8-byte frames; CAN FD 1 / 8 Mbit/s with
// 64-byte frames), channel 2 on a bus of its own with a third adapter there
// that counts what arrives. Per frame, at the library boundary: from the
// moment the library's receive callback hands it to the gateway to the
// moment the gateway calls the library's transmit with it (median, 99th
// percentile, 99.9th, maximum); beside it, from the frame's time on bus 1
// (the library's stamp, which includes the library's own batching) to that
// call. Frames forwarded, refused, lost; CPU of the process.
//   bench_gateway [seconds per run, default 10]
#include "can/BrellCanDrv.h"
#include "gateway/core/GatewayEngine.h"
#include "signals/core/DatabaseSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The load source counts up in its first four bytes: the frame's number.
uint32_t Number(const TCanFrame& f) {
    uint32_t n;
    std::memcpy(&n, f.Data, 4);
    return n;
}

constexpr std::size_t Slots = 1 << 21;

struct TStamps {
    std::vector<int64_t> In, Bus, Out; // by frame number, -1: not seen
    TStamps() : In(Slots, -1), Bus(Slots, -1), Out(Slots, -1) {}
};

// Stamps every received frame where the driver hands it to the gateway.
class TStampingTap final : public TFrameTap {
public:
    TStampingTap(TFrameTap& inner, TStamps& stamps) : FInner(inner), FStamps(stamps) {}
    void Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept override {
        const int64_t now = NowUs();
        for (int32_t i = 0; i < count; ++i)
            if (frames[i].Channel == 0) {
                const std::size_t n = Number(frames[i]) % Slots;
                FStamps.In[n] = now;
                FStamps.Bus[n] = frames[i].TimeUs + addUs;
            }
        FInner.Take(frames, count, addUs);
    }

private:
    TFrameTap& FInner;
    TStamps& FStamps;
};

// Stamps every frame the gateway hands to the library, then hands it on.
class TStampingPort final : public TTransmitPort {
public:
    TStampingPort(TTransmitPort& inner, TStamps& stamps) : FInner(inner), FStamps(stamps) {}
    int32_t Transmit(const TCanFrame* frames, int32_t count) override {
        const int64_t now = NowUs();
        const int32_t taken = FInner.Transmit(frames, count);
        for (int32_t i = 0; i < taken; ++i)
            FStamps.Out[Number(frames[i]) % Slots] = now;
        return taken;
    }

private:
    TTransmitPort& FInner;
    TStamps& FStamps;
};

struct TRun {
    const char* What;
    uint32_t Kbits, DataKbits;
    const char* Load; // the load source's keys
};

void Percentiles(const char* what, std::vector<int64_t>& v) {
    if (v.empty()) {
        std::printf("  %-34s no frames\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    std::printf("  %-34s median %5lld us, 99 %% %6lld us, 99.9 %% %6lld us, max %6lld us\n", what,
                (long long)at(0.5), (long long)at(0.99), (long long)at(0.999), (long long)v.back());
}

void Measure(const TRun& run, double seconds) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("brellapi.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(
            QByteArray("[Adapter1]\nSerial=LOAD1\nSource=load\nLoadId=0x100\n") + run.Load +
            "\n[Adapter2]\nSerial=OUT2\nSource=none\nBus=B\n[Adapter3]\nSerial=WATCH3\nSource=none\nBus=B\n");
    }
    TBrellCAN driver(nullptr, 1 << 16);
    driver.SetLibraryPath(QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
    driver.SetCfgFile(ini);
    driver.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
    driver.SetPnPEnable(false);
    driver.SetRxDFifoSize(10000);

    auto stamps = std::make_unique<TStamps>();
    TStampingPort port(driver, *stamps);
    TGatewayEngine engine(port);
    TChannelTable channels;
    channels.Add();
    TGatewayRule rule;
    rule.From = QStringLiteral("CAN1");
    rule.To = QStringLiteral("CAN2");
    rule.Filter = QStringLiteral("100");
    QStringList problems;
    engine.SetRoutes(
        CompileGatewayRoutes({rule}, {0}, channels, std::make_shared<const TDatabaseSet>(), problems));
    auto tap = std::make_shared<TStampingTap>(engine, *stamps);

    long arrived = 0;
    QObject::connect(&driver, &TBrellCAN::OnCanRxDEvent, [&](uint32_t index, const TCanFrame*, int32_t n) {
        if (index == 2)
            arrived += n;
    });
    if (driver.LoadDriver() != 0) {
        std::printf("%s: the stand-in library does not load\n", run.What);
        return;
    }
    const char* serials[] = {"LOAD1", "OUT2", "WATCH3"};
    for (uint32_t i = 0; i < 3; ++i)
        if (driver.OpenAdapter(i, QString::fromLatin1(serials[i]), run.Kbits, run.DataKbits) != 0 ||
            driver.SelectMode(int32_t(i), 1, 0x0FFF) != 0) {
            std::printf("%s: adapter %u does not open\n", run.What, i + 1);
            return;
        }
    driver.SetForwardTap(tap);
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    driver.SetForwardTap(nullptr);
    QTimer::singleShot(300, qApp, &QCoreApplication::quit); // the last forwarded frames cross bus 2
    QCoreApplication::exec();
    const TGatewayCounts counts = engine.Counts(0);
    const TRxLoss loss = driver.RxLoss();
    driver.StopDriver();
    engine.Stop();

    std::vector<int64_t> added, fromBus;
    for (std::size_t n = 0; n < Slots; ++n)
        if (stamps->Out[n] >= 0 && stamps->In[n] >= 0) {
            added.push_back(stamps->Out[n] - stamps->In[n]);
            fromBus.push_back(stamps->Out[n] - stamps->Bus[n]);
        }
    std::printf("%s: %.0f frames/s forwarded (%llu), %llu refused, %llu no room, %ld arrived on "
                "bus 2; lost %llu (library) %llu (queue to the GUI thread); CPU %.1f %% of one core\n",
                run.What, double(counts.Forwarded) / wall, (unsigned long long)counts.Forwarded,
                (unsigned long long)counts.Refused, (unsigned long long)counts.NoRoom, arrived,
                (unsigned long long)loss.LibraryFrames, (unsigned long long)loss.QueueFrames,
                100.0 * cpu / wall);
    Percentiles("gateway (callback to transmit)", added);
    Percentiles("bus 1 stamp to transmit", fromBus);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const TRun runs[] = {
        {"classic 1 Mbit/s, 8-byte frames", 1000, 0, "LoadDlc=8"},
        {"CAN FD 1 / 8 Mbit/s, 64-byte frames", 1000, 8000, "LoadDlc=15\nLoadFd=1\nLoadBrs=1"},
    };
    for (const TRun& run : runs)
        Measure(run, seconds);
    return 0;
}
