// can-quarvel-log: the formatting against the reference decodes, and the
// program itself on a log written from reference frames (output, standard
// input, exit statuses), on every log format and converting between them.

#include "cli/core/LogFormat.h"
#include "signals/core/DbcReader.h"
#include "tests/signals/SignalCorpus.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <sys/resource.h>

namespace {
// The path is fixed at compile time through QUARVEL_BIN_DIR, so the tests start the program from
// that build directory and not one found through PATH.
QString Tool() {
    return QStringLiteral(QUARVEL_BIN_DIR "/can-quarvel-log");
}

// The text of every "raw" of a JSON line, in order: compared as text, as a
// double would round the large ones.
QList<QByteArray> RawTexts(const QByteArray& line) {
    QList<QByteArray> raws;
    // The search goes on one character after the last hit, so the hits come in text order. The key
    // with its quotes and colon is 6 characters long, hence the start of the value at + 6; blanks
    // after the colon are skipped, as the two sides may space their JSON differently.
    for (qsizetype at = line.indexOf("\"raw\":"); at >= 0; at = line.indexOf("\"raw\":", at + 1)) {
        qsizetype b = at + 6;
        while (line[b] == ' ')
            ++b;
        qsizetype e = b;
        // The number ends at the first character that is neither a digit nor a minus, normally the
        // comma. 18446744073709551615 thus stays whole, where a double would give
        // 18446744073709551616.
        while (e < line.size() && (line[e] == '-' || (line[e] >= '0' && line[e] <= '9')))
            ++e;
        raws << line.mid(b, e - b);
    }
    return raws;
}

// A reference frame: "dlc" the number of bytes, more than 8 for a CAN FD frame.
TLogFrame FrameOf(const QJsonObject& ref) {
    // Turns one line of the reference file into the frame the formatter takes. Time and channel
    // are not set, so they keep the defaults of TLogFrame; jsonMatchesReference relies on these
    // showing as time 0.000000 and channel 1.
    TLogFrame f;
    QByteArray data = QByteArray::fromHex(ref.value(QLatin1String("data")).toString().toLatin1());
    // Padded to the 64 bytes of the longest CAN FD frame, so that the pointer taken below covers
    // any length. It must come before constData(), as a resize may move the bytes.
    data.resize(64);
    const uint32_t id = uint32_t(ref.value(QLatin1String("id")).toDouble());
    const bool extended = ref.value(QLatin1String("extended")).toBool();
    const int dlc = ref.value(QLatin1String("dlc")).toInt();
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // The length alone decides the kind: 8 bytes or fewer make a classic frame, more a CAN FD
    // frame with the bit rate switch flag. That is why jsonMatchesReference expects "brs" to be
    // true on the frames longer than 8 bytes.
    f.Frame = dlc > 8 ? frames::FdFrame(id, extended, MsgFlagBrs, uint32_t(dlc), bytes)
                      : frames::ClassicFrame(id, extended, false, uint8_t(dlc & 0x0F), bytes);
    return f;
}

// The path contains slashes, and decodesEveryFormat depends on it: there a name without a slash is
// a log still to be made by convert.
QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

// Result of one run of the program. Status stays -1 if the program did not start or was ended by a
// crash; as exit codes are not negative, no expected status can match it by accident.
struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

// Runs the program to its end with the given arguments and standard input and collects both output
// streams. An empty input still gives the program an end of file, so a decode without a log ends
// too.
TRun Run(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(Tool(), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Without this the program would wait for more input when it reads from standard input, until
    // the time limit below runs out.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // The exit code means something after a normal exit only, so a crash is mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Databases of the default corpus folder. Those for CAN FD lie in a folder of their own and need
// DatabasePath with the folder, as in databasePerChannel.
QString Db(const char* name) {
    return SignalCorpus::DatabasePath(QLatin1String(name));
}

// Gives the path of the written file, or an empty string if it could not be opened or written. The
// file is closed when the function returns, so the program started next sees the whole content.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// An unreadable file and an empty one both give an empty array, so a comparison with text that is
// not empty fails for either.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// JSON lines split into their times (microseconds, read from the text) and
// the rest of each line.
struct TJsonFrames {
    // Parallel lists: entry i of both belongs to the same frame, as SplitTimes appends to them
    // together.
    QList<int64_t> Us;
    QList<QByteArray> Rest;
};

// A failed run gives empty lists. Callers must therefore make sure that the expected side is not
// empty, or two failed runs would compare as equal.
TJsonFrames SplitTimes(const TRun& run) {
    TJsonFrames frames;
    if (run.Status != 0)
        return frames;
    for (const QByteArray& line : run.Out.split('\n')) {
        // The channel aside: the formats name or number it differently.
        const qsizetype b = line.indexOf("\"time\": "), e = line.indexOf(','), id = line.indexOf(", \"id\"");
        // The time has to be the first key, right after the brace (position 1). This also drops
        // the empty piece that split() leaves after the last line end.
        if (b != 1 || e < 0 || id < 0)
            continue;
        // The key with its quotes, colon and blank takes 8 characters; the seconds run from there
        // to the first comma of the line.
        const QByteArray seconds = line.mid(b + 8, e - b - 8);
        const qsizetype dot = seconds.indexOf('.');
        // Whole numbers throughout, so that differences of times are exact: 1717547797.692310
        // becomes 1717547797 * 1000000 + 692310 = 1717547797692310. This holds because the
        // fraction is printed with six digits.
        frames.Us << seconds.left(dot).toLongLong() * 1000000 + seconds.mid(dot + 1).toLongLong();
        frames.Rest << line.mid(id);
    }
    return frames;
}
} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name with _data first,
// whose rows the test then fetches one by one with QFETCH. Column names and types must therefore
// match between the two. Tests share no state; those that write files do so in a temporary
// directory of their own.
class TCliTest : public QObject {
    Q_OBJECT
private slots:
    // Rows pair a double with the exact text expected for it, so a change of notation shows even
    // if the number stays the same.
    void jsonNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        // The .0 keeps physical values apart from raw ones in the output: a signal prints "raw": 5
        // next to "phys": 5.0.
        QTest::newRow("integer keeps .0") << 2780.0 << QByteArray("2780.0");
        QTest::newRow("shortest") << 0.1 << QByteArray("0.1");
        QTest::newRow("sum not rounded away") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        // The sign is dropped in the text. The comparison after reading back still holds, as 0.0
        // and -0.0 are equal.
        QTest::newRow("negative zero") << -0.0 << QByteArray("0.0");
        // This double is exactly 2^64 and is written out in full; the next row, a thousand times
        // larger, is expected with an exponent.
        QTest::newRow("large") << 1.8446744073709552e19 << QByteArray("18446744073709551616.0");
        QTest::newRow("larger") << 1.8446744073709552e22 << QByteArray("1.8446744073709552e+22");
        QTest::newRow("small") << 1e-7 << QByteArray("1e-07");
        // JSON has no notation for NaN or the infinities, so null stands for them.
        QTest::newRow("nan") << std::nan("") << QByteArray("null");
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << QByteArray("null");
    }

    void jsonNumbers() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(JsonNumber(value)), text);
        // The text is put into an array because a JSON document starts with an array or an object,
        // not a bare number. Values that are not finite are left out, as null would read back as
        // 0.
        if (std::isfinite(value)) // reads back to the same double
            QCOMPARE(QJsonDocument::fromJson("[" + text + "]").array().at(0).toDouble(), value);
    }

    void jsonStrings() {
        std::string out;
        AppendJsonString(out, QStringLiteral("a\"b\\c\nd\x01\u00e4"));
        QCOMPARE(QByteArray::fromStdString(out), QByteArray("\"a\\\"b\\\\c\\nd\\u0001\xc3\xa4\""));
    }

    // Every reference frame of every database, formatted as JSON, is the
    // reference decode again.
    void jsonMatchesReference_data() {
        // One row for each database in the classic and the CAN FD folder. The folder travels along
        // with the name, as the test needs it to find both the database and its reference.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        for (const QString& folder : {SignalCorpus::Folder(), SignalCorpus::FdFolder()})
            for (const QString& name : SignalCorpus::Databases(folder))
                QTest::newRow(qPrintable(name)) << name << folder;
    }

    // Works on the formatter directly, without starting the program. Every usable line of the
    // reference is built into a frame by FrameOf, formatted, parsed again and compared field by
    // field.
    void jsonMatchesReference() {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const TDbcReadResult read = ReadDbcFile(SignalCorpus::DatabasePath(name, folder));
        QVERIFY(read.Database);
        // Declared before the formatter that is built from it, so it is destroyed after it.
        TDatabaseSet set;
        // Add needs a place for its diagnostics; they do not matter for this comparison.
        std::vector<TDiagnostic> ignored;
        set.Add(read.Database, ignored);
        TFrameFormatter formatter(set);
        QFile file(SignalCorpus::ReferencePath(name, folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        while (!file.atEnd()) {
            const QByteArray refLine = file.readLine().trimmed();
            const QJsonObject ref = QJsonDocument::fromJson(refLine).object();
            // Reference lines with this key are left out as a whole, not just the signal in
            // question.
            if (ref.contains(QLatin1String("disputed")))
                continue;
            std::string out;
            formatter.Json(FrameOf(ref), out);
            // One frame is exactly one line: the only line feed is the last character. A line feed
            // from a name or unit let through unescaped would fail here.
            QVERIFY(out.size() > 1 && out.back() == '\n' && out.find('\n') == out.size() - 1);
            const QByteArray line = QByteArray::fromStdString(out).trimmed();
            QJsonParseError error;
            const QJsonObject got = QJsonDocument::fromJson(line, &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
            const bool fd = ref.value(QLatin1String("dlc")).toInt() > 8;
            // The ten keys are time, channel, id, extended, remote, fd, dlc, data, message and
            // signals; a CAN FD frame adds brs and esi. Counting them catches a key that was added
            // without the tests knowing it.
            QCOMPARE(got.keys().size(), fd ? 12 : 10);
            // FrameOf sets neither time nor channel, so these are the defaults. A channel without
            // a name is printed as a number, without quotes.
            QVERIFY(line.startsWith("{\"time\": 0.000000, \"channel\": 1, "));
            QCOMPARE(got.value(QLatin1String("remote")), QJsonValue(false));
            QCOMPARE(got.value(QLatin1String("fd")), QJsonValue(fd));
            if (fd)
                QCOMPARE(got.value(QLatin1String("brs")), QJsonValue(true));
            // Compared as JSON values, so that a null message, a number and a text each have to
            // match in type too.
            for (const char* key : {"id", "extended", "dlc", "data", "message"})
                QCOMPARE(got.value(QLatin1String(key)), ref.value(QLatin1String(key)));
            const QJsonObject gotSignals = got.value(QLatin1String("signals")).toObject();
            const QJsonObject refSignals = ref.value(QLatin1String("signals")).toObject();
            // keys() is sorted, so this compares which signals there are and not their order; the
            // order is covered by the raw texts at the end of the loop.
            QCOMPARE(gotSignals.keys(), refSignals.keys());
            for (const QString& sig : refSignals.keys()) {
                const QJsonObject g = gotSignals.value(sig).toObject(), r = refSignals.value(sig).toObject();
                QCOMPARE(g.value(QLatin1String("unit")), r.value(QLatin1String("unit")));
                QCOMPARE(g.value(QLatin1String("label")), r.value(QLatin1String("label")));
                const double phys = r.value(QLatin1String("phys")).toDouble();
                // The tolerance is relative above 1 and absolute below: 2.78e-6 for a value of
                // 2780, but 1e-9 for 0.1. A purely relative one would leave no room around zero.
                QVERIFY(std::fabs(g.value(QLatin1String("phys")).toDouble() - phys) <=
                        1e-9 * std::max(1.0, std::fabs(phys)));
            }
            // Raw values as text, in the database's order (the reference has it too).
            QCOMPARE(RawTexts(line), RawTexts(refLine));
        }
    }

    // The same log goes through both output forms. Its twelve lines hold nine frames, one empty
    // line and two malformed ones, and they cover remote requests, frames shorter than their
    // message, unknown ids and the limits of 64-bit signals.
    void decodesLogFile() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("edge.log"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The number of digits in the id makes a difference: 00000000 with eight is the extended
        // id 0 and 000 with three the standard id 0, which belong to two different messages of the
        // database.
        f.write("(1717547797.692310) can0 202#2FF51B\n"
                "(1.500000) can0 200#A752B0256311F7C5\n"
                "this is no frame\n"
                "\n"
                "(2.000001) can0 00000000#FFFFFFFFFFFFFFFF\n"
                "(3.250000) vcan1 000#0D09\n"
                "(4.000000) can0 7AB#0102\n"
                "(5.000000) can0 201#R\n"
                "(6.000000) can0 202#2FF5\n"
                "(7.000000) can0 1FFFFFFF#0000000000000000\n"
                "(8.000000) can0 1FFFFFFF#FFFFFFFFFFFFFFFF\n"
                "(oops) can0 202#00\n");
        f.close();
        const TRun human = Run({QStringLiteral("decode"), Db("edge_bits_scaling.dbc"), log});
        QCOMPARE(human.Status, 0);
        // Values come with unit and quoted label where the database has them. An id it does not
        // know gives a question mark and the plain bytes, a remote request no signals. The frame
        // 202#2FF5 has two of its three bytes, so D3_C, which needs the third, is left out while
        // D3_A and D3_B are still decoded.
        QCOMPARE(QString::fromUtf8(human.Out),
                 QStringLiteral(
                     "(1717547797.692310) 202 Dlc3  D3_A=383.5  D3_B=5  D3_C=27\n"
                     "(1.500000) 200 Scaling  Milli=21.159 V  SciFactor=0.176 A  Kelvin=-192.65 "
                     "degC  NegFactor=-11  BigOffset=-119 rpm  TinyFactor=0.4767\n"
                     "(2.000001) 00000000 ExtIdZero  S64_Intel=-1 \"Minus one\"\n"
                     "(3.250000) 000 StdIdZero  Tiny=1  SignedBit=0 \"Clear\"  Rest=579\n"
                     "(4.000000) 7AB ? 01 02\n"
                     "(5.000000) 201 FirstBytesOnly  remote request\n"
                     "(6.000000) 202 Dlc3  D3_A=383.5  D3_B=5\n"
                     "(7.000000) 1FFFFFFF MaxExtId_U64  U64_Intel=0 \"Zero\"\n"
                     "(8.000000) 1FFFFFFF MaxExtId_U64  U64_Intel=18446744073709551615 \"All ones\"\n"));
        // These are the line of plain text and the one with the time "oops"; the empty line does
        // not count. Malformed lines alone leave the exit status at 0.
        QVERIFY2(human.Err.contains("2 malformed log lines skipped"), human.Err.constData());

        const TRun json =
            Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("edge_bits_scaling.dbc"), log});
        QCOMPARE(json.Status, 0);
        const QList<QByteArray> lines = json.Out.split('\n');
        QCOMPARE(lines.size(), 10); // nine frames and the last line end
        // The whole line is compared, and with it the order of keys and the spacing. The id is
        // decimal here (0x202 = 514), the data in lower case although the log has capitals, and
        // raw 767 stands beside the scaled 383.5.
        QCOMPARE(lines[0],
                 QByteArray(
                     "{\"time\": 1717547797.692310, \"channel\": \"can0\", \"id\": 514, \"extended\": false, "
                     "\"remote\": false, \"fd\": false, \"dlc\": 3, \"data\": \"2ff51b\", "
                     "\"message\": \"Dlc3\", \"signals\": "
                     "{\"D3_A\": {\"raw\": 767, \"phys\": 383.5, \"unit\": \"\", \"label\": null}, "
                     "\"D3_B\": {\"raw\": 5, \"phys\": 5.0, \"unit\": \"\", \"label\": null}, "
                     "\"D3_C\": {\"raw\": 27, \"phys\": 27.0, \"unit\": \"\", \"label\": null}}}"));
        // Eight bytes of ff in a signed 64-bit signal are -1. As the id is a number here,
        // "extended" is what tells this id 0 from the standard one.
        QCOMPARE(lines[2],
                 QByteArray("{\"time\": 2.000001, \"channel\": \"can0\", \"id\": 0, \"extended\": true, "
                            "\"remote\": false, \"fd\": false, \"dlc\": 8, \"data\": "
                            "\"ffffffffffffffff\", \"message\": \"ExtIdZero\", "
                            "\"signals\": {\"S64_Intel\": {\"raw\": -1, \"phys\": -1.0, \"unit\": "
                            "\"\", \"label\": \"Minus one\"}}}"));
        // An unknown id (0x7AB = 1963) keeps all its keys: message is null and signals an empty
        // object, so a reader need not check whether they are there.
        QCOMPARE(lines[4],
                 QByteArray("{\"time\": 4.000000, \"channel\": \"can0\", \"id\": 1963, \"extended\": false, "
                            "\"remote\": false, \"fd\": false, \"dlc\": 2, \"data\": \"0102\", "
                            "\"message\": null, \"signals\": {}}"));
        // The message of a remote request is still found by its id (0x201 = 513), but with no data
        // there is nothing to decode.
        QCOMPARE(lines[5],
                 QByteArray("{\"time\": 5.000000, \"channel\": \"can0\", \"id\": 513, \"extended\": false, "
                            "\"remote\": true, \"fd\": false, \"dlc\": 0, \"data\": \"\", "
                            "\"message\": \"FirstBytesOnly\", \"signals\": {}}"));
    }

    // Standard input, read live: "-" or no log at all; error frames counted,
    // CAN FD frames decoded, interfaces named.
    void decodesStandardInput() {
        // The R after the data of the first frame is accepted and does not show in the output. The
        // id 20000080 has the error flag of SocketCAN (0x20000000) set, so that line is an error
        // frame. The digit after ## holds the CAN FD flags; 1 is the bit rate switch without the
        // error state indicator.
        const QByteArray input = "(0.000001) can0 1FFFFFFF#FFFFFFFFFFFFFFFF R\n(0.000002) can0 20000080#\n"
                                 "(0.000003) can1 123##1AABB\n";
        // The raw value is printed exactly as 18446744073709551615, while the physical one is a
        // double and therefore appears as 2^64. The error frame between the two is missing here
        // and counted on standard error instead.
        const QByteArray expected =
            "{\"time\": 0.000001, \"channel\": \"can0\", \"id\": 536870911, "
            "\"extended\": true, \"remote\": false, \"fd\": false, \"dlc\": 8, \"data\": "
            "\"ffffffffffffffff\", \"message\": \"MaxExtId_U64\", "
            "\"signals\": {\"U64_Intel\": {\"raw\": 18446744073709551615, \"phys\": "
            "18446744073709551616.0, \"unit\": \"\", "
            "\"label\": \"All ones\"}}}\n"
            "{\"time\": 0.000003, \"channel\": \"can1\", \"id\": 291, \"extended\": false, "
            "\"remote\": false, \"fd\": true, \"brs\": true, \"esi\": false, \"dlc\": 2, "
            "\"data\": \"aabb\", \"message\": null, \"signals\": {}}\n";
        for (const QStringList& tail : {QStringList(), QStringList{QStringLiteral("-")}}) {
            const TRun run = Run(
                QStringList{QStringLiteral("decode"), QStringLiteral("--json"), Db("edge_bits_scaling.dbc")} +
                    tail,
                input);
            QCOMPARE(run.Status, 0);
            QCOMPARE(run.Out, expected);
            // The whole of standard error is compared, so any further message fails the test too.
            QCOMPARE(run.Err, QByteArray("can-quarvel-log: 1 error frames skipped\n"));
        }
    }

    // The same traffic as candump, ASC from two writers, BLF and converted
    // logs decodes to the same frames at the same times, counted from the
    // first frame (the formats count from different origins; a receive log
    // keeps milliseconds). python-can's logs hold a CAN FD frame more (its
    // candump lines lose a remote frame's length: not among them).
    void decodesEveryFormat_data() {
        // The first column is the log that sets the expected frames, the second the logs compared
        // with it. Entries without a slash do not exist yet; the test makes them with convert in
        // its temporary directory.
        QTest::addColumn<QString>("original");
        QTest::addColumn<QStringList>("logs");
        QTest::newRow("can-utils") << Fixture("camaro-slice.log")
                                   << QStringList{Fixture("camaro-slice-log2asc.asc")};
        QStringList logs{Fixture("camaro-slice-pycan.asc"), Fixture("camaro-slice-pycan-stored.blf")};
        // The file extension selects the format convert writes, so these names cover one output of
        // each kind.
        for (const char* name : {"c.asc", "c.csv", "c.log", "c.blf", "c.trc", "c.pcap"})
            logs << QLatin1String(name);
        QTest::newRow("python-can") << Fixture("camaro-slice-pycan.blf") << logs;
    }
    void decodesEveryFormat() {
        QFETCH(QString, original);
        QFETCH(QStringList, logs);
        QTemporaryDir dir;
        // By reference, as a bare name is replaced by the path of the log just converted; the
        // second loop then finds paths only. Fixtures are recognised by their slash and stay as
        // they are.
        for (QString& log : logs) {
            if (log.contains(QLatin1Char('/')))
                continue;
            log = dir.filePath(log);
            const TRun convert = Run({QStringLiteral("convert"), Fixture("camaro-slice-pycan.blf"), log});
            QCOMPARE(convert.Status, 0);
            QVERIFY2(convert.Out.contains(" frames\n"), convert.Out.constData());
        }
        const TJsonFrames expected = SplitTimes(
            Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("tesla_can.dbc"), original}));
        // SplitTimes gives empty lists for a failed run. Without this check a program that decodes
        // nothing at all would pass, as empty lists equal each other.
        QVERIFY(expected.Rest.size() > 100);
        for (const QString& log : logs) {
            const TJsonFrames run = SplitTimes(
                Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("tesla_can.dbc"), log}));
            // This has to come before the times: equal lists mean an equal number of frames, so
            // the index below stays within the expected times.
            QVERIFY2(run.Rest == expected.Rest, qPrintable(log));
            // A receive log cuts to milliseconds.
            const int64_t tolerance = log.endsWith(QLatin1String(".csv")) ? 999 : 0;
            for (qsizetype i = 0; i < run.Us.size(); ++i) {
                // Both sides count from their own first frame. Cut to milliseconds, 608315 us
                // become 608000, which is 315 too early and within the tolerance of 999. A time
                // later than expected is an error in every format, as digits are cut off and not
                // rounded up.
                const int64_t got = run.Us[i] - run.Us[0], want = expected.Us[i] - expected.Us[0];
                QVERIFY2(
                    got <= want && got >= want - tolerance,
                    qPrintable(log + QStringLiteral(": frame %1: %2 us, not %3").arg(i).arg(got).arg(want)));
            }
        }
    }

    // A database given to one channel decodes that channel's frames only,
    // as the log names the channel (candump's interface, ASC's number); a
    // 64-byte CAN FD frame decodes to the reference, in every format.
    void databasePerChannel() {
        // The reference frame is sent on two channels, the database is given to the second one,
        // and an empty database without a channel stands beside it. The first line must then stay
        // undecoded and the second match the reference.
        const QString fdFolder = SignalCorpus::FdFolder();
        QFile reference(SignalCorpus::ReferencePath(QStringLiteral("FORD_CADS_64.dbc"), fdFolder));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        QJsonObject ref;
        QByteArray refLine;
        // Stops at the first reference frame with 64 bytes; ref and refLine both keep that line
        // for the comparisons below.
        while (!reference.atEnd()) {
            refLine = reference.readLine();
            ref = QJsonDocument::fromJson(refLine).object();
            if (ref.value(QLatin1String("dlc")).toInt() == 64)
                break;
        }
        const QByteArray hex = ref.value(QLatin1String("data")).toString().toLatin1().toUpper();
        // A standard id takes three hex digits in a candump line, so a small one is filled up with
        // zeros.
        const QString id =
            QString::number(ref.value(QLatin1String("id")).toInt(), 16).toUpper().rightJustified(3, '0');
        QTemporaryDir dir;
        // The two lines differ in channel and time only, so nothing but the channel can decide
        // whether a frame is decoded. After ## the 1 sets the bit rate switch, which is checked
        // below.
        const QString log = WriteFile(dir, "two.log",
                                      "(1.000000) can0 " + id.toLatin1() + "##1" + hex +
                                          "\n(1.000100) can1 " + id.toLatin1() + "##1" + hex + "\n");
        const QString asc = dir.filePath(QStringLiteral("two.asc"));
        const QString blf = dir.filePath(QStringLiteral("two.blf"));
        // The order matters: the BLF file is made from the ASC file and so passes through both
        // formats. On the way can1 becomes channel 2, and the database has to be given to it under
        // that number.
        QCOMPARE(Run({QStringLiteral("convert"), log, asc}).Status, 0);
        QCOMPARE(Run({QStringLiteral("convert"), asc, blf}).Status, 0);
        const QString db = SignalCorpus::DatabasePath(QStringLiteral("FORD_CADS_64.dbc"), fdFolder);
        const QString empty = WriteFile(dir, "empty.dbc", "VERSION \"\"\n");
        for (const auto& [file, channel] :
             {std::pair{log, QStringLiteral("can1")}, std::pair{asc, QStringLiteral("2")},
              std::pair{blf, QStringLiteral("2")}}) {
            // Uses both spellings of the option, with the value as the next argument and after an
            // equals sign.
            const TRun run = Run({QStringLiteral("decode"), QStringLiteral("--json"), QStringLiteral("--dbc"),
                                  channel + QLatin1Char('=') + db, QStringLiteral("--dbc=") + empty, file});
            QCOMPARE(run.Status, 0);
            const QList<QByteArray> lines = run.Out.trimmed().split('\n');
            QCOMPARE(lines.size(), 2);
            const QJsonObject other = QJsonDocument::fromJson(lines[0]).object();
            const QJsonObject own = QJsonDocument::fromJson(lines[1]).object();
            // An empty QJsonValue is null. A missing key would give an undefined value, which is
            // not equal to it, so the key has to be present.
            QCOMPARE(other.value(QLatin1String("message")), QJsonValue());
            QCOMPARE(own.value(QLatin1String("message")), ref.value(QLatin1String("message")));
            // Through a variant, as the channel is a text for candump ("can1") and a number for
            // the other two formats; both end up as text.
            QCOMPARE(own.value(QLatin1String("channel")).toVariant().toString(), channel);
            QCOMPARE(own.value(QLatin1String("dlc")), QJsonValue(64));
            QCOMPARE(own.value(QLatin1String("fd")), QJsonValue(true));
            QCOMPARE(own.value(QLatin1String("brs")), QJsonValue(true));
            QCOMPARE(RawTexts(lines[1]), RawTexts(refLine));
        }
    }

    // A value keeps its digits however small the factor; the text reads
    // back to the value.
    void humanNumbers_data() {
        // The raw value is scaled with factor and offset, and the text is what a person gets to
        // read: as many decimals as the scaling needs, without the noise of binary fractions.
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("quarter") << 0.25 << 0.0 << qint64(3) << QByteArray("0.75");
        // The offset counts for the decimals as well: 1000 * 0.1 - 273.15 = -173.15 needs two,
        // although the factor has one.
        QTest::newRow("offset decimals") << 0.1 << -273.15 << qint64(1000) << QByteArray("-173.15");
        // 100 / 255 has no short decimal form, yet 255 steps of it have to read as a plain 100.
        QTest::newRow("no short form") << 100.0 / 255 << 0.0 << qint64(255) << QByteArray("100");
        // With ten decimals the number is still written out; from the next row on, where the
        // factor is smaller, an exponent is expected.
        QTest::newRow("ten decimals") << 1e-10 << 0.0 << qint64(5) << QByteArray("0.0000000005");
        QTest::newRow("pico") << 1e-12 << 0.0 << qint64(5) << QByteArray("5e-12");
        QTest::newRow("pico, four digits") << 1e-12 << 0.0 << qint64(1234) << QByteArray("1.234e-09");
        QTest::newRow("small step") << 2.5e-11 << 0.0 << qint64(3) << QByteArray("7.5e-11");
        QTest::newRow("pico zero") << 1e-12 << 0.0 << qint64(0) << QByteArray("0");
        // Here the offset of 1e-12 is the small part. It must stay visible beside the 2, which
        // takes twelve decimals.
        QTest::newRow("tiny offset") << 1.0 << 1e-12 << qint64(2) << QByteArray("2.000000000001");
    }

    void humanNumbers() {
        QFETCH(double, factor);
        QFETCH(double, offset);
        QFETCH(qint64, raw);
        QFETCH(QByteArray, text);
        TSignal signal;
        signal.Length = 16;
        signal.Factor = factor;
        signal.Offset = offset;
        // The same calculation as decoding does, raw * factor + offset. The raw values of the rows
        // are not negative, so the cast to unsigned below keeps them.
        const double phys = double(raw) * factor + offset;
        QCOMPARE(QByteArray::fromStdString(HumanNumber(signal, uint64_t(raw), phys)), text);
        // The tolerance is relative to the value. For the row with zero it is zero as well, so the
        // text has to read back as exactly 0.
        QVERIFY(std::fabs(text.toDouble() - phys) <= 1e-9 * std::fabs(phys));
    }

    // A database's names, units and labels cannot make output lines or
    // terminal sequences of their own.
    void humanEscapesDatabaseText() {
        // The unit of Forged holds a real line feed and then text that looks like a decoded frame.
        // The unit of Painted clears the screen with an escape sequence and starts another with
        // U+009B, the one-character form; its label sets the window title. The literal is split
        // after \x9b because the digits 31 would otherwise belong to the hex escape.
        const QByteArray dbc = "VERSION \"\"\n"
                               "BO_ 256 Msg: 8 X\n"
                               " SG_ Forged : 0|8@1+ (1,0) [0|255] \"rpm\n(9.000000) 100 Msg  Forged=1\" X\n"
                               " SG_ Painted : 8|8@1+ (1,0) [0|255] \"\x1b[2J\xc2\x9b"
                               "31m\\x\" X\n"
                               "VAL_ 256 Painted 7 \"\x1b]0;title\x07\" ;\n";
        const TDbcReadResult read = ReadDbc(dbc, QStringLiteral("forged.dbc"));
        QVERIFY(read.Database);
        // The line feed inside the unit must not break up the message for the reader, or the
        // formatter would not get to see the hostile text.
        QCOMPARE(read.Database->Messages.size(), std::size_t(1));
        TDatabaseSet set;
        std::vector<TDiagnostic> ignored;
        set.Add(read.Database, ignored);
        TFrameFormatter formatter(set);
        TLogFrame frame;
        // The first byte is Forged, the second Painted, whose value 7 selects the label with the
        // escape sequence.
        const uint8_t bytes[8] = {1, 7};
        frame.Frame = frames::ClassicFrame(256, false, false, 8, bytes);
        frame.Frame.TimeUs = 1;
        std::string human, json;
        formatter.Human(frame, human);
        formatter.Json(frame, json);
        // All of it stays on one line. The backslash is doubled as well, so a unit that contains
        // the characters \x cannot be taken for an escaped byte.
        QCOMPARE(QByteArray::fromStdString(human),
                 QByteArray("(0.000001) 100 Msg  Forged=1 rpm\\n(9.000000) 100 Msg  Forged=1  "
                            "Painted=7 \\x1b[2J\\u009b31m\\\\x \"\\u001b]0;title\\u0007\"\n"));
        // The JSON text may hold neither the escape character nor the UTF-8 bytes of U+009B, and
        // it still has to parse.
        QVERIFY(json.find('\x1b') == std::string::npos && json.find("\xc2\x9b") == std::string::npos);
        QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(json)).isObject());
    }

    // A wrong command line is refused with the usage, whatever it looks like;
    // --help and --version answer on standard output.
    void commandLine_data() {
        // The last two columns are pieces of the expected output. An empty one means that nothing
        // at all may appear on that stream.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QString db = Db("tesla_can.dbc"), log = Fixture("camaro-slice.log");
        QTest::newRow("mistyped option") << QStringList{"decode", "--jsn", db, log} << 2 << QByteArray()
                                         << QByteArray("unknown option --jsn\nusage: ");
        // --json exists, but belongs to decode; check must refuse it and not ignore it.
        QTest::newRow("option of another command")
            << QStringList{"check", "--json", db} << 2 << QByteArray() << QByteArray("unknown option --json");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << QByteArray()
                                         << QByteArray("unknown command frobnicate\nusage: ");
        QTest::newRow("nothing") << QStringList{} << 2 << QByteArray() << QByteArray("usage: ");
        QTest::newRow("check without database")
            << QStringList{"check"} << 2 << QByteArray() << QByteArray("usage: ");
        QTest::newRow("convert one file")
            << QStringList{"convert", log} << 2 << QByteArray() << QByteArray("usage: ");
        // Compared up to the major version, so that a minor release does not break the test.
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("can-quarvel-log 2.")
                                 << QByteArray();
        QTest::newRow("help after a command")
            << QStringList{"decode", "--help"} << 0 << QByteArray("can-quarvel-log decode [--json]")
            << QByteArray();
        // After -- the word --help is a file name. There is no such file, so the answer is an
        // error about it with status 2 and not the help.
        QTest::newRow("dash dash ends options")
            << QStringList{"check", "--", "--help"} << 2 << QByteArray() << QByteArray("--help: ");
    }

    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        const TRun run = Run(args);
        QCOMPARE(run.Status, status);
        // Keeps the streams apart: an error must leave standard output empty, so that a pipe does
        // not get the usage as data, and help or version must leave standard error empty.
        QVERIFY2(out.isEmpty() ? run.Out.isEmpty() : run.Out.startsWith(out) || run.Out.contains(out),
                 run.Out.constData());
        QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : run.Err.contains(err), run.Err.constData());
    }

    // Commands, options, file types and JSON keys that the help has to mention. On a failure the
    // missing word itself is the message.
    void helpExplainsEverything() {
        const TRun help = Run({QStringLiteral("--help")});
        QCOMPARE(help.Status, 0);
        for (const char* word :
             {"decode [--json]", "check DATABASE", "convert INPUT OUTPUT", "--json", "Standard input", ".log",
              ".asc", ".blf", ".trc", ".pcapng", ".csv", "Exit status", "\"time\"", "\"remote\"",
              "\"channel\"", "\"fd\"", "\"brs\"", "--dbc [CHANNEL=]FILE", "CANFD"})
            QVERIFY2(help.Out.contains(word), word);
    }

    // A file that holds nothing of what its name promises is an error, not
    // an empty success; convert then writes nothing and leaves an old file.
    void nothingReadIsAnError_data() {
        // The name matters as much as the bytes, as its extension tells the program which format
        // to expect.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QByteArray random(3000, Qt::Uninitialized);
        // Calculated and not drawn at random, so that a failure can be repeated. As 251 is prime,
        // the values 0 to 250 each come up about twelve times in the 3000 bytes, line feeds among
        // them.
        for (qsizetype i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << QByteArray("r.log") << random;
        QTest::newRow("empty") << QByteArray("e.log") << QByteArray();
        const QString asc =
            QStringLiteral("date Wed Jun 5 00:36:37 2024\nbase hex  timestamps absolute\n"
                           "   0.000000 1  C1              Rx   d 8 00 00 00 00 00 00 00 00\n");
        QByteArray utf16;
        // Low byte first and then a zero, which is UTF-16 little endian for this text, as it is
        // plain ASCII. The row puts the matching byte order mark ff fe in front.
        for (const QChar c : asc)
            utf16 += char(c.unicode()) + QByteArray(1, '\0');
        QTest::newRow("utf-16 asc") << QByteArray("u.asc") << QByteArray("\xff\xfe") + utf16;
        // The content is a proper TRC log, but under the extension .log it holds no line of the
        // expected form.
        QTest::newRow("trc under another name")
            << QByteArray("t.log")
            << QByteArray(";$FILEVERSION=1.1\n;$STARTTIME=45000.5\n"
                          "     1)         1.0  Rx         0C1  8  00 00 00 00 00 00 00 00\n");
    }

    void nothingReadIsAnError() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, name.constData(), bytes);
        const TRun decode = Run({QStringLiteral("decode"), Db("tesla_can.dbc"), path});
        QCOMPARE(decode.Status, 1);
        QVERIFY2(decode.Err.contains(": no frame read"), decode.Err.constData());
        // The output exists before convert starts. It must still hold "kept" afterwards, so the
        // old file may not be emptied before a frame has been read.
        const QString out = WriteFile(dir, "old.csv", "kept");
        const TRun convert = Run({QStringLiteral("convert"), path, out});
        QCOMPARE(convert.Status, 1);
        QVERIFY2(convert.Err.contains(": no frame read"), convert.Err.constData());
        QCOMPARE(ReadFile(out), QByteArray("kept"));
        // The same bytes on standard input, with no log named, have to end with the same status.
        QCOMPARE(Run({QStringLiteral("decode"), Db("tesla_can.dbc")}, bytes).Status, 1);
    }

    // Standard input is held to the files' line limit (an endless line
    // cannot fill the memory), and its read errors are errors.
    void standardInputBounds() {
        // One line of 64 MiB without a line end, followed by a good frame. The frame proves that
        // the program finds its way back to the next line after giving up the long one.
        QByteArray input(64 << 20, 'x');
        input += "\n(1.000000) can0 0C1#00\n";
        QProcess p;
#ifndef __SANITIZE_ADDRESS__ // the sanitizer's shadow memory needs more than the bound
        // The modifier runs in the child process before the program starts, so the limit does not
        // touch the test itself. 32 MiB are half of the long line: a program that collected it
        // whole would run out of memory.
        p.setChildProcessModifier([] {
            const rlimit limit{32 << 20, 32 << 20};
            setrlimit(RLIMIT_DATA, &limit);
        });
#endif
        p.start(Tool(), {QStringLiteral("decode"), Db("tesla_can.dbc")});
        QVERIFY(p.waitForStarted());
        p.write(input);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        // The long line counts as a single malformed one and, as in a file, leaves the status at
        // 0.
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().startsWith("(1.000000) 0C1 "));
        QVERIFY(p.readAllStandardError().contains("1 malformed log lines skipped"));

        // A directory can be opened for reading, but reading from it fails. That gives a read
        // error on standard input, which has to end with status 2 and not pass for an empty input.
        QProcess folder;
        folder.setStandardInputFile(QStringLiteral("/"));
        folder.start(Tool(), {QStringLiteral("decode"), Db("tesla_can.dbc"), QStringLiteral("-")});
        QVERIFY(folder.waitForFinished(60000));
        QCOMPARE(folder.exitCode(), 2);
        QVERIFY(folder.readAllStandardError().contains("standard input: read error: "));
    }

    // Not a database: check says so with status 1; decode refuses it (a log
    // given in the database's place, say).
    void noDatabaseStatement() {
        QTemporaryDir dir;
        const QString garbage = WriteFile(dir, "garbage.dbc", "garbage\n");
        const TRun check = Run({QStringLiteral("check"), garbage});
        QCOMPARE(check.Status, 1);
        QVERIFY2(check.Err.contains("holds no CAN database"), check.Err.constData());
        // Log and database are in each other's place. Status 2 and an empty standard output show
        // that decode stops before it prints a frame.
        const TRun swapped =
            Run({QStringLiteral("decode"), Fixture("camaro-slice.log"), Db("tesla_can.dbc")});
        QCOMPARE(swapped.Status, 2);
        QVERIFY(swapped.Out.isEmpty());
        // A file with the usual sections and no message is still a database, if an empty one, so
        // check has nothing to complain about.
        const QString empty = WriteFile(dir, "empty.dbc", "VERSION \"\"\nNS_ :\nBS_:\nBU_:\n");
        QCOMPARE(Run({QStringLiteral("check"), empty}).Status, 0);
    }

    // The receive log from a log since 1970: times from the first frame in
    // milliseconds, and no more fields than its header names.
    void convertsToReceiveLog() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("x.csv"));
        QCOMPARE(Run({QStringLiteral("convert"), Fixture("camaro-slice.log"), out}).Status, 0);
        const QList<QByteArray> lines = ReadFile(out).split('\n');
        QCOMPARE(lines.size(), 508); // header, 506 rows, the last line end
        QCOMPARE(lines[0], QByteArray("ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r"));
        // The 13 columns of the header make 12 semicolons in each line. The last piece is left
        // out, as it is the empty rest after the final line end.
        for (qsizetype i = 0; i < lines.size() - 1; ++i)
            QCOMPARE(lines[i].count(';'), 12);
        // Numbers are decimal (0x0C1 = 193), the first frame has time 0, and the last column stays
        // empty. The \r is there because lines end with carriage return and line feed, and the
        // split takes away the line feed only.
        QCOMPARE(lines[1], QByteArray("193;8;0;0;0;0;0;0;0;0;0;0;\r"));
        // The data bytes are 00 11 22 up to 77 in hex. The time is cut and not rounded: 608.315 ms
        // give 608.
        QCOMPARE(lines[506], QByteArray("0;8;0;17;34;51;68;85;102;119;0;608;\r")); // 0.608315 s later

        // More than 2^32 ms after the first frame: refused, not clamped.
        const QString longLog =
            WriteFile(dir, "long.log", "(0.000000) can0 0C1#00\n(4294968.000000) can0 0C1#01\n");
        // The second frame comes 4294968000 ms after the first, 705 more than the 4294967295 that
        // fit into 32 bits. A refused conversion must not leave a file behind either.
        const TRun tooLong =
            Run({QStringLiteral("convert"), longLog, dir.filePath(QStringLiteral("long.csv"))});
        QCOMPARE(tooLong.Status, 2);
        QVERIFY2(tooLong.Err.contains("49.7 days"), tooLong.Err.constData());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("long.csv"))));
    }

    // The system's reason for a full disk and a read-only file system, in a
    // mount namespace of its own (skipped where none can be made).
    void writeErrorsGiveTheReason() {
        QTemporaryDir dir;
        // The file system holds 64 KiB, too little for the log taken eight times. Both conversions
        // are meant to fail, so "|| true" keeps set -e from ending the script, and 2>&1 brings
        // their messages to the output read below. The files are removed before old.asc is
        // written, as that needs room again, and only then is the file system made read-only.
        const QString script = QStringLiteral(
            "set -e; d=%1/m; mkdir $d; mount -t tmpfs -o size=64k none $d || exit 99; "
            "for i in 1 2 3 4 5 6 7 8; do cat %2; done > %1/big.log; "
            "%3 convert %1/big.log $d/full.asc 2>&1 || true; rm -f $d/*; "
            "echo old > $d/old.asc; mount -o remount,ro $d; %3 convert %2 $d/old.asc 2>&1 || true");
        QProcess p;
        // unshare -rm makes the caller root in a new user and mount namespace, so the mounts need
        // no privileges and vanish with the script. The three arguments are filled in together, so
        // a percent sign in a path is not replaced a second time.
        p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            script.arg(dir.path(), Fixture("camaro-slice.log"), Tool())});
        // Covers a missing unshare command as well as a refused mount, for which the script exits
        // with 99.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            QSKIP("no mount namespace here");
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.contains("full.asc: No space left on device\n"), out.constData());
        QVERIFY2(out.contains("old.asc: Read-only file system\n"), out.constData());
    }

    // What convert refuses, and a damaged input: the frames up to the damage
    // are written, the place is named, the status says so.
    void convertErrors() {
        QTemporaryDir dir;
        const QString log = Fixture("camaro-slice.log");
        const QString blf = Fixture("camaro-slice-pycan.blf");
        // One refused conversion with a piece of the message expected for it.
        struct TCase {
            QString Input, Output;
            QByteArray Error;
        };
        const QList<TCase> cases{
            {log, dir.filePath(QStringLiteral("x.pcapng")), "pcapng is read only"},
            {log, dir.filePath(QStringLiteral("x.txt")), "unknown output format"},
            {dir.filePath(QStringLiteral("none.log")), dir.filePath(QStringLiteral("x.asc")), "none.log: "},
            {log, log, "input and output are the same file"},
            {log, dir.filePath(QStringLiteral("no/such/dir/x.asc")), "cannot write "},
        };
        for (const TCase& c : cases) {
            const TRun run = Run({QStringLiteral("convert"), c.Input, c.Output});
            QCOMPARE(run.Status, 2);
            QVERIFY2(run.Err.contains(c.Error), run.Err.constData());
            // Nothing may be created for a refused conversion. In the case where the output is the
            // input itself the file exists, of course.
            QVERIFY(!QFile::exists(c.Output) || c.Output == log);
        }
        // The output a symbolic link to the input, also by another path.
        const QString copy = dir.filePath(QStringLiteral("in.log"));
        // Works on a copy, so that a failure cannot overwrite the fixture.
        QVERIFY(QFile::copy(log, copy));
        // The link ends in .csv and its target in .log, so the names differ even in format; the
        // two can be recognised as one file only by following the link.
        QVERIFY(QFile::link(copy, dir.filePath(QStringLiteral("link.csv"))));
        // The directory has to exist, or the path sub/../link.csv would lead nowhere.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        for (const QString& output :
             {dir.filePath(QStringLiteral("link.csv")), dir.filePath(QStringLiteral("sub/../link.csv"))}) {
            const TRun run = Run({QStringLiteral("convert"), copy, output});
            QCOMPARE(run.Status, 2);
            QVERIFY2(run.Err.contains("input and output are the same file"), run.Err.constData());
            // Status and message are not enough: the input must not have been emptied before the
            // refusal.
            QCOMPARE(ReadFile(copy), ReadFile(log));
        }

        QFile whole(blf);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString damaged = dir.filePath(QStringLiteral("damaged.blf"));
        QFile cut(damaged);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The six bytes are the tag and the first two bytes of a header. The length is given
        // because the literal contains a zero byte. As they follow the complete file, the damage
        // begins exactly at its old size, which is the place the message must name.
        cut.write(whole.readAll() + QByteArray("LOBJ\x20\x00", 6)); // an object cut off after its tag
        cut.close();
        const QString out = dir.filePath(QStringLiteral("part.log"));
        const TRun run = Run({QStringLiteral("convert"), damaged, out});
        QCOMPARE(run.Status, 2);
        QVERIFY2(run.Err.contains("damaged.blf: damaged at byte " + QByteArray::number(whole.size())),
                 run.Err.constData());
        QFile part(out);
        QVERIFY(part.open(QIODevice::ReadOnly));
        // The output has one line per frame, so counting line ends counts frames. The number is
        // compared below with what decode prints for the same file.
        const qsizetype frames = part.readAll().count('\n');
        QVERIFY(frames > 0);
        const TRun decode = Run({QStringLiteral("decode"), Db("tesla_can.dbc"), damaged});
        QCOMPARE(decode.Status, 2);
        QCOMPARE(decode.Out.count('\n'), frames);
        QVERIFY(decode.Err.contains("damaged at byte "));
    }

    // The database reader's diagnostics are German at the source; check says
    // them in English, word for word as before.
    void databaseDiagnosticsInEnglish_data() {
        QTest::addColumn<QByteArray>("statements"); // from line 13 on
        QTest::addColumn<QByteArray>("expected");   // {} for the file's name
        // Mostly one fault per line in the order in which a signal is parsed; each costs its own
        // signal and the next line is read as usual. 1e999 is too large for a double and counts as
        // a missing factor. B6 ends at bit 56 + 16 = 72 and needs 9 bytes, B7 at 508 and needs 64.
        // These give warnings and are kept, so with the first B5 and B8 there are 4 signals.
        QTest::newRow("signals")
            << QByteArray(" SG_ Lost : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          "BO_ 1 M: 8 A\n"
                          " SG_ : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ A1 mX : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ A2 Q : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ A3 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ A4 : 0/8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ A5 : 0|8@2+ (1,0) [0|0] \"\" B\n"
                          " SG_ A6 : 0|8@1* (1,0) [0|0] \"\" B\n"
                          " SG_ A7 : 0|8@1+ (1;0) [0|0] \"\" B\n"
                          " SG_ A8 : 0|8@1+ (1,0) (0|0) \"\" B\n"
                          " SG_ A9 : 0|8@1+ (1,0) [0|0] \"unit\n"
                          " SG_ B1 : 0|8@1+ (1,0) [0|0] unit B\n"
                          " SG_ B2 : 0|0@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B3 : 600|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B4 : 0|8@1+ (1e999,0) [0|0] \"\" B\n"
                          " SG_ B5 : 8|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B5 : 16|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B6 : 56|16@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B7 : 500|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ B8 : 0|4@1+ (1,0) [0|100] \"\" B\n")
            << QByteArray(
                   "{}:13: error: SG_ outside a message; skipped\n"
                   "{}:15: error: SG_ : name expected; signal skipped\n"
                   "{}:16: error: SG_ A1: bad multiplexing 'mX'; signal skipped\n"
                   "{}:17: error: SG_ A2: bad multiplexing 'Q'; signal skipped\n"
                   "{}:18: error: SG_ A3: ':' expected; signal skipped\n"
                   "{}:19: error: SG_ A4: 'start|length@' expected; signal skipped\n"
                   "{}:20: error: SG_ A5: byte order 0 or 1 expected; signal skipped\n"
                   "{}:21: error: SG_ A6: sign '+' or '-' expected; signal skipped\n"
                   "{}:22: error: SG_ A7: '(factor,offset)' expected; signal skipped\n"
                   "{}:23: error: SG_ A8: '[minimum|maximum]' expected; signal skipped\n"
                   "{}:24: error: SG_ A9: unit without closing '\"'; signal skipped\n"
                   "{}:25: error: SG_ B1: unit string expected; signal skipped\n"
                   "{}:26: error: SG_ B2: length 0 outside 1..64; signal skipped\n"
                   "{}:27: error: SG_ B3: start bit 600 out of range; signal skipped\n"
                   "{}:28: error: SG_ B4: '(factor,offset)' expected; signal skipped\n"
                   "{}:30: error: SG_ B5: defined twice in M; the second is skipped\n"
                   "{}:31: warning: signal B6 of M lies outside the message's length (needs 9 bytes, DLC 8)\n"
                   "{}:32: warning: signal B7 of M lies outside the message's length (needs 64 bytes, DLC "
                   "8)\n"
                   "{}:33: warning: range [0|100] of B8 does not fit its 4 bits (0..15)\n"
                   "{}: 1 messages, 4 signals, 0 multiplexed messages; 16 errors, 3 warnings\n");
        QTest::newRow("mux")
            << QByteArray("BO_ 1 M: 8 A\n"
                          " SG_ X M : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ Y M : 8|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ S m1 : 16|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ T m : 24|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ P : 32|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ Q m2 : 40|8@1+ (1,0) [0|0] \"\" B\n"
                          "BO_ 2 N: 8 A\n"
                          " SG_ U m3 : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          "BO_ 3 L: 8 A\n"
                          " SG_ X m1M : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          " SG_ Y m1M : 8|8@1+ (1,0) [0|0] \"\" B\n"
                          "SG_MUL_VAL_ 1 Nope X 1-1;\n"
                          "SG_MUL_VAL_ 1 Q P 2-2;\n"
                          "SG_MUL_VAL_ 1 Q X 2-2;\n"
                          "SG_MUL_VAL_ 9 Q X 2-2;\n"
                          "SG_MUL_VAL_ 3 X Y 1-1;\n"
                          "SG_MUL_VAL_ 3 Y X 1-1;\n"
                          "SG_MUL_VAL_ 1 ;\n"
                          "SG_MUL_VAL_ 1 Q X x;\n"
                          "SG_MUL_VAL_ 1 Q X 1 x;\n")
            << QByteArray(
                   "{}:13: warning: M has 2 multiplexors and no SG_MUL_VAL_; X is used\n"
                   "{}:17: warning: signal T is marked 'm' without a multiplexor value; decoded in "
                   "every frame\n"
                   "{}:21: error: signal U is multiplexed but N has no multiplexor; it is not decoded\n"
                   "{}:23: error: signal X selects itself through its multiplexors; it is not decoded\n"
                   "{}:25: warning: SG_MUL_VAL_ names Nope that M does not have\n"
                   "{}:26: warning: SG_MUL_VAL_: P selects Q but is not marked as multiplexor\n"
                   "{}:27: warning: SG_MUL_VAL_: Q has two multiplexors; the first is used\n"
                   "{}:28: warning: SG_MUL_VAL_ for message 9 that does not exist\n"
                   "{}:31: error: SG_MUL_VAL_: malformed statement skipped\n"
                   "{}:32: error: SG_MUL_VAL_: malformed statement skipped\n"
                   "{}:33: error: SG_MUL_VAL_: malformed statement skipped\n"
                   "{}: 3 messages, 9 signals, 2 multiplexed messages; 5 errors, 6 warnings\n");
        // A bad comment costs no more than itself and gives a warning. The string left open in the
        // last line is an error and is reported at the line where its statement begins.
        QTest::newRow("comments")
            << QByteArray("BO_ 1 M: 8 A\n"
                          " SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n"
                          "CM_ BO_ 9 \"x\";\n"
                          "CM_ SG_ 1 Nope \"x\";\n"
                          "CM_ SG_ 1 ;\n"
                          "CM_ 5;\n"
                          "CM_ BU_ ;\n"
                          "CM_ BO_ x;\n"
                          "CM_ EV_ ;\n"
                          "CM_ \"c\" junk;\n"
                          "CM_ BO_ 1 \"open\n")
            << QByteArray("{}:15: warning: CM_ for message 9 that does not exist\n"
                          "{}:16: warning: CM_ for signal Nope of message 1 that does not exist\n"
                          "{}:17: warning: CM_ SG_: malformed comment skipped\n"
                          "{}:18: warning: CM_: malformed comment skipped\n"
                          "{}:19: warning: CM_ BU_: malformed comment skipped\n"
                          "{}:20: warning: CM_ BO_: malformed comment skipped\n"
                          "{}:21: warning: CM_ EV_: malformed comment skipped\n"
                          "{}:22: warning: CM_: unexpected 'junk' before ';' ignored\n"
                          "{}:23: error: CM_: string without closing '\"'\n"
                          "{}: 1 messages, 1 signals, 0 multiplexed messages; 1 errors, 8 warnings\n");
    }

    void databaseDiagnosticsInEnglish() {
        QFETCH(QByteArray, statements);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("d.dbc"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These are the twelve lines that the expected line numbers count on; a line added or
        // removed here shifts all of them.
        f.write("VERSION \"\"\n\nNS_ :\n\tCM_\n\tBA_DEF_\n\tVAL_\n\nBS_:\n\nBU_: A B\n\n\n" + statements);
        f.close();
        const TRun run = Run({QStringLiteral("check"), path});
        // Every row contains at least one error, and errors give status 1 even though the rest of
        // the database was read.
        QCOMPARE(run.Status, 1);
        // The path is encoded as for the file system, since that is how the program prints it in
        // front of each diagnostic.
        QCOMPARE(run.Out, expected.replace("{}", QFile::encodeName(path)));
    }

    // Texts the tool shares with the application are German at the source;
    // the tool says them in English, as it always has.
    void sharedTextsInEnglish() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("span.log"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The frames lie 4999000 s apart, which is 4999000000 ms and more than the 4294967295 a
        // receive log can hold.
        f.write("(1000.000000) can0 123#11\n(5000000.000000) can0 123#22\n");
        f.close();
        const QString csv = dir.filePath(QStringLiteral("span.csv"));
        const TRun convert = Run({QStringLiteral("convert"), log, csv});
        QCOMPARE(convert.Status, 2);
        QCOMPARE(convert.Err, "can-quarvel-log: cannot write " + QFile::encodeName(csv) +
                                  ": a frame lies more than 4294967295 ms (49.7 days) after the first; a "
                                  "receive log cannot hold its time\n");

        // The filter names a message, but no database is given with --dbc. The text of the filter
        // parser has to arrive in English, with the option in front and the usage after it.
        const TRun filter =
            Run({QStringLiteral("replay"), QStringLiteral("--filter"), QStringLiteral("msg:X"), log});
        QCOMPARE(filter.Status, 2);
        QVERIFY2(
            filter.Err.startsWith(
                "can-quarvel-log: --filter: Character 1: Message names need a loaded database.\nusage: "),
            filter.Err.constData());
    }

    // The three statuses side by side: 0 for success, also with warnings, 1 for a database with
    // errors and 2 for a file that cannot be read or a wrong command line.
    void exitStatuses() {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.dbc"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BO_ 100 Engine: 8 ECU\n SG_ Rpm : 0|16@1+ (0.25,0) [0|16383.75] \"rpm\" X\n SG_ Bad : "
                "0|99@1+ (1,0) [0|0] \"\" X\n"
                "VAL_ 100 Nope 1 \"x\" ;\n");
        f.close();

        const TRun bad = Run({QStringLiteral("check"), broken});
        QCOMPARE(bad.Status, 1);
        QVERIFY2(bad.Out.contains(QFile::encodeName(broken) + ":3: error: "), bad.Out.constData());
        QVERIFY2(bad.Out.contains(QFile::encodeName(broken) + ":4: warning: "), bad.Out.constData());
        QVERIFY2(bad.Out.contains("1 messages, 1 signals, 0 multiplexed messages; 1 errors, 1 warnings"),
                 bad.Out.constData());

        // This database gives one warning and no error, and a warning alone does not change the
        // status.
        const TRun good = Run({QStringLiteral("check"), Db("tesla_can.dbc")});
        QCOMPARE(good.Status, 0);
        QVERIFY2(good.Out.contains("44 messages, 572 signals, 2 multiplexed messages; 0 errors, 1 warnings"),
                 good.Out.constData());

        // A file that cannot be read gives 2 and not the 1 of a faulty database, so a script can
        // tell the two apart.
        const TRun missing = Run({QStringLiteral("check"), dir.filePath(QStringLiteral("none.dbc"))});
        QCOMPARE(missing.Status, 2);
        QVERIFY(missing.Out.isEmpty());
        QVERIFY(missing.Err.contains("none.dbc"));
        QCOMPARE(Run({QStringLiteral("decode"), dir.filePath(QStringLiteral("none.dbc")), broken}).Status, 2);
        // The database with errors can serve here, as the missing log is what must lead to status
        // 2.
        QCOMPARE(Run({QStringLiteral("decode"), broken, dir.filePath(QStringLiteral("no.log"))}).Status, 2);
        QCOMPARE(Run({QStringLiteral("frobnicate")}).Status, 2);
    }
};

// Runs with a QCoreApplication and needs no display; QProcess requires no more than that. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TCliTest)
#include "tst_cli.moc"
