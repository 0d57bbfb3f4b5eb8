// Length codes and the time a frame occupies on the bus, against examples
// worked out field by field.
#include "frames/BitTiming.h"
#include "frames/LengthCodes.h"

#include <QTest>

using namespace frames;

Q_DECLARE_METATYPE(frames::TFrameShape)

namespace {

TFrameShape Classic(uint8_t length, bool extended = false, bool remote = false) {
    return {extended, remote, false, false, length};
}
TFrameShape Fd(uint8_t length, bool brs, bool extended = false) {
    return {extended, false, true, brs, length};
}

} // namespace

class TestFrameTiming : public QObject {
    Q_OBJECT

private slots:
    void lengthCodes() {
        const uint8_t fd[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
        for (uint8_t code = 0; code < 16; ++code) {
            QCOMPARE(LengthOfCode(code, true), fd[code]);
            QCOMPARE(LengthOfCode(code, false), uint8_t(code > 8 ? 8 : code));
            QCOMPARE(CodeOfLength(fd[code]), code);
        }
        QCOMPARE(LengthOfCode(200, true), uint8_t(64));
        // Every length goes into the smallest frame that holds it.
        for (uint32_t length = 0; length <= 70; ++length) {
            const uint8_t code = CodeOfLength(length);
            QVERIFY(LengthOfCode(code, true) >= length || code == 15);
            QVERIFY(code == 0 || LengthOfCode(uint8_t(code - 1), true) < length);
            QCOMPARE(FdLengthFor(length), LengthOfCode(code, true));
            QCOMPARE(IsFdLength(length), length <= 64 && FdLengthFor(length) == length);
        }
        QVERIFY(IsFdLength(48) && !IsFdLength(9) && !IsFdLength(63) && !IsFdLength(65));
    }

    void frameTime_data() {
        QTest::addColumn<TFrameShape>("frame");
        QTest::addColumn<uint>("nominal");
        QTest::addColumn<uint>("data");
        QTest::addColumn<uint>("nominalBits");
        QTest::addColumn<uint>("dataBits");
        QTest::addColumn<qint64>("ns");
        // Classic, as the simulated bus has always counted: 44 bits of frame
        // and 3 of interframe space (64 + 3 extended), 8 per byte, one stuff
        // bit per 24 of the 34 (54) bits from start of frame to CRC and data.
        QTest::newRow("classic, no data, 1 Mbit/s") << Classic(0) << 1000000u << 0u << 48u << 0u << 48000ll;
        QTest::newRow("classic, 8 bytes, 1 Mbit/s") << Classic(8) << 1000000u << 0u << 115u << 0u << 115000ll;
        QTest::newRow("classic, length code above 8")
            << Classic(15) << 1000000u << 0u << 115u << 0u << 115000ll;
        QTest::newRow("classic extended, 8 bytes, 125 kbit/s")
            << Classic(8, true) << 125000u << 0u << 135u << 0u << 1080000ll;
        QTest::newRow("classic extended remote, asks for 8")
            << Classic(8, true, true) << 500000u << 0u << 69u << 0u << 138000ll;
        QTest::newRow("classic, a data rate changes nothing")
            << Classic(8) << 500000u << 2000000u << 115u << 0u << 230000ll;
        QTest::newRow("classic, 83.333 kbit/s rounds down")
            << Classic(0) << 83333u << 0u << 48u << 0u << 576002ll;
        // FD, standard, no data: SOF, 11 id, RRS, IDE, FDF, res, BRS (17);
        // ESI, 4 DLC; fixed stuff bit, 4 stuff count, 17 CRC, 5 more fixed
        // stuff bits, CRC delimiter; ACK, ACK delimiter, 7 EOF, 3 IFS:
        // 17 + 5 + 28 + 12 = 62, 22 dynamic bits give no stuff bit.
        QTest::newRow("FD, no data, no switch, 500 kbit/s")
            << Fd(0, false) << 500000u << 0u << 62u << 0u << 124000ll;
        QTest::newRow("FD, no data, switch to 2 Mbit/s")
            << Fd(0, true) << 500000u << 2000000u << 29u << 33u << 74500ll;
        // 8 bytes: 86 dynamic bits, 3 stuff bits; data phase 5 + 64 + 3 + 28.
        QTest::newRow("FD, 8 bytes, 1/8 Mbit/s")
            << Fd(8, true) << 1000000u << 8000000u << 29u << 100u << 41500ll;
        // 12 bytes, still the 17-bit CRC: 5 + 96 + 4 stuff + 28.
        QTest::newRow("FD, 12 bytes, 1/8 Mbit/s")
            << Fd(12, true) << 1000000u << 8000000u << 29u << 133u << 45625ll;
        // 13 bytes go as 16: 5 + 128 + 6 stuff + 28.
        QTest::newRow("FD, 13 bytes padded to 16")
            << Fd(13, true) << 1000000u << 8000000u << 29u << 167u << 49875ll;
        // 20 bytes, the 21-bit CRC with 7 fixed stuff bits: 5 + 160 + 7 + 33.
        QTest::newRow("FD, 20 bytes, 500 kbit/s / 2 Mbit/s")
            << Fd(20, true) << 500000u << 2000000u << 29u << 205u << 160500ll;
        // 64 bytes: 534 dynamic bits, 22 stuff bits; 5 + 512 + 22 + 33 = 572.
        QTest::newRow("FD, 64 bytes, 500 kbit/s / 2 Mbit/s")
            << Fd(64, true) << 500000u << 2000000u << 29u << 572u << 344000ll;
        QTest::newRow("FD, 64 bytes, 1/8 Mbit/s")
            << Fd(64, true) << 1000000u << 8000000u << 29u << 572u << 100500ll;
        QTest::newRow("FD, 64 bytes, no switch")
            << Fd(64, false) << 500000u << 2000000u << 601u << 0u << 1202000ll;
        QTest::newRow("FD, 64 bytes, switch without a data rate")
            << Fd(64, true) << 500000u << 0u << 29u << 572u << 1202000ll;
        // Extended: SRR, IDE and 18 more id bits in the arbitration (36,
        // one stuff bit of its own); 553 dynamic bits, 23 stuff bits.
        QTest::newRow("FD extended, 64 bytes, 1/8 Mbit/s")
            << Fd(64, true, true) << 1000000u << 8000000u << 49u << 572u << 120500ll;
        QTest::newRow("FD length beyond 64")
            << Fd(200, true) << 1000000u << 8000000u << 29u << 572u << 100500ll;
    }

    void frameTime() {
        QFETCH(TFrameShape, frame);
        QFETCH(uint, nominal);
        QFETCH(uint, data);
        QFETCH(uint, nominalBits);
        QFETCH(uint, dataBits);
        QFETCH(qint64, ns);
        const TFrameBits bits = FrameBits(frame);
        QCOMPARE(bits.Nominal, nominalBits);
        QCOMPARE(bits.Data, dataBits);
        QCOMPARE(FrameTimeNs(frame, nominal, data), ns);
    }

    // A remote request on an FD bus is a classic frame; an FD frame has
    // none, and the flag changes nothing.
    void fdFramesHaveNoRemoteForm() {
        TFrameShape remote = Fd(8, true);
        remote.Remote = true;
        QCOMPARE(FrameTimeNs(remote, 1000000, 8000000), FrameTimeNs(Fd(8, true), 1000000, 8000000));
    }
};

QTEST_GUILESS_MAIN(TestFrameTiming)
#include "tst_frame_timing.moc"
