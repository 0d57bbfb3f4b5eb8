// The adapter library with real adapters: a serial-line adapter (the
// simulated device on a pseudo-terminal) carries frames, states and losses
// into the receive FIFO and the status record as a simulated adapter does;
// adapters that cannot be used fail to open and say why.
#include "CanTestSupport.h"
#include "brellapi/NoticeText.h"
#include "brellapi/realbus/SocketCanInterface.h"
#include "tests/support/SlcanDevice.h"

#include <linux/can.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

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

enum class Notice { SerialMissing, ClassicSlcan, ClassicInterface, SimulatedUnplug };

} // namespace

Q_DECLARE_METATYPE(Notice)

class TestBrellApiRealBus : public QObject {
    Q_OBJECT

    SimConfigDir dir;

    // Initialises with the given adapter list, sets the bit rate and opens the first adapter.
    int32_t Open(SimLibrary& lib, const QByteArray& ini, uint16_t kbits = 500) {
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=100;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(dir.Ini(ini));
        if (lib.InitDriver(init.constData()) != 0)
            return -100;
        lib.SetSpeed(0, kbits);
        return lib.DeviceOpen(0, ";TimeStampMode=4");
    }

    static QByteArray SlcanIni(const TSlcanDevice& device, const QByteArray& extra = {}) {
        return "[Adapter1]\nSerial=SL1\nSource=slcan\nDevice=" +
               QByteArray::fromStdString(device.SlavePath()) + "\n" + extra;
    }

    static std::vector<TCanMsg> ReceiveAll(SimLibrary& lib, std::size_t n) {
        std::vector<TCanMsg> all;
        TCanMsg buf[64];
        WaitFor([&] {
            for (int got; (got = lib.Receive(0, buf, 64)) > 0;)
                all.insert(all.end(), buf, buf + got);
            return all.size() >= n;
        });
        return all;
    }

    // The lines the library has for the user when it meets the case, in
    // English after the library was asked for it; subject: the device or
    // adapter they name.
    QString NoticeFor(Notice notice, bool english, QString& subject) {
        if (english)
            brelltext::SetLanguage(brelltext::Language::English);
        if (notice == Notice::ClassicInterface) {
            realbus::socketcan::InterfaceInfo info;
            info.Exists = info.IsCan = info.Up = true;
            info.Kind = "can";
            info.Bitrate = 500000;
            info.Mtu = CAN_MTU;
            subject = "can0";
            return QString::fromStdString(realbus::socketcan::DataBitrateNote("can0", info, 500, 2000));
        }
        TSlcanDevice device; // outlives the library's use of it
        device.SetFdCapable(false);
        SimLibrary lib;
        if (english)
            lib.SetNoticeLanguage("en");
        QByteArray ini = "[Adapter1]\nSerial=SIM1\nUnplugAfterMs=20\n";
        subject = "SIM1";
        if (notice == Notice::SerialMissing) {
            ini = "[Adapter1]\nSerial=SL1\nSource=slcan\nDevice=/dev/ttyQUARVEL9\n";
            subject = "/dev/ttyQUARVEL9";
        } else if (notice == Notice::ClassicSlcan) {
            ini = SlcanIni(device);
            subject = QString::fromStdString(device.SlavePath());
        }
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=100;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(dir.Ini(ini));
        if (lib.InitDriver(init.constData()) != 0 || lib.SetFdSpeed(0, 500, 4000) != 0)
            return QStringLiteral("(no library)");
        lib.DeviceOpen(0, ";TimeStampMode=4");
        if (notice == Notice::SimulatedUnplug)
            WaitFor([&] { return lib.Status().DriverState == BrellDrvPortFailed; });
        return lib.Notices().join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        QVERIFY(SimLibrary().Ok());
        QVERIFY(TSlcanDevice().Ok());
        QVERIFY(SimLibrary().SetNoticeLanguage);
    }

    // The library stays mapped between the tests: each starts in German.
    void cleanup() {
        brelltext::SetLanguage(brelltext::Language::German);
        SimLibrary().SetNoticeLanguage("de");
    }

    void noticesInTheChosenLanguage_data() {
        QTest::addColumn<Notice>("notice");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("line");
        const auto both = [](const char* name, Notice notice, const char* german, const char* english) {
            QTest::newRow(qPrintable(QStringLiteral("%1, German").arg(QLatin1String(name))))
                << notice << false << QString::fromUtf8(german);
            QTest::newRow(qPrintable(QStringLiteral("%1, English").arg(QLatin1String(name))))
                << notice << true << QString::fromUtf8(english);
        };
        both("serial device missing", Notice::SerialMissing, "Das serielle Gerät %1 ist nicht vorhanden.",
             "The serial device %1 does not exist.");
        both("slcan adapter refuses the data bit rate", Notice::ClassicSlcan,
             "Das slcan-Gerät %1 kann kein CAN FD (die Datenrate 4000 kBit/s lehnt es ab); es arbeitet als "
             "klassischer Adapter.",
             "The slcan device %1 cannot do CAN FD (it refuses the data bit rate 4000 kbit/s); it works as a "
             "classic adapter.");
        both(
            "SocketCAN interface of MTU 16", Notice::ClassicInterface,
            "Die SocketCAN-Schnittstelle %1 überträgt kein CAN FD (MTU 16); sie arbeitet als klassischer "
            "Adapter. Abhilfe: sudo ip link set can0 down && sudo ip link set can0 up type can bitrate "
            "500000 "
            "dbitrate 2000000 fd on",
            "The SocketCAN interface %1 does not carry CAN FD (MTU 16); it works as a classic adapter. Fix: "
            "sudo ip link set can0 down && sudo ip link set can0 up type can bitrate 500000 dbitrate 2000000 "
            "fd on");
        both("simulated adapter unplugged", Notice::SimulatedUnplug,
             "Der simulierte Adapter %1 ist nicht mehr erreichbar (UnplugAfterMs=20).",
             "The simulated adapter %1 can no longer be reached (UnplugAfterMs=20).");
    }

    // German without a call (the library's default), English after
    // CanSetNoticeLanguage("en"); one whole sentence either way.
    void noticesInTheChosenLanguage() {
        QFETCH(Notice, notice);
        QFETCH(bool, english);
        QFETCH(QString, line);
        QString subject;
        const QString actual = NoticeFor(notice, english, subject);
        QCOMPARE(actual, line.arg(subject));
    }

    void slcanAdapterWorksLikeASimulatedOne() {
        TSlcanDevice device; // outlives the library's use of it
        SimLibrary lib;
        QCOMPARE(Open(lib, SlcanIni(device), 250), 0);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvOnline));
        QCOMPARE(device.SpeedIndex(), 5);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvRunning));
        QCOMPARE(device.ChannelState(), TSlcanDevice::Channel::Normal);

        const TCanMsg in[] = {Frame(0x0C0, {0x0B, 0xB8}), Frame(0x18FF0100, {1, 0xFE}, CanMsgExtended),
                              Frame(0x3C1, {}, CanMsgRemote | 1)};
        for (const TCanMsg& m : in)
            device.Send(m);
        const auto got = ReceiveAll(lib, 3);
        QCOMPARE(got.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[i].Id, in[i].Id);
            QCOMPARE(got[i].Flags, in[i].Flags);
        }
        QVERIFY(Seconds(got[2]) >= Seconds(got[0]));

        TCanMsg out = Frame(0x7E0, {2, 1, 0x0C});
        QCOMPARE(lib.Transmit(0, &out, 1), 0);
        QVERIFY(device.WaitFor([&] { return device.Received().size() == 1; }));
        QCOMPARE(device.Received()[0].Id, 0x7E0u);

        // Status flags: error passive, then an overrun the FIFO counts.
        device.SetStatusFlags(0x20, true);
        QVERIFY(WaitFor([&] { return lib.Status().CanState == BrellCanErrorPassive; }));
        device.SetStatusFlags(0x08);
        QVERIFY(WaitFor([&] { return lib.Counter(BRELL_OBJ_RX_FIFO_LOST) == 1; }));

        // The reset opens the channel again and clears the state.
        device.SetStatusFlags(0);
        QCOMPARE(lib.SetMode(0, 3, 0x000A), 0);
        const auto commands = device.Commands();
        QCOMPARE(std::count(commands.begin(), commands.end(), std::string("O")), 2);
        QCOMPARE(lib.Status().CanState, uint8_t(BrellCanOk));

        QCOMPARE(lib.SetMode(0, 0, 0), 0);
        QCOMPARE(device.ChannelState(), TSlcanDevice::Channel::Closed);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvOnline));
        QCOMPARE(lib.DeviceClose(0), 0);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvLoaded));
        QVERIFY(lib.Notices().isEmpty());
    }

    // Two serial-line adapters and a simulated one open at once: each
    // device's frames come in under its own index, a frame sent under an
    // index reaches that device only, and losing one leaves the others.
    void severalRealAdaptersAtOnce() {
        TSlcanDevice first, second; // outlive the library's use of them
        SimLibrary lib;
        const QByteArray ini =
            "[Adapter1]\nSerial=SL1\nSource=slcan\nDevice=" + QByteArray::fromStdString(first.SlavePath()) +
            "\n[Adapter2]\nSerial=SL2\nSource=slcan\nDevice=" +
            QByteArray::fromStdString(second.SlavePath()) + "\n[Adapter3]\nSerial=SIM1\nSource=none\n";
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=100;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(dir.Ini(ini));
        QCOMPARE(lib.InitDriver(init.constData()), 0);
        lib.SetSpeed(0, 250);
        lib.SetSpeed(1, 1000);
        QCOMPARE(lib.DeviceOpen(1, "Snr=SL2"), 0);
        QCOMPARE(lib.DeviceOpen(0, "Snr=SL1"), 0);
        QCOMPARE(lib.DeviceOpen(2, "Snr=SIM1"), 0);
        QCOMPARE(first.SpeedIndex(), 5);
        QCOMPARE(second.SpeedIndex(), 8);
        for (uint32_t i = 0; i < 3; ++i)
            QCOMPARE(lib.SetMode(i, 1, 0x0FFF), 0);

        first.Send(Frame(0x111, {1}));
        second.Send(Frame(0x222, {2}));
        TCanMsg buf[8];
        QVERIFY(WaitFor([&] { return lib.ReceiveGetCount(0) == 1 && lib.ReceiveGetCount(1) == 1; }));
        QCOMPARE(lib.Receive(0, buf, 8), 1);
        QCOMPARE(buf[0].Id, 0x111u);
        QCOMPARE(lib.Receive(1, buf, 8), 1);
        QCOMPARE(buf[0].Id, 0x222u);
        QCOMPARE(lib.ReceiveGetCount(2), 0u);

        TCanMsg out = Frame(0x7E0, {2, 1, 0x0C});
        QCOMPARE(lib.Transmit(1, &out, 1), 0);
        QVERIFY(second.WaitFor([&] { return second.Received().size() == 1; }));
        QTest::qWait(50);
        QVERIFY(first.Received().empty());

        first.Vanish();
        QVERIFY(WaitFor([&] { return lib.Status(0).DriverState == BrellDrvPortFailed; }));
        QCOMPARE(lib.Status(1).DriverState, uint8_t(BrellDrvRunning));
        QCOMPARE(lib.Status(2).DriverState, uint8_t(BrellDrvRunning));
        QCOMPARE(lib.Transmit(1, &out, 1), 0);
        QVERIFY(second.WaitFor([&] { return second.Received().size() == 2; }));
        const QStringList notices = lib.Notices();
        QCOMPARE(notices.size(), 1);
        QVERIFY(
            notices[0].contains(QString::fromStdString(first.SlavePath()) + " ist nicht mehr erreichbar"));
    }

    // An FD device: FD frames both ways through the FD entry points; a
    // classic device at the same settings opens as a classic adapter and
    // says so.
    void slcanFdThroughTheEntryPoints_data() {
        QTest::addColumn<bool>("fdDevice");
        QTest::newRow("FD device") << true;
        QTest::newRow("classic device") << false;
    }

    void slcanFdThroughTheEntryPoints() {
        QFETCH(bool, fdDevice);
        TSlcanDevice device; // outlives the library's use of it
        device.SetFdCapable(fdDevice);
        SimLibrary lib;
        const QByteArray init = "CanRxDMode=1;CanRxDFifoSize=100;CanTxDFifoSize=255;CanRxDBufferSize=50;"
                                "ComDrvType=1;CfgFile=" +
                                QFile::encodeName(dir.Ini(SlcanIni(device)));
        QCOMPARE(lib.InitDriver(init.constData()), 0);
        QCOMPARE(lib.SetFdSpeed(0, 500, 4000), 0);
        QCOMPARE(lib.DeviceOpen(0, "Snr=SL1"), 0);
        QCOMPARE(device.DataSpeedIndex(), fdDevice ? 4 : -1);
        const QStringList notices = lib.Notices();
        QCOMPARE(notices.size(), fdDevice ? 0 : 1);
        if (!fdDevice)
            QVERIFY(notices[0].contains("kann kein CAN FD"));
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        TCanFdMsg out = FdFrame(0x18DAF110, {}, CanMsgFd | CanMsgBrs | CanMsgExtended, 20);
        for (int i = 0; i < 20; ++i)
            out.Data[i] = uint8_t(0xA0 + i);
        QCOMPARE(lib.TransmitFd(0, &out, 1), fdDevice ? 0 : -4);
        if (!fdDevice)
            return;
        QVERIFY(device.WaitFor([&] { return device.ReceivedFd().size() == 1; }));
        const TCanFdMsg sent = device.ReceivedFd()[0];
        QCOMPARE(sent.Flags, uint32_t(CanMsgFd | CanMsgBrs | CanMsgExtended | 11));
        QCOMPARE(std::memcmp(sent.Data, out.Data, 20), 0);
        device.SendFd(out);
        TCanFdMsg in{};
        QVERIFY(WaitFor([&] { return lib.ReceiveFd(0, &in, 1) == 1; }));
        QCOMPARE(in.Id, out.Id);
        QCOMPARE(in.Flags, sent.Flags);
        QCOMPARE(int(in.Length), 20);
        QCOMPARE(std::memcmp(in.Data, out.Data, 20), 0);
    }

    void listenOnlySendsNothing() {
        TSlcanDevice device; // outlives the library's use of it
        SimLibrary lib;
        QCOMPARE(Open(lib, SlcanIni(device)), 0);
        QCOMPARE(lib.SetMode(0, 4, 0x0FFF), 0);
        QCOMPARE(device.ChannelState(), TSlcanDevice::Channel::ListenOnly);
        TCanMsg out = Frame(0x100, {1});
        QCOMPARE(lib.Transmit(0, &out, 1), -3);
        QTest::qWait(50);
        QVERIFY(device.Received().empty());
    }

    void unusableAdaptersDoNotOpen_data() {
        QTest::addColumn<QByteArray>("adapter");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("mistyped source")
            << QByteArray("Source=slcna\n") << -6 << "brellapi.ini [Adapter1]: Source=„slcna“ ist unbekannt";
        QTest::newRow("serial line without device") << QByteArray("Source=slcan\n") << -6 << "ohne Device";
        QTest::newRow("interface missing") << QByteArray("Source=socketcan\n") << -6 << "ohne Interface";
        QTest::newRow("baud rate no number")
            << QByteArray("Source=slcan\nDevice=/dev/ttyS0\nSerialBaud=fast\n") << -6
            << "SerialBaud=„fast“ ist keine unterstützte Baudrate";
        QTest::newRow("device does not exist") << QByteArray("Source=slcan\nDevice=/dev/ttyQUARVEL9\n") << -7
                                               << "Das serielle Gerät /dev/ttyQUARVEL9 ist nicht vorhanden.";
        QTest::newRow("interface does not exist")
            << QByteArray("Source=socketcan\nInterface=quarvel7\n") << -7 << "„quarvel7“ gibt es nicht";
        QTest::newRow("time stamps neither 0 nor 1")
            << QByteArray("Source=slcan\nDevice=/dev/ttyS0\nDeviceTimeStamps=ja\n") << -6
            << "DeviceTimeStamps=„ja“ ist weder 0 noch 1";
        QTest::newRow("device is a file")
            << QByteArray("Source=slcan\nDevice=" QUARVEL_SOURCE_DIR "/README.md\n") << -7
            << "README.md ist kein serielles Gerät.";
        QTest::newRow("device is a folder") << QByteArray("Source=slcan\nDevice=/tmp\n") << -7 << "/tmp";
        QTest::newRow("interface name too long")
            << QByteArray("Source=socketcan\nInterface=can0can0can0can0can0\n") << -7 << "gibt es nicht";
        QTest::newRow("no CAN interface") << QByteArray("Source=socketcan\nInterface=lo\n") << -7
                                          << "Die Netzwerkschnittstelle lo ist keine CAN-Schnittstelle.";
    }

    void unusableAdaptersDoNotOpen() {
        QFETCH(QByteArray, adapter);
        QFETCH(int, result);
        QFETCH(QString, line);
        SimLibrary lib;
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=X1\n" + adapter), result);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvLoaded));
        const QStringList notices = lib.Notices();
        QVERIFY2(notices.size() == 1, qPrintable(notices.join("\n")));
        QVERIFY2(notices[0].contains(line), qPrintable(notices[0]));
        // The library is still usable.
        QCOMPARE(Open(lib, "[Adapter1]\nSerial=X1\nSource=none\n"), 0);
    }

    void refusedChannelLosesTheAdapter() {
        TSlcanDevice device; // outlives the library's use of it
        SimLibrary lib;
        device.SetRefuseOpen(true);
        QCOMPARE(Open(lib, SlcanIni(device)), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), -5);
        QCOMPARE(lib.Status().DriverState, uint8_t(BrellDrvPortFailed));
        const QStringList notices = lib.Notices();
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0].contains("hat das Öffnen des CAN-Kanals abgelehnt"));
        QCOMPARE(lib.DeviceClose(0), -1);
    }

    void vanishingDeviceLosesTheAdapter() {
        TSlcanDevice device; // outlives the library's use of it
        SimLibrary lib;
        QCOMPARE(Open(lib, SlcanIni(device)), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        device.Vanish();
        QVERIFY(WaitFor([&] { return lib.Status().DriverState == BrellDrvPortFailed; }));
        QVERIFY(lib.Notices().join("").contains("nicht mehr erreichbar"));
        TCanMsg out = Frame(0x100, {1});
        QCOMPARE(lib.Transmit(0, &out, 1), -1);
        QCOMPARE(lib.DeviceClose(0), -1);

        // Plugged in again: it opens as before.
        TSlcanDevice again;
        QCOMPARE(Open(lib, SlcanIni(again)), 0);
        QCOMPARE(lib.SetMode(0, 1, 0x0FFF), 0);
        QCOMPARE(again.ChannelState(), TSlcanDevice::Channel::Normal);
    }

    void listsItsAdapters() {
        SimLibrary lib;
        const QString ini =
            dir.Ini("[Adapter1]\nSerial=SL1\nDescription=USB-CAN\nSource=slcan\nDevice=/dev/x\n"
                    "[Adapter2]\nSerial=" +
                    QByteArray(20, 'S') + "\n");
        const QByteArray path = QFile::encodeName(ini);
        TBrellAdapterInfo infos[2]{};
        QCOMPARE(lib.ListAdapters(path.constData(), nullptr, 0), 2);
        QCOMPARE(lib.ListAdapters(path.constData(), infos, 1), 2);
        QCOMPARE(QString(infos[0].Serial), QString("SL1"));
        QCOMPARE(QString(infos[0].Description), QString("USB-CAN"));
        QCOMPARE(infos[1].Serial[0], '\0'); // not filled
        QCOMPARE(lib.ListAdapters(path.constData(), infos, 2), 2);
        QCOMPARE(QString(infos[1].Serial), QString(9, 'S'));
        QCOMPARE(QString(infos[1].Description), QString("Brell-CAN Simulator"));
    }
};

QTEST_GUILESS_MAIN(TestBrellApiRealBus)
#include "tst_brellapi_realbus.moc"
