// The one candump line reader, and its two readers of whole logs: the
// adapter library's replay and the application's playback play a line or
// skip it alike.

#include "app/core/TrafficLog.h"
#include "brellapi/SimTraffic.h"
#include "candump/CandumpLine.h"
#include "frames/LibraryRecords.h"
#include "tests/support/Records.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sstream>

namespace {

using candump::TLine;

// Frames the replay hands out in its first loop (pauses are at most 10 s;
// the loop starts again with the first frame).
std::vector<TCanFrame> Replayed(const std::string& log) {
    std::istringstream in(log);
    const auto replay = brellsim::ReadReplayLog(in, "test.log");
    std::vector<TCanFrame> frames;
    if (!replay)
        return frames;
    std::vector<brellsim::TimedFrame> out;
    replay->Due(0, out);
    replay->Due(brellsim::MaxReplayPauseNs, out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0 && std::memcmp(&out[i].Msg, &out[0].Msg, sizeof out[i].Msg) == 0)
            break;
        frames.push_back(frames::FrameFromFdMsg(out[i].Msg, 0));
    }
    return frames;
}

TTrafficLog Played(const QByteArray& log) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.log"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(log) != log.size())
        qFatal("cannot write the log");
    f.close();
    return ReadTrafficLog(path);
}

TCanFrame PlayedFrame(const TTrafficLog& log, std::size_t i) {
    return AllFrames(log.Frames)[i];
}

// The Dlc in bits 0..3, the flags but the direction above, for the tables.
uint Coded(const TCanFrame& f) {
    return f.Dlc | uint(f.Flags & ~MsgFlagTx) << 4;
}
constexpr uint Ext = uint(MsgFlagExtended) << 4, Rtr = uint(MsgFlagRemote) << 4, Fd = uint(MsgFlagFd) << 4,
               Brs = uint(MsgFlagBrs) << 4, Esi = uint(MsgFlagEsi) << 4;

// The adapter library hands out DLCs of 0..8: a classic frame's 9..15 become 8.
TCanFrame AsTheLibraryHandsItOut(TCanFrame f) {
    if (!f.Fd() && f.Dlc > 8)
        f.Dlc = 8;
    return f;
}

// A valid line made longer than the limit by blanks before the frame.
QByteArray LongLine(qsizetype length) {
    const QByteArray head("(1.000000) can0"), tail(" 123#11");
    return head + QByteArray(length - head.size() - tail.size(), ' ') + tail;
}

} // namespace

class TstCandumpLine : public QObject {
    Q_OBJECT

private slots:
    void lines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("timeUs");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("tx");
        const int frame = int(TLine::Frame), none = int(TLine::NoFrame), badTime = int(TLine::BadTime);
        const uint ext = Ext, rtr = Rtr;
        QTest::newRow("standard") << QByteArray("(1717547797.692310) can0 0C1#00112233\r") << frame
                                  << qint64(1717547797692310) << 0x0C1u << 4u
                                  << QByteArray("\x00\x11\x22\x33", 4) << false;
        QTest::newRow("extended") << QByteArray("(0.000001) vcan1 18FF0100#AABB") << frame << qint64(1)
                                  << 0x18FF0100u << (ext | 2) << QByteArray("\xAA\xBB") << false;
        QTest::newRow("largest extended") << QByteArray("(1.0) can0 1FFFFFFF#") << frame << qint64(1000000)
                                          << 0x1FFFFFFFu << ext << QByteArray() << false;
        QTest::newRow("remote") << QByteArray("(2.5) can0 3C1#R") << frame << qint64(2500000) << 0x3C1u << rtr
                                << QByteArray() << false;
        QTest::newRow("remote with length") << QByteArray("(2.5) can0 3C1#R3") << frame << qint64(2500000)
                                            << 0x3C1u << (rtr | 3) << QByteArray() << false;
        QTest::newRow("byte separators")
            << QByteArray("(3.123456789) can0 123#11.22.33") << frame << qint64(3123456) << 0x123u << 3u
            << QByteArray("\x11\x22\x33") << false;
        QTest::newRow("eight bytes") << QByteArray("(3.0) can0 7FF#0102030405060708") << frame
                                     << qint64(3000000) << 0x7FFu << 8u << QByteArray("\1\2\3\4\5\6\7\x08")
                                     << false;
        QTest::newRow("largest time") << QByteArray("(4294967295.999999) can0 123#") << frame
                                      << qint64(4294967295999999) << 0x123u << 0u << QByteArray() << false;
        QTest::newRow("impossible time") << QByteArray("(4294967296.000000) can0 123#11") << badTime << 0ll
                                         << 0u << 0u << QByteArray() << false;
        QTest::newRow("18 billion seconds") << QByteArray("(18000000000.000000) can0 123#11") << badTime
                                            << 0ll << 0u << 0u << QByteArray() << false;
        QTest::newRow("line at the limit") << LongLine(candump::MaxLineLength) << frame << qint64(1000000)
                                           << 0x123u << 1u << QByteArray("\x11") << false;
        // As can-utils' asc2log and python-can write them: the direction last.
        QTest::newRow("received") << QByteArray("(1.0) can0 0C1#0011 R") << frame << qint64(1000000) << 0x0C1u
                                  << 2u << QByteArray("\x00\x11", 2) << false;
        QTest::newRow("sent") << QByteArray("(1.0) can0 18DAF110#R3 T\r") << frame << qint64(1000000)
                              << 0x18DAF110u << (ext | rtr | 3) << QByteArray() << true;
        QTest::newRow("sent, blanks") << QByteArray("(1.0)  can0\t123#  t ") << frame << qint64(1000000)
                                      << 0x123u << 0u << QByteArray() << true;
        // A classic frame's DLC above 8, after its eight bytes.
        QTest::newRow("DLC E") << QByteArray("(1.0) can0 123#1122334455667788_E") << frame << qint64(1000000)
                               << 0x123u << 14u << QByteArray("\x11\x22\x33\x44\x55\x66\x77\x88") << false;
        QTest::newRow("remote DLC 9") << QByteArray("(1.0) can0 123#R8_9 R") << frame << qint64(1000000)
                                      << 0x123u << (rtr | 9) << QByteArray() << false;
        QTest::newRow("error frame") << QByteArray("(1.0) can0 20000080#0000000000000000")
                                     << int(TLine::ErrorFrame) << 0ll << 0u << 0u << QByteArray() << false;
        QTest::newRow("error frame, python-can")
            << QByteArray("(1.0) can0 20000080#") << int(TLine::ErrorFrame) << 0ll << 0u << 0u << QByteArray()
            << false;
        // Read whole, played by neither on a classic bus.
        QTest::newRow("can fd") << QByteArray("(1.0) can0 123##100 R") << frame << qint64(1000000) << 0x123u
                                << (Fd | Brs | 1) << QByteArray("\0", 1) << false;
        // Each of these was played by one reader and skipped by the other.
        const char* malformed[] = {
            "(1.000000) can0 FFF#11", "(1.000000) can0 800#", "(1.000000) can0 FFFFFFFF#22",
            "(1.000000)123#11", "(1.000000) 123#11",
            // and these by neither
            "can0 123#00", "(1.0) can0 12#00", "(1.0) can0 1234#11", "(1.0) can0 123#0",
            "(1.0) can0 123#112233445566778899", "(1.0) can0 123##", "(1.0) can0 12G#00", "(1.0) can0 123#R9",
            "(1.0) can0 123#........", "(1.0) can0 123#11..22", "# (1.0) can0 123#11", "(-1.0) can0 123#11",
            "(1.) can0 123#11", "(.5) can0 123#00", "(1.x) can0 123#00", "",
            "(1.0) can0 123#11223344556677_E", "(1.0) can0 123#1122334455667788_8", "(1.0) can0 123#R7_9",
            "(1.0) can0 123#_E", "(1.0) can0 123#11 X", "(1.0) 123#11 R", "(1.0) can0 123#11 RT",
            "(1.0) can0 60000000#"};
        for (const char* line : malformed)
            QTest::newRow(line) << QByteArray(line) << none << 0ll << 0u << 0u << QByteArray() << false;
        QTest::newRow("line beyond the limit")
            << LongLine(candump::MaxLineLength + 1) << none << 0ll << 0u << 0u << QByteArray() << false;
    }

    // The line reader, and both readers of whole logs with it.
    void lines() {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QFETCH(qint64, timeUs);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(QByteArray, data);
        QFETCH(bool, tx);
        TCanFrame frame;
        frame.TimeUs = -1;
        QCOMPARE(int(candump::ParseLine(line.toStdString(), frame)), kind);
        if (kind == int(TLine::Frame)) {
            QCOMPARE(qint64(frame.TimeUs), timeUs);
            QCOMPARE(uint(frame.Id), id);
            QCOMPARE(Coded(frame), flags);
            QCOMPARE(bool(frame.Flags & MsgFlagTx), tx);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(frame.Data), data.size()), data);
            QCOMPARE(int(frame.Channel), 0);
        }

        // The line between two others that both play; the replay (on an FD
        // bus) and the playback play an FD frame too.
        const QByteArray log = "(0.000000) can0 100#01\n" + line + "\n(0.000000) can0 100#02\n";
        std::vector<TCanFrame> replayed = Replayed(log.toStdString());
        const TTrafficLog played = Played(log);
        QCOMPARE(replayed.size(), kind == int(TLine::Frame) ? std::size_t(3) : std::size_t(2));
        QCOMPARE(played.Frames.Count(), replayed.size());
        for (std::size_t i = 0; i < replayed.size(); ++i) {
            TCanFrame a = replayed[i], b = AsTheLibraryHandsItOut(PlayedFrame(played, i));
            a.Flags &= uint8_t(~MsgFlagTx); // the library replays a log's sent frames as received,
            b.Flags &= uint8_t(~MsgFlagTx); // on its one adapter
            b.Channel = a.Channel;
            QVERIFY(frames::SameFrame(a, b));
        }
    }

    // Too long is too long wherever the line falls, across the playback's
    // read boundary (1 MiB) or within it.
    void lineLimitHoldsEverywhere() {
        const QByteArray good("(1.000000) can0 123#11\n");
        for (const qsizetype boundary : {qsizetype(1) << 20, qsizetype(1) << 21}) {
            for (const qsizetype offset : {-4000, -100, 0, 100}) {
                QByteArray log;
                while (log.size() + good.size() < boundary + offset)
                    log += good;
                const qsizetype frames = log.size() / good.size();
                log += LongLine(5000) + "\n" + good;
                const TTrafficLog played = Played(log);
                QCOMPARE(qsizetype(played.Frames.Count()), frames + 1);
                QCOMPARE(played.Skipped, uint64_t(1));
            }
        }
        QCOMPARE(Replayed(LongLine(5000).toStdString() + "\n").size(), std::size_t(0));
    }

    // What the writer writes reads back as the same frame: every length and
    // DLC, remote frames, both identifier widths, both directions.
    void writtenLinesReadBack() {
        const uint8_t bytes[8] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4};
        for (const bool extended : {false, true})
            for (const bool remote : {false, true})
                for (const bool tx : {false, true})
                    for (uint8_t dlc = 0; dlc <= 15; ++dlc) {
                        TCanFrame frame =
                            frames::ClassicFrame(extended ? 0x1ABCDEF0 : 0x7FF, extended, remote, dlc, bytes);
                        frame.TimeUs = 4294967295999999;
                        if (tx)
                            frame.Flags |= MsgFlagTx;
                        char line[candump::MaxFormattedLength];
                        const std::size_t n = candump::FormatLine(line, "can0", frame);
                        TCanFrame back;
                        QCOMPARE(candump::ParseLine(std::string_view(line, n), back), TLine::Frame);
                        QCOMPARE(back.TimeUs, int64_t(4294967295999999));
                        QVERIFY(frames::SameFrame(back, frame));
                    }
        // Received frames are written as candump writes them, without a direction.
        TCanFrame frame = frames::ClassicFrame(0x123, false, false, 13, nullptr);
        frame.TimeUs = 1000000;
        char line[candump::MaxFormattedLength];
        QCOMPARE(std::string_view(line, candump::FormatLine(line, "can0", frame)),
                 std::string_view("(0000000001.000000) can0 123#0000000000000000_D"));
        frame.Flags |= MsgFlagTx;
        QCOMPARE(std::string_view(line, candump::FormatLine(line, "can0", frame)),
                 std::string_view("(0000000001.000000) can0 123#0000000000000000_D T"));
    }

    // CAN FD lines as candump writes them: "##", a flags digit (1 bit rate
    // switch, 2 error state), up to 64 bytes; a length FD frames lack is
    // padded to the next one, as the kernel sends it.
    void fdLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("data");
        const uint fd = Fd, brs = Brs, esi = Esi, ext = Ext;
        QTest::newRow("three bytes, switch") << QByteArray("(1.0) can0 123##1112233") << true << 0x123u
                                             << (fd | brs | 3) << 3 << QByteArray("\x11\x22\x33");
        QTest::newRow("twelve bytes, extended, python-can")
            << QByteArray("(1.0) can0 00000123##0000102030405060708090A0B R") << true << 0x123u
            << (fd | ext | 9) << 12 << QByteArray("\0\1\2\3\4\5\6\7\x08\x09\x0A\x0B", 12);
        QTest::newRow("error state, separators") << QByteArray("(1.0) can0 7FF##2AA.BB") << true << 0x7FFu
                                                 << (fd | esi | 2) << 2 << QByteArray("\xAA\xBB");
        QTest::newRow("no data") << QByteArray("(1.0) can0 100##3") << true << 0x100u << (fd | brs | esi) << 0
                                 << QByteArray();
        QTest::newRow("other flag bits ignored")
            << QByteArray("(1.0) can0 100##401") << true << 0x100u << (fd | 1) << 1 << QByteArray("\1");
        QTest::newRow("13 bytes go as 16") << QByteArray("(1.0) can0 100##0" + QByteArray(26, '1')) << true
                                           << 0x100u << (fd | 10) << 16 << QByteArray(13, '\x11');
        QTest::newRow("64 bytes") << QByteArray("(1.0) can0 18DAF110##1" + QByteArray(128, 'F')) << true
                                  << 0x18DAF110u << (fd | brs | ext | 15) << 64 << QByteArray(64, '\xFF');
        for (const char* line : {"(1.0) can0 100##", "(1.0) can0 100##G00", "(1.0) can0 100##1011",
                                 "(1.0) can0 800##100", "(1.0) can0 20000080##100", "(1.0) can0 100###100"})
            QTest::newRow(line) << QByteArray(line) << false << 0u << 0u << 0 << QByteArray();
        QTest::newRow("65 bytes") << QByteArray("(1.0) can0 100##1" + QByteArray(130, '0')) << false << 0u
                                  << 0u << 0 << QByteArray();
    }

    void fdLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, reads);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(int, length);
        QFETCH(QByteArray, data);
        TCanFrame frame;
        QCOMPARE(candump::ParseLine(line.toStdString(), frame), reads ? TLine::Frame : TLine::NoFrame);
        if (!reads)
            return;
        QCOMPARE(frame.Id, id);
        QCOMPARE(Coded(frame), flags);
        QCOMPARE(int(frame.Length), length);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(frame.Data), data.size()), data);
        QVERIFY(std::all_of(frame.Data + data.size(), frame.Data + 64, [](uint8_t b) { return b == 0; }));
        // Written again, it reads back as itself.
        char out[candump::MaxFormattedLength];
        const std::size_t n = candump::FormatLine(out, "can0", frame);
        TCanFrame back;
        QCOMPARE(candump::ParseLine(std::string_view(out, n), back), TLine::Frame);
        QCOMPARE(std::memcmp(&back, &frame, sizeof frame), 0);
    }

    void writesFdAsCandumpDoes() {
        uint8_t bytes[64] = {};
        for (int i = 0; i < 12; ++i)
            bytes[i] = uint8_t(0x10 + i);
        TCanFrame frame = frames::FdFrame(0x1ABCDEF, true, MsgFlagBrs, 12, bytes);
        frame.TimeUs = 1000000;
        frame.Flags |= MsgFlagTx;
        char line[candump::MaxFormattedLength];
        QCOMPARE(std::string_view(line, candump::FormatLine(line, "can1", frame)),
                 std::string_view("(0000000001.000000) can1 01ABCDEF##1101112131415161718191A1B T"));
        frame = frames::FdFrame(0x1ABCDEF, false, MsgFlagEsi, 64, bytes);
        frame.TimeUs = 4294967295999999;
        frame.Flags |= MsgFlagTx;
        const std::size_t n = candump::FormatLine(line, "0123456789abcdef", frame);
        QVERIFY(n <= candump::MaxFormattedLength);
        QVERIFY(std::string_view(line, n).find(" 5EF##21011") != std::string_view::npos);
    }

    void writesAsCandumpDoes() {
        const uint8_t data[8] = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4};
        struct {
            uint32_t timeMs, id;
            uint8_t flags, dlc; // flags of a receive list row
            const char* line;
        } cases[] = {{1234, 0x123, 0, 4, "(0000000001.234000) can0 123#DEADBEEF"},
                     {5, 0x1ABCDEF, 0x10, 8, "(0000000000.005000) can0 01ABCDEF#DEADBEEF01020304"},
                     {0, 0x7FF, 0x20, 2, "(0000000000.000000) can0 7FF#R2"},
                     {0, 0x10, 0x20, 0, "(0000000000.000000) can0 010#R"}};
        for (const auto& c : cases)
            QCOMPARE(CandumpLineOf(c.timeMs, c.id, c.flags, c.dlc, data), QByteArray(c.line));
    }

    // A receive-log row keeps a DLC of 9..15 (eight bytes), as the list
    // shows and writes it; above 15 it is skipped.
    void receiveLogDlcAboveEight() {
        const TTrafficLog played =
            Played("291;12;1;2;3;4;5;6;7;8;0;1500;;;\r\n291;16;1;2;3;4;5;6;7;8;0;1500;;;\r\n");
        QCOMPARE(played.Skipped, uint64_t(1));
        QCOMPARE(played.Frames.Count(), std::size_t(1));
        QCOMPARE(int(PlayedFrame(played, 0).Dlc), 12);
        QCOMPARE(PlayedFrame(played, 0).Data[7], uint8_t(8));
    }
};

QTEST_GUILESS_MAIN(TstCandumpLine)
#include "tst_candump_line.moc"
