// The serial-line protocol without a device: lines parsed and split, frames
// encoded, status flags mapped, time stamps made monotonic.
#include "brellapi/realbus/RealBus.h"
#include "brellapi/realbus/SlcanClock.h"
#include "brellapi/realbus/SlcanCodec.h"
#include "tests/support/BusRecorder.h"

#include <QTest>

using namespace realbus;
using namespace realbus::slcan;

Q_DECLARE_METATYPE(LineKind)

class TestSlcanCodec : public QObject {
    Q_OBJECT

private slots:
    void parsesLines_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<LineKind>("kind");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("deviceMs"); // -1: none
        auto row = [](const char* name, const char* text, LineKind kind, uint id = 0, uint flags = 0,
                      QByteArray data = {}, int ms = -1) {
            QTest::newRow(name) << QByteArray(text) << kind << id << flags << data << ms;
        };
        const auto F = LineKind::Frame, M = LineKind::Malformed;
        row("standard", "t12320102", F, 0x123, 2, QByteArray("\x01\x02", 2));
        row("standard, no data", "t7FF0", F, 0x7FF, 0);
        row("lower-case hex", "t1ab1ff", F, 0x1AB, 1, QByteArray("\xff", 1));
        row("extended, 8 bytes", "T1FFFFFFF81122334455667788", F, 0x1FFFFFFF, 8 | CanMsgExtended,
            QByteArray("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
        row("remote", "r1238", F, 0x123, 8 | CanMsgRemote);
        row("remote extended", "R000001000", F, 0x100, CanMsgRemote | CanMsgExtended);
        row("device time stamp", "t1231AAEA5F", F, 0x123, 1, QByteArray("\xaa", 1), 59999);
        row("remote with time stamp", "r12300010", F, 0x123, CanMsgRemote, {}, 0x10);
        // CAN FD: d and D, with bit rate switch b and B; the length code one hex digit.
        const uint fd = CanMsgFd, brs = CanMsgBrs;
        row("FD, 2 bytes", "d12320102", F, 0x123, fd | 2, QByteArray("\x01\x02", 2));
        row("FD, switch, 12 bytes", "b123900112233445566778899AABB", F, 0x123, fd | brs | 9,
            QByteArray("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB", 12));
        row("FD extended, 64 bytes", ("D1ABCDEF0F" + std::string(128, 'E')).c_str(), F, 0x1ABCDEF0,
            fd | CanMsgExtended | 15, QByteArray(64, '\xEE'));
        row("FD extended, switch, lower-case code, time stamp",
            ("B00000100a" + std::string(32, '0') + "1234").c_str(), F, 0x100, fd | brs | CanMsgExtended | 10,
            QByteArray(16, '\0'), 0x1234);
        row("FD, no data", "b7FF0", F, 0x7FF, fd | brs);
        row("FD, too few bytes for the code", ("d123A" + std::string(30, '0')).c_str(), M);
        row("FD, code not hex", "d123G", M);
        row("FD id above 11 bits", "b8001AA", M);
        row("bare return", "", LineKind::Ok);
        row("z", "z", LineKind::TxAck);
        row("Z", "Z", LineKind::TxAck);
        row("version", "V1013", LineKind::Info);
        row("firmware version", "v0110", LineKind::Info);
        row("serial number", "NA123", LineKind::Info);
        row("status", "F0C", LineKind::Status, 0, 0x0C);

        row("standard id above 11 bits", "t8000", M);
        row("extended id above 29 bits", "T200000000", M);
        row("data length 9", "t1239000000000000000000", M);
        row("data length not a digit", "t123X", M);
        row("too few data digits", "t12320", M);
        row("data not hex", "t1231GG", M);
        row("two digits too many", "t1231AABB", M);
        row("time stamp not hex", "t1230XYZW", M);
        row("truncated id", "t12", M);
        row("only the letter", "t", M);
        row("status not hex", "FZZ", M);
        row("status too long", "F001", M);
        row("z with text", "zz", M);
        row("unknown letter", "Q", M);
        row("binary", "\x01\x02", M);
        row("version with control character", "V1\x01", M);
    }

    void parsesLines() {
        QFETCH(QByteArray, text);
        QFETCH(LineKind, kind);
        const Line line = ParseLine(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(line.Kind, kind);
        if (kind == LineKind::Status) {
            QFETCH(uint, flags);
            QCOMPARE(uint(line.Flags), flags);
        }
        if (kind != LineKind::Frame)
            return;
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(QByteArray, data);
        QFETCH(int, deviceMs);
        QCOMPARE(line.Msg.Id, id);
        QCOMPARE(line.Msg.Flags, flags);
        if (!(flags & CanMsgRemote))
            QCOMPARE(int(line.Msg.Length), int(data.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(line.Msg.Data), data.size()), data);
        QCOMPARE(line.HasDeviceTime, deviceMs >= 0);
        if (deviceMs >= 0)
            QCOMPARE(int(line.DeviceMs), deviceMs);
    }

    void encodesEveryFrameKindSoThatItParsesBack() {
        for (const TCanFdMsg& m : EveryFrameKind(true)) {
            const std::string text = EncodeFrame(m);
            QVERIFY(text.back() == '\r');
            const Line line = ParseLine(std::string_view(text).substr(0, text.size() - 1));
            QCOMPARE(line.Kind, LineKind::Frame);
            TCanFdMsg expected = m;
            expected.Flags &= ~uint32_t(CanMsgEsi); // the protocol does not carry it
            QVERIFY2(SameFrame(line.Msg, expected), text.c_str());
        }
        TCanFdMsg wild{};
        wild.Id = 0xFFFFFFFF;
        wild.Flags = 0x0F | 0x8000; // length code 15, a foreign flag bit
        wild.Length = 200;
        QCOMPARE(EncodeFrame(wild), std::string("t7FF80000000000000000\r"));
        QCOMPARE(EncodeFrame(BusFrame(0x1234, {0xAB, 0xCD})), std::string("t2342ABCD\r"));
        // FD: the length code, the error state not sent (the protocol has no way to).
        QCOMPARE(EncodeFrame(BusFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8, 9}, CanMsgFd | CanMsgBrs | CanMsgEsi)),
                 std::string("b1239010203040506070809000000\r"));
        QCOMPARE(EncodeFrame(BusFrame(0x18DAF110, {0xFF}, CanMsgFd | CanMsgExtended)),
                 std::string("D18DAF1101FF\r"));
    }

    void speedIndexes() {
        const uint16_t kbits[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(SpeedIndex(kbits[i]), i);
        for (uint16_t odd : {0, 33, 83, 1001})
            QCOMPARE(SpeedIndex(odd), -1);
        const std::pair<uint32_t, int> data[] = {{500, 0},  {1000, 1}, {2000, 2},
                                                 {4000, 4}, {5000, 5}, {8000, 8}};
        for (const auto& [rate, index] : data)
            QCOMPARE(DataSpeedIndex(rate), index);
        for (uint32_t odd : {0u, 250u, 3000u, 10000u})
            QCOMPARE(DataSpeedIndex(odd), -1);
    }

    void mapsStatusFlags_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("lost");
        QTest::newRow("none") << 0x00 << int(CanStateOk) << false;
        QTest::newRow("transmit FIFO full, arbitration lost") << 0x42 << int(CanStateOk) << false;
        QTest::newRow("error warning") << 0x04 << int(CanStateWarning) << false;
        QTest::newRow("error passive") << 0x20 << int(CanStatePassive) << false;
        QTest::newRow("bus error") << 0x80 << int(CanStateBusOff) << false;
        QTest::newRow("the worst state wins") << 0xA4 << int(CanStateBusOff) << false;
        QTest::newRow("data overrun") << 0x08 << int(CanStateOk) << true;
        QTest::newRow("receive FIFO full, warning") << 0x05 << int(CanStateWarning) << true;
    }

    void mapsStatusFlags() {
        QFETCH(int, flags);
        QFETCH(int, state);
        QFETCH(bool, lost);
        QCOMPARE(int(CanStateOfFlags(uint8_t(flags))), state);
        QCOMPARE(FramesLostInFlags(uint8_t(flags)), lost);
    }

    void splitsTheByteStreamIntoLines() {
        LineReader reader;
        std::vector<LineKind> kinds;
        std::vector<uint32_t> ids;
        auto feed = [&](const std::string& bytes) {
            reader.Feed(bytes.data(), bytes.size(), [&](const Line& l) {
                kinds.push_back(l.Kind);
                ids.push_back(l.Msg.Id);
            });
        };
        // A frame split over two reads, line feeds after returns, a bell
        // on its own and one that cuts a line short, an over-long line.
        feed("t1");
        feed("230\r\nz\r\a");
        feed("t12\a");
        feed(std::string(200, '1') + "\rT000000011AA\n\n\r");
        const std::vector<LineKind> expected = {LineKind::Frame,     LineKind::TxAck, LineKind::Error,
                                                LineKind::Malformed, LineKind::Error, LineKind::Malformed,
                                                LineKind::Frame,     LineKind::Ok};
        QCOMPARE(kinds, expected);
        QCOMPARE(ids[0], 0x123u);
        QCOMPARE(ids[6], 0x1u);

        // Nothing is kept of a line that was dropped.
        kinds.clear();
        feed(std::string(LineReader::MaxLine + 1, 't'));
        reader.Clear();
        feed("t1230\r");
        QCOMPARE(kinds, std::vector<LineKind>{LineKind::Frame});
    }

    void timeStampsNeverGoBack() {
        constexpr int64_t ms = 1'000'000;
        struct Step {
            int64_t hostMs;
            bool device;
            int deviceMs;
            int64_t expectMs;
        };
        // Device stamps give the spacing, wrap at 60 s, never run ahead of
        // the arrival and are dropped when they lag by more than a second.
        const Step steps[] = {
            {100, true, 59990, 100}, // the first one anchors at the arrival
            {120, true, 5, 115},     // wrapped: 15 ms later
            {121, true, 3, 121},     // back by 2 ms reads as a wrap: capped by the arrival
            {200, true, 100, 200},   // 97 ms by the device, but only 200 ms passed
            {5000, true, 150, 5000}, // lags 4.75 s: arrival instead
            {5001, false, 0, 5001},  // no device stamp
            {4000, false, 0, 5001},  // the host clock went back: held
        };
        SlcanClock clock;
        for (const Step& s : steps)
            QCOMPARE(clock.Stamp(s.hostMs * ms, s.device, uint16_t(s.deviceMs)) / ms, s.expectMs);

        // A device that counts to 65535 is recognised by a stamp above 59999.
        SlcanClock wide;
        wide.Stamp(1000 * ms, true, 65000);
        QCOMPARE(wide.Stamp(2000 * ms, true, 100) / ms, int64_t(1636));
    }
};

QTEST_GUILESS_MAIN(TestSlcanCodec)
#include "tst_slcan_codec.moc"
