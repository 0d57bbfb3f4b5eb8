// The stand-in library with several adapters open at once, and CAN FD
// frames through its entry points: two simulated adapters on one bus see
// each other's frames; adapters on buses of their own keep their own
// FIFO, state, losses, speed and mode; FD frames reach an application only
// through the FD callback or CanReceiveFd, and are counted lost otherwise.
#include "CanTestSupport.h"
#include "frames/BitTiming.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <mutex>
#include <vector>

namespace {

// Receives by polling for a while.
std::vector<TCanFdMsg> CollectFd(SimLibrary& lib, uint32_t index, int ms) {
    std::vector<TCanFdMsg> all;
    TCanFdMsg buf[256];
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QThread::msleep(5);
        for (int n; (n = lib.ReceiveFd(index, buf, 256)) > 0;)
            all.insert(all.end(), buf, buf + n);
    }
    return all;
}

// What the callbacks got, with the index they named.
struct Events {
    static inline std::mutex m;
    static inline std::vector<std::pair<uint32_t, TCanMsg>> classic;
    static inline std::vector<std::pair<uint32_t, TCanFdMsg>> fd;
    static inline std::vector<std::pair<uint32_t, uint8_t>> driverStates;
    static void Classic(uint32_t index, TCanMsg* msgs, int32_t count) {
        std::lock_guard lock(m);
        for (int32_t i = 0; i < count; ++i)
            classic.emplace_back(index, msgs[i]);
    }
    static void Fd(uint32_t index, const TCanFdMsg* msgs, int32_t count) {
        std::lock_guard lock(m);
        for (int32_t i = 0; i < count; ++i)
            fd.emplace_back(index, msgs[i]);
    }
    static void Status(uint32_t index, const void* status) {
        std::lock_guard lock(m);
        driverStates.emplace_back(index, static_cast<const TBrellDeviceStatusRecord*>(status)->DriverState);
    }
    static void Clear() {
        std::lock_guard lock(m);
        classic.clear();
        fd.clear();
        driverStates.clear();
    }
    template <typename F> static auto Locked(F f) {
        std::lock_guard lock(m);
        return f();
    }
};

const QByteArray TwoOnOneBus = "[Adapter1]\nSerial=SIM00001\nSource=none\nBus=PT\n"
                               "[Adapter2]\nSerial=SIM00002\nSource=none\nBus=pt\n"
                               "[Adapter3]\nSerial=SIM00003\nSource=none\n";

} // namespace

class TestBrellSimAdapters : public QObject {
    Q_OBJECT

    SimConfigDir dir;

    bool Init(SimLibrary& lib, const QByteArray& ini) {
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=1000;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(dir.Ini(ini));
        return lib.InitDriver(init.constData()) == 0;
    }
    static int32_t Open(SimLibrary& lib, uint32_t index, const char* snr) {
        return lib.DeviceOpen(index, (QByteArray("Snr=") + snr + ";TimeStampMode=4").constData());
    }

private slots:
    void initTestCase() {
        SimLibrary lib;
        QVERIFY(lib.Ok() && lib.SetFdSpeed && lib.SetRxFdCallback && lib.TransmitFd && lib.ReceiveFd &&
                lib.TransmitCyclicFd);
    }
    void init() { Events::Clear(); }

    // As two adapters on one real bus: what one sends the other receives,
    // classic and FD alike, whole; nobody receives its own frames, and an
    // adapter on another bus nothing.
    void adaptersOnOneBusSeeEachOther() {
        SimLibrary lib;
        QVERIFY(Init(lib, TwoOnOneBus));
        for (uint32_t i : {0u, 3u, 7u})
            QCOMPARE(lib.SetFdSpeed(i, 500, 2000), 0);
        QCOMPARE(Open(lib, 3, "SIM00002"), 0);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QCOMPARE(Open(lib, 7, "SIM00003"), 0);
        for (uint32_t i : {0u, 3u, 7u})
            QCOMPARE(lib.SetMode(i, 1, 0x0FFF), 0);

        TCanMsg classic = Frame(0x123, {1, 2, 3});
        QCOMPARE(lib.Transmit(0, &classic, 1), 0);
        TCanFdMsg fd = FdFrame(0x18DAF110, {}, CanMsgFd | CanMsgBrs | CanMsgExtended, 64);
        for (int i = 0; i < 64; ++i)
            fd.Data[i] = uint8_t(i * 3);
        QCOMPARE(lib.TransmitFd(3, &fd, 1), 0);

        const auto at3 = CollectFd(lib, 3, 100);
        const auto at0 = CollectFd(lib, 0, 50);
        QVERIFY(CollectFd(lib, 7, 10).empty());
        QCOMPARE(at3.size(), std::size_t(1));
        QCOMPARE(at3[0].Id, 0x123u);
        QCOMPARE(at3[0].Flags, 3u); // classic, length code 3
        QCOMPARE(int(at3[0].Length), 3);
        QCOMPARE(at3[0].Data[2], uint8_t(3));
        QCOMPARE(at0.size(), std::size_t(1));
        QCOMPARE(at0[0].Flags, uint32_t(CanMsgFd | CanMsgBrs | CanMsgExtended | 15));
        QCOMPARE(int(at0[0].Length), 64);
        QCOMPARE(std::memcmp(at0[0].Data, fd.Data, 64), 0);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS, 0), 1u);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS, 3), 1u);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_BUS_FRAMES, 0), 2u);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_BUS_FRAMES, 7), 0u);

        // One leaves; the other stays on the bus.
        QCOMPARE(lib.DeviceClose(3), 0);
        QCOMPARE(lib.Status(3).DriverState, uint8_t(BrellDrvLoaded));
        QCOMPARE(lib.Status(0).DriverState, uint8_t(BrellDrvRunning));
        QCOMPARE(lib.Transmit(0, &classic, 1), 0);
        QTRY_COMPARE(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS, 0), 2u);
    }

    // The vehicle of one adapter is a node of the shared bus: both receive
    // it, each with time stamps from its own opening; its answers too.
    void aSourceIsANodeOfTheSharedBus() {
        SimLibrary lib;
        QVERIFY(Init(lib, "[Adapter1]\nSerial=SIM00001\nBus=body\n"
                          "[Adapter2]\nSerial=SIM00002\nSource=none\nBus=body\n"));
        lib.SetSpeed(0, 500);
        lib.SetSpeed(1, 500);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QThread::msleep(200);
        QCOMPARE(Open(lib, 1, "SIM00002"), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(1, 1, 0x0FFF), 0);
        TCanMsg request = Frame(0x7DF, {0x02, 0x01, 0x0D, 0, 0, 0, 0, 0});
        QCOMPARE(lib.Transmit(1, &request, 1), 0);
        QThread::msleep(300);
        QCOMPARE(lib.SetMode(0, 0, 0), 0);
        QCOMPARE(lib.SetMode(1, 0, 0), 0);
        const auto at0 = CollectFd(lib, 0, 20);
        const auto at1 = CollectFd(lib, 1, 20);
        const auto count = [](const std::vector<TCanFdMsg>& v, uint32_t id) {
            return std::count_if(v.begin(), v.end(), [id](const TCanFdMsg& m) { return m.Id == id; });
        };
        QVERIFY(count(at0, 0x0C0) >= 20);
        QVERIFY(qAbs(count(at0, 0x0C0) - count(at1, 0x0C0)) <= 2);
        QCOMPARE(count(at0, 0x7DF), 1); // the request, from the other adapter
        QCOMPARE(count(at1, 0x7DF), 0);
        QCOMPARE(count(at0, 0x7E8), 1); // the vehicle's answer reaches both
        QCOMPARE(count(at1, 0x7E8), 1);
        // The same frame, stamped from each adapter's opening.
        const auto first = [](const std::vector<TCanFdMsg>& v, uint32_t id) {
            return *std::find_if(v.begin(), v.end(), [id](const TCanFdMsg& m) { return m.Id == id; });
        };
        const double offset = Seconds(first(at0, 0x7E8)) - Seconds(first(at1, 0x7E8));
        QVERIFY2(offset > 0.18 && offset < 0.5, qPrintable(QString::number(offset)));
    }

    // Adapters on buses of their own: each index has its own speed, mode,
    // filter, FIFO and loss count, and its events name it.
    void adaptersKeepTheirOwnState() {
        SimLibrary lib;
        QVERIFY(Init(lib, "[Adapter1]\nSerial=SIM00001\n[Adapter2]\nSerial=SIM00002\nSource=load\nLoadDlc=8\n"
                          "LoadId=0x300\n"));
        lib.SetStatusCallback(&Events::Status);
        lib.SetEvents(0x0002);
        lib.SetSpeed(0, 125);
        lib.SetSpeed(1, 1000);
        QCOMPARE(Open(lib, 0, ""), 0); // without a serial number: the first one nobody has open
        QCOMPARE(Open(lib, 1, ""), 0);
        QCOMPARE(Open(lib, 2, "SIM00001"), -2); // open under index 0 already
        QVERIFY(lib.Notices().join("").contains("bereits unter Index 0"));
        QCOMPARE(Open(lib, BRELL_MAX_ADAPTERS, "SIM00001"), -1);
        uint16_t kbits = 0;
        QCOMPARE(lib.Get(1, BRELLSIM_OBJ_SPEED_KBITS, 0, &kbits, sizeof kbits), 2);
        QCOMPARE(kbits, uint16_t(1000));
        QCOMPARE(lib.SetFilter(0, 0x0C0, 0x7FF), 0); // index 0 keeps only the engine speed
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(1, 4, 0x0FFF), 0);
        const auto engine = CollectFd(lib, 0, 200);
        QVERIFY(!engine.empty());
        QVERIFY(std::all_of(engine.begin(), engine.end(), [](const TCanFdMsg& m) { return m.Id == 0x0C0; }));
        // The full bus of index 1 overruns its FIFO; index 0 loses nothing.
        QTRY_VERIFY(lib.Counter(BRELL_OBJ_RX_FIFO_LOST, 1) > 0);
        QCOMPARE(lib.Status(1).FifoState, uint8_t(BrellFifoOverrun));
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST, 0), 0u);
        QCOMPARE(lib.Status(0).FifoState, uint8_t(0));
        const auto load = CollectFd(lib, 1, 20);
        QVERIFY(!load.empty() && load[0].Id == 0x300);
        // Stopping one stops only that one.
        QCOMPARE(lib.SetMode(1, 0, 0), 0);
        QCOMPARE(lib.Status(1).DriverState, uint8_t(BrellDrvOnline));
        QCOMPARE(lib.Status(0).DriverState, uint8_t(BrellDrvRunning));
        TCanMsg m = Frame(0x100, {1});
        QCOMPARE(lib.Transmit(1, &m, 1), -3);
        QCOMPARE(lib.Transmit(0, &m, 1), 0);
        QCOMPARE(QByteArray(lib.HwInfo(1)), QByteArray("Snr=SIM00002;Description=Brell-CAN Simulator"));
        QTRY_VERIFY(Events::Locked([] {
            auto& s = Events::driverStates;
            return std::count(s.begin(), s.end(), std::pair<uint32_t, uint8_t>(1, BrellDrvOnline)) == 2 &&
                   std::count(s.begin(), s.end(), std::pair<uint32_t, uint8_t>(0, BrellDrvRunning)) == 1;
        }));
    }

    // Two adapters on one bus run at its rates; one set otherwise stays closed.
    void aSharedBusHasOneSetOfRates() {
        SimLibrary lib;
        QVERIFY(Init(lib, TwoOnOneBus));
        QCOMPARE(lib.SetFdSpeed(0, 500, 2000), 0);
        QCOMPARE(lib.SetFdSpeed(1, 500, 0), 0);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QCOMPARE(Open(lib, 1, "SIM00002"), -8);
        QVERIFY2(lib.Notices().join("").contains("„pt“ läuft mit 500 kBit/s und der Datenrate 2000 kBit/s"),
                 qPrintable(lib.Notices().join("")));
        QCOMPARE(lib.SetFdSpeed(1, 500, 2000), 0);
        QCOMPARE(Open(lib, 1, "SIM00002"), 0);
    }

    // An FD frame goes only on a bus that carries them; the rates come from
    // the application, else from the configuration's DataBitRate.
    void fdFramesNeedAnFdBus_data() {
        QTest::addColumn<QByteArray>("dataBitRate");
        QTest::addColumn<int>("setData"); // -1: CanSetSpeed only
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("busData");
        QTest::newRow("classic bus") << QByteArray() << -1 << -4 << 0u;
        QTest::newRow("FD bus by configuration") << QByteArray("DataBitRate=4000\n") << -1 << 0 << 4000u;
        QTest::newRow("FD bus by the application") << QByteArray() << 2000 << 0 << 2000u;
        QTest::newRow("the application's classic choice wins")
            << QByteArray("DataBitRate=4000\n") << 0 << -4 << 0u;
    }

    void fdFramesNeedAnFdBus() {
        QFETCH(QByteArray, dataBitRate);
        QFETCH(int, setData);
        QFETCH(int, result);
        QFETCH(uint, busData);
        SimLibrary lib;
        QVERIFY(Init(lib, "[Adapter1]\nSerial=SIM00001\nSource=none\n" + dataBitRate));
        if (setData < 0)
            QCOMPARE(lib.SetSpeed(0, 500), 0);
        else
            QCOMPARE(lib.SetFdSpeed(0, 500, uint32_t(setData)), 0);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_DATA_KBITS), busData);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const TCanFdMsg frames[2] = {FdFrame(0x100, {1}, 0), FdFrame(0x101, {1, 2, 3, 4, 5, 6, 7, 8, 9})};
        QCOMPARE(lib.TransmitFd(0, frames, 2), result);
        QTRY_COMPARE(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS), result == 0 ? 2u : 1u); // the classic one goes
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_TX_REFUSED), result == 0 ? 0u : 1u);
    }

    void ratesOutsideTheLimitsAreRefused_data() {
        QTest::addColumn<uint>("nominal");
        QTest::addColumn<uint>("data");
        QTest::addColumn<QString>("why");
        QTest::newRow("no nominal rate") << 0u << 0u << "Die Bitrate 0 kBit/s ist nicht möglich";
        QTest::newRow("nominal above 1 Mbit/s") << 2000u << 0u << "Die Bitrate 2000 kBit/s";
        QTest::newRow("data below nominal") << 500u << 250u << "Die Datenrate 250 kBit/s ist nicht möglich";
        QTest::newRow("data above 10 Mbit/s") << 1000u << 12000u << "Die Datenrate 12000 kBit/s";
    }

    void ratesOutsideTheLimitsAreRefused() {
        QFETCH(uint, nominal);
        QFETCH(uint, data);
        QFETCH(QString, why);
        SimLibrary lib;
        QVERIFY(Init(lib, "[Adapter1]\nSerial=SIM00001\n"));
        lib.Notices();
        QVERIFY(lib.SetFdSpeed(0, nominal, data) < 0);
        const QStringList notices = lib.Notices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(why), qPrintable(notices[0]));
        QCOMPARE(lib.SetFdSpeed(BRELL_MAX_ADAPTERS, 500, 2000), -1);
    }

    // With the FD callback every frame comes through it; without, an FD
    // frame is never cut into a TCanMsg: lost, counted, said once.
    void fdFramesAndTheClassicCallback_data() {
        QTest::addColumn<bool>("fdCallback");
        QTest::newRow("classic callback only") << false;
        QTest::newRow("FD callback set") << true;
    }

    void fdFramesAndTheClassicCallback() {
        QFETCH(bool, fdCallback);
        SimLibrary lib;
        QVERIFY(Init(lib, TwoOnOneBus));
        lib.SetRxCallback(&Events::Classic);
        if (fdCallback)
            lib.SetRxFdCallback(&Events::Fd);
        lib.SetEvents(0x0008);
        lib.SetFdSpeed(0, 1000, 8000);
        lib.SetFdSpeed(2, 1000, 8000);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QCOMPARE(Open(lib, 2, "SIM00002"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(2, 1, 0x0FFF), 0);
        lib.Notices();
        const TCanFdMsg frames[4] = {FdFrame(0x10, {1}, 0), FdFrame(0x11, {1, 2}),
                                     FdFrame(0x12, {}, CanMsgFd | CanMsgBrs, 48), FdFrame(0x13, {3}, 0)};
        for (int round = 0; round < 2; ++round)
            QCOMPARE(lib.TransmitFd(0, frames, 4), 0);
        QTRY_COMPARE(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS), 8u);
        QTRY_COMPARE(Events::Locked([] { return Events::classic.size() + Events::fd.size(); }),
                     std::size_t(fdCallback ? 8 : 4));
        QThread::msleep(20);
        const auto classic = Events::Locked([] { return Events::classic; });
        const auto fd = Events::Locked([] { return Events::fd; });
        if (fdCallback) {
            QVERIFY(classic.empty());
            QCOMPARE(fd.size(), std::size_t(8));
            QCOMPARE(fd[2].first, 2u);
            QCOMPARE(fd[2].second.Id, 0x12u);
            QCOMPARE(int(fd[2].second.Length), 48);
        } else {
            QVERIFY(fd.empty());
            QCOMPARE(classic.size(), std::size_t(4));
            QCOMPARE(classic[1].first, 2u);
            QCOMPARE(classic[1].second.Id, 0x13u);
        }
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST, 2), fdCallback ? 0u : 4u);
        QCOMPARE(lib.Status(2).FifoState, uint8_t(0)); // the FIFO did not overflow
        const QStringList notices = lib.Notices();
        QCOMPARE(notices.size(), fdCallback ? 0 : 1);
        if (!fdCallback)
            QVERIFY(notices[0].contains("nur klassische CAN-Nachrichten"));

        // Polling: CanReceive counts what it cannot hold; CanReceiveFd takes all.
        lib.SetEvents(0x0800);
        QCOMPARE(lib.TransmitFd(0, frames, 4), 0);
        QTRY_COMPARE(lib.ReceiveGetCount(2), 4u);
        TCanMsg polled[4];
        QCOMPARE(lib.Receive(2, polled, 4), 2);
        QCOMPARE(polled[1].Id, 0x13u);
        QCOMPARE(lib.Counter(BRELL_OBJ_RX_FIFO_LOST, 2), fdCallback ? 2u : 6u);
    }

    // Frames go onto the bus no faster than the two bit rates allow.
    void fdFramesTakeTheirTimeOnTheBus() {
        SimLibrary lib;
        QVERIFY(Init(lib, TwoOnOneBus));
        lib.SetFdSpeed(0, 500, 2000);
        lib.SetFdSpeed(1, 500, 2000);
        QCOMPARE(Open(lib, 0, "SIM00001"), 0);
        QCOMPARE(Open(lib, 1, "SIM00002"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(1, 1, 0x0FFF), 0);
        std::vector<TCanFdMsg> burst(100, FdFrame(0x200, {}, CanMsgFd | CanMsgBrs, 64));
        QCOMPARE(lib.TransmitFd(0, burst.data(), int32_t(burst.size())), 0);
        const auto got = CollectFd(lib, 1, 150);
        QCOMPARE(got.size(), burst.size());
        const double frameSec = frames::FrameTimeNs({false, false, true, true, 64}, 500000, 2000000) / 1e9;
        QCOMPARE(frameSec, 344e-6);
        for (std::size_t i = 1; i < got.size(); ++i)
            QVERIFY(qAbs(Seconds(got[i]) - Seconds(got[i - 1]) - frameSec) < 2e-6);
    }
};

QTEST_GUILESS_MAIN(TestBrellSimAdapters)
#include "tst_brellsim_adapters.moc"
