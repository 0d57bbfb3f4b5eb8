// The log formats: fixtures written by independent tools read back as the
// candump original, ASC lines and round trips, BLF objects and damage, and
// the receive list's CSV kept byte for byte.

#include "app/core/TrafficLog.h"
#include "logfiles/core/BlfWriter.h"
#include "logfiles/core/ChannelAssignment.h"
#include "logfiles/core/ConvertLog.h"
#include "logfiles/core/FileErrors.h"
#include "logfiles/core/LogFile.h"
#include "logfiles/core/TextLogs.h"
#include "tests/support/BlfBuilder.h"
#include "traffic/core/TrafficCsv.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <sys/resource.h>

namespace {

// Runs work while files may grow to 4 KB only, as if the disk filled up
// while writing: a write comes back short, the next one fails.
void WithFileSizeLimit(const std::function<void()>& work) {
    // The old limits are saved first so they can be put back once work returns. The limit holds
    // for the whole process while work runs, so work should only collect results in variables and
    // leave comparing and reading files to its caller.
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, because a process without
    // privileges could not raise it again and the later restore would fail.
    small.rlim_cur = 4096;
    // Going past the limit raises SIGXFSZ, whose default action ends the process. Ignored, the
    // write fails with EFBIG instead, which is the error the savers have to report. The signal is
    // ignored before the limit drops and restored after it is lifted, so no write meets the limit
    // with the default action in place.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    work();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// A file whose error the toolkit reported with this text.
class TFailedFile : public QFile {
public:
    // setErrorString is protected in QIODevice, hence a subclass. The file has no name and is
    // never opened, so the text is all that FileErrorOf can go by.
    explicit TFailedFile(const QString& text) { setErrorString(text); }
};

// The directory macro is joined with the literal by the preprocessor, so it has to expand to a
// string literal itself.
QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

// What one pass over a log gives: the frames read before the end or the damage, the reader's
// counts, and its error text, which is empty when the log was read to its end.
struct TRead {
    std::vector<TLogFrame> Frames;
    TLogCounts Counts;
    QString Error;
};

// Next returns false both at the end of the log and at damage, so Counts and Error are taken after
// the loop; Error is what tells the two cases apart. The one frame variable is reused, and
// push_back copies it.
TRead ReadAll(const QString& path) {
    TRead r;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        r.Frames.push_back(f);
    r.Counts = reader->Counts();
    r.Error = reader->Error();
    return r;
}

// Replaces a file of the same name, so a test can use one name for several variants in a row. The
// QFile is closed when the function returns, so the content is on disk before the caller opens the
// path. A failure aborts the run, since QVERIFY cannot leave a function that returns a value.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
    return path;
}

// data is taken as a C string: the first zero byte ends it, at most eight bytes are used and the
// rest stay zero. So "\x11\x22" gives 11 22 and six zeros. The dlc is passed on as given and is
// not checked against the length of data.
TCanFrame Msg(uint32_t id, bool extended, bool remote, uint8_t dlc, const char* data = "") {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(8, std::strlen(data)));
    return frames::ClassicFrame(id, extended, remote, dlc, bytes);
}

// Frame for frame equal (direction and channel too), times counted from
// each one's first frame.
void CompareFrames(const std::vector<TLogFrame>& got, const std::vector<TLogFrame>& want) {
    // The sizes are compared first because the loop indexes got by want's size. A failing QCOMPARE
    // returns from this helper only: the test is marked as failed, but its caller goes on.
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        QVERIFY2(frames::SameFrame(got[i].Frame, want[i].Frame),
                 qPrintable(QStringLiteral("frame %1").arg(i)));
        // Both sides count from their own first frame, so a constant shift does not matter. A
        // writer that dates its trace to the millisecond moves every frame by the same amount, say
        // 310 us, and dt is still 0. Callers that care about the absolute start compare the first
        // frame's time themselves.
        const int64_t dt =
            (got[i].Frame.TimeUs - got[0].Frame.TimeUs) - (want[i].Frame.TimeUs - want[0].Frame.TimeUs);
        QVERIFY2(dt == 0, qPrintable(QStringLiteral("frame %1 off by %2 us").arg(i).arg(dt)));
    }
}

bool Sent(const TLogFrame& f) {
    return f.Frame.Flags & MsgFlagTx;
}

// The original with every n-th frame (index n-1, 2n-1, ...) sent, as the fixtures mark them.
std::vector<TLogFrame> SentEvery(std::vector<TLogFrame> frames, int n) {
    // With n = 5 the frames at index 4, 9, 14 and so on are marked. With n = 0 the loop does not
    // run and the frames come back unchanged, which is what a fixture without directions needs.
    for (std::size_t i = 0; n > 0 && i < frames.size(); ++i) {
        // The flag is cleared first, so the result does not depend on what the original had. The
        // cast is needed because ~ works on int.
        frames[i].Frame.Flags &= uint8_t(~MsgFlagTx);
        if (i % std::size_t(n) == std::size_t(n - 1))
            frames[i].Frame.Flags |= MsgFlagTx;
    }
    return frames;
}

// Classic and CAN FD frames of every kind on channels 0, 1 and 255 (the
// last one a format must number 256), both directions, from firstUs on.
std::vector<TLogFrame> MixedFrames(int64_t firstUs) {
    // The pattern 0x11 * k + 3 wraps at 256 (k = 0 gives 0x03, 1 gives 0x14, 15 gives 0x02) and
    // does not repeat within the 64 bytes, so a byte that is lost, shifted or swapped shows up in
    // the comparison.
    uint8_t bytes[64];
    for (int k = 0; k < 64; ++k)
        bytes[k] = uint8_t(0x11 * k + 3);
    const auto classic = [&](uint32_t id, bool ext, bool rtr, uint8_t dlc) {
        return frames::ClassicFrame(id, ext, rtr, dlc, bytes);
    };
    const auto fd = [&](uint32_t id, bool ext, uint8_t flags, uint32_t n) {
        return frames::FdFrame(id, ext, flags, n, bytes);
    };
    // The kinds cover the corners where formats differ: a classic DLC of 13 that still means eight
    // bytes, frames without data, identifier 0, extended identifiers so small that they would fit
    // 11 bits (0x005 and 0x00000001), and CAN FD with each combination of BRS and ESI.
    const TCanFrame kinds[] = {classic(0x123, false, false, 8),
                               classic(0x18DAF110, true, false, 3),
                               classic(0x7E0, false, true, 2),
                               classic(0x1FFFFFFF, true, true, 0),
                               classic(0x124, false, false, 13),
                               classic(0x000, false, false, 0),
                               classic(0x005, true, false, 1),
                               fd(0x100, false, MsgFlagBrs, 64),
                               fd(0x1ABCDEF, true, 0, 12),
                               fd(0x7FF, false, MsgFlagBrs | MsgFlagEsi, 20),
                               fd(0x101, false, MsgFlagEsi, 0),
                               fd(0x00000001, true, MsgFlagBrs, 48),
                               fd(0x102, false, 0, 5)};
    std::vector<TLogFrame> out;
    int64_t t = firstUs;
    // Thirteen kinds on three channels make 39 frames, with the channel changing last.
    for (const uint8_t channel : {0, 1, 255})
        for (std::size_t k = 0; k < std::size(kinds); ++k) {
            TLogFrame f;
            f.Frame = kinds[k];
            f.Frame.Channel = channel;
            // Channel 255 is divisible by 3, so channels 0 and 255 send kinds 1, 4, 7 and 10,
            // while channel 1 sends 0, 3, 6, 9 and 12. Thus a kind occurs in both directions or at
            // least on channels of either choice.
            if ((k + channel) % 3 == 1)
                f.Frame.Flags |= MsgFlagTx;
            f.Frame.TimeUs = t;
            // The gaps grow from 137 us to 12149 us and none is a whole number of milliseconds, so
            // a format that drops or rounds microseconds cannot pass as exact.
            t += 137 + int64_t(k) * 1001;
            out.push_back(f);
        }
    return out;
}

// What pycan_dump.py prints for a frame usAfter the first. python-can reads
// a CAN FD line of ASC without bytes as a remote frame.
QString PyCanLine(const TCanFrame& f, int64_t usAfter, bool asc) {
    // In ASC an empty CAN FD frame with ESI is therefore expected as "remote-fd-esi" with its DLC,
    // 0, as the body. From BLF the same frame is expected as "data-fd-esi" with nothing after the
    // last blank.
    const bool remote = f.Remote() || (asc && f.Fd() && f.Length == 0);
    QString kind = remote ? QStringLiteral("remote") : QStringLiteral("data");
    if (f.Fd())
        kind += QStringLiteral("-fd") + ((f.Flags & MsgFlagBrs) ? QStringLiteral("-brs") : QString()) +
                ((f.Flags & MsgFlagEsi) ? QStringLiteral("-esi") : QString());
    // A remote frame has no bytes to show, so its DLC stands in their place. For data the Length
    // decides, not the Dlc: a classic frame with DLC 13 prints eight bytes.
    const QString body =
        remote ? QString::number(f.Dlc)
               : QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(f.Data), f.Length).toHex().toUpper());
    // The first three values are filled in one at a time; the last four go in one call, which
    // replaces %4 to %7 together.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(usAfter)
        .arg(f.Channel)
        .arg((f.Flags & MsgFlagTx) ? QStringLiteral("tx") : QStringLiteral("rx"))
        .arg(QString::number(f.Id, 16).toUpper(),
             f.Extended() ? QStringLiteral("ext") : QStringLiteral("std"), kind, body);
}

// The messages python-can reads from a file, as pycan_dump.py prints them.
QStringList PyCanDump(const QString& path) {
    QProcess python;
    // A missing interpreter, a timeout after 60 seconds or a failed script only gives a warning
    // here. The list then lacks lines, so the test that compares it fails, with the script's own
    // message in the output.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/pycan_dump.py"), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning("python-can: %s", python.readAllStandardError().constData());
    // The output ends in a line break, which would otherwise add an empty entry that no expected
    // list has.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The CAN FD frame make_fixtures.py adds after the 200th: received, at the
// 200th frame's time.
TLogFrame WithFdFrame(const TLogFrame& before) {
    const uint8_t bytes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    TLogFrame f;
    f.Frame = frames::FdFrame(0x123, true, 0, 12, bytes); // python-can's default: extended
    // The time is set after the frame, because assigning the whole frame would overwrite it.
    // Channel and direction stay as FdFrame leaves them.
    f.Frame.TimeUs = before.Frame.TimeUs;
    return f;
}

// Local time as TZ names it, for this process from now on.
void SetTimeZone(const char* tz) {
    // Changing the variable is not enough: the C library keeps the zone it has already loaded
    // until tzset reads TZ again.
    qputenv("TZ", tz);
    tzset();
}

} // namespace

// Qt Test calls the private slots in order, initTestCase first, and runs a slot once for each row
// its "_data" partner adds. The fixtures are only read; what a test writes goes into a temporary
// directory that vanishes with it. The state the tests share is the process's own: the time zone
// and the installed translators. A test that changes either has to put it back.
class TstLogFiles : public QObject {
    Q_OBJECT

private slots:
    // The fixtures were written where local time is UTC.
    void initTestCase() { SetTimeZone("UTC"); }
    // The toolkit says some reasons in fixed English, others in the user's
    // language; either way the application says them in German.
    void fileErrorsInGerman_data() {
        // The columns are the errno value, the German text the application shows, and the system's
        // English text.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("system");
        QTest::newRow("full disk") << ENOSPC << "Kein Speicherplatz mehr auf dem Gerät"
                                   << "No space left on device";
        QTest::newRow("read-only") << EROFS << "Schreibgeschütztes Dateisystem"
                                   << "Read-only file system";
        QTest::newRow("no permission") << EACCES << "Keine Berechtigung"
                                       << "Permission denied";
        QTest::newRow("too large") << EFBIG << "Die Datei ist zu groß"
                                   << "File too large";
    }
    void fileErrorsInGerman() {
        QFETCH(int, number);
        QFETCH(QString, german);
        QFETCH(QString, system);
        // strerror answers in the language of the process's locale, so this pass may repeat the
        // English text or try a translated one. Both have to lead back to the same number.
        for (const QString& text : {system, QString::fromLocal8Bit(std::strerror(number))}) {
            // The error is recognised by its text alone, as a QFile passes on no errno. From the
            // number found that way come both the German and the English wording.
            const TFileError error = FileErrorOf(TFailedFile(text));
            QCOMPARE(error.Number, number);
            QCOMPARE(error.German(), german);
            QCOMPARE(error.System(), system);
        }
        // The toolkit's German for the full disk, as the application loads it.
        QTranslator qtGerman;
        // Loads qtbase_de from Qt's own translations directory, so the test needs Qt's
        // translations to be installed.
        QVERIFY(qtGerman.load(QLocale(QLocale::German), "qtbase", "_",
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&qtGerman);
        const QString translated = QCoreApplication::translate("QIODevice", "No space left on device");
        // Makes sure the translation is really in effect. Otherwise the comparison after it would
        // only repeat the check with the English text.
        QVERIFY(translated != "No space left on device");
        QCOMPARE(FileErrorOf(TFailedFile(translated)).German(),
                 QStringLiteral("Kein Speicherplatz mehr auf dem Gerät"));
        // Taken out again so that the texts below and the tests that follow do not see German
        // messages. If a check above returns early, the translator's destructor removes it.
        QCoreApplication::removeTranslator(&qtGerman);
        // A text that names no system error is passed on; none at all is unknown.
        QCOMPARE(FileErrorOf(TFailedFile("Gerät klemmt")).German(), QStringLiteral("Gerät klemmt"));
        QCOMPARE(FileErrorOf(TFailedFile("Unknown error")).German(), QStringLiteral("Unbekannter Fehler"));
    }

    // Every save of the application says why it failed when the disk fills
    // up midway (the system reports a short write first, then the error),
    // and leaves the file it would have replaced as it was.
    void savesSayWhyTheyFail_data() {
        // The name is the only column: its extension chooses the format, and with it the code path
        // that has to fail cleanly.
        QTest::addColumn<QString>("name");
        QTest::newRow("receive log CSV") << "log.csv";
        QTest::newRow("candump log") << "log.log";
        QTest::newRow("ASC log") << "log.asc";
        QTest::newRow("TRC log") << "log.trc";
        QTest::newRow("capture") << "log.pcap";
    }
    void savesSayWhyTheyFail() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        {
            // The file to be replaced. The inner block closes it, so its content is on disk before
            // the limit is lowered.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("alt\n");
        }
        TCanFrame msg = Msg(0x123, false, false, 8, "\1\2\3\4\5\6\7\x08");
        QString error, reason;
        // The results leave the lambda through error and reason and are compared afterwards, when
        // the limit is gone. A QCOMPARE inside would only leave the lambda.
        WithFileSizeLimit([&] {
            if (name.endsWith(".csv")) {
                // The CSV case calls the list export directly instead of a log writer. Its 5000
                // lines of at least 25 characters make more than 120 KB, so the 4 KB limit is hit
                // with certainty.
                error = WriteCsvFile(path, RxLogHeader, 5000, [](std::size_t i) {
                    return QByteArray::number(qulonglong(i)) + ";8;1;2;3;4;5;6;7;8;0;0;0";
                });
                return;
            }
            const auto writer = OpenLogWriter(path);
            for (int i = 0; i < 5000; ++i) {
                msg.TimeUs = int64_t(i) * 1000;
                // The result of Write is ignored on purpose: a writer remembers its first failure,
                // and Finish has to report it even if no one looked earlier.
                writer->Write(msg);
            }
            error = writer->Finish();
            reason = writer->Reason();
        });
        QCOMPARE(error,
                 QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Die Datei ist zu groß")
                     .arg(path));
        // The CSV case went through WriteCsvFile, which returns only the message, so there is no
        // separate reason to compare.
        if (!name.endsWith(".csv"))
            QCOMPARE(reason, QStringLiteral("File too large"));
        // The new content must not have touched the target: the old text is still there, and the
        // directory holds no other file, so nothing half written is left behind.
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({name}));
    }

    void formatFollowsExtension() {
        // The case of the extension does not matter. A ".txt" file has no format of its own here
        // and is taken as candump text.
        QCOMPARE(LogFormatOf(QStringLiteral("a/b.ASC")), TLogFormat::Asc);
        QCOMPARE(LogFormatOf(QStringLiteral("b.blf")), TLogFormat::Blf);
        QCOMPARE(LogFormatOf(QStringLiteral("b.csv")), TLogFormat::Csv);
        QCOMPARE(LogFormatOf(QStringLiteral("b.log")), TLogFormat::Candump);
        QCOMPARE(LogFormatOf(QStringLiteral("b.txt")), TLogFormat::Candump);
    }

    void fixturesReadAsTheOriginal_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("errorFrames");
        QTest::addColumn<bool>("canFd"); // the CAN FD frame the script adds
        QTest::addColumn<int>("sentEvery");
        QTest::addColumn<qint64>("startLostUs"); // what the writer's date keeps of the first stamp
        QTest::addColumn<bool>("remoteDlc");     // the writer keeps a remote frame's DLC
        // The first stamp ends in .692310 s. A date with whole seconds loses all 692310 us of it,
        // a date with milliseconds loses 310 us, and candump, which writes the full stamp, loses
        // nothing. The loss concerns the start only; the distances between frames have to be exact
        // in each case.
        QTest::newRow("log2asc") << Fixture("camaro-slice-log2asc.asc") << 0 << false << 0 << qint64(692310)
                                 << true;
        QTest::newRow("python-can asc")
            << Fixture("camaro-slice-pycan.asc") << 1 << true << 5 << qint64(310) << true;
        QTest::newRow("python-can blf")
            << Fixture("camaro-slice-pycan.blf") << 1 << true << 5 << qint64(310) << true;
        QTest::newRow("python-can blf stored")
            << Fixture("camaro-slice-pycan-stored.blf") << 1 << true << 5 << qint64(310) << true;
        QTest::newRow("python-can log")
            << Fixture("camaro-slice-pycan.log") << 1 << true << 5 << qint64(0) << false;
    }
    void fixturesReadAsTheOriginal() {
        QFETCH(QString, file);
        QFETCH(int, errorFrames);
        QFETCH(bool, canFd);
        QFETCH(int, sentEvery);
        QFETCH(qint64, startLostUs);
        QFETCH(bool, remoteDlc);
        TRead original = ReadAll(Fixture("camaro-slice.log"));
        // Checked before anything else because the code below uses index 200 and inserts at 201.
        QCOMPARE(original.Frames.size(), std::size_t(506));
        // Where the other tool does not write a remote frame's DLC, it cannot be read back, so the
        // original is reduced to 0 in the same way before comparing.
        for (TLogFrame& f : original.Frames)
            if (!remoteDlc && f.Frame.Remote())
                f.Frame.Dlc = f.Frame.Length = 0;
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        QCOMPARE(read.Counts.ErrorFrames, uint64_t(errorFrames));
        // Directions are marked before the extra frame goes in. The other way round, the frames
        // behind it would move by one and every fifth would be a different frame.
        std::vector<TLogFrame> expected = SentEvery(original.Frames, sentEvery);
        if (canFd)
            expected.insert(expected.begin() + 201, WithFdFrame(expected[200]));
        CompareFrames(read.Frames, expected);
        // CompareFrames only looks at the distances, so the absolute start is checked here, less
        // what the writer's date could not hold.
        QCOMPARE(read.Frames[0].Frame.TimeUs, original.Frames[0].Frame.TimeUs - startLostUs);
    }

    // CAN FD frames, channels and directions as python-can writes them in
    // every format (make_fd_fixtures.py), read frame for frame.
    void pythonCanFdFixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("asc") << Fixture("fd-pycan.asc");
        QTest::newRow("blf") << Fixture("fd-pycan.blf");
        QTest::newRow("blf stored") << Fixture("fd-pycan-stored.blf");
        QTest::newRow("candump") << Fixture("fd-pycan.log");
    }
    void pythonCanFdFixtures() {
        QFETCH(QString, file);
        // One expected frame in compact form. Kind holds the two classic cases as 0 and 1; CAN FD
        // kinds carry 0x100, which lies above the eight flag bits, so Kind >= 0x100 tells them
        // apart even when no flag is set.
        struct TWant {
            uint32_t Id;
            bool Extended;
            int Kind; // 0 classic, 1 remote, else FD with these flags | 0x100
            int Length, Channel;
            bool Tx;
            int Seed; // the script's bytes: (seed + 7 k) & 0xFF
        };
        const int fd = 0x100, brs = fd | MsgFlagBrs, esi = fd | MsgFlagEsi;
        const TWant want[] = {
            {0x123, false, 0, 8, 0, false, 1},     {0x18DAF110, true, 0, 3, 1, true, 2},
            {0x7E0, false, 1, 0, 0, false, 0},     {0x100, false, brs, 64, 0, false, 3},
            {0x1ABCDEF, true, fd, 12, 1, true, 4}, {0x200, false, brs | esi, 20, 1, false, 5},
            {0x201, false, brs, 0, 0, true, 0},    {0x202, false, fd, 8, 0, false, 6},
            {0x203, false, esi, 48, 1, false, 7},  {0x124, false, 0, 8, 1, false, 8},
            {0x204, false, brs, 5, 0, false, 9},   {0x1FFFFFFF, true, brs, 32, 1, true, 10},
            {0x000, false, fd, 24, 0, false, 11},  {0x7FF, false, brs, 16, 0, false, 12},
            {0x125, false, 0, 0, 1, false, 0}};
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        // The count has to match before the loop indexes the frames by the size of want.
        QCOMPARE(read.Frames.size(), std::size(want));
        for (std::size_t i = 0; i < std::size(want); ++i) {
            const TWant& w = want[i];
            // The same rule as the generating script, wrapped to a byte: seed 3 gives 3, 10, 17
            // and so on, and at k = 37 the sum 262 becomes 6. All 64 bytes are filled; how many
            // count is decided by the frame's length.
            uint8_t data[64];
            for (int k = 0; k < 64; ++k)
                data[k] = uint8_t(w.Seed + 7 * k);
            // The low byte of Kind is handed over as the CAN FD flags, without the 0x100. For a
            // classic frame Length serves as the DLC, which is the same number up to 8.
            TCanFrame f =
                w.Kind >= fd
                    ? frames::FdFrame(w.Id, w.Extended, uint8_t(w.Kind & 0xFF), uint32_t(w.Length), data)
                    : frames::ClassicFrame(w.Id, w.Extended, w.Kind == 1, uint8_t(w.Length), data);
            f.Channel = uint8_t(w.Channel);
            if (w.Tx)
                f.Flags |= MsgFlagTx;
            QVERIFY2(frames::SameFrame(read.Frames[i].Frame, f),
                     qPrintable(QStringLiteral("frame %1").arg(i)));
            // Frames are 125 us apart, so frame 8 comes exactly 1 ms after the first. The start
            // lies on a whole millisecond, so even a date with milliseconds holds it and the
            // absolute times can be compared in every format.
            QCOMPARE(read.Frames[i].Frame.TimeUs, int64_t(1717547797500000) + int64_t(i) * 125);
        }
    }

    // DLCs above 8 and the direction as an independent writer puts them, kept
    // through every format that holds them.
    void dlcAndDirectionKept() {
        const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        const TRead asc = ReadAll(Fixture("pycan-dlc.asc"));
        QCOMPARE(asc.Counts.Skipped, uint64_t(0));
        // The three frames are one with DLC 15, one extended and sent with DLC 9, and a remote one
        // with DLC 8. Both codes above 8 still carry eight data bytes, which are compared below.
        QCOMPARE(asc.Frames.size(), std::size_t(3));
        QCOMPARE(int(asc.Frames[0].Frame.Dlc), 15);
        // Flags equal to 0 also says that the frame was received, since sending has its own flag.
        QCOMPARE(int(asc.Frames[0].Frame.Flags), 0);
        QCOMPARE(int(asc.Frames[1].Frame.Dlc), 9);
        QCOMPARE(int(asc.Frames[1].Frame.Flags), int(MsgFlagExtended | MsgFlagTx));
        QCOMPARE(int(asc.Frames[2].Frame.Dlc), 8);
        QCOMPARE(int(asc.Frames[2].Frame.Flags), int(MsgFlagRemote));
        QVERIFY(std::memcmp(asc.Frames[0].Frame.Data, bytes, 8) == 0);
        QVERIFY(std::memcmp(asc.Frames[1].Frame.Data, bytes, 8) == 0);
        QCOMPARE(asc.Frames[0].Frame.TimeUs, int64_t(1717547797500000));
        // The BLF fixture holds the same three frames, so the ASC result, checked in detail above,
        // serves as the reference from here on.
        CompareFrames(ReadAll(Fixture("pycan-dlc.blf")).Frames, asc.Frames);
        QTemporaryDir dir;
        for (const char* name : {"dlc.log", "dlc.asc"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QCOMPARE(ConvertLog(Fixture("pycan-dlc.blf"), path).Frames, uint64_t(3));
            const TRead back = ReadAll(path);
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, asc.Frames);
            // The distances alone would not show a shifted start, so the first stamp is compared
            // on its own.
            QCOMPARE(back.Frames[0].Frame.TimeUs, asc.Frames[0].Frame.TimeUs);
        }
        // The receive log has a DLC but no direction.
        const QString csv = dir.filePath(QStringLiteral("dlc.csv"));
        // Converted from the ASC file this time, so DLC 15 has to survive the way from that reader
        // into the CSV too.
        QCOMPARE(ConvertLog(Fixture("pycan-dlc.asc"), csv).Frames, uint64_t(3));
        const TRead rows = ReadAll(csv);
        QCOMPARE(rows.Frames.size(), std::size_t(3));
        QCOMPARE(int(rows.Frames[0].Frame.Dlc), 15);
        QVERIFY(std::memcmp(rows.Frames[0].Frame.Data, bytes, 8) == 0);
    }

    void ascLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("timeUs");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<bool>("tx");
        QTest::addColumn<QByteArray>("data");
        // The enum values go into the table as int, a type Qt Test can store and print without
        // further registration.
        const int frame = int(TAscLine::Frame), unknown = int(TAscLine::Unknown),
                  header = int(TAscLine::Header);
        // flags: the Dlc in bits 0..3, the frame's flags above
        const uint ext = uint(MsgFlagExtended) << 4, rtr = uint(MsgFlagRemote) << 4;
        const QByteArray eight = QByteArray::fromHex("1122334455667788");
        QTest::newRow("standard") << QByteArray(
                                         "   0.012345 1  123             Rx   d 8 11 22 33 44 55 66 77 88")
                                  << false << frame << qint64(12345) << 0x123u << 8u << false << eight;
        // Everything behind the counted bytes is ignored; with DLC 2 reading stops after BB.
        QTest::newRow("extended tx, trailing fields")
            << QByteArray("1.5 2 18FF0100x Tx d 2 AA BB  Length = 0 BitCount = 64 ID = 419365120x") << false
            << frame << qint64(1500000) << 0x18FF0100u << (ext | 2) << true << QByteArray::fromHex("AABB");
        // In the decimal base identifier and bytes are decimal: 291 is 0x123, and 255 16 are the
        // bytes FF 10.
        QTest::newRow("decimal base")
            << QByteArray("2.000001 1 291 Rx d 2 255 16") << true << frame << qint64(2000001) << 291u << 2u
            << false << QByteArray::fromHex("FF10");
        // A remote frame without a number after the "r" has DLC 0.
        QTest::newRow("remote") << QByteArray("3.0 1 7DF Rx r") << false << frame << qint64(3000000) << 0x7DFu
                                << rtr << false << QByteArray();
        QTest::newRow("remote with length") << QByteArray("3.0 1 7E0 Tx r 8") << false << frame
                                            << qint64(3000000) << 0x7E0u << (rtr | 8) << true << QByteArray();
        // The word after "r" is not a DLC here. It must not spoil the line, and the 0 behind
        // "Length =" must not be mistaken for one either; the next row has both a DLC and these
        // fields.
        QTest::newRow("remote with bit count")
            << QByteArray("3.0 1 7E0 Rx r Length = 0 BitCount = 47 ID = 2016") << false << frame
            << qint64(3000000) << 0x7E0u << rtr << false << QByteArray();
        QTest::newRow("remote with DLC and bit count")
            << QByteArray("3.0 1 7E0 Rx r 3  Length = 0 BitCount = 47 ID = 2016") << false << frame
            << qint64(3000000) << 0x7E0u << (rtr | 3) << false << QByteArray();
        QTest::newRow("DLC D, eight bytes") << QByteArray("1.0 1 123 Rx d D 11 22 33 44 55 66 77 88") << false
                                            << frame << qint64(1000000) << 0x123u << 13u << false << eight;
        QTest::newRow("DLC 9, the ninth value not a byte")
            << QByteArray("1.0 1 123 Rx d 9 11 22 33 44 55 66 77 88 99") << false << frame << qint64(1000000)
            << 0x123u << 9u << false << eight;
        // A line that holds no frame is compared by its kind alone, so the remaining columns are
        // only filled in.
        QTest::newRow("error frame") << QByteArray("3.0 1  ErrorFrame") << false << int(TAscLine::ErrorFrame)
                                     << 0ll << 0u << 0u << false << QByteArray();
        // CAN FD lines: as python-can lays them out, with a symbolic name,
        // without the fields after the bytes, a classic frame on an FD
        // channel (no 0x1000 in the flags), the decimal base.
        const uint fd = uint(MsgFlagFd) << 4, brs = uint(MsgFlagBrs) << 4, esi = uint(MsgFlagEsi) << 4;
        const QByteArray twelve = QByteArray::fromHex("000102030405060708090A0B");
        // After the identifier come BRS, ESI, the DLC code and the number of bytes. The code is a
        // hexadecimal digit while the count is decimal: here code 9 goes with 12 bytes, in the
        // next row f goes with 64.
        QTest::newRow("fd")
            << QByteArray(
                   " 0.000500 CANFD   2 Tx   1ABCDEFx                                   0 0 9 12 00 "
                   "01 02 03 04 05 06 07 08 09 0A 0B        0    0     1000        0        0        0 "
                   "       0        0")
            << false << frame << qint64(500) << 0x1ABCDEFu << (fd | ext | 9) << true << twelve;
        // The name stands between the identifier and the BRS field and has to be stepped over. The
        // flags field, 7000, contains 0x1000, so the frame is CAN FD.
        QTest::newRow("fd, symbolic name, brs esi")
            << QByteArray("0.25 CANFD 1 Rx 100 EngineData 1 1 f 64 " + QByteArray("AB ").repeated(64) +
                          "130000 1200 7000 12345 0 0 0 0")
            << false << frame << qint64(250000) << 0x100u << (fd | brs | esi | 15) << false
            << QByteArray(64, char(0xAB));
        QTest::newRow("fd, no fields after the bytes")
            << QByteArray("0.1 CANFD 1 Rx 123 1 0 9 12 00 01 02 03 04 05 06 07 08 09 0A 0B") << false << frame
            << qint64(100000) << 0x123u << (fd | brs | 9) << false << twelve;
        // The code stays 9, which means 12 bytes, though only 10 are given; the two missing ones
        // read as zero.
        QTest::newRow("fd, fewer bytes than the code's, padded")
            << QByteArray("0.1 CANFD 1 Rx 123 0 0 9 10 00 01 02 03 04 05 06 07 08 09 0 0 1000") << false
            << frame << qint64(100000) << 0x123u << (fd | 9) << false
            << twelve.first(10) + QByteArray(2, '\0');
        // The third field behind the bytes holds the flags. It is 0 here, without 0x1000, so the
        // line gives a classic frame, whereas a line that ends after its bytes is taken as CAN FD.
        QTest::newRow("fd line, classic frame")
            << QByteArray("0.1 CANFD 1 Rx 123 0 0 2 2 AA BB 0 0 0 0") << false << frame << qint64(100000)
            << 0x123u << 2u << false << QByteArray::fromHex("AABB");
        // Flags of 10 lack 0x1000, so this frame is classic as well. It announces DLC 8 with no
        // bytes and is read as a remote frame that keeps its DLC.
        QTest::newRow("fd line, classic remote frame")
            << QByteArray("0.1 CANFD 1 Rx 123 0 0 8 0 0 0 10 0") << false << frame << qint64(100000) << 0x123u
            << (rtr | 8) << false << QByteArray();
        // The flags are hexadecimal even in the decimal base: 0x3000 contains 0x1000, while a
        // decimal 3000 would not, and the frame would come out classic.
        QTest::newRow("fd, decimal base")
            << QByteArray("0.1 CANFD 1 Rx 291 1 0 9 12 0 1 2 3 4 5 6 7 8 9 10 11 0 0 3000") << true << frame
            << qint64(100000) << 291u << (fd | brs | 9) << false << twelve;
        QTest::newRow("fd error frame")
            << QByteArray("0.1 CANFD 1 Rx ErrorFrame 1 0 0 0 0") << false << int(TAscLine::ErrorFrame) << 0ll
            << 0u << 0u << false << QByteArray();
        // Lines that belong to the format but hold no frame. They are told apart from unknown ones
        // so that they do not count as skipped. The text itself names the row.
        for (const char* h : {"date Wed Jun  5 00:36:37 2024", "no internal events logged",
                              "internal events logged", "Begin Triggerblock Wed Jun 05 12:36:37.692 AM 2024",
                              "End TriggerBlock", "// version 9.0.0", "", " 0.000000 Start of measurement"})
            QTest::newRow(h) << QByteArray(h) << false << header << 0ll << 0u << 0u << false << QByteArray();
        // Each line breaks a rule: identifiers above 11 or 29 bits, a DLC above F, fewer bytes
        // than announced, an unknown direction or frame type, a value above FF, a stamp of 2^32
        // seconds or more. Among the CAN FD lines there are counts that exceed what the code
        // allows, a BRS value of 2, too few bytes, and a channel that is no number. Such a line
        // must be refused whole, not read in part.
        for (const char* u : {"1.0 1 800 Rx d 0",
                              "1.0 1 20000000x Rx d 0",
                              "1.0 1 123 Rx d 10 1 2 3 4 5 6 7 8",
                              "1.0 1 123 Rx d D 1 2 3 4 5 6 7",
                              "1.0 1 123 Rx d 2 11",
                              "1.0 1 123 TxRq d 0",
                              "1.0 1 12G Rx d 0",
                              "1.0 1 123 Rx x 0",
                              "x.0 1 123 Rx d 0",
                              "1.0 1 123 Rx d 1 1FF",
                              "4294967296.0 1 123 Rx d 0",
                              "10000000000.0 1 123 Rx d 0",
                              "1.0 1 Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%",
                              "0.1 CANFD 1 Rx 123 0 0 9 13",
                              "0.1 CANFD 1 Rx 123 2 2 1 1 00",
                              "0.1 CANFD 1 Rx 123 0 0 2 3 1 2 3 0 0 0",
                              "0.1 CANFD 1 Rx 123 0 0 9 12 00 01",
                              "0.1 CANFD 1 TxRq 123 0 0 0 0",
                              "0.1 CANFD x Rx 123 0 0 0 0",
                              "0.1 CANFD 1 Rx 800 0 0 0 0"})
            QTest::newRow(u) << QByteArray(u) << false << unknown << 0ll << 0u << 0u << false << QByteArray();
    }
    void ascLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, decimal);
        QFETCH(int, kind);
        TAscState state;
        state.Decimal = decimal;
        TLogFrame frame;
        // A value that no row expects, so a parser that forgot to set the time would be noticed.
        frame.Frame.TimeUs = -1;
        QCOMPARE(int(ParseAscLine(line, state, frame)), kind);
        // For any other kind there is no frame to look at, so the remaining columns are not
        // fetched.
        if (kind != int(TAscLine::Frame))
            return;
        QFETCH(qint64, timeUs);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(bool, tx);
        QFETCH(QByteArray, data);
        QCOMPARE(qint64(frame.Frame.TimeUs), timeUs);
        QCOMPARE(uint(frame.Frame.Id), id);
        // Packs the frame as the table does: an extended frame with DLC 2 becomes the extended
        // flag shifted by 4, plus 2. The direction is masked out because it has its own column.
        QCOMPARE(uint(frame.Frame.Dlc | (frame.Frame.Flags & ~MsgFlagTx) << 4), flags);
        QCOMPARE(Sent(frame), tx);
        // Compares as many bytes as the row gives; rows with padding list their zeros, so these
        // are checked too.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(frame.Frame.Data), data.size()), data);
        // The length has to follow from the code and the kind of frame: code 9 means 12 bytes in
        // CAN FD but 8 in a classic frame.
        QCOMPARE(int(frame.Frame.Length), int(frames::LengthOfCode(frame.Frame.Dlc, frame.Frame.Fd())));
    }

    // The dates other tools write, read as local time (here UTC).
    void ascDates_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("epochUs");   // -1: not a date
        const qint64 june5 = 1717545600000000; // 2024-06-05 00:00:00
        // 12:36 AM is 00:36, so 36 * 60 + 37 = 2197 seconds and 692 ms after midnight. Reading the
        // hour as 12 would be half a day off.
        QTest::newRow("12-hour clock, ms")
            << QByteArray("Wed Jun 05 12:36:37.692 AM 2024") << june5 + 2197692000;
        // The small "pm" counts as well, and 01 becomes 13: 13 * 3600 + 2197 = 48997 seconds.
        QTest::newRow("afternoon") << QByteArray("Wed Jun 05 01:36:37.692 pm 2024") << june5 + 48997692000;
        // The reverse corner: 12 PM stays 12 and must not become 24.
        QTest::newRow("noon") << QByteArray("Wed Jun 05 12:00:00 PM 2024") << june5 + 43200000000;
        QTest::newRow("24-hour clock, seconds")
            << QByteArray("Wed Jun  5 00:36:37 2024") << june5 + 2197000000;
        // The digits after the point are a fraction, not a count of milliseconds: .5 is 500 ms,
        // not 5.
        QTest::newRow("one digit of ms") << QByteArray("Wed Jun 05 12:36:37.5 AM 2024") << june5 + 2197500000;
        QTest::newRow("German names")
            << QByteArray("Mi Okt 30 14:00:00.250 2024") << qint64(1730296800250000);
        QTest::newRow("no weekday") << QByteArray("Jun 05 00:00:01 2024") << june5 + 1000000;
        // An unknown month, a day June does not have, hour 13 with PM, missing seconds, a missing
        // year, a word left over, a fraction of ten digits, and an empty text. None may produce a
        // time by guessing.
        for (const char* bad : {"Wed Foo 05 00:36:37 2024", "Wed Jun 31 00:36:37 2024",
                                "Wed Jun 05 13:00:00 PM 2024", "Wed Jun 05 00:36 2024", "Wed Jun 05 00:36:37",
                                "Wed Jun 05 00:36:37 2024 x", "Wed Jun 05 00:36:37.1234567890 2024", ""})
            QTest::newRow(bad) << QByteArray(bad) << qint64(-1);
    }
    void ascDates() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, epochUs);
        int64_t got = -1;
        // The result says whether the text is a date; the time is compared only for those that
        // are.
        QCOMPARE(ParseAscDate(text, got), epochUs >= 0);
        if (epochUs >= 0)
            QCOMPARE(qint64(got), epochUs);
    }

    // A trace keeps the time of day: written with the first frame's date and
    // read back exactly, in every time zone, also in the hour that repeats
    // when the clocks go back.
    void ascKeepsTheTime_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("firstUs");
        QTest::newRow("UTC") << QByteArray("UTC") << qint64(1717547797692310);
        QTest::newRow("Berlin, summer") << QByteArray("Europe/Berlin") << qint64(1717547797692310);
        // This is 01:30 UTC, half an hour after the clocks went back at 01:00 UTC. The same local
        // time had already occurred 3600 seconds earlier, so a reader that picks the first one
        // would be an hour off.
        QTest::newRow("Berlin, second 02:30") << QByteArray("Europe/Berlin") << qint64(1729992600500000);
        // One microsecond after 01:00 UTC, when local time jumps from 02:00 to 03:00. A conversion
        // using the winter offset would land in the hour that does not exist.
        QTest::newRow("Berlin, just after the skipped hour")
            << QByteArray("Europe/Berlin") << qint64(1711846800000001);
        QTest::newRow("New York, second 01:30") << QByteArray("America/New_York") << qint64(1730615400250000);
        // The clocks go back by only half an hour here, so code that assumes a full hour's
        // difference between the two readings fails.
        QTest::newRow("Lord Howe, second 01:45")
            << QByteArray("Australia/Lord_Howe") << qint64(1712416500999999);
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << qint64(1717547797692310);
    }
    void ascKeepsTheTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, firstUs);
        SetTimeZone(tz.constData());
        // Restores UTC on every way out, also when a check below fails and returns; the later
        // tests rely on that zone.
        const auto restore = qScopeGuard([] { SetTimeZone("UTC"); });
        QTemporaryDir dir;
        std::vector<TLogFrame> frames(3);
        for (int i = 0; i < 3; ++i) {
            frames[std::size_t(i)].Frame = Msg(0x100 + uint32_t(i), false, false, 1, "\x42");
            // The frames are half an hour and one microsecond apart. The three span an hour, and
            // the extra microseconds reveal any loss of precision on the way.
            frames[std::size_t(i)].Frame.TimeUs = firstUs + int64_t(i) * 1'800'000'001;
        }
        const QString log = dir.filePath(QStringLiteral("x.log"));
        const auto writer = OpenLogWriter(log);
        for (const TLogFrame& f : frames)
            writer->Write(f);
        QCOMPARE(writer->Finish(), QString());
        // The frames go from candump to ASC and back to candump, so the ASC format is tested both
        // as a target and as a source.
        const QString asc = dir.filePath(QStringLiteral("x.asc")),
                      back = dir.filePath(QStringLiteral("y.log"));
        QCOMPARE(ConvertLog(log, asc).Frames, uint64_t(3));
        QCOMPARE(ConvertLog(asc, back).Frames, uint64_t(3));
        // Absolute times are compared here, in both files, because a wrong zone would move all
        // frames alike and leave their distances intact.
        for (const QString& path : {asc, back}) {
            const TRead r = ReadAll(path);
            QCOMPARE(r.Frames.size(), std::size_t(3));
            for (std::size_t i = 0; i < 3; ++i)
                QCOMPARE(r.Frames[i].Frame.TimeUs, frames[i].Frame.TimeUs);
        }
        // Times counted from a start (no calendar times) read back as they were.
        const QString rel = WriteFile(dir, QStringLiteral("rel.log"),
                                      "(0.250000) can0 100#\n(4000000000.000001) can0 101#\n");
        // The second stamp, 4000000000000001 us, needs all its 16 digits and still lies below the
        // greatest time a frame may have.
        const QString relAsc = dir.filePath(QStringLiteral("rel.asc"));
        QCOMPARE(ConvertLog(rel, relAsc).Frames, uint64_t(2));
        const TRead relBack = ReadAll(relAsc);
        QCOMPARE(relBack.Frames.size(), std::size_t(2));
        QCOMPARE(relBack.Frames[0].Frame.TimeUs, 250000);
        QCOMPARE(relBack.Frames[1].Frame.TimeUs, 4000000000000001);
        QFile text(asc);
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The first 200 bytes reach past the header to the first frame. The text is compared for
        // UTC only. It shows how the microseconds survive: the date carries .692, and the first
        // frame's own stamp adds the remaining 0.000310.
        const QByteArray head = text.read(200);
        if (tz == "UTC")
            QVERIFY2(head.startsWith("date Wed Jun 05 12:36:37.692 AM 2024\n") &&
                         head.contains("\nBegin Triggerblock Wed Jun 05 12:36:37.692 AM 2024\n") &&
                         head.contains("\n   0.000310 1  100 "),
                     head.constData());
    }

    // A later time than a frame may have is skipped, not written clamped or
    // with more digits than a reader takes.
    void timesBeyondTheLimit() {
        QTemporaryDir dir;
        // Relative stamps add up. The second frame comes to 4294967295.999999 s, exactly the
        // greatest time allowed; the third would be one microsecond more and is skipped, as is the
        // fourth.
        const QString asc = WriteFile(dir, QStringLiteral("rel.asc"),
                                      "base hex  timestamps relative\n"
                                      "4294967000.000000 1  100 Rx d 1 01\n"
                                      "   295.999999 1  101 Rx d 1 02\n"
                                      "     0.000001 1  102 Rx d 1 03\n"
                                      "9999999999.000000 1  103 Rx d 1 04\n");
        const TRead read = ReadAll(asc);
        QCOMPARE(read.Frames.size(), std::size_t(2));
        QCOMPARE(read.Counts.Skipped, uint64_t(2));
        QCOMPARE(read.Frames[1].Frame.TimeUs, MaxLogTimeUs);
        // The source is rel.asc, so the second target needs another name.
        for (const char* name : {"rel.log", "rel2.asc"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QCOMPARE(ConvertLog(asc, path).Frames, uint64_t(2));
            const TRead back = ReadAll(path);
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, read.Frames);
        }
        TBlfBuilder blf;
        blf.Can(0, Msg(0x123, false, false, 0));
        // 2^62 ns fits the stamp but is about 4.6 thousand million seconds, beyond the limit of
        // just under 4.3, so the object is skipped and the frame before it stays.
        blf.Can(int64_t(1) << 62, Msg(0x124, false, false, 0));
        const TRead far = ReadAll(WriteFile(dir, QStringLiteral("far.blf"), blf.File(true)));
        QCOMPARE(far.Frames.size(), std::size_t(1));
        QCOMPARE(far.Counts.Skipped, uint64_t(1));
    }

    // The header switches base and stamps and dates the trace (a trigger
    // block's date only before the first frame); relative stamps add up.
    void ascHeaderRules() {
        QTemporaryDir dir;
        // The first trigger block has no date, so the header's date holds; the second comes after
        // a frame and must not move the start. "base dec" makes the identifiers 100 and 200 and
        // the byte 255. The lines end in CR LF, which must not disturb the last field.
        const TRead r = ReadAll(WriteFile(dir, QStringLiteral("rel.asc"),
                                          "date Wed Jun  5 00:36:37 2024\r\n"
                                          "base dec  timestamps relative\r\n"
                                          "Begin Triggerblock\r\n"
                                          "   0.500000 1  100             Rx   d 1 10\r\n"
                                          "Begin Triggerblock Wed Jun 05 12:40:00.000 AM 2024\r\n"
                                          "   0.250000 1  200x            Rx   d 1 255\r\n"
                                          "   0.250000 1  ErrorFrame\r\n"
                                          "   0.250000 1  300             Rx   d 1 1\r\n"
                                          "something else\r\n"
                                          "End TriggerBlock\r\n"));
        QCOMPARE(r.Frames.size(), std::size_t(3));
        const int64_t start = 1717547797000000;
        QCOMPARE(r.Frames[0].Frame.TimeUs, start + 500000);
        QCOMPARE(r.Frames[1].Frame.TimeUs, start + 750000);
        // The error frame yields no frame, but its relative stamp counts: 500000 + 250000 gives
        // 750000, the error frame brings it to 1000000, and the next frame lies at 1250000.
        QCOMPARE(r.Frames[2].Frame.TimeUs, start + 1250000);
        QCOMPARE(r.Frames[0].Frame.Id, 100u);
        QCOMPARE(r.Frames[1].Frame.Id, 200u);
        QCOMPARE(r.Frames[1].Frame.Data[0], uint8_t(255));
        QCOMPARE(r.Counts.ErrorFrames, uint64_t(1));
        // Only "something else" is skipped. The header and block lines are understood, and the
        // error frame has a count of its own, while Lines counts all ten.
        QCOMPARE(r.Counts.Skipped, uint64_t(1));
        QCOMPARE(r.Counts.Lines, uint64_t(10));
    }

    // Every format writes the same frames, classic and CAN FD, on three
    // channels, both directions, remote, extended, a classic DLC above 8,
    // and reads them back as they were (the receive log keeps no direction
    // and milliseconds only); python-can reads our ASC and BLF as we do.
    void everyFormatRoundTrip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("direction");
        QTest::addColumn<qint64>("resolutionUs");
        QTest::addColumn<qint64>("firstUs");
        QTest::addColumn<bool>("pythonCan");
        QTest::addColumn<bool>("capture"); // one channel, no direction
        // One start is a calendar time with microseconds that a date to the millisecond cannot
        // hold. The other is 1.5 s, too small for a date, so the file has to keep it as time since
        // a start.
        const qint64 calendar = 1717547797123456, fromStart = 1500000;
        const int list = int(TRxLogStyle::ReceiveList), exchange = int(TRxLogStyle::Exchange);
        QTest::newRow("candump") << "rt.log" << list << true << 1ll << calendar << false << false;
        QTest::newRow("asc") << "rt.asc" << list << true << 1ll << calendar << true << false;
        // From here on rows that count from a start use the exchange style, except for the receive
        // log, which swaps the two: its list style gets the start time and its exchange style the
        // calendar time.
        QTest::newRow("asc from a start")
            << "rt.asc" << exchange << true << 1ll << fromStart << true << false;
        QTest::newRow("blf") << "rt.blf" << list << true << 1ll << calendar << true << false;
        QTest::newRow("blf from a start")
            << "rt.blf" << exchange << true << 1ll << fromStart << true << false;
        QTest::newRow("trc") << "rt.trc" << list << true << 1ll << calendar << false << false;
        QTest::newRow("trc from a start")
            << "rt.trc" << exchange << true << 1ll << fromStart << false << false;
        QTest::newRow("capture") << "rt.pcap" << list << true << 1ll << calendar << false << true;
        QTest::newRow("receive log") << "rt.csv" << list << false << 1000ll << fromStart << false << false;
        QTest::newRow("receive log, exchanged")
            << "rt.csv" << exchange << false << 1000ll << calendar << false << false;
    }
    void everyFormatRoundTrip() {
        QFETCH(QString, name);
        QFETCH(int, style);
        QFETCH(bool, direction);
        QFETCH(qint64, resolutionUs);
        QFETCH(qint64, firstUs);
        QFETCH(bool, pythonCan);
        QFETCH(bool, capture);
        std::vector<TLogFrame> frames = MixedFrames(firstUs);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const auto writer = OpenLogWriter(path, TRxLogStyle(style));
        for (const TLogFrame& f : frames)
            QVERIFY(writer->Write(f));
        QCOMPARE(writer->Finish(), QString());
        const TRead back = ReadAll(path);
        QCOMPARE(back.Error, QString());
        QCOMPARE(back.Counts.Skipped, uint64_t(0));
        QCOMPARE(back.Frames.size(), frames.size());
        // The written frame is reduced to what the format can keep before comparing, so that
        // anything else that gets lost still fails the test.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            TCanFrame want = frames[i].Frame;
            const TCanFrame& got = back.Frames[i].Frame;
            if (capture) {
                want.Channel = 0;
                want.Flags &= uint8_t(~MsgFlagTx);
            }
            if (!direction) { // nor, for a classic frame on the first channel, a low identifier's width
                want.Flags &= uint8_t(~MsgFlagTx);
                // Example: the extended frame 0x005 reads back as a standard one on channel 0,
                // while on channels 1 and 255 its width has to be kept.
                if (!want.Fd() && want.Channel == 0 && want.Id <= 0x7FF)
                    want.Flags &= uint8_t(~MsgFlagExtended);
            }
            QVERIFY2(frames::SameFrame(got, want), qPrintable(QStringLiteral("frame %1").arg(i)));
            // The bytes behind the frame's length must be zero, so nothing of an earlier, longer
            // frame may show through.
            QVERIFY(std::all_of(got.Data + got.Length, got.Data + 64, [](uint8_t b) { return b == 0; }));
            // The expected offset is cut down to the resolution, not rounded: for the receive log
            // the second frame's 137 us become 0 and the third's 1275 us become 1000.
            const int64_t dt = (got.TimeUs - back.Frames[0].Frame.TimeUs) -
                               (want.TimeUs - frames[0].Frame.TimeUs) / resolutionUs * resolutionUs;
            QVERIFY2(dt == 0, qPrintable(QStringLiteral("frame %1 off by %2 us").arg(i).arg(dt)));
        }
        // Dated by their first frame, or counting from the start as written.
        if (resolutionUs == 1)
            QCOMPARE(back.Frames[0].Frame.TimeUs, firstUs);
        if (!pythonCan)
            return;
        // Our own reader could repeat a mistake of our writer, so an independent one has to see
        // the same list. ASC needs the special case for empty CAN FD frames in PyCanLine.
        QStringList want;
        for (const TLogFrame& f : frames)
            want << PyCanLine(f.Frame, f.Frame.TimeUs - frames[0].Frame.TimeUs, name.endsWith(".asc"));
        QCOMPARE(PyCanDump(path), want);
    }

    // candump lines name the interfaces: the writer's names (blanks made
    // "_"), read back as the log's channels, numbered by the digits they
    // end in where they are free, else in the order they come.
    void candumpInterfaceNames() {
        std::vector<TLogFrame> frames = MixedFrames(1717547797123456);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.log"));
        const auto writer = OpenLogWriter(path);
        // Names are set before any frame is written. Channel 1 gets none and falls back to "can1".
        // InterfaceNameOf turns the blank into "_", since a blank separates the fields of a
        // candump line.
        writer->SetChannelName(0, "PT");
        writer->SetChannelName(255, InterfaceNameOf(QStringLiteral("Body 2")));
        for (const TLogFrame& f : frames)
            writer->Write(f);
        QCOMPARE(writer->Finish(), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("(1717547797.123456) PT 123#"));
        QVERIFY(text.contains(") can1 "));
        QVERIFY(text.contains(") Body_2 "));
        const auto reader = OpenLogReader(path);
        TLogFrame f;
        // The frames come back in the order written, so index i pairs each frame read with its
        // original.
        std::map<int, int> channelOf; // written -> read
        for (std::size_t i = 0; reader->Next(f); ++i)
            channelOf[frames[i].Frame.Channel] = f.Frame.Channel;
        // "can1" and "Body_2" get the channels 1 and 2 from their last digit. "PT" has no digit
        // and, coming first, takes channel 0. The original 255 is not in the file, so it cannot
        // come back.
        QCOMPARE(channelOf, (std::map<int, int>{{0, 0}, {1, 1}, {255, 2}}));
        QCOMPARE(reader->Channels().size(), std::size_t(3));
        for (const TLogChannel& c : reader->Channels())
            QCOMPARE(c.Name, c.Index == 0   ? QByteArray("PT")
                             : c.Index == 1 ? QByteArray("can1")
                                            : QByteArray("Body_2"));
        // -1 says that the name ends in no number.
        QCOMPARE(reader->Channels()[0].Number, -1);
        QCOMPARE(reader->Channels()[1].Number, 1);
        QCOMPARE(reader->Channels()[2].Number, 2);
    }

    // Written ASC, TRC, pcap (and candump) read back as what was written.
    void roundTrips() {
        QTemporaryDir dir;
        const TRead original = ReadAll(Fixture("camaro-slice.log"));
        // A capture keeps neither channel nor direction, yet it can be compared in full here: it
        // passes only because the original log uses the first channel and received frames alone.
        for (const char* name : {"out.asc", "out.log", "out.trc", "out.pcap"}) {
            const QString path = dir.filePath(QLatin1String(name));
            const auto writer = OpenLogWriter(path);
            for (const TLogFrame& f : original.Frames)
                writer->Write(f);
            QCOMPARE(writer->Finish(), QString());
            const TRead back = ReadAll(path);
            QCOMPARE(back.Error, QString());
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, original.Frames);
        }
        QFile asc(dir.filePath(QStringLiteral("out.asc")));
        QVERIFY(asc.open(QIODevice::ReadOnly));
        const QByteArray text = asc.readAll();
        // Reading back would not notice a changed layout, so the text itself is checked too:
        // header, column widths, the "x" of an extended identifier, a remote frame's DLC and the
        // closing line.
        QVERIFY(text.startsWith("date Wed Jun 05 12:36:37.692 AM 2024\nbase hex"));
        QVERIFY(text.contains("\nbase hex  timestamps absolute\n"));
        QVERIFY(text.contains("\n   0.608125 1  1FFFFFFFx       Rx   d 0\n"));
        QVERIFY(text.contains("\n   0.608375 1  7E0             Rx   r 8\n"));
        QVERIFY(text.endsWith("End TriggerBlock\n"));
    }

    // The receive log's CSV stays as the receive list has always written it.
    void csvKeptByteForByte() {
        QTemporaryDir dir;
        const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8}, second[8] = {9, 8, 7, 6, 5, 4, 3, 2}, none[8] = {};
        const TRxFrame rows[] = {{0x123, 1500, 0, 3, 3, 0, first},
                                 {0x1ABCDEF, 7, MsgFlagExtended, 8, 8, 0, second},
                                 {0x7DF, 0, MsgFlagRemote, 2, 2, 0, none}};
        const QString old = dir.filePath(QStringLiteral("old.csv"));
        // The reference file is written as the receive list does it, row by row through
        // RxLogProtokollLine. The second file has the same rows pass through the log writer, and
        // the two must not differ in a single byte.
        QCOMPARE(
            WriteCsvFile(old, RxLogHeader, 3, [&](std::size_t i) { return RxLogProtokollLine(rows[i]); }),
            QString());
        const QString now = dir.filePath(QStringLiteral("new.csv"));
        const auto writer = OpenLogWriter(now);
        for (const TRxFrame& r : rows) {
            // The rows count in milliseconds and the frames in microseconds, hence the factor 1000
            // below. The extended flag is derived from the identifier, which suits these rows
            // because their only extended one is above 0x7FF.
            TCanFrame f = frames::ClassicFrame(r.Id, r.Id > 0x7FF, r.Flags & MsgFlagRemote, r.Dlc, r.Data);
            f.TimeUs = int64_t(r.TimeMs) * 1000;
            writer->Write(f);
        }
        QCOMPARE(writer->Finish(), QString());
        QFile a(old), b(now);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Both message objects, stamps in ns and in 10 us, both header versions;
    // objects of other kinds skipped by their size and counted apart from a
    // message object too short to hold a frame; objects going on in the
    // next container.
    void blfObjects() {
        TBlfBuilder blf;
        blf.Can(0, Msg(0x123, false, false, 2, "\x11\x22"));
        const uint8_t junk[13] = {1, 2, 3};
        blf.Object(65, 0, junk, sizeof junk);            // an object of some other kind
        // It has the type of a message, but four bytes cannot hold a frame, so it counts as
        // skipped, whereas the object of type 65 counts under OtherObjects.
        blf.Object(TBlfBuilder::CanMessage, 0, junk, 4); // a message object cut short
        // The stamps are given in nanoseconds, so this object and the two after it lie 1, 2 and 3
        // ms after the first.
        blf.Can(1'000'000, Msg(0x18FF0100, true, false, 8, "\1\2\3\4\5\6\7\x08"), TBlfBuilder::CanMessage2);
        blf.Can(2'000'000, Msg(0x7DF, false, true, 3), TBlfBuilder::CanMessage, true);
        const uint8_t v2[16] = {1, 0, 0, 1, 0x55, 0, 0, 0, 0xAB};
        // Built by hand to get the second header version. It has to come back as identifier 0x55
        // with 0xAB as its first byte.
        blf.Object(1, 3'000'000, v2, sizeof v2, 2, 2);
        // Nanoseconds round to the nearest microsecond.
        blf.Can(3'999'499, Msg(0x56, false, false, 0));
        // 4999.5 us rounds up to 5000, while the 3999.499 us before it round down to 3999.
        blf.Can(4'999'500, Msg(0x57, false, false, 0));
        QTemporaryDir dir;
        for (const bool compress : {true, false})
            for (const std::size_t container : {std::size_t(128 * 1024), std::size_t(7)}) {
                const TRead r =
                    ReadAll(WriteFile(dir, QStringLiteral("o.blf"), blf.File(compress, container)));
                QCOMPARE(r.Error, QString());
                // Eight objects went in, less the one of another kind and the one cut short.
                QCOMPARE(r.Frames.size(), std::size_t(6));
                QCOMPARE(r.Counts.Skipped, uint64_t(1));
                QCOMPARE(r.Counts.OtherObjects, uint64_t(1));
                QCOMPARE(r.Frames[1].Frame.Id, 0x18FF0100u);
                QCOMPARE(int(r.Frames[1].Frame.Flags), int(MsgFlagExtended));
                QCOMPARE(int(r.Frames[1].Frame.Dlc), 8);
                QCOMPARE(r.Frames[1].Frame.Data[7], uint8_t(8));
                QCOMPARE(int(r.Frames[2].Frame.Flags), int(MsgFlagRemote));
                QCOMPARE(int(r.Frames[2].Frame.Dlc), 3);
                QCOMPARE(r.Frames[3].Frame.Id, 0x55u);
                QCOMPARE(r.Frames[3].Frame.Data[0], uint8_t(0xAB));
                for (int i = 0; i < 4; ++i)
                    QCOMPARE(r.Frames[i].Frame.TimeUs - r.Frames[0].Frame.TimeUs, int64_t(i) * 1000);
                QCOMPARE(r.Frames[4].Frame.TimeUs - r.Frames[0].Frame.TimeUs, 3999);
                QCOMPARE(r.Frames[5].Frame.TimeUs - r.Frames[0].Frame.TimeUs, 5000);
            }
    }

    // A damaged file gives its frames up to the damage and says where it stopped.
    void blfDamage() {
        // Identifiers start again at 0 after 2047, so each follows from the frame's index. Small
        // containers keep the loss local: the ones before the damage stay readable.
        TBlfBuilder blf;
        for (int i = 0; i < 3000; ++i)
            blf.Can(int64_t(i) * 1000, Msg(uint32_t(i & 0x7FF), false, false, 1, "\x42"));
        const QByteArray whole = blf.File(true, 16 * 1024);
        QTemporaryDir dir;
        QCOMPARE(ReadAll(WriteFile(dir, QStringLiteral("w.blf"), whole)).Frames.size(), std::size_t(3000));

        // Two thirds of the file must give more than a third of the frames, but not all. The exact
        // number depends on where the containers end, so only bounds are checked.
        const TRead cut =
            ReadAll(WriteFile(dir, QStringLiteral("cut.blf"), whole.first(whole.size() * 2 / 3)));
        QVERIFY(cut.Frames.size() > 1000 && cut.Frames.size() < 3000);
        QVERIFY2(cut.Error.contains(QStringLiteral("Byte")), qPrintable(cut.Error));

        QByteArray bad = whole;
        // XOR with a value other than 0 changes each of the 64 bytes for certain, whatever was
        // there.
        for (qsizetype i = bad.size() / 2; i < bad.size() / 2 + 64; ++i)
            bad[i] = char(bad[i] ^ 0x5A);
        const TRead broken = ReadAll(WriteFile(dir, QStringLiteral("bad.blf"), bad));
        QVERIFY(broken.Frames.size() > 500 && broken.Frames.size() < 3000);
        QVERIFY2(broken.Error.contains(QStringLiteral("Byte")), qPrintable(broken.Error));
        // The frames in front of the damage must be the right ones in the right order; frame 2048,
        // if it is reached, has identifier 0 again.
        for (std::size_t i = 0; i < broken.Frames.size(); ++i)
            QCOMPARE(broken.Frames[i].Frame.Id, uint32_t(i & 0x7FF));

        QVERIFY(!ReadAll(WriteFile(dir, QStringLiteral("none.blf"), "LOGG")).Error.isEmpty());
        // Cut inside its header: damaged, not an empty log.
        for (const qsizetype cut : {8, 100, 143}) {
            const auto reader = OpenLogReader(WriteFile(dir, QStringLiteral("head.blf"), whole.first(cut)));
            TLogFrame f;
            QVERIFY(!reader->Next(f));
            QVERIFY2(reader->DamagedAt() >= 0 && !reader->Error().isEmpty(),
                     qPrintable(QString::number(cut)));
        }
        // The playback keeps what was read and says where it stopped.
        const TTrafficLog played = ReadTrafficLog(dir.filePath(QStringLiteral("cut.blf")));
        QVERIFY(played.Error.isEmpty());
        QCOMPARE(played.Frames.Count(), cut.Frames.size());
        QCOMPARE(played.Stopped, cut.Error);
    }

    // A log's channels onto configured ones: by name (case ignored), else by
    // number (a candump name's digits, ASC's and BLF's numbers), else the first.
    void channelsAssigned() {
        TLogChannels candump;
        for (const char* name : {"PT", "can1", "Chassis", "can2", "vcan9", "BODY"})
            candump.OfName(name);
        const QByteArrayList configured{"PT", "can1", "Body"};
        const auto named = AssignLogChannels(candump.List(), configured);
        QList<int> to, how;
        for (const TChannelAssignment& a : named)
            to << a.Channel, how << int(a.How);
        const int name = TChannelAssignment::ByName, number = TChannelAssignment::ByNumber,
                  first = TChannelAssignment::First;
        // "BODY" matches "Body" by name. "can2" matches no name, so its 2 is used, counted from
        // zero, and gives the third channel. "Chassis" has no number and the 9 of "vcan9" is too
        // high, so both go to the first channel.
        QCOMPARE(to, (QList<int>{0, 1, 0, 2, 0, 2}));
        QCOMPARE(how, (QList<int>{name, name, first, number, first, name}));
        TLogChannels asc;
        for (const uint32_t n : {2, 1, 6})
            asc.OfNumber(n);
        to.clear(), how.clear();
        for (const TChannelAssignment& a : AssignLogChannels(asc.List(), configured))
            to << a.Channel, how << int(a.How);
        // ASC numbers count from one: 2 is the second channel and 1 the first, in the order they
        // appeared in the log. 6 is not configured and falls back to the first.
        QCOMPARE(to, (QList<int>{1, 0, 0}));
        QCOMPARE(how, (QList<int>{number, number, first}));
        // The second list only supplies the names shown, so CAN2 appears although the assignment
        // was made with "can1". The hint stands only behind the channel that found no match.
        QCOMPARE(AssignmentText(AssignLogChannels(asc.List(), configured), {"PT", "CAN2", "Body"}),
                 QStringLiteral("2 → CAN2, 1 → PT, 6 → PT (kein Kanal dieses Namens oder dieser Nummer)"));
    }

    // A BLF file written in place reads up to its last flushed container,
    // header counts included, while the writer goes on; a whole one appears
    // at Finish() only.
    void blfStreamsContainers() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("live.blf"));
        const std::vector<TLogFrame> frames = MixedFrames(1717547797123456);
        // Repeats the 39 frames for as long as needed and can compute any of them again later, so
        // nothing has to be stored. The stamps jump back at each repetition; snapshot compares the
        // frames without their times.
        const auto frameAt = [&](std::size_t i) {
            TCanFrame f = frames[i % frames.size()].Frame;
            f.TimeUs += int64_t(i) * 100;
            return f;
        };
        // Reads a copy, so the writer's open file is left alone. The old copy is removed first
        // because QFile::copy does not overwrite, and the name ends in .blf so that it is read as
        // that format.
        const auto snapshot = [&](std::size_t expected) {
            QFile::remove(path + ".copy.blf");
            QVERIFY(QFile::copy(path, path + ".copy.blf"));
            const TRead r = ReadAll(path + ".copy.blf");
            QCOMPARE(r.Error, QString());
            QCOMPARE(r.Frames.size(), expected);
            for (std::size_t i = 0; i < expected; ++i)
                QVERIFY(frames::SameFrame(r.Frames[i].Frame, frameAt(i)));
            QFile copy(path + ".copy.blf");
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // Into an array of its own: the compiler cannot tell a byte
            // array's data from its empty one (address-sanitizer builds).
            char header[144] = {};
            QCOMPARE(copy.read(header, sizeof header), qint64(sizeof header));
            uint64_t size = 0;
            uint32_t count = 0;
            // The header holds the file size at byte 16 and the number of objects at byte 32.
            // Copying them straight into integers assumes a little-endian machine, as the format
            // stores them that way.
            std::memcpy(&size, header + 16, 8);
            std::memcpy(&count, header + 32, 4);
            QCOMPARE(size, uint64_t(copy.size()));
            QCOMPARE(count, uint32_t(expected));
        };
        TBlfWriter live(path, TRxLogStyle::Exchange, TWriteTarget::TMode::Live);
        for (std::size_t i = 0; i < 1000; ++i)
            QVERIFY(live.Write(frameAt(i)));
        // 1000 frames need not fill the container, so Flush has to write it out as it is.
        QVERIFY(live.Flush());
        snapshot(1000);
        for (std::size_t i = 1000; i < 21000; ++i)
            live.Write(frameAt(i));
        // Full containers went out on their own, whole objects each.
        QVERIFY(live.Objects() > 1000 && live.Objects() < 21000);
        // Objects tells how many frames are already in the file, and the copy must hold exactly
        // that many, none of them cut.
        snapshot(std::size_t(live.Objects()));
        QCOMPARE(live.Finish(), QString());
        snapshot(21000);

        const QString whole = dir.filePath(QStringLiteral("whole.blf"));
        TBlfWriter writer(whole, TRxLogStyle::Exchange);
        for (std::size_t i = 0; i < 5000; ++i)
            writer.Write(frameAt(i));
        // Even a successful Flush must not make the file appear under its name in this mode, so a
        // reader never finds a partial one there.
        QVERIFY(writer.Flush());
        QVERIFY(!QFile::exists(whole));
        QCOMPARE(writer.Finish(), QString());
        QCOMPARE(ReadAll(whole).Frames.size(), std::size_t(5000));
    }

    // An object in a container that claims 4 GiB stops reading there, as
    // damage, instead of keeping every later container for it.
    void blfObjectClaimingTooMuch() {
        TBlfBuilder blf;
        blf.Can(0, Msg(0x100, false, false, 1, "\x01"));
        // The start of an object whose size field is 0xFFFFFFFF, the 4294967295 the error has to
        // name. The length is passed explicitly because the text contains zero bytes, at which a C
        // string would end.
        blf.Raw(QByteArray("LOBJ\x20\0\1\0\xFF\xFF\xFF\xFF\x01\0\0\0", 16));
        for (int i = 0; i < 20000; ++i)
            blf.Can(int64_t(i) * 1000, Msg(uint32_t(i & 0x7FF), false, false, 8, "\1\2\3\4\5\6\7\x08"));
        // Stored without compression, so that a place in the file can be computed from the
        // container size.
        const QByteArray file = blf.File(false, 64 * 1024);
        QTemporaryDir dir;
        const auto reader = OpenLogReader(WriteFile(dir, QStringLiteral("huge.blf"), file));
        TLogFrame f;
        QVERIFY(reader->Next(f));
        // The frame in front of the bad object is delivered, and the next call stops although
        // 20000 good frames follow.
        QVERIFY(!reader->Next(f));
        QVERIFY2(reader->Error().contains(QStringLiteral("4294967295")), qPrintable(reader->Error()));
        // The damage lies in the first container, so at most behind the 144 bytes of file header
        // and one container of 64 KB, with 64 bytes allowed for the container's own header.
        QVERIFY(reader->DamagedAt() > 0 && reader->DamagedAt() <= 144 + 64 * 1024 + 64);
    }

    // Conversion through every format and back gives the frames of the
    // original (CSV keeps milliseconds only, so it comes last but one).
    void convertRoundTrips() {
        QTemporaryDir dir;
        std::vector<TLogFrame> original = SentEvery(ReadAll(Fixture("camaro-slice.log")).Frames, 5);
        // Marked first and inserted afterwards, as in the fixture; this makes 507 frames.
        original.insert(original.begin() + 201, WithFdFrame(original[200]));
        // The start is taken from the BLF file, not from the original log, because that file's
        // date holds only milliseconds.
        const int64_t start = ReadAll(Fixture("camaro-slice-pycan.blf")).Frames[0].Frame.TimeUs;
        QString from = Fixture("camaro-slice-pycan.blf");
        // Each step reads the file the previous one wrote, so a loss in any format carries on to
        // the end and is noticed. The names differ because ASC is written twice.
        for (const char* name : {"a.asc", "b.log", "c.asc"}) {
            const QString to = dir.filePath(QLatin1String(name));
            const TConvertResult r = ConvertLog(from, to);
            QCOMPARE(r.Error, QString());
            QCOMPARE(r.Frames, uint64_t(507));
            const TRead back = ReadAll(to);
            CompareFrames(back.Frames, original);
            QCOMPARE(back.Frames[0].Frame.TimeUs, start);
            from = to;
        }
        const TConvertResult csv = ConvertLog(from, dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(csv.Frames, uint64_t(507));
        const TRead rows = ReadAll(dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(rows.Frames.size(), std::size_t(507));
        QCOMPARE(rows.Frames[506].Frame.Data[7], uint8_t(0x77));
        // The receive log has no direction, but this frame was received, so it can be compared in
        // full.
        QVERIFY(frames::SameFrame(rows.Frames[201].Frame, original[201].Frame)); // the CAN FD frame whole

        QVERIFY(!ConvertLog(dir.filePath(QStringLiteral("fehlt.log")), dir.filePath(QStringLiteral("y.asc")))
                     .Error.isEmpty());
        // A failed conversion must not leave an empty target behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("y.asc"))));
        // Source and target are the same file, which has to be refused, since writing would
        // replace what is still being read.
        QVERIFY(!ConvertLog(from, from).Error.isEmpty());
    }
};

// Provides main with a QCoreApplication but no window system, enough for the translator and the
// Python process. The .moc file is included below because the class with Q_OBJECT is declared in
// this source file.
QTEST_GUILESS_MAIN(TstLogFiles)
#include "tst_logfiles.moc"
