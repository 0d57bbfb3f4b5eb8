// Frames per second through one "ID Liste" and one "Protokoll" receive list,
// from a recorded replay and a synthetic full-bus load, and bytes per kept
// frame of the "Protokoll" view; also with a CAN database loaded (names and
// the signal pane of the current row).
#include "bench/support/Headless.h"
#include "candump/CandumpLine.h"
#include "signals/core/DbcReader.h"
#include "tests/support/FakeServices.h"
#include "traffic/Empfang.h"

#include "filters/FilterBar.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {
std::vector<TNachricht> LoadReplay(const QString& path) {
    std::vector<TNachricht> frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        TNachricht frame;
        if (candump::ParseLine(std::string_view(line.constData(), std::size_t(line.size())), frame) ==
            candump::TLine::Frame)
            frames.push_back(frame);
    }
    return frames;
}

// A saturated bus: 200 standard identifiers, 8 data bytes, 21,000 frames/s of time stamps.
std::vector<TNachricht> SyntheticLoad(std::size_t count) {
    std::vector<TNachricht> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t data[8];
        for (int k = 0; k < 8; ++k)
            data[k] = static_cast<uint8_t>(i >> (k % 4 * 8));
        frames[i] =
            frames::ClassicFrame(0x100 + static_cast<uint32_t>((i * 37) % 200), false, false, 8, data);
        frames[i].TimeUs = int64_t(i * 1'000'000ull / 21'000);
    }
    return frames;
}

// A full CAN FD bus: 100 identifiers on two channels, frames of length
// bytes with bit rate switch, at perSecond frames/s of time stamps (a full
// 1 / 8 MBit/s bus: 9,950 of 64 bytes, 24,096 of 8 bytes).
std::vector<TNachricht> SyntheticFd(std::size_t count, uint32_t length, uint32_t perSecond) {
    std::vector<TNachricht> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint8_t data[64];
        for (uint32_t k = 0; k < length; ++k)
            data[k] = static_cast<uint8_t>((i >> (k % 4 * 8)) + k);
        frames[i] =
            frames::FdFrame(0x100 + static_cast<uint32_t>((i * 37) % 100), false, MsgFlagBrs, length, data);
        frames[i].Channel = uint8_t(i & 1);
        frames[i].TimeUs = int64_t(i * 1'000'000ull / perSecond);
    }
    return frames;
}

// A filter set after a log of 5 M frames has played (4 M kept): how long
// until the "Protokoll" list shows what it lets through, and how long the
// event loop waited at most meanwhile (a 1 ms timer's longest gap).
void FilterOverKeptRows(const std::vector<TNachricht>& frames) {
    if (frames.empty())
        return;
    TFakeMainServices services;
    services.RefreshMs = 100;
    auto* list = new TEmpfangForm(services);
    list->ProtokollRadio()->click();
    list->show();
    QCoreApplication::processEvents();
    TNachricht record;
    for (std::size_t i = 0; i < 5'000'000; ++i) {
        record = frames[i % frames.size()];
        record.TimeUs = int64_t(i) * 1000;
        bool owned = true;
        list->ReceiveMessage(&record, owned);
    }
    QCoreApplication::processEvents();
    std::printf("filter over kept rows: %zu kept of 5000000 frames\n", list->Protokoll().Count());
    for (const char* filter : {"100-1FF, !150", "", "!7FF", "data:00 00", "0C1", ""}) {
        QElapsedTimer gap;
        int64_t longestGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max<int64_t>(longestGapNs, gap.nsecsElapsed());
            gap.restart();
        });
        ticker.start(1);
        QElapsedTimer timer;
        timer.start();
        gap.start();
        list->FilterBar()->Apply(QString::fromLatin1(filter));
        const int64_t applyNs = timer.nsecsElapsed();
        while (list->View().Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = timer.nsecsElapsed() / 1e6;
        ticker.stop();
        std::printf("  %-16s %8.1f ms until shown (%.2f ms within Enter), event loop waited at most %.1f ms; "
                    "%zu rows shown, %zu hidden, view %.1f MB\n",
                    *filter ? filter : "(none)", ms, applyNs / 1e6, longestGapNs / 1e6, list->Count(),
                    list->Protokoll().Count() - list->Count(), list->View().BytesReserved() / 1e6);
    }
    delete list;
}

// Distributes frames as the main window does: one reused record, offered to
// each receiver in turn, events processed between batches.
void Run(const char* name, const std::vector<TNachricht>& frames, int repeats, int refreshMs,
         const std::shared_ptr<const TDatabase>& database = nullptr) {
    if (frames.empty()) {
        std::printf("%-28s no frames\n", name);
        return;
    }
    TFakeMainServices services;
    services.RefreshMs = refreshMs;
    if (database) {
        std::vector<TDiagnostic> clashes;
        services.DatabaseSet.Add(database, clashes);
    }
    auto* idList = new TEmpfangForm(services);
    auto* protokoll = new TEmpfangForm(services);
    protokoll->ProtokollRadio()->click();
    idList->show();
    protokoll->show();
    QCoreApplication::processEvents();

    constexpr int Batch = 64; // frames per receive callback
    TNachricht record;
    QElapsedTimer timer;
    timer.start();
    std::size_t total = 0;
    for (int r = 0; r < repeats; ++r) {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            record = frames[i];
            bool owned = true;
            idList->ReceiveMessage(&record, owned);
            protokoll->ReceiveMessage(&record, owned);
            if (++total % Batch == 0)
                QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double fps = total / seconds;
    const TProtokollStore& store = protokoll->Protokoll();
    std::printf("%-28s refresh %3d ms: %9zu frames in %6.3f s = %10.0f frames/s = %6.1f x 21,000; "
                "%zu ids; Protokoll %zu rows, %.1f bytes/kept frame (row %zu bytes)\n",
                name, refreshMs, total, seconds, fps, fps / 21000.0, idList->IdListe().Count(), store.Count(),
                store.Count() ? double(store.BytesReserved()) / double(store.Count()) : 0.0, sizeof(TRxRow));
    delete idList;
    delete protokoll;
}
} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    const std::vector<TNachricht> replay =
        LoadReplay(QStringLiteral(QUARVEL_TRAFFIC_DIR "/camaro-engineon.log"));
    std::printf("replay: %zu frames from camaro-engineon.log\n", replay.size());
    const std::vector<TNachricht> synthetic = SyntheticLoad(21'000 * 10);
    for (int refresh : {0, 100}) {
        Run("replay x20", replay, 20, refresh);
        Run("synthetic full bus 10 s x5", synthetic, 5, refresh);
    }
    // The log's identifiers are those of this database (names and signals
    // for most rows; the pane decodes the current row at each refresh).
    const TDbcReadResult dbc =
        ReadDbcFile(QStringLiteral(QUARVEL_TRAFFIC_DIR "/../dbc/dbc/cadillac_ct6_powertrain.dbc"));
    if (dbc.Database)
        for (int refresh : {0, 100}) {
            Run("replay x20, database", replay, 20, refresh, dbc.Database);
            Run("synthetic x5, database", synthetic, 5, refresh, dbc.Database);
        }
    // At the bound: the ring keeps its size and drops the oldest rows.
    Run("synthetic x25 (to the bound)", synthetic, 25, 100);
    // CAN FD on two channels: 64-byte frames (each row eight lines), 8-byte ones.
    const std::vector<TNachricht> fd64 = SyntheticFd(9'950 * 10, 64, 9'950);
    const std::vector<TNachricht> fd8 = SyntheticFd(24'096 * 10, 8, 24'096);
    for (int refresh : {0, 100}) {
        Run("FD 64 bytes 10 s x5", fd64, 5, refresh);
        Run("FD 8 bytes 10 s x5", fd8, 5, refresh);
    }
    // 64-byte frames to the payload bound (about 2.1 M kept).
    Run("FD 64 bytes x30 (to bound)", fd64, 30, 100);
    FilterOverKeptRows(replay);
    return 0;
}
