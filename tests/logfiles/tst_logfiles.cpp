// The log formats: fixtures written by independent tools read back as the
// candump original, ASC lines and round trips, BLF objects and damage, and
// the receive list's CSV kept byte for byte.

#include "app/core/TrafficLog.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/resource.h>

namespace {

// Runs work while files may grow to 4 KB only, as if the disk filled up
// while writing: a write comes back short, the next one fails.
void WithFileSizeLimit(const std::function<void()>& work) {
    rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    work();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
}

// A file whose error the toolkit reported with this text.
class TFailedFile : public QFile {
public:
    explicit TFailedFile(const QString& text) { setErrorString(text); }
};

QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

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
    r.Counts = reader->Counts();
    r.Error = reader->Error();
    return r;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
    return path;
}

TCanFrame Msg(uint32_t id, bool extended, bool remote, uint8_t dlc, const char* data = "") {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(8, std::strlen(data)));
    return frames::ClassicFrame(id, extended, remote, dlc, bytes);
}

// Frame for frame equal (direction and channel too), times counted from
// each one's first frame.
void CompareFrames(const std::vector<TLogFrame>& got, const std::vector<TLogFrame>& want) {
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        QVERIFY2(frames::SameFrame(got[i].Frame, want[i].Frame),
                 qPrintable(QStringLiteral("frame %1").arg(i)));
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
    for (std::size_t i = 0; n > 0 && i < frames.size(); ++i) {
        frames[i].Frame.Flags &= uint8_t(~MsgFlagTx);
        if (i % std::size_t(n) == std::size_t(n - 1))
            frames[i].Frame.Flags |= MsgFlagTx;
    }
    return frames;
}

// Local time as TZ names it, for this process from now on.
void SetTimeZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TstLogFiles : public QObject {
    Q_OBJECT

private slots:
    // The fixtures were written where local time is UTC.
    void initTestCase() { SetTimeZone("UTC"); }
    // The toolkit says some reasons in fixed English, others in the user's
    // language; either way the application says them in German.
    void fileErrorsInGerman_data() {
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
        for (const QString& text : {system, QString::fromLocal8Bit(std::strerror(number))}) {
            const TFileError error = FileErrorOf(TFailedFile(text));
            QCOMPARE(error.Number, number);
            QCOMPARE(error.German(), german);
            QCOMPARE(error.System(), system);
        }
        // The toolkit's German for the full disk, as the application loads it.
        QTranslator qtGerman;
        QVERIFY(qtGerman.load(QLocale(QLocale::German), "qtbase", "_",
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&qtGerman);
        const QString translated = QCoreApplication::translate("QIODevice", "No space left on device");
        QVERIFY(translated != "No space left on device");
        QCOMPARE(FileErrorOf(TFailedFile(translated)).German(),
                 QStringLiteral("Kein Speicherplatz mehr auf dem Gerät"));
        QCoreApplication::removeTranslator(&qtGerman);
        // A text that names no system error is passed on; none at all is unknown.
        QCOMPARE(FileErrorOf(TFailedFile("Gerät klemmt")).German(), QStringLiteral("Gerät klemmt"));
        QCOMPARE(FileErrorOf(TFailedFile("Unknown error")).German(), QStringLiteral("Unbekannter Fehler"));
    }

    // Every save of the application says why it failed when the disk fills
    // up midway (the system reports a short write first, then the error),
    // and leaves the file it would have replaced as it was.
    void savesSayWhyTheyFail_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("receive log CSV") << "log.csv";
        QTest::newRow("candump log") << "log.log";
        QTest::newRow("ASC log") << "log.asc";
    }
    void savesSayWhyTheyFail() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("alt\n");
        }
        TCanFrame msg = Msg(0x123, false, false, 8, "\1\2\3\4\5\6\7\x08");
        QString error, reason;
        WithFileSizeLimit([&] {
            if (name.endsWith(".csv")) {
                error = WriteCsvFile(path, RxLogHeader, 5000, [](std::size_t i) {
                    return QByteArray::number(qulonglong(i)) + ";8;1;2;3;4;5;6;7;8;0;0;0";
                });
                return;
            }
            const auto writer = OpenLogWriter(path);
            for (int i = 0; i < 5000; ++i) {
                msg.TimeUs = int64_t(i) * 1000;
                writer->Write(msg);
            }
            error = writer->Finish();
            reason = writer->Reason();
        });
        QCOMPARE(error,
                 QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: Die Datei ist zu groß")
                     .arg(path));
        if (!name.endsWith(".csv"))
            QCOMPARE(reason, QStringLiteral("File too large"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({name}));
    }

    void formatFollowsExtension() {
        QCOMPARE(LogFormatOf(QStringLiteral("a/b.ASC")), TLogFormat::Asc);
        QCOMPARE(LogFormatOf(QStringLiteral("b.blf")), TLogFormat::Blf);
        QCOMPARE(LogFormatOf(QStringLiteral("b.csv")), TLogFormat::Csv);
        QCOMPARE(LogFormatOf(QStringLiteral("b.log")), TLogFormat::Candump);
        QCOMPARE(LogFormatOf(QStringLiteral("b.txt")), TLogFormat::Candump);
    }

    void fixturesReadAsTheOriginal_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("errorFrames");
        QTest::addColumn<int>("canFd");
        QTest::addColumn<int>("sentEvery");
        QTest::addColumn<qint64>("startLostUs"); // what the writer's date keeps of the first stamp
        QTest::addColumn<bool>("remoteDlc");     // the writer keeps a remote frame's DLC
        QTest::newRow("log2asc") << Fixture("camaro-slice-log2asc.asc") << 0 << 0 << 0 << qint64(692310)
                                 << true;
        QTest::newRow("python-can asc")
            << Fixture("camaro-slice-pycan.asc") << 1 << 1 << 5 << qint64(310) << true;
        QTest::newRow("python-can blf")
            << Fixture("camaro-slice-pycan.blf") << 1 << 1 << 5 << qint64(310) << true;
        QTest::newRow("python-can blf stored")
            << Fixture("camaro-slice-pycan-stored.blf") << 1 << 1 << 5 << qint64(310) << true;
        QTest::newRow("python-can log")
            << Fixture("camaro-slice-pycan.log") << 1 << 1 << 5 << qint64(0) << false;
    }
    void fixturesReadAsTheOriginal() {
        QFETCH(QString, file);
        QFETCH(int, errorFrames);
        QFETCH(int, canFd);
        QFETCH(int, sentEvery);
        QFETCH(qint64, startLostUs);
        QFETCH(bool, remoteDlc);
        TRead original = ReadAll(Fixture("camaro-slice.log"));
        QCOMPARE(original.Frames.size(), std::size_t(506));
        for (TLogFrame& f : original.Frames)
            if (!remoteDlc && f.Frame.Remote())
                f.Frame.Dlc = f.Frame.Length = 0;
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        QCOMPARE(read.Counts.ErrorFrames, uint64_t(errorFrames));
        QCOMPARE(read.Counts.Unsupported, uint64_t(canFd));
        CompareFrames(read.Frames, SentEvery(original.Frames, sentEvery));
        QCOMPARE(read.Frames[0].Frame.TimeUs, original.Frames[0].Frame.TimeUs - startLostUs);
    }

    // DLCs above 8 and the direction as an independent writer puts them, kept
    // through every format that holds them.
    void dlcAndDirectionKept() {
        const uint8_t bytes[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
        const TRead asc = ReadAll(Fixture("pycan-dlc.asc"));
        QCOMPARE(asc.Counts.Skipped, uint64_t(0));
        QCOMPARE(asc.Frames.size(), std::size_t(3));
        QCOMPARE(int(asc.Frames[0].Frame.Dlc), 15);
        QCOMPARE(int(asc.Frames[0].Frame.Flags), 0);
        QCOMPARE(int(asc.Frames[1].Frame.Dlc), 9);
        QCOMPARE(int(asc.Frames[1].Frame.Flags), int(MsgFlagExtended | MsgFlagTx));
        QCOMPARE(int(asc.Frames[2].Frame.Dlc), 8);
        QCOMPARE(int(asc.Frames[2].Frame.Flags), int(MsgFlagRemote));
        QVERIFY(std::memcmp(asc.Frames[0].Frame.Data, bytes, 8) == 0);
        QVERIFY(std::memcmp(asc.Frames[1].Frame.Data, bytes, 8) == 0);
        QCOMPARE(asc.Frames[0].Frame.TimeUs, int64_t(1717547797500000));
        CompareFrames(ReadAll(Fixture("pycan-dlc.blf")).Frames, asc.Frames);
        QTemporaryDir dir;
        for (const char* name : {"dlc.log", "dlc.asc"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QCOMPARE(ConvertLog(Fixture("pycan-dlc.blf"), path).Frames, uint64_t(3));
            const TRead back = ReadAll(path);
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, asc.Frames);
            QCOMPARE(back.Frames[0].Frame.TimeUs, asc.Frames[0].Frame.TimeUs);
        }
        // The receive log has a DLC but no direction.
        const QString csv = dir.filePath(QStringLiteral("dlc.csv"));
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
        const int frame = int(TAscLine::Frame), unknown = int(TAscLine::Unknown),
                  header = int(TAscLine::Header);
        // flags: the Dlc in bits 0..3, the frame's flags above
        const uint ext = uint(MsgFlagExtended) << 4, rtr = uint(MsgFlagRemote) << 4;
        const QByteArray eight = QByteArray::fromHex("1122334455667788");
        QTest::newRow("standard") << QByteArray(
                                         "   0.012345 1  123             Rx   d 8 11 22 33 44 55 66 77 88")
                                  << false << frame << qint64(12345) << 0x123u << 8u << false << eight;
        QTest::newRow("extended tx, trailing fields")
            << QByteArray("1.5 2 18FF0100x Tx d 2 AA BB  Length = 0 BitCount = 64 ID = 419365120x") << false
            << frame << qint64(1500000) << 0x18FF0100u << (ext | 2) << true << QByteArray::fromHex("AABB");
        QTest::newRow("decimal base")
            << QByteArray("2.000001 1 291 Rx d 2 255 16") << true << frame << qint64(2000001) << 291u << 2u
            << false << QByteArray::fromHex("FF10");
        QTest::newRow("remote") << QByteArray("3.0 1 7DF Rx r") << false << frame << qint64(3000000) << 0x7DFu
                                << rtr << false << QByteArray();
        QTest::newRow("remote with length") << QByteArray("3.0 1 7E0 Tx r 8") << false << frame
                                            << qint64(3000000) << 0x7E0u << (rtr | 8) << true << QByteArray();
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
        QTest::newRow("error frame") << QByteArray("3.0 1  ErrorFrame") << false << int(TAscLine::ErrorFrame)
                                     << 0ll << 0u << 0u << false << QByteArray();
        QTest::newRow("can fd") << QByteArray("0.1 CANFD   1 Rx 123 0 0 9 12 00 01") << false
                                << int(TAscLine::CanFd) << 0ll << 0u << 0u << false << QByteArray();
        for (const char* h : {"date Wed Jun  5 00:36:37 2024", "no internal events logged",
                              "internal events logged", "Begin Triggerblock Wed Jun 05 12:36:37.692 AM 2024",
                              "End TriggerBlock", "// version 9.0.0", "", " 0.000000 Start of measurement"})
            QTest::newRow(h) << QByteArray(h) << false << header << 0ll << 0u << 0u << false << QByteArray();
        for (const char* u :
             {"1.0 1 800 Rx d 0", "1.0 1 20000000x Rx d 0", "1.0 1 123 Rx d 10 1 2 3 4 5 6 7 8",
              "1.0 1 123 Rx d D 1 2 3 4 5 6 7", "1.0 1 123 Rx d 2 11", "1.0 1 123 TxRq d 0",
              "1.0 1 12G Rx d 0", "1.0 1 123 Rx x 0", "x.0 1 123 Rx d 0", "1.0 1 123 Rx d 1 1FF",
              "4294967296.0 1 123 Rx d 0", "10000000000.0 1 123 Rx d 0",
              "1.0 1 Statistic: D 0 R 0 XD 0 XR 0 E 0 O 0 B 0.00%"})
            QTest::newRow(u) << QByteArray(u) << false << unknown << 0ll << 0u << 0u << false << QByteArray();
    }
    void ascLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, decimal);
        QFETCH(int, kind);
        TAscState state;
        state.Decimal = decimal;
        TLogFrame frame;
        frame.Frame.TimeUs = -1;
        QCOMPARE(int(ParseAscLine(line, state, frame)), kind);
        if (kind != int(TAscLine::Frame))
            return;
        QFETCH(qint64, timeUs);
        QFETCH(uint, id);
        QFETCH(uint, flags);
        QFETCH(bool, tx);
        QFETCH(QByteArray, data);
        QCOMPARE(qint64(frame.Frame.TimeUs), timeUs);
        QCOMPARE(uint(frame.Frame.Id), id);
        QCOMPARE(uint(frame.Frame.Dlc | (frame.Frame.Flags & ~MsgFlagTx) << 4), flags);
        QCOMPARE(Sent(frame), tx);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(frame.Frame.Data), data.size()), data);
    }

    // The dates other tools write, read as local time (here UTC).
    void ascDates_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("epochUs");   // -1: not a date
        const qint64 june5 = 1717545600000000; // 2024-06-05 00:00:00
        QTest::newRow("12-hour clock, ms")
            << QByteArray("Wed Jun 05 12:36:37.692 AM 2024") << june5 + 2197692000;
        QTest::newRow("afternoon") << QByteArray("Wed Jun 05 01:36:37.692 pm 2024") << june5 + 48997692000;
        QTest::newRow("noon") << QByteArray("Wed Jun 05 12:00:00 PM 2024") << june5 + 43200000000;
        QTest::newRow("24-hour clock, seconds")
            << QByteArray("Wed Jun  5 00:36:37 2024") << june5 + 2197000000;
        QTest::newRow("one digit of ms") << QByteArray("Wed Jun 05 12:36:37.5 AM 2024") << june5 + 2197500000;
        QTest::newRow("German names")
            << QByteArray("Mi Okt 30 14:00:00.250 2024") << qint64(1730296800250000);
        QTest::newRow("no weekday") << QByteArray("Jun 05 00:00:01 2024") << june5 + 1000000;
        for (const char* bad : {"Wed Foo 05 00:36:37 2024", "Wed Jun 31 00:36:37 2024",
                                "Wed Jun 05 13:00:00 PM 2024", "Wed Jun 05 00:36 2024", "Wed Jun 05 00:36:37",
                                "Wed Jun 05 00:36:37 2024 x", "Wed Jun 05 00:36:37.1234567890 2024", ""})
            QTest::newRow(bad) << QByteArray(bad) << qint64(-1);
    }
    void ascDates() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, epochUs);
        int64_t got = -1;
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
        QTest::newRow("Berlin, second 02:30") << QByteArray("Europe/Berlin") << qint64(1729992600500000);
        QTest::newRow("Berlin, just after the skipped hour")
            << QByteArray("Europe/Berlin") << qint64(1711846800000001);
        QTest::newRow("New York, second 01:30") << QByteArray("America/New_York") << qint64(1730615400250000);
        QTest::newRow("Lord Howe, second 01:45")
            << QByteArray("Australia/Lord_Howe") << qint64(1712416500999999);
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << qint64(1717547797692310);
    }
    void ascKeepsTheTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, firstUs);
        SetTimeZone(tz.constData());
        const auto restore = qScopeGuard([] { SetTimeZone("UTC"); });
        QTemporaryDir dir;
        std::vector<TLogFrame> frames(3);
        for (int i = 0; i < 3; ++i) {
            frames[std::size_t(i)].Frame = Msg(0x100 + uint32_t(i), false, false, 1, "\x42");
            frames[std::size_t(i)].Frame.TimeUs = firstUs + int64_t(i) * 1'800'000'001;
        }
        const QString log = dir.filePath(QStringLiteral("x.log"));
        const auto writer = OpenLogWriter(log);
        for (const TLogFrame& f : frames)
            writer->Write(f);
        QCOMPARE(writer->Finish(), QString());
        const QString asc = dir.filePath(QStringLiteral("x.asc")),
                      back = dir.filePath(QStringLiteral("y.log"));
        QCOMPARE(ConvertLog(log, asc).Frames, uint64_t(3));
        QCOMPARE(ConvertLog(asc, back).Frames, uint64_t(3));
        for (const QString& path : {asc, back}) {
            const TRead r = ReadAll(path);
            QCOMPARE(r.Frames.size(), std::size_t(3));
            for (std::size_t i = 0; i < 3; ++i)
                QCOMPARE(r.Frames[i].Frame.TimeUs, frames[i].Frame.TimeUs);
        }
        // Times counted from a start (no calendar times) read back as they were.
        const QString rel = WriteFile(dir, QStringLiteral("rel.log"),
                                      "(0.250000) can0 100#\n(4000000000.000001) can0 101#\n");
        const QString relAsc = dir.filePath(QStringLiteral("rel.asc"));
        QCOMPARE(ConvertLog(rel, relAsc).Frames, uint64_t(2));
        const TRead relBack = ReadAll(relAsc);
        QCOMPARE(relBack.Frames.size(), std::size_t(2));
        QCOMPARE(relBack.Frames[0].Frame.TimeUs, 250000);
        QCOMPARE(relBack.Frames[1].Frame.TimeUs, 4000000000000001);
        QFile text(asc);
        QVERIFY(text.open(QIODevice::ReadOnly));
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
        for (const char* name : {"rel.log", "rel2.asc"}) {
            const QString path = dir.filePath(QLatin1String(name));
            QCOMPARE(ConvertLog(asc, path).Frames, uint64_t(2));
            const TRead back = ReadAll(path);
            QCOMPARE(back.Counts.Skipped, uint64_t(0));
            CompareFrames(back.Frames, read.Frames);
        }
        TBlfBuilder blf;
        blf.Can(0, Msg(0x123, false, false, 0));
        blf.Can(int64_t(1) << 62, Msg(0x124, false, false, 0));
        const TRead far = ReadAll(WriteFile(dir, QStringLiteral("far.blf"), blf.File(true)));
        QCOMPARE(far.Frames.size(), std::size_t(1));
        QCOMPARE(far.Counts.Skipped, uint64_t(1));
    }

    // The header switches base and stamps and dates the trace (a trigger
    // block's date only before the first frame); relative stamps add up.
    void ascHeaderRules() {
        QTemporaryDir dir;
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
        QCOMPARE(r.Frames[2].Frame.TimeUs, start + 1250000);
        QCOMPARE(r.Frames[0].Frame.Id, 100u);
        QCOMPARE(r.Frames[1].Frame.Id, 200u);
        QCOMPARE(r.Frames[1].Frame.Data[0], uint8_t(255));
        QCOMPARE(r.Counts.ErrorFrames, uint64_t(1));
        QCOMPARE(r.Counts.Skipped, uint64_t(1));
        QCOMPARE(r.Counts.Lines, uint64_t(10));
    }

    // The frame's channel where the format numbers channels (ASC, BLF: from
    // 1); candump names interfaces and the receive log has no channel, so
    // theirs read as the first.
    void channelsKept_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("asc") << "ch.asc" << true;
        QTest::newRow("blf") << "ch.blf" << true;
        QTest::newRow("candump") << "ch.log" << false;
        QTest::newRow("receive log") << "ch.csv" << false;
    }
    void channelsKept() {
        QFETCH(QString, name);
        QFETCH(bool, keeps);
        std::vector<TLogFrame> frames(3);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            frames[i].Frame = Msg(0x100 + uint32_t(i), false, false, 2, "\x11\x22");
            frames[i].Frame.Channel = uint8_t(i == 2 ? 255 : i);
            frames[i].Frame.TimeUs = int64_t(i) * 1000;
        }
        frames[1].Frame.Flags |= MsgFlagTx;
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1String(".blf"))) {
            TBlfBuilder blf;
            for (const TLogFrame& f : frames)
                blf.Can(f.Frame.TimeUs * 1000, f.Frame);
            WriteFile(dir, qPrintable(name), blf.File(true));
        } else {
            const auto writer = OpenLogWriter(path);
            for (const TLogFrame& f : frames)
                writer->Write(f);
            QCOMPARE(writer->Finish(), QString());
        }
        const TRead back = ReadAll(path);
        QCOMPARE(back.Frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            QCOMPARE(int(back.Frames[i].Frame.Channel), keeps ? int(frames[i].Frame.Channel) : 0);
    }

    // Written ASC (and candump) reads back as what was written.
    void roundTrips() {
        QTemporaryDir dir;
        const TRead original = ReadAll(Fixture("camaro-slice.log"));
        for (const char* name : {"out.asc", "out.log"}) {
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
        QVERIFY(text.startsWith("date Wed Jun 05 12:36:37.692 AM 2024\nbase hex"));
        QVERIFY(text.contains("\nbase hex  timestamps absolute\n"));
        QVERIFY(text.contains("\n   0.608125 1  1FFFFFFFx       Rx   d 0\n"));
        QVERIFY(text.contains("\n   0.608375 1  7E0             Rx   r 8\n"));
        QVERIFY(text.endsWith("End TriggerBlock\n"));
    }

    // The receive log's CSV stays as the receive list has always written it.
    void csvKeptByteForByte() {
        QTemporaryDir dir;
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
        blf.Object(TBlfBuilder::CanMessage, 0, junk, 4); // a message object cut short
        blf.Can(1'000'000, Msg(0x18FF0100, true, false, 8, "\1\2\3\4\5\6\7\x08"), TBlfBuilder::CanMessage2);
        blf.Can(2'000'000, Msg(0x7DF, false, true, 3), TBlfBuilder::CanMessage, true);
        const uint8_t v2[16] = {1, 0, 0, 1, 0x55, 0, 0, 0, 0xAB};
        blf.Object(1, 3'000'000, v2, sizeof v2, 2, 2);
        // Nanoseconds round to the nearest microsecond.
        blf.Can(3'999'499, Msg(0x56, false, false, 0));
        blf.Can(4'999'500, Msg(0x57, false, false, 0));
        QTemporaryDir dir;
        for (const bool compress : {true, false})
            for (const std::size_t container : {std::size_t(128 * 1024), std::size_t(7)}) {
                const TRead r =
                    ReadAll(WriteFile(dir, QStringLiteral("o.blf"), blf.File(compress, container)));
                QCOMPARE(r.Error, QString());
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
        TBlfBuilder blf;
        for (int i = 0; i < 3000; ++i)
            blf.Can(int64_t(i) * 1000, Msg(uint32_t(i & 0x7FF), false, false, 1, "\x42"));
        const QByteArray whole = blf.File(true, 16 * 1024);
        QTemporaryDir dir;
        QCOMPARE(ReadAll(WriteFile(dir, QStringLiteral("w.blf"), whole)).Frames.size(), std::size_t(3000));

        const TRead cut =
            ReadAll(WriteFile(dir, QStringLiteral("cut.blf"), whole.first(whole.size() * 2 / 3)));
        QVERIFY(cut.Frames.size() > 1000 && cut.Frames.size() < 3000);
        QVERIFY2(cut.Error.contains(QStringLiteral("Byte")), qPrintable(cut.Error));

        QByteArray bad = whole;
        for (qsizetype i = bad.size() / 2; i < bad.size() / 2 + 64; ++i)
            bad[i] = char(bad[i] ^ 0x5A);
        const TRead broken = ReadAll(WriteFile(dir, QStringLiteral("bad.blf"), bad));
        QVERIFY(broken.Frames.size() > 500 && broken.Frames.size() < 3000);
        QVERIFY2(broken.Error.contains(QStringLiteral("Byte")), qPrintable(broken.Error));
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
        QCOMPARE(played.Frames.size(), cut.Frames.size());
        QCOMPARE(played.Stopped, cut.Error);
    }

    // An object in a container that claims 4 GiB stops reading there, as
    // damage, instead of keeping every later container for it.
    void blfObjectClaimingTooMuch() {
        TBlfBuilder blf;
        blf.Can(0, Msg(0x100, false, false, 1, "\x01"));
        blf.Raw(QByteArray("LOBJ\x20\0\1\0\xFF\xFF\xFF\xFF\x01\0\0\0", 16));
        for (int i = 0; i < 20000; ++i)
            blf.Can(int64_t(i) * 1000, Msg(uint32_t(i & 0x7FF), false, false, 8, "\1\2\3\4\5\6\7\x08"));
        const QByteArray file = blf.File(false, 64 * 1024);
        QTemporaryDir dir;
        const auto reader = OpenLogReader(WriteFile(dir, QStringLiteral("huge.blf"), file));
        TLogFrame f;
        QVERIFY(reader->Next(f));
        QVERIFY(!reader->Next(f));
        QVERIFY2(reader->Error().contains(QStringLiteral("4294967295")), qPrintable(reader->Error()));
        QVERIFY(reader->DamagedAt() > 0 && reader->DamagedAt() <= 144 + 64 * 1024 + 64);
    }

    // Conversion through every format and back gives the frames of the
    // original (CSV keeps milliseconds only, so it comes last but one).
    void convertRoundTrips() {
        QTemporaryDir dir;
        const std::vector<TLogFrame> original = SentEvery(ReadAll(Fixture("camaro-slice.log")).Frames, 5);
        const int64_t start = ReadAll(Fixture("camaro-slice-pycan.blf")).Frames[0].Frame.TimeUs;
        QString from = Fixture("camaro-slice-pycan.blf");
        for (const char* name : {"a.asc", "b.log", "c.asc"}) {
            const QString to = dir.filePath(QLatin1String(name));
            const TConvertResult r = ConvertLog(from, to);
            QCOMPARE(r.Error, QString());
            QCOMPARE(r.Frames, uint64_t(506));
            const TRead back = ReadAll(to);
            CompareFrames(back.Frames, original);
            QCOMPARE(back.Frames[0].Frame.TimeUs, start);
            from = to;
        }
        const TConvertResult csv = ConvertLog(from, dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(csv.Frames, uint64_t(506));
        const TRead rows = ReadAll(dir.filePath(QStringLiteral("d.csv")));
        QCOMPARE(rows.Frames.size(), std::size_t(506));
        QCOMPARE(rows.Frames[505].Frame.Data[7], uint8_t(0x77));

        QVERIFY(!ConvertLog(from, dir.filePath(QStringLiteral("x.blf"))).Error.isEmpty());
        QVERIFY(!ConvertLog(dir.filePath(QStringLiteral("fehlt.log")), dir.filePath(QStringLiteral("y.asc")))
                     .Error.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("y.asc"))));
        QVERIFY(!ConvertLog(from, from).Error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstLogFiles)
#include "tst_logfiles.moc"
