// The stand-in adapter library on its own: traffic, bus timing, sending,
// replay and faults. Frames are read by polling (no callbacks).
#include "CanTestSupport.h"
#include "frames/BitTiming.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Receives for a while and returns everything in order.
std::vector<TCanMsg> Collect(SimLibrary& lib, int ms) {
    std::vector<TCanMsg> all;
    TCanMsg buf[512];
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QThread::msleep(5);
        for (int n; (n = lib.Receive(0, buf, 512)) > 0;)
            all.insert(all.end(), buf, buf + n);
    }
    return all;
}

std::vector<TCanFdMsg> CollectFd(SimLibrary& lib, int ms) {
    std::vector<TCanFdMsg> all;
    TCanFdMsg buf[512];
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QThread::msleep(5);
        for (int n; (n = lib.ReceiveFd(0, buf, 512)) > 0;)
            all.insert(all.end(), buf, buf + n);
    }
    return all;
}

// Waits until the device status satisfies a condition.
template <typename Pred> bool WaitStatus(SimLibrary& lib, int ms, Pred pred) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (pred(lib.Status()))
            return true;
        QThread::msleep(5);
    }
    return pred(lib.Status());
}

// The load source counts up in d0..d3: a jump is a lost frame.
template <typename Frame> uint32_t LoadCounter(const Frame& m) {
    return m.Data[0] | (m.Data[1] << 8) | (m.Data[2] << 16) | (uint32_t(m.Data[3]) << 24);
}

// Where the load's count jumps: (index, frames missing) pairs.
std::vector<std::pair<std::size_t, uint32_t>> CounterGaps(const std::vector<TCanMsg>& frames) {
    std::vector<std::pair<std::size_t, uint32_t>> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i)
        if (LoadCounter(frames[i]) != LoadCounter(frames[i - 1]) + 1)
            gaps.push_back({i, LoadCounter(frames[i]) - LoadCounter(frames[i - 1]) - 1});
    return gaps;
}

// FIFO states as status events report them, in order.
struct FifoStates {
    static inline std::mutex m;
    static inline std::vector<uint8_t> seen;
    static void Callback(uint32_t, const void* status) {
        const auto* rec = static_cast<const TBrellDeviceStatusRecord*>(status);
        std::lock_guard lock(m);
        if (seen.empty() || seen.back() != rec->FifoState)
            seen.push_back(rec->FifoState);
    }
    static std::vector<uint8_t> Take() {
        std::lock_guard lock(m);
        return std::exchange(seen, {});
    }
};

// Bits on the bus: 47/67 + 8 per data byte + one stuff bit per 24 stuffable bits.
uint32_t ExpectedBits(bool ext, int dlc) {
    return (ext ? 67 : 47) + 8 * dlc + ((ext ? 54 : 34) + 8 * dlc) / 24;
}

} // namespace

class TestBrellSim : public QObject {
    Q_OBJECT

    SimConfigDir dir;

    // Initialises with the given adapter list, sets the bit rate and opens.
    // With a data rate (dataKbits) through CanSetFdSpeed, else CanSetSpeed.
    int32_t Open(SimLibrary& lib, const QByteArray& ini, uint16_t kbits, const char* snr = "SIM00001",
                 const char* extraInit = "", uint32_t fdNominal = 0, uint32_t fdData = 0) {
        const QString path = dir.Ini(ini);
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=65535;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(path) + extraInit;
        if (lib.InitDriver(init.constData()) != 0)
            return -100;
        if (fdNominal)
            lib.SetFdSpeed(0, fdNominal, fdData);
        else
            lib.SetSpeed(0, kbits);
        return lib.DeviceOpen(0, (QByteArray("Snr=") + snr + ";TimeStampMode=4").constData());
    }

private slots:
    void initTestCase() { QVERIFY(SimLibrary().Ok()); }

    void openChoosesAdapterBySerial_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("snr");
        QTest::addColumn<bool>("opens");
        QTest::newRow("file without adapters")
            << QByteArray("; no adapters listed, so none attached\n") << QByteArray("SIM00001") << false;
        QTest::newRow("listed") << QByteArray("[Adapter1]\nSerial=ABC\n[Adapter2]\nSerial=DEF\n")
                                << QByteArray("DEF") << true;
        QTest::newRow("unknown serial")
            << QByteArray("[Adapter1]\nSerial=ABC\n") << QByteArray("XYZ") << false;
        QTest::newRow("unreadable replay log")
            << QByteArray("[Adapter1]\nSerial=ABC\nSource=replay\nReplayFile=missing.log\n")
            << QByteArray("ABC") << false;
    }

    void openChoosesAdapterBySerial() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, snr);
        QFETCH(bool, opens);
        SimLibrary lib;
        const int32_t r = Open(lib, ini, 500, snr.constData());
        QCOMPARE(r == 0, opens);
        QCOMPARE(lib.Status().DriverState, uint8_t(opens ? 6 : 2));
    }

    void defaultAdapterWithoutConfigFile() {
        SimLibrary lib;
        QCOMPARE(lib.InitDriver("CanRxDMode=1;CfgFile=/nonexistent/brellapi.ini;Unknown=7"), 0);
        QCOMPARE(lib.DeviceOpen(0, "Snr=SIM00001;TimeStampMode=4"), 0);
    }

    void vehiclePeriods_data() {
        QTest::addColumn<uint32_t>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<double>("periodMs");
        QTest::newRow("engine speed") << 0x0C0u << false << 10.0;
        QTest::newRow("vehicle speed") << 0x0D0u << false << 20.0;
        QTest::newRow("pedal") << 0x0E0u << false << 20.0;
        QTest::newRow("indicators and doors") << 0x2A0u << false << 100.0;
        QTest::newRow("rolling counter, extended") << 0x18FF0100u << true << 50.0;
    }

    void vehiclePeriods() {
        QFETCH(uint32_t, id);
        QFETCH(bool, extended);
        QFETCH(double, periodMs);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=vehicle\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const auto frames = Collect(lib, 1300);
        std::vector<double> times;
        for (const TCanMsg& m : frames)
            if (m.Id == id) {
                QCOMPARE(bool(m.Flags & CanMsgExtended), extended);
                times.push_back(Seconds(m));
            }
        QVERIFY2(times.size() >= 8, qPrintable(QString::number(times.size())));
        const double mean = (times.back() - times.front()) / double(times.size() - 1) * 1000.0;
        QVERIFY2(qAbs(mean - periodMs) < periodMs * 0.05, qPrintable(QString::number(mean)));
        // Slow signals and the remote request appear within the first second.
        std::map<uint32_t, uint32_t> flagsById;
        for (const TCanMsg& m : frames)
            flagsById[m.Id] = m.Flags;
        QVERIFY(flagsById.count(0x3C0));
        QVERIFY(flagsById.count(0x18FEC100));
        QVERIFY(flagsById.count(0x3C1) && (flagsById[0x3C1] & CanMsgRemote));
    }

    void vehicleValuesMoveSmoothly() {
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const auto frames = Collect(lib, 1500);
        int last = -1, changes = 0;
        for (const TCanMsg& m : frames) {
            if (m.Id != 0x0C0)
                continue;
            const int rpm = (m.Data[0] << 8) | m.Data[1];
            QVERIFY(rpm >= 700 && rpm <= 4000);
            if (last >= 0) {
                QVERIFY2(qAbs(rpm - last) < 300, "engine speed jumps"); // about 5 rpm per 10 ms
                changes += rpm != last;
            }
            last = rpm;
        }
        QVERIFY(changes > 10);
    }

    // No bus carries more than its bit rate allows; the load source fills it.
    void bitRateLimit_data() {
        QTest::addColumn<uint16_t>("kbits");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<bool>("extended");
        QTest::newRow("10 kbit/s, 8 bytes") << uint16_t(10) << 8 << false;
        QTest::newRow("125 kbit/s, extended 4 bytes") << uint16_t(125) << 4 << true;
        QTest::newRow("1 Mbit/s, no data") << uint16_t(1000) << 0 << false;
    }

    void bitRateLimit() {
        QFETCH(uint16_t, kbits);
        QFETCH(int, dlc);
        QFETCH(bool, extended);
        SimLibrary lib;
        const QByteArray ini =
            "[Adapter1]\nSerial=SIM00001\nSource=load\nLoadId=0x123\nLoadDlc=" + QByteArray::number(dlc) +
            "\nLoadExtended=" + QByteArray::number(int(extended)) + "\n";
        QCOMPARE(Open(lib, ini, kbits), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        const auto frames = Collect(lib, 1000);
        QVERIFY(frames.size() > 10);
        const double frameSec = ExpectedBits(extended, dlc) / (kbits * 1000.0);
        for (std::size_t i = 1; i < frames.size(); ++i)
            QVERIFY2(Seconds(frames[i]) - Seconds(frames[i - 1]) >= frameSec - 2e-6,
                     "frames closer than a frame");
        const double span = Seconds(frames.back()) - Seconds(frames.front());
        const double load = (frames.size() - 1) * frameSec / span;
        QVERIFY2(load > 0.97, qPrintable(QString::number(load)));
    }

    // On a CAN FD bus the vehicle sends FD frames of 12 to 64 bytes as well,
    // with and without bit rate switch; on a classic bus none.
    void vehicleOnAnFdBus() {
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=vehicle\nDataBitRate=2000\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const auto frames = CollectFd(lib, 2300);
        const struct {
            uint32_t Id;
            bool Extended;
            double PeriodMs;
            int Length;
            bool Brs;
        } messages[] = {{0x180, false, 20, 12, true},       // wheel speeds
                        {0x1C0, false, 50, 16, false},      // battery
                        {0x300, false, 100, 24, true},      // cell voltages
                        {0x310, false, 1000, 48, false},    // identity
                        {0x18FF0200, true, 100, 64, true}}; // status block
        for (const auto& e : messages) {
            std::vector<TCanFdMsg> mine;
            for (const TCanFdMsg& m : frames)
                if (m.Id == e.Id)
                    mine.push_back(m);
            QVERIFY2(mine.size() >= 2, qPrintable(QString("%1: %2").arg(e.Id, 0, 16).arg(mine.size())));
            const uint32_t flags = CanMsgFd | (e.Brs ? CanMsgBrs : 0u) | (e.Extended ? CanMsgExtended : 0u);
            for (const TCanFdMsg& m : mine) {
                QCOMPARE(m.Flags & ~uint32_t(CanMsgDlcMask), flags);
                QCOMPARE(int(m.Length), e.Length);
            }
            const double mean =
                (Seconds(mine.back()) - Seconds(mine.front())) / double(mine.size() - 1) * 1000.0;
            QVERIFY2(qAbs(mean - e.PeriodMs) < e.PeriodMs * 0.05, qPrintable(QString::number(mean)));
        }
        // The status block carries the engine speed in bytes 40 and 41, as
        // 0x0C0 does in bytes 0 and 1, and a checksum in its last byte.
        int checked = 0;
        for (const TCanFdMsg& m : frames) {
            if (m.Id != 0x18FF0200)
                continue;
            unsigned sum = 0;
            for (int i = 0; i < 63; ++i)
                sum += m.Data[i];
            QCOMPARE(m.Data[63], uint8_t(sum));
            const auto engine = std::find_if(frames.begin(), frames.end(), [&](const TCanFdMsg& e) {
                return e.Id == 0x0C0 && qAbs(Seconds(e) - Seconds(m)) < 0.006;
            });
            QVERIFY(engine != frames.end());
            const int rpm = (m.Data[40] << 8) | m.Data[41], rpm0C0 = (engine->Data[0] << 8) | engine->Data[1];
            QVERIFY2(rpm >= 700 && rpm <= 4000 && qAbs(rpm - rpm0C0) < 50, qPrintable(QString::number(rpm)));
            ++checked;
        }
        QVERIFY(checked >= 20);
        // Classic bus: the same vehicle without its FD frames.
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=vehicle\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const auto classic = CollectFd(lib, 300);
        QVERIFY(classic.size() > 20);
        QVERIFY(std::none_of(classic.begin(), classic.end(),
                             [](const TCanFdMsg& m) { return m.Flags & CanMsgFd; }));
    }

    // The load fills an FD bus: frames no closer than their time on the bus
    // at the two rates, and the bus full.
    void fdLoadFillsTheBus_data() {
        QTest::addColumn<uint>("nominal");
        QTest::addColumn<uint>("data");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<bool>("brs");
        QTest::addColumn<bool>("extended");
        QTest::newRow("64 bytes, 500 kbit/s / 2 Mbit/s") << 500u << 2000u << 15 << true << false;
        QTest::newRow("64 bytes, 1 / 8 Mbit/s") << 1000u << 8000u << 15 << true << false;
        QTest::newRow("8 bytes, 1 / 8 Mbit/s") << 1000u << 8000u << 8 << true << false;
        QTest::newRow("64 bytes, no switch") << 500u << 2000u << 15 << false << false;
        QTest::newRow("12 bytes, extended, 1 / 5 Mbit/s") << 1000u << 5000u << 9 << true << true;
    }

    void fdLoadFillsTheBus() {
        QFETCH(uint, nominal);
        QFETCH(uint, data);
        QFETCH(int, dlc);
        QFETCH(bool, brs);
        QFETCH(bool, extended);
        SimLibrary lib;
        const QByteArray ini = "[Adapter1]\nSerial=SIM00001\nSource=load\nLoadId=0x123\nLoadFd=1\nLoadDlc=" +
                               QByteArray::number(dlc) + "\nLoadBrs=" + QByteArray::number(int(brs)) +
                               "\nLoadExtended=" + QByteArray::number(int(extended)) + "\n";
        QCOMPARE(Open(lib, ini, 0, "SIM00001", "", nominal, data), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        const auto frames = CollectFd(lib, 800);
        QVERIFY(frames.size() > 10);
        const uint8_t lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
        const frames::TFrameShape shape{extended, false, true, brs, lengths[dlc]};
        const double frameSec = frames::FrameTimeNs(shape, nominal * 1000, data * 1000) / 1e9;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(int(frames[i].Length), int(lengths[dlc]));
            QCOMPARE(frames[i].Flags,
                     (CanMsgFd | (brs ? CanMsgBrs : 0u) | (extended ? CanMsgExtended : 0u)) | uint32_t(dlc));
            QCOMPARE(LoadCounter(frames[i]), LoadCounter(frames[0]) + uint32_t(i));
            if (i > 0)
                QVERIFY2(Seconds(frames[i]) - Seconds(frames[i - 1]) >= frameSec - 2e-6,
                         "frames closer than a frame");
        }
        const double span = Seconds(frames.back()) - Seconds(frames.front());
        const double load = (frames.size() - 1) * frameSec / span;
        QVERIFY2(load > 0.97, qPrintable(QString::number(load)));
        // On a classic bus there is no FD load.
        QCOMPARE(Open(lib, ini, 500), -6);
        QVERIFY(lib.Notices().join("").contains("LoadFd=1 braucht einen CAN-FD-Bus"));
    }

    // At 10 kbit/s the vehicle sends more than the bus carries: it backs up.
    void slowBusBacksUp() {
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\n", 10), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const auto frames = Collect(lib, 1500);
        QVERIFY(!frames.empty());
        const double bitsCarried = [&] {
            double b = 0;
            for (const TCanMsg& m : frames)
                b += ExpectedBits(m.Flags & CanMsgExtended,
                                  (m.Flags & CanMsgRemote) ? 0 : int(m.Flags & CanMsgDlcMask));
            return b;
        }();
        const double span = Seconds(frames.back()) - Seconds(frames.front());
        QVERIFY2(bitsCarried <= (span + 0.01) * 10000, "more than 10 kbit/s carried");
        QVERIFY(lib.Counter(BRELLSIM_OBJ_SOURCE_DROPPED) > 0);
    }

    // Every frame the load puts on the bus arrives: no counter value missing.
    void loadSourceLeavesNoGaps() {
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=load\nLoadDlc=8\n", 1000), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        std::vector<TCanMsg> frames = Collect(lib, 500);
        QCOMPARE(lib.SetMode(0, 0, 0), 0); // the bus stops: the figures stand still
        const auto rest = Collect(lib, 20);
        frames.insert(frames.end(), rest.begin(), rest.end());
        QVERIFY2(frames.size() > 3000, qPrintable(QString::number(frames.size())));
        QCOMPARE(LoadCounter(frames.front()), 0u);
        const auto gaps = CounterGaps(frames);
        QVERIFY2(gaps.empty(), qPrintable(QStringLiteral("%1 gaps, first after frame %2")
                                              .arg(gaps.size())
                                              .arg(gaps.empty() ? 0 : gaps[0].first)));
        QCOMPARE(uint32_t(frames.size()), lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST), 0u);
    }

    // A worker that is late loses nothing the FIFO can hold: the bus went on
    // meanwhile, its frames fill the FIFO, the rest is counted as overrun,
    // reported by the FIFO state and cleared once the FIFO has been emptied.
    void lateWorkerOverrunsHonestly() {
        SimLibrary lib;
        const QByteArray ini =
            "[Adapter1]\nSerial=SIM00001\nSource=load\nLoadDlc=4\nStallAfterMs=100\nStallForMs=800\n";
        // The FIFO holds 320 ms of the bus, so a reader that a loaded machine
        // keeps waiting for a while does not overrun it a second time.
        QCOMPARE(Open(lib, ini, 1000, "SIM00001", ";CanRxDFifoSize=4000"), 0);
        FifoStates::Take();
        lib.SetStatusCallback(&FifoStates::Callback);
        lib.SetEvents(0x0002);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        std::vector<TCanMsg> frames = Collect(lib, 1500);
        QCOMPARE(lib.SetMode(0, 0, 0), 0);
        const auto rest = Collect(lib, 50);
        frames.insert(frames.end(), rest.begin(), rest.end());
        lib.SetEvents(0x0200);
        const uint32_t lost = lib.Counter(BRELL_OBJ_RX_FIFO_LOST);
        // 800 ms of a full bus are about 9900 frames of 4 bytes; 4000 fit.
        QVERIFY2(lost > 3000 && lost < 9000, qPrintable(QString::number(lost)));
        QCOMPARE(uint32_t(frames.size()) + lost, lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
        const auto gaps = CounterGaps(frames);
        QCOMPARE(gaps.size(), std::size_t(1));
        QCOMPARE(gaps[0].second, lost);
        QCOMPARE(FifoStates::Take(), (std::vector<uint8_t>{0, BrellFifoOverrun, 0}));
        QCOMPARE(lib.Status().FifoState, uint8_t(0));
    }

    // Frames nobody takes out any more, because the library goes down or the
    // adapter is opened again, count as lost: every frame carried is either
    // received or lost.
    void framesNobodyTookCountAsLost_data() {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("library down") << false;
        QTest::newRow("adapter opened again") << true;
    }
    void framesNobodyTookCountAsLost() {
        QFETCH(bool, reopen);
        SimLibrary lib;
        const QByteArray ini = "[Adapter1]\nSerial=SIM00001\nSource=load\n";
        QCOMPARE(Open(lib, ini, 1000), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        QThread::msleep(30);
        QCOMPARE(lib.DeviceClose(0), 0);
        TCanMsg some[10];
        QCOMPARE(lib.Receive(0, some, 10), 10); // a close still hands them over
        const uint32_t carried = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES);
        QVERIFY2(carried > 100, qPrintable(QString::number(carried)));
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST), 0u);
        if (reopen)
            QCOMPARE(lib.DeviceOpen(0, "Snr=SIM00001"), 0);
        else
            lib.DownDriver();
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST) + 10, carried);
    }

    // Frames the application sends take their turn at a frame boundary; the
    // load fills every gap, so the bus stays full.
    void sendingKeepsTheBusFull() {
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=load\nLoadDlc=8\n", 1000), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        std::vector<TCanMsg> rx;
        TCanMsg buf[512];
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 500) {
            TCanMsg m = Frame(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8});
            lib.Transmit(0, &m, 1);
            QThread::msleep(1);
            for (int n; (n = lib.Receive(0, buf, 512)) > 0;)
                rx.insert(rx.end(), buf, buf + n);
        }
        QCOMPARE(lib.SetMode(0, 0, 0), 0);
        const auto rest = Collect(lib, 20);
        rx.insert(rx.end(), rest.begin(), rest.end());
        const uint32_t sent = lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        QVERIFY2(sent > 200, qPrintable(QString::number(sent)));
        QCOMPARE(uint32_t(rx.size()) + sent, lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
        QVERIFY(CounterGaps(rx).empty());
        // Load and sent frames are alike (standard, 8 bytes).
        const double frameSec = ExpectedBits(false, 8) / 1e6;
        const double span = Seconds(rx.back()) - Seconds(rx.front());
        const double load = double(rx.size() + sent - 1) * frameSec / span;
        QVERIFY2(load > 0.97, qPrintable(QString::number(load)));
    }

    // The text CanDrvHwInfo hands out stays as it was after the next call.
    void hwInfoTextStaysValid() {
        SimLibrary lib;
        const QByteArray ini = "[Adapter1]\nSerial=AAA00001\nDescription=Adapter A\n"
                               "[Adapter2]\nSerial=BBB00002\nDescription=Adapter B\n";
        QCOMPARE(Open(lib, ini, 125, "AAA00001"), 0);
        const char* first = lib.HwInfo(0);
        QVERIFY(first);
        QCOMPARE(QByteArray(first), QByteArray("Snr=AAA00001;Description=Adapter A"));
        QCOMPARE(lib.DeviceClose(0), 0);
        QCOMPARE(lib.DeviceOpen(0, "Snr=BBB00002"), 0);
        QCOMPARE(QByteArray(lib.HwInfo(0)), QByteArray("Snr=BBB00002;Description=Adapter B"));
        QCOMPARE(QByteArray(first), QByteArray("Snr=AAA00001;Description=Adapter A"));
    }

    // The process ends while the library's worker is stuck in a callback:
    // when the callback returns, the worker still has its objects and its
    // code, and ends by itself (the helper tells by its exit code).
    void stuckWorkerAtProcessEnd() {
        const QByteArray ini = QFile::encodeName(dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=load\n"));
        const QByteArray library = QFile::encodeName(StandInLibraryPath());
        // posix_spawn rather than fork: this process has threads of its own.
        char* args[] = {const_cast<char*>(STUCK_WORKER_HELPER), const_cast<char*>(library.constData()),
                        const_cast<char*>(ini.constData()), nullptr};
        pid_t pid = 0;
        QCOMPARE(posix_spawn(&pid, STUCK_WORKER_HELPER, nullptr, nullptr, args, environ), 0);
        Watchdog dog(30, "the stuck-worker helper");
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void sendingDependsOnMode_data() {
        QTest::addColumn<uint8_t>("mode");
        QTest::addColumn<bool>("sent");
        QTest::newRow("normal") << uint8_t(1) << true;
        QTest::newRow("listen-only") << uint8_t(4) << false;
    }

    void sendingDependsOnMode() {
        QFETCH(uint8_t, mode);
        QFETCH(bool, sent);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=none\n", 125), 0);
        QCOMPARE(lib.SetMode(0, mode, 0x0FFF), 0);
        TCanMsg m = Frame(0x321, {1, 2, 3});
        QCOMPARE(lib.Transmit(0, &m, 1) == 0, sent);
        QTRY_COMPARE_WITH_TIMEOUT(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS), sent ? 1u : 0u, 1000);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_TX_REFUSED), sent ? 0u : 1u);
        // The adapter does not receive its own frames.
        QVERIFY(Collect(lib, 100).empty());
    }

    void obdRequestIsAnswered_data() {
        QTest::addColumn<uint32_t>("requestId");
        QTest::addColumn<uint8_t>("pid");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        // value: engine speed (256A+B)/4, speed A, coolant A-40
        QTest::newRow("engine speed, broadcast") << 0x7DFu << uint8_t(0x0C) << 4 << 700 << 4000;
        QTest::newRow("vehicle speed, physical") << 0x7E0u << uint8_t(0x0D) << 3 << 0 << 130;
        QTest::newRow("coolant") << 0x7DFu << uint8_t(0x05) << 3 << 15 << 95;
        QTest::newRow("unsupported pid") << 0x7DFu << uint8_t(0x42) << 0 << 0 << 0;
    }

    void obdRequestIsAnswered() {
        QFETCH(uint32_t, requestId);
        QFETCH(uint8_t, pid);
        QFETCH(int, length);
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TCanMsg req = Frame(requestId, {0x02, 0x01, pid, 0, 0, 0, 0, 0});
        QCOMPARE(lib.Transmit(0, &req, 1), 0);
        std::vector<TCanMsg> replies;
        for (const TCanMsg& m : Collect(lib, 300))
            if (m.Id == 0x7E8)
                replies.push_back(m);
        if (length == 0) {
            QVERIFY(replies.empty());
            return;
        }
        QCOMPARE(replies.size(), std::size_t(1));
        const TCanMsg& r = replies[0];
        QCOMPARE(int(r.Data[0]), length);
        QCOMPARE(int(r.Data[1]), 0x41);
        QCOMPARE(r.Data[2], pid);
        const int value = pid == 0x0C   ? ((r.Data[3] << 8) | r.Data[4]) / 4
                          : pid == 0x05 ? r.Data[3] - 40
                                        : r.Data[3];
        QVERIFY2(value >= minValue && value <= maxValue, qPrintable(QString::number(value)));
    }

    void replayKeepsOrderAndSpacing() {
        const QByteArray log = "(1717547797.692310) can0 0C1#0011223344556677\n"
                               "(1717547797.702310) can0 18FEF100#AABB\n"
                               "not a frame line\n"
                               "(1717547797.732310) can0 7DF#R\n"
                               "(1717547797.792310) can0 123#\n"
                               "(1717547797.842310) can0 456#01\n";
        dir.Write("drive.log", log);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=replay\nReplayFile=drive.log\n", 500), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        const auto frames = Collect(lib, 600);
        QVERIFY(frames.size() >= 7);
        const uint32_t ids[] = {0x0C1, 0x18FEF100, 0x7DF, 0x123, 0x456, 0x0C1, 0x18FEF100};
        const double offsetsMs[] = {0, 10, 40, 100, 150};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(frames[i].Id, ids[i]);
        for (int i = 1; i < 5; ++i) {
            const double ms = (Seconds(frames[i]) - Seconds(frames[0])) * 1000.0;
            QVERIFY2(qAbs(ms - offsetsMs[i]) < 3.0, qPrintable(QString("frame %1 at %2 ms").arg(i).arg(ms)));
        }
        QCOMPARE(frames[0].Flags, uint32_t(8));
        QCOMPARE(frames[0].Data[7], uint8_t(0x77));
        QCOMPARE(frames[1].Flags, uint32_t(CanMsgExtended | 2));
        QCOMPARE(frames[2].Flags & CanMsgRemote, uint32_t(CanMsgRemote));
        QCOMPARE(frames[3].Flags & CanMsgDlcMask, 0u);
    }

    // Logs that once hung the library: stamps that jump by 18 billion
    // seconds, a thousand frames within one microsecond. The bus keeps
    // running and every call returns; also with a receive buffer size far
    // beyond any sensible one.
    void hostileReplayKeepsLibraryResponsive_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("extraInit");
        QTest::newRow("huge jump") << QByteArray("(0.000000) can0 100#01\n(18000000000.000000) can0 100#02\n"
                                                 "(0.000100) can0 100#03\n")
                                   << QByteArray();
        QByteArray dense = "(0.000000) can0 100#01\n";
        for (int i = 0; i < 999; ++i)
            dense += "(0.000001) can0 100#02\n";
        QTest::newRow("dense") << dense << QByteArray(";CanRxDBufferSize=4000000000");
    }

    void hostileReplayKeepsLibraryResponsive() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, extraInit);
        dir.Write("hostile.log", log);
        Watchdog watchdog(30, "replay of a hostile log");
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\nSource=replay\nReplayFile=hostile.log\n", 1000,
                      "SIM00001", extraInit.constData()),
                 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        const auto frames = Collect(lib, 300);
        QVERIFY2(frames.size() > 10, qPrintable(QString::number(frames.size())));
        QCOMPARE(lib.Status().DriverState, uint8_t(8));
        QCOMPARE(lib.DeviceClose(0), 0);
    }

    // A small candump log of our own: its frames in order, extended and
    // remote frames as such, comment and CAN FD lines skipped.
    void replayOfRecordedLog() {
        const QString recorded = QStringLiteral(QUARVEL_SOURCE_DIR "/tests/can/fixtures/short-drive.log");
        QVERIFY(QFile::exists(recorded));
        const QByteArray ini =
            "[Adapter1]\nSerial=SIM00001\nSource=replay\nReplayFile=" + QFile::encodeName(recorded) + "\n";
        SimLibrary lib;
        QCOMPARE(Open(lib, ini, 500), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        const auto frames = Collect(lib, 300);
        QVERIFY(frames.size() > 10);
        // The frames of the log, in order.
        const uint32_t ids[] = {0x100, 0x18DAF110, 0x200, 0x100, 0x7DF, 0x3C0, 0x100, 0x18FEF100};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(frames[i].Id, ids[i]);
        QCOMPARE(frames[1].Flags, uint32_t(CanMsgExtended | 8));
        QCOMPARE(frames[2].Flags & CanMsgRemote, uint32_t(CanMsgRemote));
        QCOMPARE(frames[5].Data[0], uint8_t(0x5A));
    }

    void faults_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<uint8_t>("driverState");
        QTest::addColumn<uint8_t>("canState");
        QTest::newRow("unplugged") << QByteArray("UnplugAfterMs") << uint8_t(3) << uint8_t(0);
        QTest::newRow("error warning") << QByteArray("ErrorWarningAfterMs") << uint8_t(8) << uint8_t(2);
        QTest::newRow("error passive") << QByteArray("ErrorPassiveAfterMs") << uint8_t(8) << uint8_t(3);
        QTest::newRow("bus off") << QByteArray("BusOffAfterMs") << uint8_t(8) << uint8_t(4);
    }

    void faults() {
        QFETCH(QByteArray, key);
        QFETCH(uint8_t, driverState);
        QFETCH(uint8_t, canState);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=SIM00001\n" + key + "=200\n", 125), 0);
        QCOMPARE(lib.Status().DriverState, uint8_t(6));
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.Status().DriverState, uint8_t(8));
        QVERIFY(WaitStatus(lib, 2000, [&](const TBrellDeviceStatusRecord& s) {
            return s.DriverState == driverState && s.CanState == canState;
        }));
        if (canState == 4) {
            // Bus off: nothing moves until the controller is reset.
            Collect(lib, 50);
            QVERIFY(Collect(lib, 100).empty());
            QCOMPARE(lib.SetMode(0, 3, 0x000A), 0);
            QCOMPARE(lib.Status().CanState, uint8_t(0));
            QVERIFY(!Collect(lib, 200).empty());
        }
    }
};

QTEST_GUILESS_MAIN(TestBrellSim)
#include "tst_brellsim.moc"
