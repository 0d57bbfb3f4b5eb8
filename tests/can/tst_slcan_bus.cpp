// The serial-line bus against a simulated device on a pseudo-terminal:
// opening at each bit rate, frames both ways, time stamps, status flags,
// refusals, a vanishing device and garbage from the device.
#include "brellapi/realbus/SlcanBus.h"
#include "tests/support/BusRecorder.h"
#include "tests/support/SlcanDevice.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace realbus;
using Channel = TSlcanDevice::Channel;

namespace {

struct Rig {
    TSlcanDevice device;
    TBusRecorder sink;
    std::unique_ptr<SlcanBus> bus;

    explicit Rig(SlcanConfig config = {}) {
        config.Device = device.SlavePath();
        config.ReplyTimeoutMs = 300;
        config.StatusPollMs = 20;
        bus = std::make_unique<SlcanBus>(config, sink);
    }
    bool OpenAndStart(bool listenOnly = false, uint16_t kbits = 500, uint32_t dataKbits = 0) {
        std::string error;
        return bus->Open(kbits, dataKbits, error) && bus->Start(listenOnly, error);
    }
    int CountCommands(const std::string& text) const {
        const auto c = device.Commands();
        return int(std::count(c.begin(), c.end(), text));
    }
};

} // namespace

class TestSlcanBus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(TSlcanDevice().Ok()); }

    void opensAtEachBitRate_data() {
        QTest::addColumn<int>("kbits");
        QTest::addColumn<int>("index");
        const int kbits[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
        for (int i = 0; i < 9; ++i)
            QTest::newRow(qPrintable(QString("%1 kbit/s").arg(kbits[i]))) << kbits[i] << i;
    }

    void opensAtEachBitRate() {
        QFETCH(int, kbits);
        QFETCH(int, index);
        Rig rig;
        std::string error;
        QVERIFY2(rig.bus->Open(uint16_t(kbits), error), error.c_str());
        QCOMPARE(rig.device.SpeedIndex(), index);
        QCOMPARE(rig.device.ChannelState(), Channel::Closed); // the bus waits for a mode
        QVERIFY2(rig.bus->Start(index % 2 == 1, error), error.c_str());
        QCOMPARE(rig.device.ChannelState(), index % 2 ? Channel::ListenOnly : Channel::Normal);
        rig.bus->Stop();
        QCOMPARE(rig.device.ChannelState(), Channel::Closed);
        QVERIFY(rig.bus->Start(false, error));
        rig.bus->Close();
        QCOMPARE(rig.device.ChannelState(), Channel::Closed);
        QCOMPARE(rig.device.Commands().front(), std::string("C")); // a left-over channel is closed first
    }

    void switchesBetweenNormalAndListenOnly() {
        Rig rig;
        QVERIFY(rig.OpenAndStart(true));
        const TCanFdMsg m = BusFrame(0x123, {7});
        QCOMPARE(rig.bus->Transmit(m), TxNotSending);
        std::string error;
        QVERIFY(rig.bus->Start(false, error));
        QCOMPARE(rig.device.ChannelState(), Channel::Normal);
        QCOMPARE(rig.bus->Transmit(m), TxQueued);
        QVERIFY(rig.device.WaitFor([&] { return rig.device.Received().size() == 1; }));
    }

    void carriesEveryFrameKindBothWays_data() {
        QTest::addColumn<bool>("bareReturnAck");
        QTest::addColumn<bool>("fd");
        QTest::newRow("acknowledged with z/Z") << false << false;
        QTest::newRow("acknowledged with a carriage return") << true << false;
        QTest::newRow("CAN FD at 2 Mbit/s") << false << true;
    }

    void carriesEveryFrameKindBothWays() {
        QFETCH(bool, bareReturnAck);
        QFETCH(bool, fd);
        Rig rig;
        rig.device.SetAck(bareReturnAck ? TSlcanDevice::Ack::BareReturn : TSlcanDevice::Ack::ZLetter);
        QVERIFY(rig.OpenAndStart(false, 500, fd ? 2000 : 0));
        QCOMPARE(rig.bus->CarriesFd(), fd);
        QCOMPARE(rig.device.DataSpeedIndex(), fd ? 2 : -1);
        std::vector<TCanFdMsg> frames = EveryFrameKind(fd);
        for (TCanFdMsg& m : frames)
            m.Flags &= ~uint32_t(CanMsgEsi); // the protocol does not carry it
        for (const TCanFdMsg& m : frames)
            QVERIFY(rig.device.SendFd(m));
        QVERIFY(rig.sink.WaitFrames(frames.size()));
        const auto got = rig.sink.Frames();
        QCOMPARE(got.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            QVERIFY2(SameFrame(got[i], frames[i]), qPrintable(QString("received frame %1").arg(i)));

        for (const TCanFdMsg& m : frames)
            QCOMPARE(rig.bus->Transmit(m), TxQueued);
        QVERIFY(rig.device.WaitFor([&] { return rig.device.ReceivedFd().size() >= frames.size(); }));
        const auto sent = rig.device.ReceivedFd();
        for (std::size_t i = 0; i < frames.size(); ++i)
            QVERIFY2(SameFrame(sent[i], frames[i]), qPrintable(QString("sent frame %1").arg(i)));
        // Every acknowledgement was matched to its frame: the status polls
        // still get their answers and nothing is left waiting.
        rig.device.SetStatusFlags(0x20);
        QVERIFY(rig.sink.WaitFor([&] { return !rig.sink.StatesLocked().empty(); }));
        QCOMPARE(rig.sink.States(), std::vector<uint8_t>{CanStatePassive});
    }

    // The data bit rate goes after the bit rate and before the channel opens,
    // again at a reset; a device that refuses it is a classic adapter.
    void asksForTheDataBitRate() {
        Rig rig;
        QVERIFY(rig.OpenAndStart(false, 1000, 8000));
        QVERIFY(rig.sink.Notices().empty());
        rig.bus->Reset();
        const auto c = rig.device.Commands();
        QCOMPARE(std::vector<std::string>(c.begin(), c.begin() + 4),
                 (std::vector<std::string>{"C", "S8", "Y8", "O"}));
        QCOMPARE(rig.CountCommands("Y8"), 2);
        QCOMPARE(rig.device.ChannelState(), Channel::Normal);

        Rig classic;
        classic.device.SetFdCapable(false);
        QVERIFY(classic.OpenAndStart(false, 500, 2000));
        QVERIFY(!classic.bus->CarriesFd());
        const auto notices = classic.sink.Notices();
        QCOMPARE(notices.size(), std::size_t(1));
        QVERIFY2(notices[0].find("kann kein CAN FD (die Datenrate 2000 kBit/s lehnt es ab); es arbeitet als "
                                 "klassischer Adapter.") != std::string::npos,
                 notices[0].c_str());
        QCOMPARE(classic.bus->Transmit(BusFrame(0x100, {1}, CanMsgFd)), TxNoFd);
        QCOMPARE(classic.bus->Transmit(BusFrame(0x100, {1})), TxQueued);
        QVERIFY(classic.device.WaitFor([&] { return classic.device.Received().size() == 1; }));

        Rig odd;
        std::string error;
        QVERIFY(!odd.bus->Open(500, 3000, error));
        QVERIFY2(error.find("Die Datenrate 3000 kBit/s lässt sich mit einem slcan-Gerät nicht einstellen") !=
                     std::string::npos,
                 error.c_str());
        QVERIFY(odd.device.Commands().empty());
    }

    void refusesFramesBeyondTheUnacknowledgedLimit() {
        SlcanConfig config;
        config.TxQueueLimit = 3;
        Rig rig(config);
        QVERIFY(rig.OpenAndStart());
        rig.device.SetSilent(true); // takes frames, answers nothing
        const TCanFdMsg m = BusFrame(0x100);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rig.bus->Transmit(m), TxQueued);
        QCOMPARE(rig.bus->Transmit(m), TxQueueFull);
        // A device that never acknowledges is recognised and sent to anyway.
        QVERIFY(QTest::qWaitFor([&] { return rig.bus->Transmit(m) == TxQueued; }, 5000));
    }

    void timeStampsAreMonotonic_data() {
        QTest::addColumn<bool>("deviceStamps");
        QTest::newRow("arrival times") << false;
        QTest::newRow("device time stamps") << true;
    }

    void timeStampsAreMonotonic() {
        QFETCH(bool, deviceStamps);
        SlcanConfig config;
        config.DeviceTimeStamps = deviceStamps;
        Rig rig(config);
        QElapsedTimer since;
        since.start();
        QVERIFY(rig.OpenAndStart());
        QCOMPARE(rig.device.TimeStamps(), deviceStamps);
        const int n = 200;
        for (int i = 0; i < n; ++i) {
            rig.device.Send(TCanMsg{uint32_t(i & 0x7FF), 1, {uint8_t(i)}, 0, 0});
            if (i % 50 == 0)
                QThread::msleep(30);
        }
        QVERIFY(rig.sink.WaitFrames(n));
        const auto got = rig.sink.Frames();
        uint64_t last = 0;
        for (const TCanFdMsg& m : got) {
            const uint64_t us = uint64_t(m.TimeSec) * 1000000 + m.TimeUSec;
            QVERIFY(m.TimeUSec < 1000000);
            QVERIFY(us >= last);
            last = us;
        }
        // Counted from opening: the pauses show, and nothing is in the future.
        QVERIFY(last >= 3 * 25000);
        QVERIFY(last <= uint64_t(since.nsecsElapsed() / 1000));
    }

    void statusFlagsBecomeStatesAndLosses() {
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        struct Step {
            uint8_t flags;
            uint8_t state;
        };
        for (const Step s : {Step{0x04, CanStateWarning}, Step{0x20, CanStatePassive},
                             Step{0x80, CanStateBusOff}, Step{0x00, CanStateOk}}) {
            rig.device.SetStatusFlags(s.flags, true);
            QVERIFY2(rig.sink.WaitFor([&] {
                const auto& st = rig.sink.StatesLocked();
                return !st.empty() && st.back() == s.state;
            }),
                     qPrintable(QString("flags %1").arg(s.flags)));
        }
        QCOMPARE(rig.sink.States(),
                 (std::vector<uint8_t>{CanStateWarning, CanStatePassive, CanStateBusOff, CanStateOk}));
        rig.device.SetStatusFlags(0x08);
        QVERIFY(rig.sink.WaitFor([&] { return rig.sink.LostLocked() == 1; }));

        // The reset closes and reopens the channel and clears the state.
        rig.device.SetStatusFlags(0x80, true);
        QVERIFY(rig.sink.WaitFor([&] { return rig.sink.StatesLocked().back() == CanStateBusOff; }));
        rig.device.SetStatusFlags(0x00, true);
        const int opensBefore = rig.CountCommands("O");
        rig.bus->Reset();
        QCOMPARE(rig.CountCommands("O"), opensBefore + 1);
        QCOMPARE(rig.device.ChannelState(), Channel::Normal);
        QCOMPARE(rig.sink.States().back(), CanStateOk);
        QVERIFY(rig.sink.GoneReasons().empty());
    }

    // A poll whose reply is lost on the line, or that a busy device refuses
    // once, does not end the polling: later flags still arrive.
    void aMissedPollDoesNotEndPolling_data() {
        QTest::addColumn<bool>("withBell");
        QTest::newRow("reply lost") << false;
        QTest::newRow("refused once") << true;
    }
    void aMissedPollDoesNotEndPolling() {
        QFETCH(bool, withBell);
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        QVERIFY(rig.device.WaitFor([&] { return rig.CountCommands("F") >= 1; }));
        rig.device.MissStatusPolls(1, withBell);
        const int before = rig.CountCommands("F");
        QVERIFY(rig.device.WaitFor([&] { return rig.CountCommands("F") > before; }));
        rig.device.SetStatusFlags(0x20, true);
        QVERIFY(rig.sink.WaitFor([&] {
            const auto& st = rig.sink.StatesLocked();
            return !st.empty() && st.back() == CanStatePassive;
        }));
    }

    void stopsPollingADeviceWithoutStatusFlags() {
        Rig rig;
        rig.device.SetStatusSupported(false);
        QVERIFY(rig.OpenAndStart());
        QTest::qWait(300);                   // fifteen poll periods
        QCOMPARE(rig.CountCommands("F"), 3); // three refusals in a row
        const TCanFdMsg m = BusFrame(0x7FF);
        QCOMPARE(rig.bus->Transmit(m), TxQueued);
        QVERIFY(rig.device.WaitFor([&] { return rig.device.Received().size() == 1; }));
    }

    void refusalsMakeOpeningFail() {
        {
            Rig rig;
            rig.device.SetRefuseSpeed(true);
            std::string error;
            QVERIFY(!rig.bus->Open(500, error));
            QVERIFY2(error.find("lehnt die Bitrate 500 kBit/s ab") != std::string::npos, error.c_str());
        }
        {
            Rig rig;
            rig.device.SetRefuseOpen(true);
            std::string error;
            QVERIFY(rig.bus->Open(125, error));
            QVERIFY(!rig.bus->Start(false, error));
            QVERIFY2(error.find("abgelehnt") != std::string::npos, error.c_str());
            QCOMPARE(rig.bus->Transmit(TCanFdMsg{}), TxNotSending);
        }
        {
            Rig rig;
            rig.device.SetSilent(true); // no slcan device at all
            std::string error;
            QElapsedTimer t;
            t.start();
            QVERIFY(!rig.bus->Open(125, error));
            QVERIFY(t.elapsed() < 2000);
            QVERIFY2(error.find("antwortet nicht") != std::string::npos, error.c_str());
        }
        {
            Rig rig;
            std::string error;
            QVERIFY(!rig.bus->Open(33, error));
            QVERIFY2(error.find("33 kBit/s") != std::string::npos, error.c_str());
        }
    }

    void unusableDevicesFailWithAReason_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<uint>("baud");
        QTest::addColumn<QString>("reason");
        QTemporaryDir dir;
        QTest::newRow("missing") << "/dev/ttyQUARVEL9" << 115200u << "nicht vorhanden";
        QTest::newRow("no device given") << "" << 115200u << "Kein serielles Gerät";
        QTest::newRow("a plain file")
            << QString(QUARVEL_SOURCE_DIR "/README.md") << 115200u << "kein serielles Gerät";
        QTest::newRow("odd baud rate") << "/dev/ttyQUARVEL9" << 12345u << "Baudrate 12345";
    }

    void unusableDevicesFailWithAReason() {
        QFETCH(QString, device);
        QFETCH(uint, baud);
        QFETCH(QString, reason);
        TBusRecorder sink;
        SlcanConfig config;
        config.Device = device.toStdString();
        config.SerialBaud = baud;
        SlcanBus bus(config, sink);
        std::string error;
        QVERIFY(!bus.Open(500, error));
        QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
        QCOMPARE(bus.Transmit(TCanFdMsg{}), TxNotSending);
    }

    void aDeviceInUseIsRefused() {
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        TBusRecorder otherSink;
        SlcanConfig config;
        config.Device = rig.device.SlavePath();
        SlcanBus other(config, otherSink);
        std::string error;
        QVERIFY(!other.Open(500, error));
        QVERIFY2(error.find("bereits von einem anderen Programm") != std::string::npos, error.c_str());
    }

    void aVanishingDeviceIsGone() {
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        rig.device.Send(TCanMsg{0x1, 0, {}, 0, 0});
        QVERIFY(rig.sink.WaitFrames(1));
        rig.device.Vanish();
        QVERIFY(rig.sink.WaitFor([&] { return rig.sink.GoneLocked() > 0; }));
        QCOMPARE(rig.bus->Transmit(TCanFdMsg{}), TxNotSending);
        rig.bus->Reset(); // nothing to reset any more; no second report
        rig.bus->Close();
        QCOMPARE(rig.sink.GoneReasons().size(), std::size_t(1));
        QVERIFY(rig.sink.GoneReasons().front().find("nicht mehr erreichbar") != std::string::npos);
    }

    void aDeviceGoneDuringResetIsGone() {
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        rig.device.SetRefuseOpen(true); // the device does not take the channel back
        rig.bus->Reset();
        QCOMPARE(rig.sink.GoneReasons().size(), std::size_t(1));
        QCOMPARE(rig.sink.Notices().size(), std::size_t(1));
    }

    void malformedLinesAreSkippedAndCounted() {
        Rig rig;
        QVERIFY(rig.OpenAndStart());
        rig.device.SendRaw("t1231\r");                    // data missing
        rig.device.SendRaw("T12345678\r");                // no data length
        rig.device.SendRaw(std::string(300, 'x') + "\r"); // noise
        rig.device.SendRaw(std::string("\0\xff\x80", 3) + "\r");
        rig.device.SendRaw("Q\r");
        rig.device.Send(TCanMsg{0x321, 2, {1, 2}, 0, 0});
        rig.device.SendRaw("t9991AA\r"); // identifier above 11 bits
        rig.device.Send(TCanMsg{0x322, 0, {}, 0, 0});
        QVERIFY(rig.sink.WaitFrames(2));
        QVERIFY(QTest::qWaitFor([&] { return rig.bus->MalformedLines() == 6; }, 2000));
        const auto got = rig.sink.Frames();
        QCOMPARE(got.size(), std::size_t(2));
        QCOMPARE(got[0].Id, 0x321u);
        QCOMPARE(got[1].Id, 0x322u);
        // Still talking: a frame goes out and is acknowledged.
        QCOMPARE(rig.bus->Transmit(BusFrame(0x5)), TxQueued);
        QVERIFY(rig.device.WaitFor([&] { return rig.device.Received().size() == 1; }));
    }
};

QTEST_GUILESS_MAIN(TestSlcanBus)
#include "tst_slcan_bus.moc"
