// The driver component against the real stand-in library: loading, the
// results of StartDriver, the property writers, the hand-over of the
// library's callbacks to the GUI thread, shutdown, and the loss accounting.
#include "can/BrellCanDrv.h"

#include "CanTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Records what the handlers see and whether they ever overlap.
struct HandlerProbe {
    int depth = 0;
    int maxDepth = 0;
    bool offGuiThread = false;
    int rxEvents = 0;
    long frames = 0;
    int maxBatch = 0;
    std::vector<uint8_t> driverStates;

    void Enter() {
        maxDepth = std::max(maxDepth, ++depth);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offGuiThread = true;
    }
    void Leave() { --depth; }
};

} // namespace

class TestBrellCanDriver : public QObject {
    Q_OBJECT

    SimConfigDir dir;

    // A component set up like the main window's, pointed at the stand-in.
    void Setup(TBrellCAN& c, const QByteArray& ini) {
        c.SetLibraryPath(StandInLibraryPath());
        c.SetCfgFile(dir.Ini(ini));
        c.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
        c.SetPnPEnable(false);
        c.SetRxDFifoSize(10000);
        c.SetOpenStr("TimeStampMode=4");
        c.SetDeviceSnr("SIM00001");
    }

private slots:
    void startDriverFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("initExtra");
        QTest::addColumn<QString>("snr");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("no library") << "/nonexistent/libbrellapi.so"
                                    << ""
                                    << "SIM00001" << -1 << false;
        QTest::newRow("an entry point missing") << INCOMPLETE_LIBRARY << ""
                                                << "SIM00001" << -1 << false;
        QTest::newRow("init refused") << StandInLibraryPath() << "SimRefuseInit=1"
                                      << "SIM00001" << -1 << false;
        QTest::newRow("unknown serial") << StandInLibraryPath() << ""
                                        << "NOPE" << -2 << true;
    }

    // A failure leaves nothing loaded (except after a failed open); the next
    // call with a good setting starts from the beginning and succeeds.
    void startDriverFailures() {
        QFETCH(QString, path);
        QFETCH(QString, initExtra);
        QFETCH(QString, snr);
        QFETCH(int, result);
        QFETCH(bool, loaded);
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=none\n");
        c.SetLibraryPath(path);
        c.SetInitParameterStr(initExtra);
        c.SetDeviceSnr(snr);
        QCOMPARE(c.StartDriver(), result);
        QCOMPARE(c.IsLoaded(), loaded);
        QCOMPARE(c.CloseAdapter(), -1); // nothing open either way
        c.SetLibraryPath(StandInLibraryPath());
        c.SetInitParameterStr(QString());
        c.SetDeviceSnr("SIM00001");
        QCOMPARE(c.StartDriver(), 0);
        QVERIFY(c.IsLoaded());
        QCOMPARE(c.CloseAdapter(), 0);
        c.StopDriver();
        QVERIFY(!c.IsLoaded());
    }

    void findsLibrary() {
        // Tests run from the folder the application and the library are built into.
        QCOMPARE(TBrellCAN::FindLibrary(),
                 QDir(QCoreApplication::applicationDirPath()).filePath("libbrellapi.so"));
        QVERIFY(TBrellCAN::IsAdapterLibrary(StandInLibraryPath()));
        QVERIFY(!TBrellCAN::IsAdapterLibrary("libm.so.6")); // loads, but is no adapter library
        QVERIFY(!TBrellCAN::IsAdapterLibrary("/nonexistent/libbrellapi.so"));
        QVERIFY(!TBrellCAN::IsAdapterLibrary(QString()));

        // Installed under a prefix of its own: bin/ beside lib/can-quarvel/.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath("bin") && QDir(prefix.path()).mkpath("lib/can-quarvel"));
        const QString installed = prefix.filePath("lib/can-quarvel/libbrellapi.so");
        QVERIFY(QFile::copy(StandInLibraryPath(), installed));
        QCOMPARE(TBrellCAN::FindLibrary(prefix.filePath("bin")), installed);
        // One beside the executable comes first.
        QVERIFY(QFile::copy(StandInLibraryPath(), prefix.filePath("bin/libbrellapi.so")));
        QCOMPARE(TBrellCAN::FindLibrary(prefix.filePath("bin")), prefix.filePath("bin/libbrellapi.so"));
    }

    void loadsByTreiberName() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=none\n");
        c.SetLibraryPath(QString());
        QString name = StandInLibraryPath();
        name.chop(3); // without ".so"
        c.SetTreiberName(name);
        QCOMPARE(c.StartDriver(), 0);
        c.StopDriver();
    }

    // The library sees exactly the strings the component builds.
    void passesItsStrings() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=none\n");
        QCOMPARE(c.StartDriver(), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        char text[512];
        QVERIFY(lib.Get(0, BRELLSIM_OBJ_INIT_STRING, 0, text, sizeof text) > 0);
        QCOMPARE(QByteArray(text), c.BuildInitString());
        QVERIFY(lib.Get(0, BRELLSIM_OBJ_OPTIONS_STRING, 0, text, sizeof text) > 0);
        QCOMPARE(QByteArray(text), QByteArray("AutoConnect=0"));
        QVERIFY(lib.Get(0, BRELLSIM_OBJ_OPEN_STRING, 0, text, sizeof text) > 0);
        QCOMPARE(QByteArray(text), QByteArray("Snr=SIM00001;TimeStampMode=4"));
        c.StopDriver();
    }

    void writersCallLibraryOnlyOnChange() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=none\n");
        QCOMPARE(c.StartDriver(), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        const uint32_t speedCalls = lib.Counter(BRELLSIM_OBJ_SET_SPEED_CALLS);
        const uint32_t eventCalls = lib.Counter(BRELLSIM_OBJ_SET_EVENTS_CALLS);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_SPEED_KBITS), 125u);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_EVENT_ENABLES), 0x0Au);
        c.SetCanSpeed(c.CanSpeed());
        c.SetEventMasks(c.EventMasks());
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_SET_SPEED_CALLS), speedCalls);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_SET_EVENTS_CALLS), eventCalls);
        c.SetCanSpeed(CAN_500K_BIT);
        c.SetEventMasks({PNP_CHANGE_EVENT});
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_SET_SPEED_CALLS), speedCalls + 1);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_SPEED_KBITS), 500u);
        QCOMPARE(lib.Counter(BRELLSIM_OBJ_EVENT_ENABLES), 0x01u);
        c.StopDriver();
    }

    // Frames and status reach the handlers on the GUI thread, one handler at
    // a time, in the library's batches.
    void eventsArriveOnGuiThread() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=vehicle\n");
        c.SetCanSpeed(CAN_500K_BIT);
        HandlerProbe probe;
        SimLibrary lib(StandInLibraryPath(), true);
        connect(&c, &TBrellCAN::OnCanRxDEvent, this, [&](uint32_t, const TCanFrame* msg, int32_t count) {
            probe.Enter();
            ++probe.rxEvents;
            probe.frames += count;
            probe.maxBatch = std::max(probe.maxBatch, int(count));
            for (int i = 0; i < count; ++i)
                QVERIFY(msg[i].Id != 0 && msg[i].Dlc <= 8 && msg[i].Channel == 0);
            probe.Leave();
        });
        connect(&c, &TBrellCAN::OnCanStatusEvent, this, [&](uint32_t, TDeviceStatus s) {
            probe.Enter();
            probe.driverStates.push_back(s.DriverState);
            probe.Leave();
        });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QTRY_VERIFY_WITH_TIMEOUT(probe.frames > 200, 3000);
        {
            Watchdog dog(10, "StopDriver");
            c.StopDriver();
        }
        QVERIFY(!probe.offGuiThread);
        QCOMPARE(probe.maxDepth, 1);
        QVERIFY(probe.maxBatch <= 50);
        QCOMPARE(probe.driverStates, (std::vector<uint8_t>{BrellDrvOnline, BrellDrvRunning}));
    }

    // Two library threads calling back at once take turns; the records are
    // copied, so the callers may reuse them at once; a call on the GUI
    // thread itself is queued like any other; count 0 delivers nothing.
    void handOverIsSerialised() {
        TBrellCAN c;
        HandlerProbe probe;
        bool mixed = false;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t index, const TCanFrame* msg, int32_t count) {
                    probe.Enter();
                    ++probe.rxEvents;
                    probe.frames += count;
                    for (int i = 0; i < count; ++i)
                        mixed |= msg[i].Id != index; // each caller fills its frames with its own index
                    QThread::usleep(20);             // widen the window for an overlap
                    probe.Leave();
                });
        constexpr int Calls = 300;
        std::atomic<int> done{0};
        auto caller = [&](uint32_t tag) {
            TCanMsg msgs[3];
            for (int i = 0; i < Calls; ++i) {
                for (TCanMsg& m : msgs)
                    m = Frame(tag, {uint8_t(i)});
                TBrellCAN::RxCallback(tag, msgs, 3);
                for (TCanMsg& m : msgs)
                    m.Id = 0xFFFF; // the component keeps its own copy
            }
            ++done;
        };
        Watchdog dog(20, "two calling threads");
        std::thread a(caller, 1u), b(caller, 2u);
        QTRY_COMPARE_WITH_TIMEOUT(done.load(), 2, 15000);
        a.join();
        b.join();
        QTRY_COMPARE(probe.rxEvents, 2 * Calls);
        QCOMPARE(probe.frames, long(2 * Calls * 3));
        QVERIFY(!mixed);
        QCOMPARE(probe.maxDepth, 1);
        QVERIFY(!probe.offGuiThread);

        // On the GUI thread: delivered at the next turn of the event loop.
        TCanMsg own = Frame(7, {1});
        TBrellCAN::RxCallback(7, &own, 1);
        QCOMPARE(probe.rxEvents, 2 * Calls);
        QTRY_COMPARE(probe.rxEvents, 2 * Calls + 1);
        // Count 0 (or less) raises the event without records.
        std::thread zero([] {
            TBrellCAN::RxCallback(0, nullptr, 0);
            TBrellCAN::RxCallback(0, nullptr, -5);
        });
        QTRY_COMPARE_WITH_TIMEOUT(probe.rxEvents, 2 * Calls + 3, 5000);
        zero.join();
        QCOMPARE(probe.frames, long(2 * Calls * 3 + 1));
    }

    // StopDriver handles no event while it waits, so a click on "Verbinden"
    // (here a timer) cannot start the driver again in the middle of the
    // shutdown. What arrived before the stop is still delivered afterwards.
    void stopDriverHandlesNoEvents() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=load\n");
        c.SetCanSpeed(CAN_1M_BIT);
        long frames = 0;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { frames += n; });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 4, 0x0FFF), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        // The event loop does not run: frames wait in the component.
        QThread::msleep(200);
        QCOMPARE(c.SelectMode(0, 0, 0), 0); // the bus stops
        QElapsedTimer t;
        t.start();
        while ((lib.EventStatus() == 0 || lib.Counter(BRELLSIM_OBJ_BUS_FRAMES) == 0) && t.elapsed() < 3000)
            QThread::msleep(1);
        QThread::msleep(20);
        // What the bus carried, but the adapter's own frame, which it does not receive.
        const uint32_t onBus = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES) - lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        QVERIFY(onBus > 1000);
        QCOMPARE(frames, 0L);

        bool stopping = true, startedDuringStop = false;
        int restart = -99;
        QTimer::singleShot(0, this, [&] {
            startedDuringStop = stopping;
            restart = c.StartDriver();
        });
        {
            Watchdog dog(10, "StopDriver");
            c.StopDriver();
        }
        stopping = false;
        QVERIFY(!c.IsLoaded());
        QTRY_COMPARE(restart, 0);
        QVERIFY(!startedDuringStop);
        QVERIFY(c.IsLoaded());
        QTRY_COMPARE(frames, long(onBus));
        QCOMPARE(c.RxLoss().Frames(), 0u);
        c.StopDriver();
    }

    // What the library still holds when the driver stops was received all the
    // same: it is handed over afterwards, not dropped with the library.
    void stopDriverHandsOverWhatTheLibraryHolds() {
        TBrellCAN c;
        // The worker stops handing frames over; a transmit still moves the bus.
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=load\nStallAfterMs=50\nStallForMs=5000\n");
        c.SetCanSpeed(CAN_1M_BIT);
        long frames = 0;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { frames += n; });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QTest::qWait(150);
        TCanMsg m{0x7FF, 0, {}, 0, 0};
        QCOMPARE(c.SendMessages(0, &m, 1), 0);
        QCOMPARE(c.CloseAdapter(), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        // What the bus carried, but the adapter's own frame, which it does not receive.
        const uint32_t onBus = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES) - lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        QVERIFY2(lib.ReceiveGetCount(0) > 1000, qPrintable(QString::number(lib.ReceiveGetCount(0))));
        {
            Watchdog dog(10, "StopDriver with a stalled worker");
            c.StopDriver();
        }
        QTRY_COMPARE(frames, long(onBus));
        QCOMPARE(c.RxLoss().Frames(), 0u);
    }

    // A close returns once the adapter's frames are in the queue and the
    // tap: those the library still hands over after the close, or, while
    // its worker stands still, those the driver takes itself.
    void closeHandsOverTheAdaptersFrames_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("delivered") << QByteArray("[Adapter1]\nSerial=SIM00001\nSource=load\n");
        QTest::newRow("worker stalled")
            << QByteArray("[Adapter1]\nSerial=SIM00001\nSource=load\nStallAfterMs=50\nStallForMs=5000\n");
    }
    void closeHandsOverTheAdaptersFrames() {
        QFETCH(QByteArray, ini);
        struct TCountingTap : TFrameTap {
            std::atomic<long> Frames{0};
            void Take(const TCanFrame*, int32_t count, int64_t) noexcept override { Frames += count; }
        };
        TBrellCAN c;
        Setup(c, ini);
        c.SetCanSpeed(CAN_1M_BIT);
        auto tap = std::make_shared<TCountingTap>();
        c.SetFrameTap(tap);
        long frames = 0;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { frames += n; });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QTest::qWait(150);
        QCOMPARE(c.CloseAdapter(0u), 0);
        const long tapped = tap->Frames;
        SimLibrary lib(StandInLibraryPath(), true);
        const long onBus = long(lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
        QCOMPARE(lib.ReceiveGetCount(0), 0u);
        QVERIFY2(onBus > 1000, qPrintable(QString::number(onBus)));
        QCOMPARE(tapped, onBus);
        QTRY_COMPARE(frames, onBus);
        QCOMPARE(c.RxLoss().Frames(), 0u);
        Watchdog dog(10, "StopDriver with a stalled worker");
        c.StopDriver();
    }

    // The transmit for other threads says how many frames the adapter took:
    // none while nothing can go out, the first ones until its queue is full.
    void transmitSaysHowManyFramesTheAdapterTook() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=none\n");
        c.SetCanSpeed(CAN_10K_BIT); // a frame takes milliseconds: the queue stays full
        c.SetTxDFifoSize(4);
        TCanFrame frames[10] = {};
        QCOMPARE(c.Transmit(frames, 10), 0); // no library
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.Transmit(frames, 10), 0); // the bus has not started
        QCOMPARE(c.SelectMode(0, 4, 0x0FFF), 0);
        QCOMPARE(c.Transmit(frames, 10), 0); // listening only
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QCOMPARE(c.Transmit(frames, 10), 4);
        QCOMPARE(c.Transmit(frames, 1), 0);
        c.StopDriver();
    }

    // Each frame goes to the adapter of its channel, a CAN FD frame through
    // the library's FD entry point: a classic bus refuses it, an FD bus
    // takes it; a channel without an open adapter takes nothing.
    void transmitSendsEachFrameToItsChannel_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("result");
        QTest::newRow("classic bus") << QByteArray("[Adapter1]\nSerial=SIM00001\nSource=none\n") << 1 << -4;
        QTest::newRow("FD bus") << QByteArray("[Adapter1]\nSerial=SIM00001\nSource=none\nDataBitRate=2000\n")
                                << 3 << 0;
    }
    void transmitSendsEachFrameToItsChannel() {
        QFETCH(QByteArray, ini);
        QFETCH(int, taken);
        QFETCH(int, result);
        TBrellCAN c;
        Setup(c, ini);
        c.SetCanSpeed(CAN_500K_BIT);
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        uint8_t bytes[64] = {1, 2, 3};
        const TCanFrame frames[3] = {frames::ClassicFrame(0x100, false, false, 3, bytes),
                                     frames::FdFrame(0x101, false, MsgFlagBrs, 64, bytes),
                                     frames::ClassicFrame(0x102, true, false, 8, bytes)};
        QCOMPARE(c.Transmit(frames, 3), taken);
        QCOMPARE(c.SendFrames(frames, 3), result);
        TCanFrame elsewhere = frames[0];
        elsewhere.Channel = 1; // no adapter open under index 1
        QCOMPARE(c.Transmit(&elsewhere, 1), 0);
        QVERIFY(c.SendFrames(&elsewhere, 1) < 0);
        c.StopDriver();
    }

    // A queue that overflows counts what it could not take, in one episode;
    // stopping and destroying the component with a full queue do not hang.
    void shutdownWithAFullQueue() {
        auto* c = new TBrellCAN(nullptr, 1024);
        Setup(*c, "[Adapter1]\nSerial=SIM00001\nSource=load\n");
        c->SetCanSpeed(CAN_1M_BIT);
        long frames = 0;
        connect(c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { frames += n; });
        QCOMPARE(c->StartDriver(), 0);
        QCOMPARE(c->SelectMode(0, 4, 0x0FFF), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        QThread::msleep(300); // about 6000 frames for a queue of 1024
        QCOMPARE(c->SelectMode(0, 0, 0), 0);
        QThread::msleep(50);
        // What the bus carried, but the adapter's own frame, which it does not receive.
        const uint32_t onBus = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES) - lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        {
            Watchdog dog(10, "StopDriver with a full queue");
            c->StopDriver();
        }
        QTRY_VERIFY(!c->EventsPending());
        const TRxLoss loss = c->RxLoss();
        QCOMPARE(frames, 1024L);
        QCOMPARE(loss.QueueFrames + uint64_t(frames), uint64_t(onBus));
        QCOMPARE(loss.QueueEpisodes, 1u);
        QCOMPARE(loss.LibraryFrames, 0u);

        // Full again, then destroyed while the library goes on.
        QCOMPARE(c->StartDriver(), 0);
        QCOMPARE(c->SelectMode(0, 4, 0x0FFF), 0);
        QThread::msleep(150);
        {
            Watchdog dog(10, "destroying a component with a full queue");
            delete c;
        }
        lib.DownDriver();
    }

    // A receive FIFO overrun in the library (its worker was late) is counted
    // with the library's own figure, once per episode, and nothing else is
    // missing.
    void libraryOverrunIsCounted() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=load\nStallAfterMs=100\nStallForMs=300\n");
        c.SetCanSpeed(CAN_1M_BIT);
        c.SetRxDFifoSize(2000);
        long frames = 0;
        std::vector<uint8_t> fifoStates;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { frames += n; });
        connect(&c, &TBrellCAN::OnCanStatusEvent, this,
                [&](uint32_t, TDeviceStatus s) { fifoStates.push_back(s.FifoState); });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 4, 0x0FFF), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        QTest::qWait(800);
        QCOMPARE(c.SelectMode(0, 0, 0), 0);
        QTest::qWait(100);
        // What the bus carried, but the adapter's own frame, which it does not receive.
        const uint32_t onBus = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES) - lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        const uint32_t fifoLost = lib.Counter(BRELL_OBJ_RX_FIFO_LOST);
        QVERIFY2(fifoLost > 1000, qPrintable(QString::number(fifoLost)));
        const TRxLoss loss = c.RxLoss();
        QCOMPARE(loss.LibraryFrames, uint64_t(fifoLost));
        QCOMPARE(loss.LibraryEpisodes, 1u);
        QCOMPARE(loss.QueueFrames, 0u);
        QCOMPARE(uint64_t(frames) + fifoLost, uint64_t(onBus));
        QVERIFY(std::count(fifoStates.begin(), fifoStates.end(), BrellFifoOverrun) == 1);
        QCOMPARE(fifoStates.back(), uint8_t(0));
        c.StopDriver();
    }

    // Handlers may call into the library: close on adapter loss, transmit,
    // even stop the driver.
    void handlersMayCallIntoLibrary() {
        TBrellCAN c;
        Setup(c, "[Adapter1]\nSerial=SIM00001\nSource=vehicle\nUnplugAfterMs=300\n");
        std::vector<uint8_t> states;
        int closeResults = 0, sends = 0;
        connect(&c, &TBrellCAN::OnCanStatusEvent, this, [&](uint32_t, TDeviceStatus s) {
            if (!states.empty() && states.back() >= BrellDrvOnline && s.DriverState < BrellDrvOnline) {
                c.CloseAdapter(); // what the main window does on adapter loss
                ++closeResults;
            }
            states.push_back(s.DriverState);
        });
        connect(&c, &TBrellCAN::OnCanRxDEvent, this, [&](uint32_t, const TCanFrame*, int32_t) {
            TCanMsg m = Frame(0x7DF, {2, 1, 0x0C});
            if (c.SendMessages(0, &m, 1) == 0)
                ++sends;
        });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        Watchdog dog(10, "handlers calling into the library");
        QTRY_COMPARE_WITH_TIMEOUT(
            states, (std::vector<uint8_t>{BrellDrvOnline, BrellDrvRunning, BrellDrvPortFailed}), 3000);
        QCOMPARE(closeResults, 1);
        QVERIFY(sends > 0);

        // Reconnect, then stop from inside a receive handler.
        disconnect(&c, &TBrellCAN::OnCanRxDEvent, this, nullptr);
        bool stopped = false;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this, [&](uint32_t, const TCanFrame*, int32_t) {
            if (!stopped) {
                stopped = true;
                c.StopDriver();
            }
        });
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 3000);
        QVERIFY(!c.IsLoaded());
        QCOMPARE(c.StartDriver(), 0); // and it starts again
        c.StopDriver();
    }

    // While frames keep coming they wait for the scheduled drain: a frame
    // that arrives during a drain is taken there and leaves no wake-up behind
    // that would turn the event loop once more and end the busy spell early
    // (with several adapters calling back, that was a few extra turns a
    // second). After a spell without frames the first is taken at once.
    void framesDuringADrainWaitForTheScheduledDrain() {
        TBrellCAN c;
        c.SetDrainSchedule([] { return 1500; });
        int events = 0;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this, [&](uint32_t, const TCanFrame*, int32_t) {
            if (++events == 1) {
                std::thread t([] {
                    TCanMsg m = Frame(2, {2});
                    TBrellCAN::RxCallback(0, &m, 1);
                });
                t.join();
            }
        });
        const auto pushFromLibraryThread = [](uint32_t id) {
            std::thread t([id] {
                TCanMsg m = Frame(id, {1});
                TBrellCAN::RxCallback(0, &m, 1);
            });
            t.join();
        };
        pushFromLibraryThread(1);
        QTRY_COMPARE(events, 2); // both in one drain
        QElapsedTimer busy;
        busy.start();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        pushFromLibraryThread(3);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        if (busy.elapsed() < 1000) // else the scheduled drain may have come
            QCOMPARE(events, 2);
        QTRY_COMPARE_WITH_TIMEOUT(events, 3, 5000);
        // The drain found the frame; the next finds none, and the thread sleeps.
        QTest::qWait(1700);
        pushFromLibraryThread(4);
        QTRY_COMPARE_WITH_TIMEOUT(events, 4, 300);
    }

    // After the component is gone, callbacks are dropped instead of waiting.
    void callbacksAfterDestructionAreDropped() {
        auto* c = new TBrellCAN;
        delete c;
        Watchdog dog(5, "callback after destruction");
        std::thread t([] {
            TCanMsg m = Frame(1, {});
            TBrellCAN::RxCallback(0, &m, 1);
            TBrellCAN::PnPCallback(0, 0);
        });
        t.join();
    }
};

QTEST_GUILESS_MAIN(TestBrellCanDriver)
#include "tst_brellcan_driver.moc"
