// What the stand-in library reads from outside: candump lines and the
// replay built from them, brellapi.ini and the init/options strings.

#include "brellapi/OptionString.h"
#include "brellapi/SimAdapterList.h"
#include "brellapi/SimTraffic.h"

#include <QTest>
#include <sstream>

using namespace brellsim;

namespace {

std::unique_ptr<TrafficSource> Replay(const std::string& log, std::vector<std::string>* problems = nullptr) {
    std::istringstream in(log);
    return ReadReplayLog(in, "test.log", problems);
}

// Times (ns) of the frames due up to each of the given instants.
std::vector<int64_t> DueTimes(TrafficSource& source, std::initializer_list<int64_t> instants) {
    std::vector<int64_t> times;
    std::vector<TimedFrame> out;
    for (const int64_t now : instants) {
        out.clear();
        source.Due(now, out);
        for (const TimedFrame& f : out)
            times.push_back(f.ReadyNs);
    }
    return times;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

constexpr int64_t Ms = 1'000'000;
constexpr int64_t S = 1'000'000'000;

} // namespace

class TestBrellSimInput : public QObject {
    Q_OBJECT

private slots:
    // A time stamp far ahead (a wrong digit) neither makes the loop length
    // overflow nor silences the rest of the log.
    void replaySurvivesTimeJumps_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<qint64>>("expected"); // the first due times in ms
        QTest::addColumn<QByteArray>("problem");
        QTest::newRow("impossible stamp skipped")
            << QByteArray(
                   "(0.000000) can0 100#01\n(18000000000.000000) can0 100#02\n(1.000000) can0 100#03\n")
            << QList<qint64>{0, 1000, 2000, 3000}
            << QByteArray("1 line(s) with an impossible time stamp skipped (first: line 2)");
        QTest::newRow("jump ahead shortened")
            << QByteArray("(1717547797.000000) can0 100#01\n(3717547797.000000) can0 100#02\n"
                          "(1717547797.100000) can0 100#03\n(1717547797.200000) can0 100#04\n")
            << QList<qint64>{0, 10000, 10000, 10100, 13466, 23466, 23466, 23566}
            << QByteArray("1 pause(s) longer than 10 s shortened to 10 s (first: line 2)");
        QTest::newRow("jump back keeps order")
            << QByteArray("(1717547797.000000) can0 100#01\n(1117547797.000000) can0 100#02\n"
                          "(1717547797.100000) can0 100#03\n")
            << QList<qint64>{0, 0, 10000, 15000, 15000, 25000} << QByteArray("1 pause(s) longer than 10 s");
    }

    void replaySurvivesTimeJumps() {
        QFETCH(QByteArray, log);
        QFETCH(QList<qint64>, expected);
        QFETCH(QByteArray, problem);
        std::vector<std::string> problems;
        const auto replay = Replay(log.toStdString(), &problems);
        QVERIFY(replay);
        const std::vector<int64_t> times = DueTimes(*replay, {0, 1 * S, 5 * S, 30 * S - 1});
        QList<qint64> ms;
        for (size_t i = 0; i < times.size() && ms.size() < expected.size(); ++i)
            ms << times[i] / Ms;
        QCOMPARE(ms, expected);
        QVERIFY2(Joined(problems).find(problem.toStdString()) != std::string::npos, Joined(problems).c_str());
    }

    // One line at 0 and 999 at 1 us: the loop lasts at least 1 ms, and one
    // call never hands out more than MaxReplayFramesPerCall frames however
    // far behind it is.
    void denseReplayIsBounded() {
        std::string log = "(0.000000) can0 100#01\n";
        for (int i = 0; i < 999; ++i)
            log += "(0.000001) can0 100#02\n";
        const auto replay = Replay(log);
        QVERIFY(replay);
        std::vector<TimedFrame> out;
        replay->Due(Ms - 1, out);
        QCOMPARE(out.size(), std::size_t(1000)); // one loop
        out.clear();
        replay->Due(Ms, out);
        QCOMPARE(out.size(), std::size_t(1)); // the second loop starts 1 ms after the first
        QCOMPARE(out[0].ReadyNs, Ms);
        for (const int64_t now : {S, 3600 * S, int64_t(1) << 62}) {
            out.clear();
            replay->Due(now, out);
            QVERIFY(out.size() <= MaxReplayFramesPerCall);
            QVERIFY(!out.empty());
            QVERIFY(out.back().ReadyNs <= now);
        }
        // Far behind, it goes on with the frames still to come.
        out.clear();
        replay->Due((int64_t(1) << 62) + 2 * Ms, out);
        QVERIFY(!out.empty() && out.size() <= 2000);
    }

    void replaySkipsAndCountsOtherLines() {
        std::vector<std::string> problems;
        const auto replay =
            Replay("# header\n\n(1.0) can0 1234#11\n(1.1) can0 123#11\n(1.2) can0 123#1\n", &problems);
        QVERIFY(replay);
        QCOMPARE(problems.size(), std::size_t(1));
        QCOMPARE(problems[0], std::string("test.log: 3 line(s) without a CAN frame skipped (first: line 1)"));
        problems.clear();
        QVERIFY(!Replay("(1.0) can0 1234#11\n", &problems));
        QVERIFY(Joined(problems).find("test.log: no CAN frame to replay") != std::string::npos);
    }

    // FD lines play on an FD bus, whole; a classic bus skips and counts them.
    void replayOfFdLines_data() {
        QTest::addColumn<bool>("fdBus");
        QTest::newRow("FD bus") << true;
        QTest::newRow("classic bus") << false;
    }

    void replayOfFdLines() {
        QFETCH(bool, fdBus);
        std::istringstream in("(1.0) can0 100#01\n(1.1) can0 18DAF110##1" + std::string(128, 'A') +
                              "\n(1.2) can0 101##2" + std::string(26, '5') + " T\n(1.3) can0 102#02\n");
        std::vector<std::string> problems;
        std::size_t fdSkipped = 99;
        const auto replay = ReadReplayLog(in, "fd.log", &problems, fdBus, &fdSkipped);
        QVERIFY(replay);
        std::vector<TimedFrame> out;
        replay->Due(300 * Ms, out);
        QCOMPARE(fdSkipped, std::size_t(fdBus ? 0 : 2));
        QCOMPARE(out.size(), std::size_t(fdBus ? 4 : 2));
        QCOMPARE(out.back().Msg.Id, 0x102u);
        if (!fdBus) {
            QCOMPARE(
                Joined(problems),
                std::string("fd.log: 2 CAN FD frame(s) skipped, the bus is a classic one (first: line 2)\n"));
            return;
        }
        QVERIFY(problems.empty());
        QCOMPARE(out[1].Msg.Flags, uint32_t(CanMsgFd | CanMsgBrs | CanMsgExtended | 15));
        QCOMPARE(int(out[1].Msg.Length), 64);
        QCOMPARE(out[1].Msg.Data[63], uint8_t(0xAA));
        QCOMPARE(out[2].Msg.Flags, uint32_t(CanMsgFd | CanMsgEsi | 10)); // 13 bytes go as 16
        QCOMPARE(int(out[2].Msg.Length), 16);
        QCOMPARE(out[2].Msg.Data[12], uint8_t(0x55));
        QCOMPARE(out[2].Msg.Data[13], uint8_t(0));
        QCOMPARE(out[2].ReadyNs - out[1].ReadyNs, 100 * Ms);
    }

    void configNumbers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<uint>("value");
        QTest::newRow("decimal") << QByteArray("250") << true << 250u;
        QTest::newRow("leading zero is decimal") << QByteArray("0100") << true << 100u;
        QTest::newRow("08") << QByteArray("08") << true << 8u;
        QTest::newRow("hexadecimal") << QByteArray("0x1F") << true << 31u;
        QTest::newRow("upper-case prefix") << QByteArray("0XFFFFFFFF") << true << 0xFFFFFFFFu;
        QTest::newRow("blanks around") << QByteArray(" \t42 \r") << true << 42u;
        QTest::newRow("largest") << QByteArray("4294967295") << true << 4294967295u;
        QTest::newRow("too large") << QByteArray("4294967296") << false << 0u;
        QTest::newRow("too large hex") << QByteArray("0x100000000") << false << 0u;
        QTest::newRow("minus one") << QByteArray("-1") << false << 0u;
        QTest::newRow("plus") << QByteArray("+1") << false << 0u;
        QTest::newRow("prefix alone") << QByteArray("0x") << false << 0u;
        QTest::newRow("trailing text") << QByteArray("10ms") << false << 0u;
        QTest::newRow("dollar") << QByteArray("$10") << false << 0u;
        QTest::newRow("empty") << QByteArray("") << false << 0u;
    }

    void configNumbers() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(uint, value);
        uint32_t v = 77;
        QCOMPARE(ParseConfigNumber(text.toStdString(), v), ok);
        QCOMPARE(uint(v), ok ? value : 77u);
    }

    void adapterListReportsBadNumbers() {
        std::istringstream ini("[Adapter1]\nLoadId=0100\nLoadDlc=08\nUnplugAfterMs=-1\nBusOffAfterMs=\n"
                               "ErrorWarningAfterMs=0x10\n");
        std::vector<std::string> problems;
        const auto list = ReadAdapterList(ini, "/base", "cfg.ini", &problems);
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].LoadId, 100u);
        QCOMPARE(list[0].LoadDlc, uint8_t(8));
        QCOMPARE(list[0].UnplugAfterMs, 0u);
        QCOMPARE(list[0].BusOffAfterMs, 0u);
        QCOMPARE(list[0].ErrorWarningAfterMs, 16u);
        QCOMPARE(problems.size(), std::size_t(1));
        QCOMPARE(problems[0], std::string("cfg.ini line 4: \"-1\" is no decimal or 0x-hexadecimal number; "
                                          "UnplugAfterMs keeps its default"));
    }

    void adapterListReadsRealAdapters() {
        std::istringstream ini(
            "[Adapter1]\nSerial=CAN\nSource=SocketCAN\nInterface=can1\n"
            "[Adapter2]\nSource=slcan\nDevice=/dev/ttyACM0\nSerialBaud=921600\nDeviceTimeStamps=1\n"
            "[adapter3]\nSource=slcan\nSerialBaud=300\n");
        const auto list = ReadAdapterList(ini, "/base", "/etc/cfg.ini");
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(int(list[0].Source), int(SourceKind::SocketCan));
        QCOMPARE(list[0].Bus.InterfaceName, std::string("can1"));
        QCOMPARE(list[0].Description, std::string("SocketCAN can1"));
        QVERIFY(list[0].Errors.empty());
        QCOMPARE(int(list[1].Source), int(SourceKind::Slcan));
        QCOMPARE(list[1].Bus.SerialBaud, 921600u);
        QVERIFY(list[1].Bus.DeviceTimeStamps);
        QCOMPARE(list[1].Description, std::string("slcan /dev/ttyACM0"));
        QVERIFY(list[1].Errors.empty());
        QCOMPARE(list[2].Errors, (std::vector<std::string>{
                                     "cfg.ini [adapter3]: SerialBaud=„300“ ist keine unterstützte Baudrate",
                                     "cfg.ini [adapter3]: Source=slcan ohne Device"}));
    }

    void withoutAFileTheMachinesInterfacesComeFirst() {
        const auto list = ReadAdapterList("/nonexistent/brellapi.ini", nullptr, [] {
            return std::vector<std::string>{"can0", "vcan_long_name"};
        });
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[0].Serial, std::string("can0"));
        QCOMPARE(list[0].Description, std::string("SocketCAN can0"));
        QCOMPARE(int(list[0].Source), int(SourceKind::SocketCan));
        QCOMPARE(list[1].Serial, std::string("vcan_long"));
        QCOMPARE(list[1].Bus.InterfaceName, std::string("vcan_long_name"));
        QCOMPARE(list[2].Serial, std::string("SIM00001"));
        QCOMPARE(int(list[2].Source), int(SourceKind::Vehicle));
    }

    void initStringBoundsTheReceiveBuffer_data() {
        QTest::addColumn<QByteArray>("init");
        QTest::addColumn<uint>("rxBatch");
        QTest::addColumn<int>("problems");
        QTest::newRow("default") << QByteArray("CanRxDMode=1") << 50u << 0;
        QTest::newRow("largest") << QByteArray("CanRxDBufferSize=65536") << 65536u << 0;
        QTest::newRow("4000000000") << QByteArray("CanRxDBufferSize=4000000000") << 65536u << 1;
        QTest::newRow("zero") << QByteArray("CanRxDBufferSize=0") << 1u << 0;
        QTest::newRow("one frame per callback")
            << QByteArray("CanRxDMode=0;CanRxDBufferSize=4000000000") << 1u << 0;
        QTest::newRow("octal-looking") << QByteArray("CanRxDBufferSize=0100") << 100u << 0;
        QTest::newRow("negative") << QByteArray("CanRxDBufferSize=-1") << 50u << 1;
    }

    void initStringBoundsTheReceiveBuffer() {
        QFETCH(QByteArray, init);
        QFETCH(uint, rxBatch);
        QFETCH(int, problems);
        const InitSettings s = ReadInitString(OptionString(init.constData()));
        QCOMPARE(uint(s.RxBatch), rxBatch);
        QCOMPARE(int(s.Problems.size()), problems);
    }

    void optionStringNumbers() {
        const OptionString o("CanRxDFifoSize=0100; CanTxDFifoSize = -1 ;CanRxDMode=;ComDrvType=08");
        QCOMPARE(o.Number("canrxdfifosize", 4096), 100u);
        QCOMPARE(o.Number("CanTxDFifoSize", 255), 255u);
        QCOMPARE(o.Number("CanRxDMode", 1), 1u);
        QCOMPARE(o.Number("ComDrvType", 1), 8u);
        QCOMPARE(o.Number("Missing", 5), 5u);
        QCOMPARE(o.Problems().size(), std::size_t(1));
        QCOMPARE(o.Problems()[0],
                 std::string("CanTxDFifoSize=-1 is no decimal or 0x-hexadecimal number; 255 is used"));
    }
};

QTEST_APPLESS_MAIN(TestBrellSimInput)
#include "tst_brellsim_input.moc"
