// The adapter library's SocketCAN adapters on a real kernel: vcan
// interfaces, can-utils and raw sockets as the other nodes of the bus. Runs
// in the virtual machine of tools/kernel-vm.sh (the test command starts it),
// which has the CAN modules and vcan0 and vcan1 up at MTU 72.
#include "CanTestSupport.h"
#include "KernelCanPeer.h"
#include "tests/support/SlcanDevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <linux/can/error.h>
#include <linux/tty.h>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <vector>

namespace {

template <typename Pred> bool WaitFor(Pred pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

int64_t NowUs() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return int64_t(tv.tv_sec) * 1'000'000 + tv.tv_usec;
}

int64_t StampUs(const TCanMsg& m) {
    return int64_t(m.TimeSec) * 1'000'000 + m.TimeUSec;
}

can_frame KernelFrame(canid_t id, std::initializer_list<uint8_t> data = {}) {
    can_frame f{};
    f.can_id = id;
    f.len = uint8_t(data.size());
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

QByteArray Hex(const uint8_t* data, int n) {
    return QByteArray(reinterpret_cast<const char*>(data), n).toHex().toUpper();
}

// n bytes counting up from first, as hex.
QByteArray Counting(int n, int first = 0) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += char(first + i);
    return bytes.toHex().toUpper();
}

TCanFdMsg FdMsg(uint32_t id, uint32_t flags, int length, int first = 0) {
    TCanFdMsg m{};
    m.Id = id;
    m.Flags = flags;
    m.Length = uint8_t(length);
    for (int i = 0; i < length && i < 64; ++i)
        m.Data[i] = uint8_t(first + i);
    return m;
}

// Frames of either kind through the FD callback, with their adapter index.
struct TFdEvents {
    static inline std::mutex m;
    static inline std::vector<std::pair<uint32_t, TCanFdMsg>> frames;
    static void Take(uint32_t index, const TCanFdMsg* msgs, int32_t count) {
        std::lock_guard lock(m);
        for (int32_t i = 0; i < count; ++i)
            frames.emplace_back(index, msgs[i]);
    }
    static std::vector<std::pair<uint32_t, TCanFdMsg>> Frames() {
        std::lock_guard lock(m);
        return frames;
    }
};

// Periods between the frames of one identifier, in microseconds.
std::vector<int64_t> Periods(const std::vector<TPeerFrame>& frames, canid_t id) {
    std::vector<int64_t> times, periods;
    for (const TPeerFrame& f : frames)
        if (f.Frame.can_id == id)
            times.push_back(f.TimeUs);
    for (std::size_t i = 1; i < times.size(); ++i)
        periods.push_back(times[i] - times[i - 1]);
    return periods;
}

int64_t Median(std::vector<int64_t> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double Mean(const std::vector<int64_t>& v) {
    double sum = 0;
    for (int64_t x : v)
        sum += double(x);
    return v.empty() ? 0 : sum / double(v.size());
}

// A CAN interface with a controller's settings (bit rate, listen-only,
// restart-ms), as a USB adapter's driver makes one: the kernel's serial-line
// CAN driver on a pseudo-terminal, with the simulated device at its other end.
class TKernelSlcan {
public:
    TKernelSlcan() {
        FTty = ::open(FDevice.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int discipline = N_SLCAN;
        char name[IFNAMSIZ]{};
        if (FTty >= 0 && ::ioctl(FTty, TIOCSETD, &discipline) == 0 && ::ioctl(FTty, SIOCGIFNAME, name) == 0)
            FName = name;
    }
    ~TKernelSlcan() {
        if (FTty >= 0)
            ::close(FTty); // the interface goes with it
    }
    const QByteArray& Name() const { return FName; }
    TSlcanDevice& Device() { return FDevice; }
    // "bitrate 500000 listen-only on", and up.
    bool Set(const QString& settings) {
        const QString name = QString::fromLatin1(FName);
        return Ip("link set " + name + " down") && Ip("link set " + name + " type can " + settings) &&
               Ip("link set " + name + " up");
    }

private:
    TSlcanDevice FDevice;
    int FTty = -1;
    QByteArray FName;
};

} // namespace

class TestSocketCanKernel : public QObject {
    Q_OBJECT

    SimConfigDir FDir;
    QString FIni;
    // The kernel stamps a frame on arrival only while a socket wants time
    // stamps, and switches that on a moment after the first one asks; until
    // then each socket stamps when it reads. Kept open throughout.
    std::unique_ptr<TKernelPeer> FStamping;

    // Initialises the library with FIni (or ini), sets the bit rates
    // (dataKbits 0: classic) and opens the adapter with that serial number.
    int32_t Open(SimLibrary& lib, const char* serial, uint16_t kbits = 500, const QString& ini = {},
                 uint32_t dataKbits = 0) {
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=4096;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(ini.isEmpty() ? FIni : ini);
        if (lib.InitDriver(init.constData()) != 0)
            return -100;
        if (dataKbits)
            lib.SetFdSpeed(0, kbits, dataKbits);
        else
            lib.SetSpeed(0, kbits);
        return lib.DeviceOpen(0, QByteArray("Snr=") + serial + ";TimeStampMode=4");
    }

    // Frames until n have come, or one with the identifier last.
    static std::vector<TCanMsg> ReceiveAll(SimLibrary& lib, std::size_t n, int ms = 3000, uint32_t last = ~0u,
                                           uint32_t index = 0) {
        std::vector<TCanMsg> all;
        TCanMsg buf[256];
        WaitFor(
            [&] {
                for (int got; (got = lib.Receive(index, buf, 256)) > 0;)
                    all.insert(all.end(), buf, buf + got);
                return all.size() >= n || (!all.empty() && all.back().Id == last);
            },
            ms);
        return all;
    }

private slots:
    void initTestCase() {
        const int probe = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
        QVERIFY2(probe >= 0, "this kernel has no CAN sockets: the test runs in the machine of "
                             "tools/kernel-vm.sh (ctest -L kernel)");
        ::close(probe);
        for (const char* name : {"vcan0", "vcan1"}) {
            QFile mtu(QStringLiteral("/sys/class/net/%1/mtu").arg(name));
            QVERIFY2(mtu.open(QIODevice::ReadOnly), name);
            QCOMPARE(mtu.readAll().trimmed(), QByteArray("72"));
        }
        QVERIFY(SimLibrary().Ok());
        FStamping = std::make_unique<TKernelPeer>("vcan0");
        QVERIFY(FStamping->Ok());
        QThread::msleep(200);
        FIni = FDir.Ini("[Adapter1]\nSerial=K0\nSource=socketcan\nInterface=vcan0\n"
                        "[Adapter2]\nSerial=K1\nSource=socketcan\nInterface=vcan1\n"
                        "[Adapter3]\nSerial=K2\nSource=socketcan\nInterface=vcan2\n"
                        "[Adapter4]\nSerial=K7\nSource=socketcan\nInterface=vcan7\n"
                        "[Adapter5]\nSerial=LO\nSource=socketcan\nInterface=lo\n");
    }

    void cleanup() { Ip("link del dev vcan2"); } // whichever test made it

    void listsTheKernelsInterfaces() {
        SimLibrary lib;
        const QByteArray none = QFile::encodeName(FDir.Path() + "/none.ini");
        TBrellAdapterInfo infos[4]{};
        QCOMPARE(lib.ListAdapters(none.constData(), infos, 4), 3);
        QCOMPARE(QString(infos[0].Serial), QString("vcan0"));
        QCOMPARE(QString(infos[0].Description), QString("SocketCAN vcan0"));
        QCOMPARE(QString(infos[1].Serial), QString("vcan1"));
        QCOMPARE(QString(infos[2].Serial), QString("SIM00001"));
    }

    // What the kernel tells about an interface that cannot be used.
    void saysWhyAnInterfaceDoesNotOpen_data() {
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<bool>("makeDown");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing")
            << QByteArray("K7") << false
            << "Die SocketCAN-Schnittstelle „vcan7“ gibt es nicht (vorhanden: vcan0, vcan1).";
        QTest::newRow("down") << QByteArray("K2") << true
                              << "Die SocketCAN-Schnittstelle vcan2 ist nicht aktiv (down). Abhilfe: sudo ip "
                                 "link set vcan2 up";
        QTest::newRow("no CAN") << QByteArray("LO") << false
                                << "Die Netzwerkschnittstelle lo ist keine CAN-Schnittstelle.";
    }
    void saysWhyAnInterfaceDoesNotOpen() {
        QFETCH(QByteArray, serial);
        QFETCH(bool, makeDown);
        QFETCH(QString, line);
        if (makeDown)
            QVERIFY(Ip("link add dev vcan2 type vcan"));
        SimLibrary lib;
        QCOMPARE(Open(lib, serial), -7);
        QCOMPARE(lib.Notices(), QStringList{line});
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvLoaded));
    }

    // cansend's frames as the library hands them over.
    void receivesWhatCansendSends_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("8 bytes") << "123#1122334455667788" << 0x123u << 8u << QByteArray("1122334455667788");
        QTest::newRow("no data") << "000#" << 0u << 0u << QByteArray();
        QTest::newRow("extended") << "1F334455#0BB8" << 0x1F334455u << (2u | CanMsgExtended)
                                  << QByteArray("0BB8");
        QTest::newRow("extended, low identifier")
            << "00000012#01" << 0x12u << (1u | CanMsgExtended) << QByteArray("01");
        QTest::newRow("remote") << "7FF#R" << 0x7FFu << uint(CanMsgRemote) << QByteArray();
        QTest::newRow("remote, extended")
            << "18DAF110#R" << 0x18DAF110u << uint(CanMsgRemote | CanMsgExtended) << QByteArray();
    }
    void receivesWhatCansendSends() {
        QFETCH(QString, text);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(QByteArray, data);
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(RunTool("cansend", {"vcan0", text}), 0);
        const auto got = ReceiveAll(lib, 1);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0].Id, id);
        QCOMPARE(got[0].Flags, flags);
        QCOMPARE(Hex(got[0].Data, int(flags & CanMsgDlcMask)), data);
        QVERIFY(lib.Notices().isEmpty());
    }

    // Each frame's time is the kernel's receive time, counted from opening:
    // the same as another socket on the interface sees, however late the
    // library's reader thread takes the frame.
    void stampsFramesWithTheKernelsTime() {
        TKernelPeer sender("vcan0"), witness("vcan0");
        QVERIFY(sender.Ok() && witness.Ok());
        SimLibrary lib;
        const int64_t before = NowUs();
        QCOMPARE(Open(lib, "K0"), 0);
        const int64_t after = NowUs();
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(sender.Send(KernelFrame(0x100 + i, {uint8_t(i)})));
            QThread::usleep(1000 + 700 * i);
        }
        const auto seen = witness.Take(10);
        const auto got = ReceiveAll(lib, 10);
        QCOMPARE(seen.size(), std::size_t(10));
        QCOMPARE(got.size(), std::size_t(10));
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(got[i].Id, uint32_t(0x100 + i));
            const int64_t openedAt = seen[i].TimeUs - StampUs(got[i]);
            QVERIFY2(
                openedAt >= before && openedAt <= after,
                qPrintable(QString("frame %1: %2 us outside the open call").arg(i).arg(openedAt - before)));
            if (i > 0)
                QCOMPARE(StampUs(got[i]) - StampUs(got[i - 1]), seen[i].TimeUs - seen[i - 1].TimeUs);
        }
    }

    // The library's frames as candump shows them.
    void transmitsWhatCandumpShows_data() {
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("standard") << 0x7E0u << 3u << QByteArray("\x02\x01\x0C", 3)
                                  << QByteArray("vcan0 7E0#02010C");
        QTest::newRow("8 bytes") << 0x001u << 8u << QByteArray("\x01\x02\x03\x04\x05\x06\x07\xFF", 8)
                                 << QByteArray("vcan0 001#01020304050607FF");
        QTest::newRow("no data") << 0x555u << 0u << QByteArray() << QByteArray("vcan0 555#");
        QTest::newRow("extended") << 0x18DAF110u << (2u | CanMsgExtended) << QByteArray("\xAB\xCD", 2)
                                  << QByteArray("vcan0 18DAF110#ABCD");
        QTest::newRow("extended, low identifier")
            << 0x5u << (0u | CanMsgExtended) << QByteArray() << QByteArray("vcan0 00000005#");
        QTest::newRow("remote") << 0x3C1u << uint(CanMsgRemote) << QByteArray() << QByteArray("vcan0 3C1#R");
    }
    void transmitsWhatCandumpShows() {
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, line);
        TCandump candump("vcan0");
        QVERIFY(candump.Ok());
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TCanMsg out{};
        out.Id = id;
        out.Flags = flags;
        std::copy(data.begin(), data.end(), out.Data);
        QCOMPARE(lib.Transmit(0, &out, 1), 0);
        QCOMPARE(candump.Lines(1), QList<QByteArray>{line});
    }

    // Listen-only: nothing goes out, neither sent nor repeated, and frames
    // still come in; a vcan has no controller mode to hint at.
    void listenOnlySendsNothing() {
        TKernelPeer peer("vcan0");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        TCanMsg out = Frame(0x100, {1});
        QCOMPARE(lib.Transmit(0, &out, 1), -3);
        QVERIFY(lib.TransmitCyclic(0, 1, &out, 10000) != 0);
        QVERIFY(peer.Collect(100).empty());
        QVERIFY(peer.Send(KernelFrame(0x200, {2})));
        QCOMPARE(ReceiveAll(lib, 1).size(), std::size_t(1));
        QCOMPARE(lib.Notices(), QStringList());

        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.Transmit(0, &out, 1), 0);
        QCOMPARE(peer.Take(1).size(), std::size_t(1));

        QCOMPARE(lib.SetMode(0, 3, 0x000A), 0);
        QCOMPARE(lib.Notices(), QStringList{"Die SocketCAN-Schnittstelle vcan0 ist virtuell; einen "
                                            "CAN-Controller zum Zurücksetzen gibt es nicht."});
    }

    // Error frames reach the library's socket: a controller's states and
    // its overflows.
    void errorFramesSetTheState() {
        TKernelPeer peer("vcan0");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QVERIFY(peer.Send(KernelFrame(CAN_ERR_FLAG | CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_PASSIVE})));
        QVERIFY(WaitFor([&] { return lib.Status().CanState == BrellCanErrorPassive; }));
        QVERIFY(peer.Send(KernelFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF)));
        QVERIFY(WaitFor([&] { return lib.Status().CanState == BrellCanBusOff; }));
        QVERIFY(peer.Send(KernelFrame(CAN_ERR_FLAG | CAN_ERR_RESTARTED)));
        QVERIFY(WaitFor([&] { return lib.Status().CanState == BrellCanOk; }));
        QVERIFY(peer.Send(KernelFrame(CAN_ERR_FLAG | CAN_ERR_CRTL, {0, CAN_ERR_CRTL_RX_OVERFLOW})));
        QVERIFY(WaitFor([&] { return lib.Counter(BRELL_OBJ_RX_FIFO_LOST) == 1; }));
        QCOMPARE(lib.ReceiveGetCount(0), 0u); // no frame for the user
    }

    // A burst as fast as cangen sends, far beyond a real bus: every frame
    // the interface carried arrives in order, or is counted as lost.
    void takesABurstWhole() {
        TKernelPeer witness("vcan0");
        QVERIFY(witness.SetReceiveBuffer(16 << 20));
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const int sent = 3000;
        QCOMPARE(RunTool("cangen", {"vcan0", "-g", "0", "-n", QString::number(sent), "-I", "123", "-L", "8",
                                    "-D", "i"}),
                 0);
        // The kernel counts a socket's drops on its next frame.
        QThread::msleep(100);
        QVERIFY(witness.Send(KernelFrame(0x124)));
        const auto seen = witness.Collect(300);
        auto got = ReceiveAll(lib, seen.size() + 1, 5000, 0x124);
        const uint32_t lost = lib.Counter(BRELL_OBJ_RX_FIFO_LOST);
        qInfo("%zu frames on the interface, %zu received, %u lost", seen.size(), got.size(), lost);
        QVERIFY(seen.size() > sent / 2);
        QCOMPARE(got.size() + lost, seen.size() + 1);
        QCOMPARE(got.back().Id, 0x124u);
        got.pop_back();
        const auto counter = [](const TCanMsg& m) { // cangen counts up in the data, low byte first
            uint64_t v = 0;
            for (int i = 7; i >= 0; --i)
                v = v << 8 | m.Data[i];
            return v;
        };
        for (std::size_t i = 1; i < got.size(); ++i)
            QVERIFY(counter(got[i]) > counter(got[i - 1]));
    }

    // The kernel's broadcast manager repeats on its own timer: periods as
    // asked, measured where the frames arrive.
    void repeatsAtItsPeriods() {
        TKernelPeer peer("vcan0");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const TCanMsg fast = Frame(0x100, {1, 2}), slow = Frame(0x18FF0200, {3}, CanMsgExtended);
        QCOMPARE(lib.TransmitCyclic(0, 1, &fast, 10000), 0);
        const int64_t returned = NowUs();
        QCOMPARE(lib.TransmitCyclic(0, 2, &slow, 25000), 0);
        const auto frames = peer.Collect(1500);
        QVERIFY(!frames.empty());
        QVERIFY2(frames[0].TimeUs <= returned, "the first frame goes out at once");
        const auto check = [&](canid_t id, int64_t periodUs) {
            const auto p = Periods(frames, id);
            const QString figures = QString("%1: %2 periods, median %3 us, mean %4 us")
                                        .arg(id, 0, 16)
                                        .arg(p.size())
                                        .arg(Median(p))
                                        .arg(Mean(p));
            qInfo("%s", qPrintable(figures));
            // On a busy machine a late timer pushes the following ones on.
            return p.size() >= std::size_t(1500 * 1000 / periodUs * 7 / 10) &&
                   std::abs(Median(p) - periodUs) < periodUs / 10 && Mean(p) > periodUs * 0.95 &&
                   Mean(p) < periodUs * 1.25;
        };
        QVERIFY(check(0x100, 10000));
        QVERIFY(check(0x18FF0200 | CAN_EFF_FLAG, 25000));
        // The adapter's own frames are no frames it received, as with CanTransmit.
        QCOMPARE(lib.ReceiveGetCount(0), 0u);
        for (const TPeerFrame& f : frames)
            if (f.Frame.can_id == 0x100)
                QCOMPARE(Hex(f.Frame.data, f.Frame.len), QByteArray("0102"));
    }

    // New data for a slot goes out at its next repetition, on the running
    // timer; a new interval starts it again; 0 ends the slot, and closing
    // the adapter ends every slot.
    void changesAndEndsRepetitions() {
        TKernelPeer peer("vcan0");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TCanMsg msg = Frame(0x100, {1});
        QCOMPARE(lib.TransmitCyclic(0, 7, &msg, 60000), 0);
        auto frames = peer.Take(2, 1000);
        QCOMPARE(frames.size(), std::size_t(2));
        QThread::msleep(20); // between two repetitions
        msg.Data[0] = 2;
        QCOMPARE(lib.TransmitCyclic(0, 7, &msg, 60000), 0);
        const int64_t last = frames[1].TimeUs;
        frames = peer.Take(1, 1000);
        QCOMPARE(frames.size(), std::size_t(1));
        QCOMPARE(frames[0].Frame.data[0], uint8_t(2));
        QVERIFY2(frames[0].TimeUs - last > 50000, "new data alone keeps the timer");

        // A new interval: at once, then the new period.
        QCOMPARE(lib.TransmitCyclic(0, 7, &msg, 20000), 0);
        const int64_t returned = NowUs();
        frames = peer.Take(6, 1000);
        QCOMPARE(frames.size(), std::size_t(6));
        QVERIFY2(frames[0].TimeUs <= returned, "a new interval starts at once");
        const auto p = Periods(frames, 0x100);
        QVERIFY2(std::abs(Median(p) - 20000) < 4000, qPrintable(QString::number(Median(p))));

        // Another identifier in the slot takes the old one's place.
        TCanMsg other = Frame(0x101, {3});
        QCOMPARE(lib.TransmitCyclic(0, 7, &other, 20000), 0);
        peer.Drain();
        frames = peer.Collect(150);
        QVERIFY(!frames.empty());
        for (const TPeerFrame& f : frames)
            QCOMPARE(f.Frame.can_id, canid_t(0x101));

        QCOMPARE(lib.TransmitCyclic(0, 7, nullptr, 0), 0);
        peer.Drain();
        QVERIFY(peer.Collect(100).empty());

        QCOMPARE(lib.TransmitCyclic(0, 8, &msg, 10000), 0);
        QVERIFY(!peer.Take(1, 1000).empty());
        QCOMPARE(lib.DeviceClose(0), 0);
        peer.Drain();
        QVERIFY(peer.Collect(100).empty());
    }

    // A controller's interface: the library reads its bit rate, listen-only
    // mode and restart setting from the kernel and says where they differ
    // from the chosen ones; frames go through its driver both ways.
    void controllerSettingsComeFromTheInterface() {
        TKernelSlcan slcan;
        QVERIFY2(!slcan.Name().isEmpty(), "the kernel's slcan driver did not take the pseudo-terminal");
        const QByteArray name = slcan.Name();
        const QString ini =
            FDir.Write("slcan.ini", "[Adapter1]\nSerial=SL\nSource=socketcan\nInterface=" + name + "\n");
        const QString subject = "Die SocketCAN-Schnittstelle " + name;
        const QString remedy = "Abhilfe: sudo ip link set " + name + " down && sudo ip link set " + name +
                               " up type can bitrate ";

        QVERIFY(slcan.Set("bitrate 500000 listen-only off"));
        QCOMPARE(slcan.Device().SpeedIndex(), 6);
        SimLibrary lib;
        QCOMPARE(Open(lib, "SL", 250, ini), 0);
        QCOMPARE(lib.Notices(), QStringList{subject +
                                            " arbeitet mit 500 kBit/s statt der gewählten 250 kBit/s; "
                                            "die Bitrate gehört der Schnittstelle. " +
                                            remedy + "250000"});
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        QCOMPARE(lib.Notices(), QStringList{subject +
                                            " sendet nichts, bestätigt aber weiter Nachrichten auf dem Bus. "
                                            "Reines Mithören: sudo ip link set " +
                                            name + " down && sudo ip link set " + name +
                                            " up type can bitrate 500000 listen-only on"});
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        slcan.Device().Send(Frame(0x123, {0xAA, 0x55}));
        const auto got = ReceiveAll(lib, 1);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0].Id, 0x123u);
        QCOMPARE(Hex(got[0].Data, int(got[0].Flags & CanMsgDlcMask)), QByteArray("AA55"));
        TCanMsg out = Frame(0x18FF0001, {1, 2, 3}, CanMsgExtended);
        QCOMPARE(lib.Transmit(0, &out, 1), 0);
        QVERIFY(slcan.Device().WaitFor([&] { return slcan.Device().Received().size() == 1; }));
        QCOMPARE(slcan.Device().Received()[0].Id, 0x18FF0001u);
        QCOMPARE(lib.SetMode(0, 3, 0x000A), 0);
        QVERIFY(lib.Notices().join("").contains("restart-ms, die aus ist"));
        QCOMPARE(lib.DeviceClose(0), 0);

        // Listening only on the interface: nothing is sent, and the line says so.
        QVERIFY(slcan.Set("bitrate 500000 listen-only on"));
        QCOMPARE(slcan.Device().ChannelState(), TSlcanDevice::Channel::ListenOnly);
        QCOMPARE(Open(lib, "SL", 500, ini), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.Notices(), QStringList{subject + " hört nur mit; gesendet wird nichts. " + remedy +
                                            "500000 listen-only off"});
        QCOMPARE(lib.Transmit(0, &out, 1), -3);
    }

    // Two interfaces open at once, each under its own index: frames come in
    // and go out on their own interface only, each repeats at its own
    // period, and losing one leaves the other running.
    void twoInterfacesAtOnce() {
        QVERIFY(Ip("link add dev vcan2 type vcan") && Ip("link set vcan2 mtu 72 up"));
        TKernelPeer first("vcan0"), second("vcan2");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K2"), 0); // index 0: vcan2
        lib.SetSpeed(1, 250);
        QCOMPARE(lib.DeviceOpen(1, "Snr=K0"), 0); // index 1: vcan0
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(1, 1, 0x0FFF), 0);

        QVERIFY(first.Send(KernelFrame(0x100, {1})));
        QVERIFY(second.Send(KernelFrame(0x200, {2})));
        auto got0 = ReceiveAll(lib, 1, 3000, ~0u, 0), got1 = ReceiveAll(lib, 1, 3000, ~0u, 1);
        QCOMPARE(got0.size(), std::size_t(1));
        QCOMPARE(got0[0].Id, 0x200u);
        QCOMPARE(got1.size(), std::size_t(1));
        QCOMPARE(got1[0].Id, 0x100u);

        TCanMsg out = Frame(0x300, {3});
        QCOMPARE(lib.Transmit(1, &out, 1), 0);
        QCOMPARE(first.Take(1).size(), std::size_t(1));
        QVERIFY(second.Collect(50).empty());

        const TCanMsg a = Frame(0x10, {}), b = Frame(0x20, {});
        QCOMPARE(lib.TransmitCyclic(0, 1, &a, 20000), 0);
        QCOMPARE(lib.TransmitCyclic(1, 1, &b, 50000), 0); // the same slot number, another adapter
        const auto onSecond = second.Collect(500);
        const auto p0 = Periods(onSecond, 0x10);
        QVERIFY2(p0.size() >= 15 && std::abs(Median(p0) - 20000) < 2000,
                 qPrintable(QString::number(Median(p0))));
        const auto p1 = Periods(first.Collect(500), 0x20);
        QVERIFY2(p1.size() >= 6 && std::abs(Median(p1) - 50000) < 5000,
                 qPrintable(QString::number(Median(p1))));
        QVERIFY(Periods(onSecond, 0x20).empty());

        QVERIFY(Ip("link del dev vcan2"));
        QVERIFY(WaitFor([&] { return lib.Status(0).DriverState == BrellDrvPortFailed; }));
        QCOMPARE(lib.Status(1).DriverState, uint8_t(BrellDrvRunning));
        QVERIFY(first.Send(KernelFrame(0x101)));
        QCOMPARE(ReceiveAll(lib, 1, 3000, ~0u, 1).size(), std::size_t(1));
        QCOMPARE(lib.Notices(), QStringList{"Die SocketCAN-Schnittstelle vcan2 gibt es nicht mehr."});
    }

    // CAN FD frames from cansend (flags: 1 bit rate switch, 2 error state)
    // as the library hands them over, with the length code as on the bus.
    void receivesFdFrames_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("length");
        QTest::newRow("64 bytes, bit rate switch")
            << "123##1" + Counting(64) << 0x123u << uint(CanMsgFd | CanMsgBrs | 15) << 64;
        QTest::newRow("12 bytes") << "123##0" + Counting(12) << 0x123u << uint(CanMsgFd | 9) << 12;
        QTest::newRow("48 bytes, error state")
            << "7FF##2" + Counting(48) << 0x7FFu << uint(CanMsgFd | CanMsgEsi | 14) << 48;
        QTest::newRow("extended, both flags, 8 bytes")
            << "1F334455##3" + Counting(8) << 0x1F334455u
            << uint(CanMsgExtended | CanMsgFd | CanMsgBrs | CanMsgEsi | 8) << 8;
        QTest::newRow("no data") << QByteArray("000##0") << 0u << uint(CanMsgFd) << 0;
        QTest::newRow("classic beside them") << "321#" + Counting(3) << 0x321u << 3u << 3;
    }
    void receivesFdFrames() {
        QFETCH(QByteArray, text);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(int, length);
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0", 500, {}, 2000), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(RunTool("cansend", {"vcan0", QString::fromLatin1(text)}), 0);
        TCanFdMsg got[2];
        QVERIFY(WaitFor([&] { return lib.ReceiveGetCount(0) > 0; }));
        QCOMPARE(lib.ReceiveFd(0, got, 2), 1);
        QCOMPARE(got[0].Id, id);
        QCOMPARE(got[0].Flags, flags);
        QCOMPARE(int(got[0].Length), length);
        QCOMPARE(Hex(got[0].Data, length), Counting(length));
        QCOMPARE(lib.Notices(), QStringList());
    }

    // The library's FD frames as candump shows them: lengths rounded up to
    // one the bus carries, no remote FD frame, no FD flags on a classic one.
    void transmitsFdFrames_data() {
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("64 bytes, bit rate switch")
            << 0x123u << uint(CanMsgFd | CanMsgBrs) << 64 << "vcan0 123##1" + Counting(64);
        QTest::newRow("12 bytes") << 0x123u << uint(CanMsgFd) << 12 << "vcan0 123##0" + Counting(12);
        QTest::newRow("extended, both flags")
            << 0x18DAF110u << uint(CanMsgExtended | CanMsgFd | CanMsgBrs | CanMsgEsi) << 20
            << "vcan0 18DAF110##3" + Counting(20);
        QTest::newRow("10 bytes go as 12")
            << 0x100u << uint(CanMsgFd) << 10 << "vcan0 100##0" + Counting(10) + "0000";
        QTest::newRow("remote flag dropped")
            << 0x101u << uint(CanMsgFd | CanMsgRemote) << 8 << "vcan0 101##0" + Counting(8);
        QTest::newRow("classic") << 0x7E0u << 0u << 3 << "vcan0 7E0#" + Counting(3);
        QTest::newRow("classic, FD flags dropped")
            << 0x7E1u << uint(CanMsgBrs | CanMsgEsi) << 2 << "vcan0 7E1#" + Counting(2);
    }
    void transmitsFdFrames() {
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(int, length);
        QFETCH(QByteArray, line);
        TCandump candump("vcan0");
        QVERIFY(candump.Ok());
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0", 500, {}, 2000), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const TCanFdMsg out = FdMsg(id, flags, length);
        QCOMPARE(lib.TransmitFd(0, &out, 1), 0);
        QList<QByteArray> lines = candump.Lines(1);
        QCOMPARE(lines.size(), 1);
        // This candump shows the flags whole, with the mark of an FD frame (4).
        if (const qsizetype at = lines[0].indexOf("##"); at >= 0 && at + 2 < lines[0].size()) {
            const int nibble = QByteArray(1, lines[0][at + 2]).toInt(nullptr, 16);
            lines[0][at + 2] = QByteArray::number(nibble & ~CANFD_FDF, 16).toUpper()[0];
        }
        QCOMPARE(lines[0], line);
    }

    // The broadcast manager repeats FD frames whole.
    void repeatsFdFrames() {
        TKernelPeer peer("vcan0");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0", 500, {}, 2000), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const TCanFdMsg msg = FdMsg(0x1F0, CanMsgFd | CanMsgBrs, 64, 0x40);
        QCOMPARE(lib.TransmitCyclicFd(0, 3, &msg, 10000), 0);
        const auto frames = peer.Collect(600);
        for (const TPeerFrame& f : frames) {
            QVERIFY(f.Fd);
            QCOMPARE(f.Frame.can_id, canid_t(0x1F0));
            QCOMPARE(int(f.Frame.len), 64);
            QCOMPARE(f.Frame.flags & (CANFD_BRS | CANFD_ESI), CANFD_BRS);
            QCOMPARE(Hex(f.Frame.data, 64), Counting(64, 0x40));
        }
        const auto p = Periods(frames, 0x1F0);
        QVERIFY2(p.size() >= 40 && std::abs(Median(p) - 10000) < 1000,
                 qPrintable(QString::number(Median(p))));
        QCOMPARE(lib.ReceiveGetCount(0), 0u);
    }

    // An interface at MTU 16 carries classic frames only: FD frames are
    // refused, classic ones still go, and asking for a data rate says so.
    void classicInterfaceRefusesFdFrames() {
        QVERIFY(Ip("link add dev vcan2 type vcan") && Ip("link set vcan2 mtu 16 up"));
        TKernelPeer peer("vcan2");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K2", 500, {}, 2000), 0);
        QCOMPARE(lib.Notices(),
                 QStringList{"Die SocketCAN-Schnittstelle vcan2 überträgt kein CAN FD (MTU 16); sie "
                             "arbeitet als klassischer Adapter. Abhilfe: sudo ip link set vcan2 mtu 72"});
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        const TCanFdMsg frames[2] = {FdMsg(0x100, 0, 2), FdMsg(0x101, CanMsgFd, 12)};
        QCOMPARE(lib.TransmitFd(0, frames, 2), -4);
        QCOMPARE(lib.TransmitCyclicFd(0, 1, &frames[1], 10000), -4);
        const auto got = peer.Collect(100);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0].Frame.can_id, canid_t(0x100));
    }

    // Through the FD callback, as the application takes them: frames of
    // either kind from two interfaces, each with its adapter's index.
    void fdCallbackCarriesTheIndex() {
        TKernelPeer first("vcan0"), second("vcan1");
        SimLibrary lib;
        QCOMPARE(Open(lib, "K0", 500, {}, 2000), 0);
        lib.SetRxFdCallback(&TFdEvents::Take);
        lib.SetEvents(0x0008); // receive events
        lib.SetFdSpeed(1, 1000, 8000);
        QCOMPARE(lib.DeviceOpen(1, "Snr=K1"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.SetMode(1, 1, 0x0FFF), 0);
        canfd_frame fd{};
        fd.can_id = 0x200;
        fd.len = 32;
        fd.flags = CANFD_BRS;
        std::fill(fd.data, fd.data + 32, uint8_t(0x5A));
        QVERIFY(second.SendFd(fd));
        QVERIFY(first.Send(KernelFrame(0x100, {1})));
        QVERIFY(WaitFor([] { return TFdEvents::Frames().size() == 2; }));
        auto frames = TFdEvents::Frames();
        std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a.first < b.first; });
        QCOMPARE(frames[0].first, 0u);
        QCOMPARE(frames[0].second.Id, 0x100u);
        QCOMPARE(frames[0].second.Flags, 1u);
        QCOMPARE(frames[1].first, 1u);
        QCOMPARE(frames[1].second.Id, 0x200u);
        QCOMPARE(frames[1].second.Flags, uint(CanMsgFd | CanMsgBrs | 13));
        QCOMPARE(Hex(frames[1].second.Data, 32), QByteArray(32, 0x5A).toHex().toUpper());
        lib.SetRxFdCallback(nullptr);
    }

    // An interface that goes away while open loses the adapter, as an
    // unplugged one; up again, it opens as before.
    void interfaceGoingAwayLosesTheAdapter_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("line");
        QTest::newRow("down") << "link set vcan2 down"
                              << "Die SocketCAN-Schnittstelle vcan2 wurde abgeschaltet (down).";
        QTest::newRow("removed") << "link del dev vcan2"
                                 << "Die SocketCAN-Schnittstelle vcan2 gibt es nicht mehr.";
    }
    void interfaceGoingAwayLosesTheAdapter() {
        QFETCH(QString, command);
        QFETCH(QString, line);
        QVERIFY(Ip("link add dev vcan2 type vcan") && Ip("link set vcan2 mtu 72 up"));
        SimLibrary lib;
        QCOMPARE(Open(lib, "K2"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TCanMsg msg = Frame(0x100, {1});
        QCOMPARE(lib.TransmitCyclic(0, 1, &msg, 10000), 0);
        QVERIFY(Ip(command));
        QVERIFY(WaitFor([&] { return lib.Status().DriverState == BrellDrvPortFailed; }));
        QCOMPARE(lib.Notices(), QStringList{line});
        QCOMPARE(lib.Transmit(0, &msg, 1), -1);
        QCOMPARE(lib.DeviceClose(0), -1);

        if (!Ip("link show dev vcan2"))
            QVERIFY(Ip("link add dev vcan2 type vcan"));
        QVERIFY(Ip("link set vcan2 up"));
        QCOMPARE(Open(lib, "K2"), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TKernelPeer peer("vcan2");
        QCOMPARE(lib.Transmit(0, &msg, 1), 0);
        QCOMPARE(peer.Take(1).size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestSocketCanKernel)
#include "tst_socketcan_kernel.moc"
