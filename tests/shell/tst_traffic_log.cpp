// Bus load, recorded logs and their playback, without widgets.

#include "app/core/BusLoad.h"
#include "app/core/CountingTransmitPort.h"
#include "app/core/LastFrames.h"
#include "app/core/LogPlayback.h"
#include "app/core/TrafficLog.h"
#include "tests/support/BlfBuilder.h"
#include "tests/support/FakeTransmitPort.h"
#include "tests/support/Records.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

TCanFrame Frame(uint32_t id, bool extended, bool remote, uint8_t dlc, int64_t timeUs = 0) {
    TCanFrame f = frames::ClassicFrame(id, extended, remote, dlc, nullptr);
    f.TimeUs = timeUs;
    return f;
}

frames::TFrameArena FramesAt(std::initializer_list<int64_t> timesUs) {
    frames::TFrameArena out;
    for (int64_t t : timesUs)
        out.Append(Frame(0x100, false, false, 0, t));
    return out;
}

// Opened without the Text flag, so the line ends in the content reach the disk as written and CRLF
// and LF can be mixed in one file. Failure ends the whole test program through qFatal, since a
// helper that returns a value cannot use QVERIFY. The file is closed on return, before the caller
// reads it.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& content) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", name);
    return path;
}

} // namespace

class TstTrafficLog : public QObject {
    Q_OBJECT
private slots:
    // Shown numbers as the German interface shows them (the application sets the locale).
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void frameBits_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<uint>("bits");
        // 47 + 8*dlc + (34 + 8*dlc)/24; extended 67 + 8*dlc + (54 + 8*dlc)/24
        QTest::newRow("std dlc0") << false << false << 0 << 48u;
        QTest::newRow("std dlc8") << false << false << 8 << 47u + 64u + 4u;
        QTest::newRow("ext dlc0") << true << false << 0 << 69u;
        QTest::newRow("ext dlc8") << true << false << 8 << 67u + 64u + 4u;
        QTest::newRow("remote carries no data") << false << true << 8 << 48u;
        QTest::newRow("dlc above 8 counts 8") << false << false << 15 << 47u + 64u + 4u;
    }
    void frameBits() {
        QFETCH(bool, extended);
        QFETCH(bool, remote);
        QFETCH(int, dlc);
        QFETCH(uint, bits);
        QCOMPARE(CanFrameBits(extended, remote, unsigned(dlc)), bits);
        QCOMPARE(frames::FrameBits(frames::ShapeOf(Frame(1, extended, remote, uint8_t(dlc)))).Nominal, bits);
    }

    // Sent frames count in the bus load of their channel: those the adapter
    // took from the automatic sending's thread and those it repeats by
    // itself, not the ones it refused, nor any once the driver is gone.
    void sentFramesCountInTheBusLoad() {
        TFakeTransmitPort adapter;
        TChannelBusLoads meter;
        TCountingTransmitPort port(adapter, meter);
        TCanFrame frames[3] = {Frame(1, false, false, 8), Frame(2, false, false, 8),
                               Frame(3, false, false, 8)};
        frames[1].Channel = 1;
        adapter.SetTakes(2);
        QCOMPARE(port.Transmit(frames, 3), 2);
        port.Repeated(frames, 1);
        QCOMPARE(meter.Meter(0).Take(BitRateOf(8), 1000).BitsPerSec, 2.0 * CanFrameBits(false, false, 8));
        QCOMPARE(meter.Meter(1).Take(BitRateOf(8), 1000).BitsPerSec, 1.0 * CanFrameBits(false, false, 8));
        port.Detach();
        QCOMPARE(port.Transmit(frames, 3), 0);
        QCOMPARE(meter.Meter(0).Take(BitRateOf(8), 1000).FramesPerSec, 0.0);
    }

    void busLoad() {
        TBusLoadMeter meter;
        // A full 1 Mbit/s bus of DLC-0 standard frames: 20833 frames in a second.
        for (int i = 0; i < 20833; ++i)
            meter.Add(Frame(0x100, false, false, 0));
        TBusLoadReading r = meter.Take(BitRateOf(8), 1000);
        QVERIFY2(qAbs(r.Percent - 100.0) < 0.1, qPrintable(QString::number(r.Percent)));
        QCOMPARE(qRound(r.FramesPerSec), 20833);
        QCOMPARE(BusLoadText(r), QStringLiteral("Buslast 100,0 %"));

        // Take starts a new period; 2 s of 125 extended DLC-8 frames at 125 kbit/s.
        const TCanFrame ext = Frame(0x12345, true, false, 8);
        for (int i = 0; i < 125; ++i)
            meter.Add(&ext, 1);
        r = meter.Take(BitRateOf(4), 2000);
        QCOMPARE(r.Percent, 100.0 * 125 * 135 / (125000.0 * 2));
        QCOMPARE(r.FramesPerSec, 62.5);

        QCOMPARE(meter.Take(BitRateOf(8), 1000).Percent, 0.0);
        meter.Add(ext);
        QCOMPARE(meter.Take(BitRateOf(-1), 1000).Percent, 0.0); // unknown bit rate
        QCOMPARE(meter.Take(BitRateOf(8), 0).FramesPerSec, 0.0);
        QCOMPARE(BitRateOf(0), 10'000u);
        QCOMPARE(BitRateOf(9), 0u);
    }

    // Played frames count per second of log time; traffic the chosen bit rate
    // cannot carry is said to be so rather than given as a percentage.
    void busLoadOfPlayedLogs() {
        // A second of a busy log: 4000 extended DLC-8 frames of 135 bits, 540 kbit/s.
        std::vector<TCanFrame> second(4000, Frame(0x18FF0100, true, false, 8));
        QCOMPARE(frames::FrameBits(frames::ShapeOf(second[0])).Nominal, 135u);
        TBusLoadMeter meter;
        int64_t position = 0;
        auto play = [&](int seconds, int64_t wallMs) {
            for (int i = 0; i < seconds; ++i)
                meter.AddPlayed(second.data(), int32_t(second.size()));
            position += int64_t(seconds) * 1'000'000;
            return meter.Take(BitRateOf(3), wallMs, position); // 100 kbit/s
        };
        // x1, x10 and as fast as possible read alike: 540 kbit/s per log second.
        for (const auto& [seconds, wallMs] : {std::pair{1, 1000}, {10, 1000}, {300, 1000}}) {
            const TBusLoadReading r = play(seconds, wallMs);
            QVERIFY(r.Overload);
            QCOMPARE(qRound(r.FramesPerSec), 4000);
            QCOMPARE(BusLoadText(r), QStringLiteral("Buslast > 100 %"));
            QCOMPARE(
                BusLoadToolTip(r, BitRateOf(3)),
                QStringLiteral("Der Verkehr braucht 540 kBit/s; die gewählte Bitrate von 100 kBit/s trägt "
                               "ihn nicht. 4000 Nachrichten/s"));
        }
        // The same log at 1 Mbit/s: 54 %, at x10 too.
        meter.AddPlayed(second.data(), 4000);
        position += 1'000'000;
        const TBusLoadReading atFullRate = meter.Take(BitRateOf(8), 100, position);
        QCOMPARE(BusLoadText(atFullRate), QStringLiteral("Buslast 54,0 %"));
        QCOMPARE(BusLoadToolTip(atFullRate, BitRateOf(8)),
                 QStringLiteral("Buslast der letzten Sekunde: 54,0 % von 1000 kBit/s, 4000 Nachrichten/s"));
        // The log starts again: the position goes back to where its frames end.
        meter.AddPlayed(second.data(), 2000);
        const TBusLoadReading again = meter.Take(BitRateOf(8), 1000, 500'000);
        QCOMPARE(BusLoadText(again), QStringLiteral("Buslast 54,0 %"));
        QCOMPARE(qRound(again.FramesPerSec), 4000);
        // No log time between the frames (a list saved without time stamps).
        meter.AddPlayed(second.data(), 100);
        const TBusLoadReading untimed = meter.Take(BitRateOf(8), 1000, 500'000);
        QCOMPARE(BusLoadText(untimed), QStringLiteral("Buslast > 100 %"));
        QVERIFY(
            BusLoadToolTip(untimed, BitRateOf(8)).startsWith("Die Nachrichten kamen ohne Zeit dazwischen"));
        // Paused: nothing played, the wall clock counts again.
        QCOMPARE(BusLoadText(meter.Take(BitRateOf(8), 1000, 500'000)), QStringLiteral("Buslast 0,0 %"));
        // Live frames a little over the bit rate (a period's boundary) read 100 %, never more.
        for (int i = 0; i < 20900; ++i)
            meter.Add(Frame(0x100, false, false, 0));
        const TBusLoadReading full = meter.Take(BitRateOf(8), 1000);
        QCOMPARE(BusLoadText(full), QStringLiteral("Buslast 100,0 %"));
        QCOMPARE(qRound(full.FramesPerSec), 20900);
    }

    // Kept per channel and kind of identifier; a look-up by number over
    // channels gives the newest of them, as the instruments' previews ask.
    void lastFrameByChannelAndIdentifier() {
        TLastFrames last;
        TNachricht found;
        QVERIFY(!last.Find(0x100, found));
        TCanFrame batch[] = {Frame(0x100, false, false, 1),    Frame(0x7FF, false, false, 0),
                             Frame(0x1ABCDEF, true, false, 2), Frame(0x100, true, false, 3),
                             Frame(0x100, false, false, 4),    Frame(0x123, false, false, 5)};
        batch[4].Channel = 1;
        batch[5].Channel = 200;
        last.Take(batch, 6);
        const auto dlcOf = [&](bool ok) { return ok ? int(found.Dlc) : -1; };
        QCOMPARE(dlcOf(last.Find(0x100, found)), 4); // the newest, on channel 2
        QCOMPARE(dlcOf(last.Find(0x100, found, (TLastFrames::TChannels(1) << 0))),
                 3); // channel 1's newest: the extended one
        QCOMPARE(dlcOf(last.Find(0x100, found, (TLastFrames::TChannels(1) << 2))), -1);
        QCOMPARE(dlcOf(last.Find(0, 0x100, false, found)), 1); // standard and extended kept apart
        QCOMPARE(dlcOf(last.Find(0, 0x100, true, found)), 3);
        QCOMPARE(dlcOf(last.Find(1, 0x100, true, found)), -1);
        QCOMPARE(dlcOf(last.Find(0x1ABCDEF, found)), 2);
        QCOMPARE(dlcOf(last.Find(0x1ABCDEF, found, (TLastFrames::TChannels(1) << 1))), -1);
        QCOMPARE(dlcOf(last.Find(0x123, found)), 5);
        QCOMPARE(dlcOf(last.Find(200, 0x123, false, found)), 5);
        QCOMPARE(dlcOf(last.Find(0x7FF, found)), 0);
        QVERIFY(!last.Find(0x800, found));
        QVERIFY(!last.Find(0x101, found));
        // A 64-byte frame whole.
        uint8_t bytes[64];
        for (int i = 0; i < 64; ++i)
            bytes[i] = uint8_t(i + 1);
        TCanFrame fd = frames::FdFrame(0x100, false, MsgFlagBrs, 64, bytes);
        fd.Channel = 1;
        last.Take(fd);
        QVERIFY(last.Find(1, 0x100, false, found));
        QVERIFY(frames::SameFrame(found, fd));
    }

    void rxLogLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<int>("flags");
        QTest::newRow("protokoll row") << QByteArray("291;3;1;2;3;0;0;0;0;0;0;1500;;;") << true << true << 3;
        QTest::newRow("id list row") << QByteArray("291;3;1;2;3;0;0;0;0;0;0;;15;;") << true << false << 3;
        QTest::newRow("id list first") << QByteArray("291;3;1;2;3;0;0;0;0;0;0;;0") << true << false << 3;
        QTest::newRow("extended remote") << QByteArray("4096;0;0;0;0;0;0;0;0;0;1;7;;;") << true << true
                                         << ((MsgFlagExtended | MsgFlagRemote) << 4);
        QTest::newRow("too few fields") << QByteArray("291;3;1;2;3;0;0;0;0;0") << false << false << 0;
        QTest::newRow("byte 256") << QByteArray("291;3;256;2;3;0;0;0;0;0;0;1;;;") << false << false << 0;
        QTest::newRow("hex") << QByteArray("$123;3;1;2;3;0;0;0;0;0;0;1;;;") << false << false << 0;
        QTest::newRow("dlc 9, eight bytes")
            << QByteArray("291;9;1;2;3;0;0;0;0;0;0;1;;;") << true << true << 9;
        QTest::newRow("dlc 16") << QByteArray("291;16;1;2;3;0;0;0;0;0;0;1;;;") << false << false << 0;
        QTest::newRow("bad time") << QByteArray("291;3;1;2;3;0;0;0;0;0;0;x;;;") << false << false << 0;
    }
    void rxLogLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        bool timed = false;
        TCanFrame frame;
        frame.TimeUs = -1;
        QCOMPARE(ParseRxLogLine(line, timed, frame), ok);
        if (!ok)
            return;
        QFETCH(bool, hasTime);
        QFETCH(int, flags);
        QCOMPARE(timed, hasTime);
        if (timed)
            QVERIFY(frame.TimeUs >= 0 && frame.TimeUs % 1000 == 0);
        else
            QCOMPARE(frame.TimeUs, int64_t(0));
        QCOMPARE(int(frame.Dlc | (frame.Flags & ~MsgFlagTx) << 4), flags);
        QCOMPARE(frame.Data[2], uint8_t(frame.Remote() ? 0 : 3));
    }

    void readsLogsSkippingMalformed() {
        QTemporaryDir dir;
        // Mixed on purpose: a receive log saved in the "Protokoll" view and candump lines.
        const QString path = WriteFile(dir, "mixed.log",
                                       "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n"
                                       "256;1;7;0;0;0;0;0;0;0;0;1000;;;\r\n"
                                       "garbage\r\n"
                                       "\r\n"
                                       "256;1;8;0;0;0;0;0;0;0;0;900;;;\r\n" // earlier: keeps the time
                                       "(100.0) can0 100#09\n"
                                       "(1.0) can0 100#FFFFFFFFFFFFFFFFFF\n" +
                                           QByteArray(5000, 'x') +
                                           "\n"                  // far too long
                                           "(1.0) can0 200#01"); // no final line end
        const TTrafficLog log = ReadTrafficLog(path);
        QVERIFY(log.Error.isEmpty());
        QCOMPARE(log.Lines, uint64_t(9));
        QCOMPARE(log.Skipped, uint64_t(3));
        const std::vector<TCanFrame> frames = AllFrames(log.Frames);
        QCOMPARE(frames.size(), std::size_t(4));
        QCOMPARE(frames[0].TimeUs, 0);
        QCOMPARE(frames[1].TimeUs, 0);
        QCOMPARE(frames[1].Data[0], uint8_t(8));
        // The candump stamp counts from the first frame's (1 s) as well.
        QCOMPARE(frames[2].TimeUs, 99'000'000);
        QCOMPARE(frames[3].TimeUs, 99'000'000);
        QCOMPARE(frames[3].Id, 0x200u);

        QVERIFY(!ReadTrafficLog(dir.filePath(QStringLiteral("missing.log"))).Error.isEmpty());
    }

    // What was skipped, in the words of the log's format: lines of a text
    // log, objects of a BLF file (a BLF file has no lines); nothing said
    // for a clean log.
    void skippedInTheFormatsWords_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("skipped");
        QTest::newRow("clean candump") << "clean.log" << QByteArray("(1.0) can0 100#01\n") << "";
        QTest::newRow("candump") << "bad.log"
                                 << QByteArray("(1.0) can0 100#01\nx\n(1.5) can0 20000004#0000000000000000\n"
                                               "y\n(2.0) can0 100#02\n")
                                 << "2 fehlerhafte Zeilen, 1 Error-Frame";
        TBlfBuilder clean;
        clean.Can(0, frames::ClassicFrame(0x100, false, false, 0, nullptr));
        QTest::newRow("clean BLF") << "clean.blf" << clean.File(true) << "";
        TBlfBuilder blf;
        blf.Can(0, frames::ClassicFrame(0x100, false, false, 0, nullptr));
        const uint8_t junk[13] = {1, 2, 3};
        blf.Object(65, 0, junk, sizeof junk);                       // a text or statistics object
        blf.Object(TBlfBuilder::CanErrorExt, 0, junk, sizeof junk); // an error frame
        blf.Object(TBlfBuilder::CanMessage, 0, junk, 4);            // a message object cut short
        blf.Can(1000, frames::ClassicFrame(0x100, false, false, 0, nullptr));
        QTest::newRow("BLF") << "objects.blf" << blf.File(true)
                             << "1 beschädigtes CAN-Objekt, 1 Objekt ohne CAN-Nachricht, 1 Error-Frame";
        // A cooked capture: packets of two frames, an error frame, one of
        // another protocol and one cut short.
        QByteArray pcap("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8);
        pcap += QByteArray(8, '\0') + QByteArray("\xff\xff\x00\x00\x71\x00\x00\x00", 8);
        const auto packet = [&](uint16_t protocol, uint32_t canId, int size) {
            QByteArray p(16, '\0');
            p[2] = 0x01, p[3] = 0x18; // ARPHRD_CAN
            p[14] = char(protocol >> 8), p[15] = char(protocol);
            p += QByteArray(reinterpret_cast<const char*>(&canId), 4) + QByteArray(12, '\0');
            p.truncate(size);
            const uint32_t header[4] = {1, 0, uint32_t(size), uint32_t(size)};
            pcap += QByteArray(reinterpret_cast<const char*>(header), 16) + p;
        };
        packet(0x000C, 0x100, 32);
        packet(0x0800, 0, 32);
        packet(0x000C, 0x20000004, 32);
        packet(0x000C, 0x100, 22);
        packet(0x000C, 0x100, 32);
        QTest::newRow("capture") << "packets.pcap" << pcap
                                 << "1 fehlerhaftes CAN-Paket, 1 Paket ohne CAN-Nachricht, 1 Error-Frame";
    }
    void skippedInTheFormatsWords() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const TTrafficLog log = ReadTrafficLog(WriteFile(dir, qPrintable(name), content));
        QVERIFY(log.Error.isEmpty());
        QCOMPARE(log.Frames.Count(),
                 name.startsWith(QLatin1String("clean")) ? std::size_t(1) : std::size_t(2));
        QTEST(SkippedText(log), "skipped");
    }

    void readsLargeLogAndCancels() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.log"));
        constexpr int LineCount = 1'000'000;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block;
            for (int i = 0; i < LineCount; ++i) {
                block += i % 1000 == 999 ? QByteArray("(x) bad line")
                                         : CandumpLineOf(uint32_t(i), uint32_t(i & 0x7FF), 0, 2,
                                                         reinterpret_cast<const uint8_t*>(&i));
                block += '\n';
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            f.write(block);
        }
        int64_t lastDone = 0, calls = 0;
        const TTrafficLog log = ReadTrafficLog(path, [&](int64_t done, int64_t total) {
            [&] { QVERIFY(done > lastDone && done <= total); }();
            lastDone = done;
            ++calls;
            return true;
        });
        QCOMPARE(log.Lines, uint64_t(LineCount));
        QCOMPARE(log.Skipped, uint64_t(LineCount / 1000));
        QCOMPARE(log.Frames.Count(), std::size_t(LineCount - LineCount / 1000));
        QCOMPARE(lastDone, QFile(path).size());
        QVERIFY(calls > 10);
        QCOMPARE(log.Frames.LastTimeUs(), int64_t(LineCount - 2) * 1000); // the last line is a bad one

        int seen = 0;
        const TTrafficLog cancelled = ReadTrafficLog(path, [&](int64_t, int64_t) { return ++seen < 3; });
        QVERIFY(cancelled.Cancelled);
        QCOMPARE(seen, 3);
        QVERIFY(cancelled.Frames.Count() < log.Frames.Count());
    }

    void playbackFollowsTheClock() {
        TLogPlayback play;
        play.Load(FramesAt({0, 1000, 5000, 20'000}));
        QCOMPARE(play.DurationUs(), 20'000);
        QVERIFY(play.Next(0, 100).empty()); // not playing yet
        play.Play(1'000'000);
        // Play ties log time 0 to this clock value, so the frame at 0 is due at once and the one
        // at 1000 a millisecond later.
        QCOMPARE(play.Next(1'000'000, 100).size(), std::size_t(1));
        QCOMPARE(play.Next(1'001'000, 100).size(), std::size_t(1));
        QCOMPARE(play.PositionUs(), 1000);
        // Paused for a long time: nothing comes, and the log time stays.
        play.Pause(1'003'000);
        QCOMPARE(play.PositionUs(), 3000);
        QVERIFY(play.Next(9'000'000, 100).empty());
        // Ten times as fast from the paused position: 5000 is due 200 µs later.
        play.SetSpeed(TLogPlayback::Fast, 9'000'000);
        play.Play(9'000'000);
        // 100 µs at ten times the speed move the log from 3000 to 4000, still short of 5000; 200
        // µs reach it exactly, and a frame due exactly now is delivered.
        QVERIFY(play.Next(9'000'100, 100).empty());
        QCOMPARE(play.Next(9'000'200, 100).size(), std::size_t(1));
        // A batch limit leaves the rest for the next call.
        QCOMPARE(play.Next(9'100'000, 0).size(), std::size_t(0));
        // The clock is far past the end by now, yet a limit of 0 must neither drop the last frame
        // nor stop playback. Handing out that frame stops it, and the position stays at the log's
        // duration.
        QCOMPARE(play.Next(9'100'000, 1).size(), std::size_t(1));
        QVERIFY(play.AtEnd());
        QVERIFY(!play.Playing());
        QCOMPARE(play.PositionUs(), 20'000);
        // Playing at the end starts over.
        play.Play(10'000'000);
        // Position counts frames, whereas PositionUs is log time.
        QCOMPARE(play.Position(), std::size_t(0));
    }

    void playbackFastest() {
        TLogPlayback play;
        // Set before Load, so loading a log must keep the chosen speed.
        play.SetSpeed(TLogPlayback::Fastest, 0);
        play.Load(FramesAt({0, 1'000'000, 2'000'000, 3'000'000, 4'000'000}));
        play.Play(0);
        // The clock stands at 0 throughout: at this speed only the batch limit holds frames back,
        // and the position is the time of the last frame handed out.
        QCOMPARE(play.Next(0, 3).size(), std::size_t(3));
        QCOMPARE(play.PositionUs(), 2'000'000);
        QCOMPARE(play.Next(0, 3).size(), std::size_t(2));
        QVERIFY(play.AtEnd());
        TLogPlayback empty;
        // With no frames there is nothing to start, so Play must leave the player stopped.
        empty.Play(0);
        QVERIFY(!empty.Playing());
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstTrafficLog)
#include "tst_traffic_log.moc"
