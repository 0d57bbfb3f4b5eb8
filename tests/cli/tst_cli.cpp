// can-quarvel-log: the formatting against the reference decodes, and the
// program itself on a log written from reference frames (output, standard
// input, exit statuses), on every log format and converting between them.

#include "cli/core/LogFormat.h"
#include "signals/core/DbcReader.h"
#include "tests/signals/SignalCorpus.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace {
// The directory is a string literal set by the build and joined to the name at compile time, so it
// must be defined as a quoted string.
QString Tool() {
    return QStringLiteral(QUARVEL_BIN_DIR "/can-quarvel-log");
}

// The text of every "raw" of a JSON line, in order: compared as text, as a
// double would round the large ones.
QList<QByteArray> RawTexts(const QByteArray& line) {
    // As a double, 18446744073709551615 would read as 18446744073709551616 and a wrong last digit
    // would pass. Quotes inside JSON strings are escaped, so the search text can't match within a
    // string value.
    QList<QByteArray> raws;
    for (qsizetype at = line.indexOf("\"raw\":"); at >= 0; at = line.indexOf("\"raw\":", at + 1)) {
        qsizetype b = at + 6;
        // Blanks after the colon are passed over, so the spacing of the reference and of the
        // formatter may differ.
        while (line[b] == ' ')
            ++b;
        qsizetype e = b;
        // Takes digits and a minus sign only, as raw values are integers; a fraction would be cut
        // at its point.
        while (e < line.size() && (line[e] == '-' || (line[e] >= '0' && line[e] <= '9')))
            ++e;
        raws << line.mid(b, e - b);
    }
    return raws;
}

// Builds the frame from the reference's own id, length and data, so the formatter starts from the
// same input as the reference decode. The time isn't set, as the JSON output has none.
TLogFrame FrameOf(const QJsonObject& ref) {
    TLogFrame f;
    f.Msg.Id = uint32_t(ref.value(QLatin1String("id")).toDouble());
    f.Msg.Flags = uint32_t(ref.value(QLatin1String("dlc")).toInt()) & CanMsgDlcMask;
    if (ref.value(QLatin1String("extended")).toBool())
        f.Msg.Flags |= CanMsgExtended;
    const QByteArray data = QByteArray::fromHex(ref.value(QLatin1String("data")).toString().toLatin1());
    // At most 8 bytes are copied, however long the reference's hex text is. A shorter one leaves
    // the remaining bytes as they were.
    std::memcpy(f.Msg.Data, data.constData(), std::size_t(std::min<qsizetype>(data.size(), 8)));
    return f;
}

QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

// Status stays -1 when the program didn't start or crashed, which sets it apart from the statuses
// 0, 1 and 2 that the tests expect.
struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

TRun Run(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(Tool(), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing the channel gives the program its end of input once everything is written. Without
    // it, a decode reading standard input would wait for more.
    p.closeWriteChannel();
    // Waiting also moves data through the pipes, so a program that prints more than a pipe holds
    // doesn't stall. It lasts at most a minute.
    p.waitForFinished(60000);
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QString Db(const char* name) {
    return SignalCorpus::DatabasePath(QLatin1String(name));
}
} // namespace

// The number, string and reference tests call the formatting directly; from decodesLogFile on, the
// tests start the built program and look at its output and status. Status 0 is success, also with
// skipped lines or warnings; 1 is a database that check found errors in; 2 is a refused, failed or
// damaged run.
class TCliTest : public QObject {
    Q_OBJECT
private slots:
    void jsonNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        // The .0 stays so that a reader which tells integers from floating point still sees a
        // physical value as the latter.
        QTest::newRow("integer keeps .0") << 2780.0 << QByteArray("2780.0");
        QTest::newRow("shortest") << 0.1 << QByteArray("0.1");
        // This sum isn't the double nearest to 0.3, so it takes 17 digits to tell them apart. A
        // fixed smaller precision would print 0.3.
        QTest::newRow("sum not rounded away") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        QTest::newRow("negative zero") << -0.0 << QByteArray("0.0");
        // 2 to the power of 64 is still written out in full, as the physical value of a 64-bit
        // signal can be that large. A thousand times as much, in the next row, gets an exponent.
        QTest::newRow("large") << 1.8446744073709552e19 << QByteArray("18446744073709551616.0");
        QTest::newRow("larger") << 1.8446744073709552e22 << QByteArray("1.8446744073709552e+22");
        QTest::newRow("small") << 1e-7 << QByteArray("1e-07");
        // JSON has no way to write NaN or infinity, so both become null. The reading back in
        // jsonNumbers leaves them out, as null is no number.
        QTest::newRow("nan") << std::nan("") << QByteArray("null");
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << QByteArray("null");
    }

    void jsonNumbers() {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(QByteArray::fromStdString(JsonNumber(value)), text);
        // The negative zero row passes here although its sign is dropped, as 0.0 and -0.0 compare
        // equal.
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
        QTest::addColumn<QString>("name");
        for (const QString& name : SignalCorpus::Databases())
            QTest::newRow(qPrintable(name)) << name;
    }

    void jsonMatchesReference() {
        QFETCH(QString, name);
        const TDbcReadResult read = ReadDbcFile(SignalCorpus::DatabasePath(name));
        QVERIFY(read.Database);
        TDatabaseSet set;
        std::vector<TDiagnostic> ignored;
        // Diagnostics from adding the database are dropped: only the decoded frames count here.
        set.Add(read.Database, ignored);
        TFrameFormatter formatter(set);
        QFile file(SignalCorpus::ReferencePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        while (!file.atEnd()) {
            const QByteArray refLine = file.readLine().trimmed();
            const QJsonObject ref = QJsonDocument::fromJson(refLine).object();
            // The key alone decides, whatever its value: such a frame isn't compared at all.
            if (ref.contains(QLatin1String("disputed")))
                continue;
            std::string out;
            formatter.Json(FrameOf(ref), out);
            // Just one line end, and that at the very end: a consumer can split the output by
            // lines and get one frame from each.
            QVERIFY(out.size() > 1 && out.back() == '\n' && out.find('\n') == out.size() - 1);
            const QByteArray line = QByteArray::fromStdString(out).trimmed();
            QJsonParseError error;
            const QJsonObject got = QJsonDocument::fromJson(line, &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
            // The five keys compared below and "signals". Counting them makes an added or lost
            // field fail as well.
            QCOMPARE(got.keys().size(), 6);
            // A frame without a known message must say null: a missing key reads as undefined,
            // which isn't equal to null.
            for (const char* key : {"id", "extended", "dlc", "data", "message"})
                QCOMPARE(got.value(QLatin1String(key)), ref.value(QLatin1String(key)));
            const QJsonObject gotSignals = got.value(QLatin1String("signals")).toObject();
            const QJsonObject refSignals = ref.value(QLatin1String("signals")).toObject();
            // QJsonObject sorts its keys, so this compares which signals are there and not their
            // order. The order shows in the raw texts at the end of the loop.
            QCOMPARE(gotSignals.keys(), refSignals.keys());
            for (const QString& sig : refSignals.keys()) {
                const QJsonObject g = gotSignals.value(sig).toObject(), r = refSignals.value(sig).toObject();
                QCOMPARE(g.value(QLatin1String("unit")), r.value(QLatin1String("unit")));
                QCOMPARE(g.value(QLatin1String("label")), r.value(QLatin1String("label")));
                const double phys = r.value(QLatin1String("phys")).toDouble();
                // The tolerance is relative above 1 and absolute below it: 2780 may be off by
                // 2.78e-6, 0.1 by 1e-9.
                QVERIFY(std::fabs(g.value(QLatin1String("phys")).toDouble() - phys) <=
                        1e-9 * std::max(1.0, std::fabs(phys)));
            }
            // Raw values as text, in the database's order (the reference has it too).
            QCOMPARE(RawTexts(line), RawTexts(refLine));
        }
    }

    void decodesLogFile() {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("edge.log"));
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Twelve lines give nine frames. Two lines are malformed, the one in words and the one
        // with the time "oops"; the blank line is passed over and not counted.
        f.write("(1.000000) can0 202#2FF51B\n"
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
        // Bytes 2F F5 1B give D3_A the raw value 767, times 0.5 is 383.5, and D3_C 27. When the
        // third byte is missing, at 6 s, D3_C is left out instead of read as 0. Identifiers
        // 00000000 and 000 are different messages, one extended and one standard. An unknown
        // identifier gets a question mark and its bytes.
        QCOMPARE(QString::fromUtf8(human.Out),
                 QStringLiteral(
                     "(1.000000) 202 Dlc3  D3_A=383.5  D3_B=5  D3_C=27\n"
                     "(1.500000) 200 Scaling  Milli=21.159 V  SciFactor=0.176 A  Kelvin=-192.65 "
                     "degC  NegFactor=-11  BigOffset=-119 rpm  TinyFactor=0.4767\n"
                     "(2.000001) 00000000 ExtIdZero  S64_Intel=-1 \"Minus one\"\n"
                     "(3.250000) 000 StdIdZero  Tiny=1  SignedBit=0 \"Clear\"  Rest=579\n"
                     "(4.000000) 7AB ? 01 02\n"
                     "(5.000000) 201 FirstBytesOnly  remote request\n"
                     "(6.000000) 202 Dlc3  D3_A=383.5  D3_B=5\n"
                     "(7.000000) 1FFFFFFF MaxExtId_U64  U64_Intel=0 \"Zero\"\n"
                     "(8.000000) 1FFFFFFF MaxExtId_U64  U64_Intel=18446744073709551615 \"All ones\"\n"));
        // The count goes to standard error, so standard output holds nothing but frames and can be
        // piped on.
        QVERIFY2(human.Err.contains("2 malformed log lines skipped"), human.Err.constData());

        const TRun json =
            Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("edge_bits_scaling.dbc"), log});
        QCOMPARE(json.Status, 0);
        const QList<QByteArray> lines = json.Out.split('\n');
        QCOMPARE(lines.size(), 10); // nine frames and the last line end
        QCOMPARE(lines[0],
                 QByteArray("{\"id\": 514, \"extended\": false, \"dlc\": 3, \"data\": \"2ff51b\", "
                            "\"message\": \"Dlc3\", \"signals\": "
                            "{\"D3_A\": {\"raw\": 767, \"phys\": 383.5, \"unit\": \"\", \"label\": null}, "
                            "\"D3_B\": {\"raw\": 5, \"phys\": 5.0, \"unit\": \"\", \"label\": null}, "
                            "\"D3_C\": {\"raw\": 27, \"phys\": 27.0, \"unit\": \"\", \"label\": null}}}"));
        // Indexes count frames, not log lines: this is the fifth line of the log. Eight bytes of
        // FF are -1 in a signed 64-bit signal.
        QCOMPARE(lines[2], QByteArray("{\"id\": 0, \"extended\": true, \"dlc\": 8, \"data\": "
                                      "\"ffffffffffffffff\", \"message\": \"ExtIdZero\", "
                                      "\"signals\": {\"S64_Intel\": {\"raw\": -1, \"phys\": -1.0, \"unit\": "
                                      "\"\", \"label\": \"Minus one\"}}}"));
        // An unknown identifier still gives a full line, with null for the message and an empty
        // signals object, so the keys are the same for every frame here.
        QCOMPARE(lines[4], QByteArray("{\"id\": 1963, \"extended\": false, \"dlc\": 2, \"data\": \"0102\", "
                                      "\"message\": null, \"signals\": {}}"));
        // A remote request carries no data, so its message is named but no signal is decoded.
        QCOMPARE(lines[5], QByteArray("{\"id\": 513, \"extended\": false, \"dlc\": 0, \"data\": \"\", "
                                      "\"message\": \"FirstBytesOnly\", \"signals\": {}}"));
    }

    // Standard input, read live: "-" or no log at all.
    void decodesStandardInput() {
        const QByteArray input = "(0.000001) can0 1FFFFFFF#FFFFFFFFFFFFFFFF\n";
        // The raw value keeps all its digits, ending in 615, while the physical value is a double
        // and can only be the next power of two, ending in 616.
        const QByteArray expected = "{\"id\": 536870911, \"extended\": true, \"dlc\": 8, \"data\": "
                                    "\"ffffffffffffffff\", \"message\": \"MaxExtId_U64\", "
                                    "\"signals\": {\"U64_Intel\": {\"raw\": 18446744073709551615, \"phys\": "
                                    "18446744073709551616.0, \"unit\": \"\", "
                                    "\"label\": \"All ones\"}}}\n";
        for (const QStringList& tail : {QStringList(), QStringList{QStringLiteral("-")}}) {
            const TRun run = Run(
                QStringList{QStringLiteral("decode"), QStringLiteral("--json"), Db("edge_bits_scaling.dbc")} +
                    tail,
                input);
            QCOMPARE(run.Status, 0);
            QCOMPARE(run.Out, expected);
            // With nothing skipped there is no notice at all, not one that counts 0.
            QVERIFY(run.Err.isEmpty());
        }
    }

    // The same traffic as candump, ASC from two writers, BLF and converted
    // logs decodes to the same frames (JSON carries no time: the formats
    // count it from different origins).
    void decodesEveryFormat() {
        QTemporaryDir dir;
        const QString original = Fixture("camaro-slice.log");
        QStringList logs{Fixture("camaro-slice-log2asc.asc"), Fixture("camaro-slice-pycan.asc"),
                         Fixture("camaro-slice-pycan.blf"), Fixture("camaro-slice-pycan-stored.blf")};
        // One BLF file is converted to three formats, chosen by the ending of the output name. The
        // results join the list, so a frame lost or changed by a writer shows up in the decode
        // below.
        for (const char* name : {"c.asc", "c.csv", "c.log"}) {
            const QString out = dir.filePath(QLatin1String(name));
            const TRun convert = Run({QStringLiteral("convert"), Fixture("camaro-slice-pycan.blf"), out});
            QCOMPARE(convert.Status, 0);
            QVERIFY2(convert.Out.contains(" frames\n"), convert.Out.constData());
            logs << out;
        }
        const TRun expected =
            Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("tesla_can.dbc"), original});
        QCOMPARE(expected.Status, 0);
        // Guards against an empty comparison: if the decode printed nothing, the outputs below
        // would be equal too.
        QVERIFY(expected.Out.count('\n') > 100);
        for (const QString& log : logs) {
            const TRun run =
                Run({QStringLiteral("decode"), QStringLiteral("--json"), Db("tesla_can.dbc"), log});
            QCOMPARE(run.Status, 0);
            // The outputs must be the same byte for byte. A failure names the log instead of
            // printing both outputs.
            QVERIFY2(run.Out == expected.Out, qPrintable(log));
        }
    }

    // What convert refuses, and a damaged input: the frames up to the damage
    // are written, the place is named, the status says so.
    void convertErrors() {
        QTemporaryDir dir;
        const QString log = Fixture("camaro-slice.log");
        const QString blf = Fixture("camaro-slice-pycan.blf");
        struct TCase {
            QString Input, Output;
            QByteArray Error;
        };
        // Each case has one thing wrong: a format that can't be written, an unknown ending, a
        // missing input, an output equal to the input, or a directory that doesn't exist.
        const QList<TCase> cases{
            {log, dir.filePath(QStringLiteral("x.blf")), "BLF is read only"},
            {log, dir.filePath(QStringLiteral("x.txt")), "unknown output format"},
            {dir.filePath(QStringLiteral("none.log")), dir.filePath(QStringLiteral("x.asc")), "none.log: "},
            {log, log, "input and output are the same file"},
            {log, dir.filePath(QStringLiteral("no/such/dir/x.asc")), "cannot write "},
        };
        for (const TCase& c : cases) {
            const TRun run = Run({QStringLiteral("convert"), c.Input, c.Output});
            QCOMPARE(run.Status, 2);
            QVERIFY2(run.Err.contains(c.Error), run.Err.constData());
            // A refused run must leave no output file behind. The case with log on both sides is
            // let off, as that file was there before.
            QVERIFY(!QFile::exists(c.Output) || c.Output == log);
        }
        // A missing output name ends with the same status as a refused one.
        QCOMPARE(Run({QStringLiteral("convert"), log}).Status, 2);

        QFile whole(blf);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QString damaged = dir.filePath(QStringLiteral("damaged.blf"));
        QFile cut(damaged);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The damage follows a complete file, so the frames before it are intact and the damaged
        // place is exactly the old file size. The size 6 is given because the last byte is 0.
        cut.write(whole.readAll() + QByteArray("LOBJ\x20\x00", 6)); // an object cut off after its tag
        cut.close();
        const QString out = dir.filePath(QStringLiteral("part.log"));
        const TRun run = Run({QStringLiteral("convert"), damaged, out});
        QCOMPARE(run.Status, 2);
        // The size comes from the undamaged file, which is the position where the appended bytes
        // begin.
        QVERIFY2(run.Err.contains("damaged.blf: damaged at byte " + QByteArray::number(whole.size())),
                 run.Err.constData());
        QFile part(out);
        QVERIFY(part.open(QIODevice::ReadOnly));
        // A candump log has one frame on each line, so line ends count frames. The decode below
        // must print as many, which shows that both commands keep the frames before the damage.
        const qsizetype frames = part.readAll().count('\n');
        QVERIFY(frames > 0);
        const TRun decode = Run({QStringLiteral("decode"), Db("tesla_can.dbc"), damaged});
        QCOMPARE(decode.Status, 2);
        QCOMPARE(decode.Out.count('\n'), frames);
        QVERIFY(decode.Err.contains("damaged at byte "));
    }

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
        // Status 1 says that the file was read and has errors; a file that can't be read gives 2,
        // as below.
        QCOMPARE(bad.Status, 1);
        // Findings start with path, line and severity. The path is compared in the file system's
        // encoding, the form in which the program is expected to print it.
        QVERIFY2(bad.Out.contains(QFile::encodeName(broken) + ":3: error: "), bad.Out.constData());
        QVERIFY2(bad.Out.contains(QFile::encodeName(broken) + ":4: warning: "), bad.Out.constData());
        QVERIFY2(bad.Out.contains("1 messages, 1 signals, 0 multiplexed messages; 1 errors, 1 warnings"),
                 bad.Out.constData());

        const TRun good = Run({QStringLiteral("check"), Db("tesla_can.dbc")});
        // A warning alone doesn't change the status.
        QCOMPARE(good.Status, 0);
        QVERIFY2(good.Out.contains("44 messages, 572 signals, 2 multiplexed messages; 0 errors, 1 warnings"),
                 good.Out.constData());

        const TRun missing = Run({QStringLiteral("check"), dir.filePath(QStringLiteral("none.dbc"))});
        QCOMPARE(missing.Status, 2);
        // Without a database there is no summary, and the message goes to standard error with the
        // file's name.
        QVERIFY(missing.Out.isEmpty());
        QVERIFY(missing.Err.contains("none.dbc"));
        // The second argument is a file that exists, so the missing database is what decode
        // stumbles over first.
        QCOMPARE(Run({QStringLiteral("decode"), dir.filePath(QStringLiteral("none.dbc")), broken}).Status, 2);
        QCOMPARE(Run({QStringLiteral("decode"), broken, dir.filePath(QStringLiteral("no.log"))}).Status, 2);
        // An unknown command shares status 2 with unreadable files, so scripts can't tell the two
        // apart by status.
        QCOMPARE(Run({QStringLiteral("frobnicate")}).Status, 2);
    }
};

QTEST_GUILESS_MAIN(TCliTest)
#include "tst_cli.moc"
