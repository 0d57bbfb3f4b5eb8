// The log formats: fixtures written by independent tools read back as the
// candump original, ASC lines and round trips, BLF objects and damage, and
// the receive list's CSV kept byte for byte.

#include "app/core/TrafficLog.h"
#include "logfiles/core/ConvertLog.h"
#include "logfiles/core/LogFile.h"
#include "logfiles/core/TextLogs.h"
#include "tests/support/BlfBuilder.h"
#include "traffic/core/TrafficCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

namespace {

// QUARVEL_SOURCE_DIR has to be a string literal set by the build, since it is joined to the path
// at compile time. The fixtures are thus found whatever directory the test runs in.
QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

// Everything one reader gave, kept after the reader itself is gone. Frames and Error can both be
// filled: a damaged file has frames up to the damage and a message.
struct TRead {
    std::vector<TLogFrame> Frames;
    TLogCounts Counts;
    QString Error;
};

TRead ReadAll(const QString& path) {
    TRead r;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        r.Frames.push_back(f);
    // Counts and error are taken only after Next has returned false, so they cover the whole run,
    // including what made the reader stop.
    r.Counts = reader->Counts();
    r.Error = reader->Error();
    return r;
}

// Replaces a file of the same name, which blfObjects relies on for its four variants. The file is
// closed on return, so the content is on disk before a reader opens the path. A failed write ends
// the whole test program, as there would be nothing left to check.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
    return path;
}

// Length and both marks share the one Flags byte: an extended frame of 8 bytes has CanMsgExtended
// | 8. Bytes not given stay zero.
TCanMsg Msg(uint32_t id, bool extended, bool remote, uint8_t dlc, const char* data = "") {
    TCanMsg m{};
    m.Id = id;
    m.Flags = uint8_t(dlc | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0));
    // A remote frame has a length but no data. strlen ends the data at the first zero byte, so a
    // zero in the middle cannot be passed this way; the smaller of the two lengths keeps the copy
    // within the literal.
    if (!remote)
        std::memcpy(m.Data, data, std::min<std::size_t>(dlc, std::strlen(data)));
    return m;
}

// Frame for frame equal, times counted from each one's first frame within 1 us.
void CompareFrames(const std::vector<TLogFrame>& got, const std::vector<TLogFrame>& want) {
    // Checked first, so that got[i] and got[0] exist in the loop. A failing check leaves only this
    // helper, and the calling test goes on after it.
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const TCanMsg &a = got[i].Msg, &b = want[i].Msg;
        // Only the bytes the length covers are compared, and none for a remote frame; what lies
        // behind them in Data is left open.
        const uint8_t dlc = b.Flags & CanMsgDlcMask;
        QVERIFY2(a.Id == b.Id && a.Flags == b.Flags &&
                     ((b.Flags & CanMsgRemote) || std::memcmp(a.Data, b.Data, dlc) == 0),
                 qPrintable(QStringLiteral("frame %1").arg(i)));
        // Formats may count time from different starts, so only the distance from the first frame
        // counts. Stamps 1000000 and 1000250 against 0 and 251 give a dt of -1 for the second
        // frame, which still passes as rounding.
        const int64_t dt = (got[i].TimeUs - got[0].TimeUs) - (want[i].TimeUs - want[0].TimeUs);
        QVERIFY2(dt >= -1 && dt <= 1, qPrintable(QStringLiteral("frame %1 off by %2 us").arg(i).arg(dt)));
    }
}

} // namespace

// Qt Test runs each private slot as a test of its own, with the slot of the same name ending in
// _data supplying its rows. The tests share no members: each one that writes files does so in its
// own temporary directory, and the fixtures are only read.
class TstLogFiles : public QObject {
    Q_OBJECT

private slots:
    void formatFollowsExtension() {
        // Upper case must not matter; further down, .txt shows that an extension without a format
        // of its own is taken as candump.
        QCOMPARE(LogFormatOf(QStringLiteral("a/b.ASC")), TLogFormat::Asc);
        QCOMPARE(LogFormatOf(QStringLiteral("b.blf")), TLogFormat::Blf);
        QCOMPARE(LogFormatOf(QStringLiteral("b.csv")), TLogFormat::Csv);
        QCOMPARE(LogFormatOf(QStringLiteral("b.log")), TLogFormat::Candump);
        QCOMPARE(LogFormatOf(QStringLiteral("b.txt")), TLogFormat::Candump);
    }

    // The two numbers are the error frames and CAN FD frames a file holds besides the 506 ordinary
    // ones. The reader counts them but does not return them as frames.
    void fixturesReadAsTheOriginal_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("errorFrames");
        QTest::addColumn<int>("canFd");
        QTest::newRow("log2asc") << Fixture("camaro-slice-log2asc.asc") << 0 << 0;
        QTest::newRow("python-can asc") << Fixture("camaro-slice-pycan.asc") << 1 << 1;
        QTest::newRow("python-can blf") << Fixture("camaro-slice-pycan.blf") << 1 << 1;
        QTest::newRow("python-can blf stored") << Fixture("camaro-slice-pycan-stored.blf") << 1 << 1;
    }
    void fixturesReadAsTheOriginal() {
        QFETCH(QString, file);
        QFETCH(int, errorFrames);
        QFETCH(int, canFd);
        const TRead original = ReadAll(Fixture("camaro-slice.log"));
        // The number is fixed here because two empty reads would also compare equal.
        QCOMPARE(original.Frames.size(), std::size_t(506));
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        // Error frames and CAN FD frames have counters of their own and must not show up as
        // skipped.
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        QCOMPARE(read.Counts.ErrorFrames, uint64_t(errorFrames));
        QCOMPARE(read.Counts.Unsupported, uint64_t(canFd));
        CompareFrames(read.Frames, original.Frames);
    }

    // For a kind other than Frame, the time, identifier, flags and data in a row are mere fillers
    // that ascLines never looks at.
    void ascLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("timeUs");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QByteArray>("data");
        const int frame = int(TAscLine::Frame), unknown = int(TAscLine::Unknown),
                  header = int(TAscLine::Header);
        // Held as uint so that ext | 2 has the type of the flags column; Qt Test does not accept a
        // value of another type.
        const uint ext = CanMsgExtended, rtr = CanMsgRemote;
        QTest::newRow("standard") << QByteArray(
                                         "   0.012345 1  123             Rx   d 8 11 22 33 44 55 66 77 88")
                                  << false << frame << qint64(12345) << 0x123u << 8u
                                  << QByteArray::fromHex("1122334455667788");
        // The x behind the identifier marks it as extended and is no digit of it. After the two
        // data bytes the length asks for, the rest of the line is ignored.
        QTest::newRow("extended tx, trailing fields")
            << QByteArray("1.5 2 18FF0100x Tx d 2 AA BB  Length = 0 BitCount = 64 ID = 419365120x") << false
            << frame << qint64(1500000) << 0x18FF0100u << (ext | 2) << QByteArray::fromHex("AABB");
        // In decimal base both identifier and data change: 291 is 0x123, and 255 16 is FF 10. The
        // stamp checks that the last microsecond is not lost in the conversion.
        QTest::newRow("decimal base") << QByteArray("2.000001 1 291 Rx d 2 255 16") << true << frame
                                      << qint64(2000001) << 291u << 2u << QByteArray::fromHex("FF10");
        // Without a length a remote frame gets length 0; the next row gives one, and it must
        // arrive in the flags though no data follows.
        QTest::newRow("remote") << QByteArray("3.0 1 7DF Rx r") << false << frame << qint64(3000000) << 0x7DFu
                                << rtr << QByteArray();
        QTest::newRow("remote with length") << QByteArray("3.0 1 7E0 Rx r 8") << false << frame
                                            << qint64(3000000) << 0x7E0u << (rtr | 8) << QByteArray();
        QTest::newRow("error frame") << QByteArray("3.0 1  ErrorFrame") << false << int(TAscLine::ErrorFrame)
                                     << 0ll << 0u << 0u << QByteArray();
        QTest::newRow("can fd") << QByteArray("0.1 CANFD   1 Rx 123 0 0 9 12 00 01") << false
                                << int(TAscLine::CanFd) << 0ll << 0u << 0u << QByteArray();
        // Lines that belong to the format but hold no frame, the empty line and a stamped remark
        // among them. They must not be taken for unknown ones.
        for (const char* h : {"date Wed Jun  5 00:36:37 2024", "no internal events logged",
                              "internal events logged", "Begin Triggerblock Wed Jun 05 12:36:37.692 AM 2024",
                              "End TriggerBlock", "// version 9.0.0", "", " 0.000000 Start of measurement"})
            QTest::newRow(h) << QByteArray(h) << false << header << 0ll << 0u << 0u << QByteArray();
        // Mostly one fault per line: an identifier above 7FF or, with x, above 1FFFFFFF; a length
        // above 8; fewer bytes than the length says; an unexpected direction or type letter; a
        // digit or time that does not parse; a byte above FF. None may come back as a half-filled
        // frame.
        for (const char* u :
             {"1.0 1 800 Rx d 0", "1.0 1 20000000x Rx d 0", "1.0 1 123 Rx d 9 1 2 3 4 5 6 7 8 9",
              "1.0 1 123 Rx d 2 11", "1.0 1 123 TxRq d 0", "1.0 1 12G Rx d 0", "1.0 1 123 Rx x 0",
              "x.0 1 123 Rx d 0", "1.0 1 123 Rx d 1 1FF",
              "1.0 1 Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%"})
            QTest::newRow(u) << QByteArray(u) << false << unknown << 0ll << 0u << 0u << QByteArray();
    }
    void ascLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, decimal);
        QFETCH(int, kind);
        TAscState state;
        state.Decimal = decimal;
        // No row expects -1, so a frame line whose time is never set fails.
        int64_t t = -1;
        TCanMsg msg{};
        QCOMPARE(int(ParseAscLine(line, state, t, msg)), kind);
        if (kind != int(TAscLine::Frame))
            return;
        QFETCH(qint64, timeUs);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(QByteArray, data);
        QCOMPARE(qint64(t), timeUs);
        QCOMPARE(uint(msg.Id), id);
        QCOMPARE(uint(msg.Flags), flags);
        // The expected data sets how many bytes are compared; the length itself was checked with
        // the flags.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(msg.Data), data.size()), data);
    }

    // The header switches base and stamps; relative stamps add up.
    void ascHeaderRules() {
        QTemporaryDir dir;
        const TRead r = ReadAll(WriteFile(dir, QStringLiteral("rel.asc"),
                                          "date Wed Jun  5 00:36:37 2024\r\n"
                                          "base dec  timestamps relative\r\n"
                                          "Begin Triggerblock\r\n"
                                          "   0.500000 1  100             Rx   d 1 10\r\n"
                                          "   0.250000 1  200x            Rx   d 1 255\r\n"
                                          "   0.250000 1  ErrorFrame\r\n"
                                          "   0.250000 1  300             Rx   d 1 1\r\n"
                                          "something else\r\n"
                                          "End TriggerBlock\r\n"));
        QCOMPARE(r.Frames.size(), std::size_t(3));
        QCOMPARE(r.Frames[0].TimeUs, 500000);
        QCOMPARE(r.Frames[1].TimeUs, 750000);
        // The error frame gives no frame, but its stamp still counts: 750000 + 250000 for it, +
        // 250000 for this one.
        QCOMPARE(r.Frames[2].TimeUs, 1250000);
        // Under base dec the digits 100 mean one hundred; read as hex they would give 256.
        QCOMPARE(r.Frames[0].Msg.Id, 100u);
        QCOMPARE(r.Frames[1].Msg.Id, 200u);
        QCOMPARE(r.Frames[1].Msg.Data[0], uint8_t(255));
        QCOMPARE(r.Counts.ErrorFrames, uint64_t(1));
        QCOMPARE(r.Counts.Skipped, uint64_t(1));
        // Every line counts, header and skipped ones too.
        QCOMPARE(r.Counts.Lines, uint64_t(9));
    }

    // Written ASC (and candump) reads back as what was written.
    void roundTrips() {
        QTemporaryDir dir;
        const TRead original = ReadAll(Fixture("camaro-slice.log"));
        for (const char* name : {"out.asc", "out.log"}) {
            const QString path = dir.filePath(QLatin1String(name));
            const auto writer = OpenLogWriter(path);
            for (const TLogFrame& f : original.Frames)
                writer->Write(f.TimeUs, f.Msg);
            // Finish comes before the file is read back, and an empty string means that nothing
            // went wrong in writing.
            QCOMPARE(writer->Finish(), QString());
            const TRead back = ReadAll(path);
            QCOMPARE(back.Error, QString());
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, original.Frames);
        }
        QFile asc(dir.filePath(QStringLiteral("out.asc")));
        QVERIFY(asc.open(QIODevice::ReadOnly));
        const QByteArray text = asc.readAll();
        // Day and year are fixed, the time of day between them is left open.
        QVERIFY(text.startsWith("date Wed Jun 05 ") && text.contains(" 2024\nbase hex"));
        QVERIFY(text.contains("\nbase hex  timestamps absolute\n"));
        // The largest 29-bit identifier with no data: nothing may follow the length, not even a
        // blank.
        QVERIFY(text.contains("\n   0.607815 1  1FFFFFFFx       Rx   d 0\n"));
        QVERIFY(text.contains("\n   0.608065 1  7E0             Rx   r 8\n"));
        QVERIFY(text.endsWith("End TriggerBlock\n"));
    }

    // The receive log's CSV stays as the receive list has always written it.
    void csvKeptByteForByte() {
        QTemporaryDir dir;
        // The first row has length 3 but eight filled bytes, so both ways of writing must treat
        // the bytes beyond the length alike.
        const TRxRow rows[] = {{0x123, 1500, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8}},
                               {0x1ABCDEF, 7, MsgFlagExtended, 8, {9, 8, 7, 6, 5, 4, 3, 2}},
                               {0x7DF, 0, MsgFlagRemote, 2, {}}};
        const QString old = dir.filePath(QStringLiteral("old.csv"));
        QCOMPARE(
            WriteCsvFile(old, RxLogHeader, 3, [&](std::size_t i) { return RxLogProtokollLine(rows[i]); }),
            QString());
        const QString now = dir.filePath(QStringLiteral("new.csv"));
        const auto writer = OpenLogWriter(now);
        for (const TRxRow& r : rows) {
            TCanMsg m{};
            m.Id = r.Id;
            // The list's flags and the log's flags are separate sets, so the remote mark is
            // translated; the length goes into the same byte.
            m.Flags = uint8_t(r.Dlc | ((r.Flags & MsgFlagRemote) ? CanMsgRemote : 0));
            std::memcpy(m.Data, r.Data, 8);
            // The list counts milliseconds, the writer takes microseconds: 1500 becomes 1500000.
            // Widening before the multiplication keeps large times from overflowing.
            writer->Write(int64_t(r.TimeMs) * 1000, m);
        }
        QCOMPARE(writer->Finish(), QString());
        // Opened without text mode, so line ends are compared as well.
        QFile a(old), b(now);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Both message objects, stamps in ns and in 10 us, both header versions;
    // unknown objects skipped by their size; objects going on in the next container.
    void blfObjects() {
        TBlfBuilder blf;
        blf.Can(0, Msg(0x123, false, false, 2, "\x11\x22"));
        const uint8_t junk[13] = {1, 2, 3};
        // With 13 bytes the object ends off any even boundary; a reader that steps wrongly past it
        // loses the messages behind it.
        blf.Object(65, 0, junk, sizeof junk); // an object of some other kind
        blf.Can(1'000'000, Msg(0x18FF0100, true, false, 8, "\1\2\3\4\5\6\7\x08"), TBlfBuilder::CanMessage2);
        blf.Can(2'000'000, Msg(0x7DF, false, true, 3), TBlfBuilder::CanMessage, true);
        // A message body laid out by hand: 0x55 at offset 4 must come back as the identifier, 0xAB
        // at offset 8 as the first data byte.
        const uint8_t v2[16] = {1, 0, 0, 1, 0x55, 0, 0, 0, 0xAB};
        blf.Object(1, 3'000'000, v2, sizeof v2, 2, 2);
        QTemporaryDir dir;
        // Four files with the same objects, compressed and stored. In 128 KiB everything fits into
        // one container; with 7 bytes each object is spread over several and has to be put
        // together again.
        for (const bool compress : {true, false})
            for (const std::size_t container : {std::size_t(128 * 1024), std::size_t(7)}) {
                const TRead r =
                    ReadAll(WriteFile(dir, QStringLiteral("o.blf"), blf.File(compress, container)));
                QCOMPARE(r.Error, QString());
                QCOMPARE(r.Frames.size(), std::size_t(4));
                QCOMPARE(r.Counts.Skipped, uint64_t(1));
                QCOMPARE(r.Frames[1].Msg.Id, 0x18FF0100u);
                QCOMPARE(int(r.Frames[1].Msg.Flags), int(CanMsgExtended | 8));
                QCOMPARE(r.Frames[1].Msg.Data[7], uint8_t(8));
                QCOMPARE(int(r.Frames[2].Msg.Flags), int(CanMsgRemote | 3));
                QCOMPARE(r.Frames[3].Msg.Id, 0x55u);
                QCOMPARE(r.Frames[3].Msg.Data[0], uint8_t(0xAB));
                // The objects were stamped 0 to 3 million ns, so frame i lies i * 1000 us after
                // the first, whichever stamp unit its object uses.
                for (int i = 0; i < 4; ++i)
                    QCOMPARE(r.Frames[i].TimeUs - r.Frames[0].TimeUs, int64_t(i) * 1000);
            }
    }

    // A damaged file gives its frames up to the damage and says where it stopped.
    void blfDamage() {
        TBlfBuilder blf;
        // Identifiers count up and start again after 2047, so frame 2048 has 0. A frame lost or
        // read twice shows as a wrong identifier at its index.
        for (int i = 0; i < 3000; ++i)
            blf.Can(int64_t(i) * 1000, Msg(uint32_t(i & 0x7FF), false, false, 1, "\x42"));
        // Small containers, so that damage in the middle of the file leaves whole ones before it.
        const QByteArray whole = blf.File(true, 16 * 1024);
        QTemporaryDir dir;
        QCOMPARE(ReadAll(WriteFile(dir, QStringLiteral("w.blf"), whole)).Frames.size(), std::size_t(3000));

        const TRead cut =
            ReadAll(WriteFile(dir, QStringLiteral("cut.blf"), whole.first(whole.size() * 2 / 3)));
        // The bounds are loose because the number of frames before the cut depends on how well the
        // containers compress.
        QVERIFY(cut.Frames.size() > 1000 && cut.Frames.size() < 3000);
        QVERIFY2(cut.Error.contains(QStringLiteral("Byte")), qPrintable(cut.Error));

        QByteArray bad = whole;
        // XOR with a value other than zero changes each of the 64 bytes while the file keeps its
        // length, unlike the cut above.
        for (qsizetype i = bad.size() / 2; i < bad.size() / 2 + 64; ++i)
            bad[i] = char(bad[i] ^ 0x5A);
        const TRead broken = ReadAll(WriteFile(dir, QStringLiteral("bad.blf"), bad));
        QVERIFY(broken.Frames.size() > 500 && broken.Frames.size() < 3000);
        QVERIFY2(broken.Error.contains(QStringLiteral("Byte")), qPrintable(broken.Error));
        // Whatever was returned before the stop must be right: no frame may come out of the
        // damaged bytes.
        for (std::size_t i = 0; i < broken.Frames.size(); ++i)
            QCOMPARE(broken.Frames[i].Msg.Id, uint32_t(i & 0x7FF));

        // The first four bytes alone must give an error, not pass as a log without frames.
        QVERIFY(!ReadAll(WriteFile(dir, QStringLiteral("none.blf"), "LOGG")).Error.isEmpty());
        // The playback keeps what was read and says where it stopped.
        const TTrafficLog played = ReadTrafficLog(dir.filePath(QStringLiteral("cut.blf")));
        // A log that breaks off still counts as loaded, so Error stays empty and the reader's
        // message arrives in Stopped.
        QVERIFY(played.Error.isEmpty());
        QCOMPARE(played.Frames.size(), cut.Frames.size());
        QCOMPARE(played.Stopped, cut.Error);
    }

    // Conversion through every format and back gives the frames of the
    // original (CSV keeps milliseconds only, so it comes last but one).
    void convertRoundTrips() {
        QTemporaryDir dir;
        const TRead original = ReadAll(Fixture("camaro-slice.log"));
        QString from = Fixture("camaro-slice-pycan.blf");
        // Each output is the next input, so whatever one step loses is missing in all later ones
        // as well.
        for (const char* name : {"a.asc", "b.log", "c.asc"}) {
            const QString to = dir.filePath(QLatin1String(name));
            const TConvertResult r = ConvertLog(from, to);
            QCOMPARE(r.Error, QString());
            QCOMPARE(r.Frames, uint64_t(506));
            CompareFrames(ReadAll(to).Frames, original.Frames);
            from = to;
        }
        // Not put through CompareFrames: whole milliseconds cannot meet its limit of 1 us. The
        // number of frames and the last byte of the last one are checked instead.
        const TConvertResult csv = ConvertLog(from, dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(csv.Frames, uint64_t(506));
        const TRead rows = ReadAll(dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(rows.Frames.size(), std::size_t(506));
        QCOMPARE(rows.Frames[505].Msg.Data[7], uint8_t(0x77));

        // BLF can be read but is refused as a target.
        QVERIFY(!ConvertLog(from, dir.filePath(QStringLiteral("x.blf"))).Error.isEmpty());
        QVERIFY(!ConvertLog(dir.filePath(QStringLiteral("fehlt.log")), dir.filePath(QStringLiteral("y.asc")))
                     .Error.isEmpty());
        // A source that cannot be opened must not leave an empty target behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("y.asc"))));
        // Source and target in one file are refused, since writing would destroy what is still to
        // be read.
        QVERIFY(!ConvertLog(from, from).Error.isEmpty());
    }
};

// Nothing here draws, so the tests need no display. The moc file is included below because the
// Q_OBJECT class stands in a source file, not a header.
QTEST_GUILESS_MAIN(TstLogFiles)
#include "tst_logfiles.moc"
