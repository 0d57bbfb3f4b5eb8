// Cost of a receive list's filter per frame, for filters of each kind, and
// how fast the "Protokoll" search looks through its 4,000,000 rows.
//
// Frames: a mix of standard and extended identifiers with pseudo-random
// data, among them the messages the signal conditions name; signals come
// from ../shared/dbc/dbc/vw_mqb.dbc.
//
// Usage: bench_filters [frames per filter in millions, default 20]

#include "filters/core/FrameFilter.h"
#include "frames/CanFrame.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"
#include "traffic/core/ProtokollSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>
#include <vector>

namespace {
// Frames per second of a full 1 Mbit/s bus of standard DLC-0 frames.
constexpr double FullBusFrames = 20833.0;

std::vector<TNachricht> MakeFrames(std::size_t count) {
    std::mt19937 random(42);
    const uint32_t ids[] = {0xA8, 0xAD, 0x100, 0x101, 0x150, 0x1F0, 0x3C0, 0x7DF, 0x7E8, 0x7FF};
    std::vector<TNachricht> frames(count);
    for (TNachricht& m : frames) {
        m = TNachricht{};
        const uint32_t pick = random() % 12;
        if (pick < 10) {
            m.Id = ids[pick];
        } else {
            m.Id = 0x18FF0000 | (random() & 0xFFFF);
            m.Flags = MsgFlagExtended;
        }
        m.Dlc = m.Length = 8;
        for (int k = 0; k < 8; ++k)
            m.Data[k] = uint8_t(random());
    }
    return frames;
}

// 64-byte CAN FD frames with bit rate switch on two channels.
std::vector<TNachricht> MakeFdFrames(std::size_t count) {
    std::mt19937 random(43);
    std::vector<TNachricht> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t data[64];
        for (uint8_t& b : data)
            b = uint8_t(random());
        frames[i] = frames::FdFrame(0x100 + uint32_t(random() % 64), false, MsgFlagBrs, 64, data);
        frames[i].Channel = uint8_t(i & 1);
    }
    return frames;
}

double NsPerFrame(const TFrameFilter& filter, const std::vector<TNachricht>& frames, std::size_t evaluations,
                  std::size_t& passed) {
    passed = 0;
    QElapsedTimer clock;
    clock.start();
    for (std::size_t i = 0; i < evaluations; ++i)
        passed += filter.Pass(frames[i & (frames.size() - 1)]);
    return double(clock.nsecsElapsed()) / double(evaluations);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double millions = argc > 1 ? std::atof(argv[1]) : 20.0;
    const auto evaluations = std::size_t(millions * 1e6);

    TDatabaseSet databases;
    std::vector<TDiagnostic> diagnostics;
    const TDbcReadResult read = ReadDbcFile(QStringLiteral(QUARVEL_TRAFFIC_DIR "/../dbc/dbc/vw_mqb.dbc"));
    if (!read.Database) {
        std::printf("vw_mqb.dbc not found beside the repository (../shared/dbc)\n");
        return 1;
    }
    databases.Add(read.Database, diagnostics);

    const std::vector<TNachricht> frames = MakeFrames(4096);
    const char* const filters[] = {
        "100",
        "100, 200, 300, 7DF, 7E8",
        "100-1FF, !150",
        "18FF0000/1FFF0000, 7E0-7EF",
        "7DF, 100-1FF and not data:FF FF, 18FF0000/1FFF0000, !150",
        "data:11 22 ?? 44",
        "msg:Motor_*, msg:Getriebe_*",
        "MO_Drehzahl_01 > 3000",
        "GE_Fahrstufe == \"R\" or MO_Drehzahl_01 > 3000 and not 7DF",
    };
    std::printf("filter per frame, %zu M frames each (%zu distinct, 10 of 12 standard):\n",
                evaluations / 1000000, frames.size());
    for (const char* text : filters) {
        TFilterError error;
        const TFrameFilter filter = TFrameFilter::Compile(QString::fromUtf8(text), &databases, error);
        if (!error.Ok()) {
            std::printf("  %s: %s\n", text, qPrintable(error.ToString()));
            continue;
        }
        std::size_t passed;
        const double ns = NsPerFrame(filter, frames, evaluations, passed);
        std::printf("  %-60s %6.1f ns/frame, %5.1f %% kept; two lists at a full bus: %.3f %% of a core\n",
                    text, ns, 100.0 * double(passed) / double(evaluations), 2 * FullBusFrames * ns / 1e7);
    }

    // Channels and kinds of frame over 64-byte CAN FD frames on two channels.
    const std::vector<TNachricht> fdFrames = MakeFdFrames(4096);
    std::printf("filter per 64-byte CAN FD frame on two channels:\n");
    for (const char* text :
         {"@2", "@2 and type:brs, !type:esi", "data:11 22 ?? 44", "type:fd and not data:00 00"}) {
        TFilterError error;
        const TFrameFilter filter = TFrameFilter::Compile(QString::fromUtf8(text), &databases, error);
        std::size_t passed;
        const double ns = NsPerFrame(filter, fdFrames, evaluations, passed);
        std::printf("  %-60s %6.1f ns/frame, %5.1f %% kept\n", text, ns,
                    100.0 * double(passed) / double(evaluations));
    }

    // The search over a full "Protokoll" store, for a pattern no row has.
    TProtokollStore store;
    for (std::size_t i = 0; i < store.Bound(); ++i)
        store.Append(frames[i & (frames.size() - 1)]);
    for (const char* text : {"data:DE AD BE EF 01", "7E9", "MO_Drehzahl_01 > 20000"}) {
        TFilterError error;
        const TFrameFilter filter = TFrameFilter::Compile(QString::fromUtf8(text), &databases, error);
        TProtokollSearch search;
        QElapsedTimer clock;
        clock.start();
        search.Start(store, filter, TProtokollSearch::NoRow, true);
        while (search.Step(store, 16384) == TProtokollSearch::TState::Running) {
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        std::printf("search \"%s\" over %zu rows: %s after %.0f ms (%.1f M rows/s)\n", text, store.Count(),
                    search.State() == TProtokollSearch::TState::Found ? "found" : "not found", ms,
                    double(store.Count()) / ms / 1e3);
    }
    return 0;
}
