// The DBC reader on small texts: what real files do (encodings, line ends,
// comments, attributes, multiplexing forms) and a table of broken snippets
// with the diagnostics they must give (in English, as the command-line tool
// says them; German by default); the database set's lookup.

#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"
#include "signals/core/LoadedDatabases.h"
#include "signals/core/SignalCodec.h"
#include "translations/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <clocale>

namespace {
// Twelve lines; a snippet after it starts on line 13.
const QByteArray Header = "VERSION \"\"\n\nNS_ :\n\tCM_\n\tBA_DEF_\n\tVAL_\n\nBS_:\n\nBU_: A B\n\n\n";

QString Dump(const std::vector<TDiagnostic>& diagnostics) {
    QStringList lines;
    for (const TDiagnostic& d : diagnostics)
        lines << d.ToString();
    return lines.join(QLatin1Char('\n'));
}
} // namespace

class TDbcReaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        std::setlocale(LC_ALL, "");
        for (const QString& file : EmbeddedTranslations(TLanguage::English)) {
            auto* translator = new QTranslator(this);
            QVERIFY(translator->load(file));
            QCoreApplication::installTranslator(translator);
            FEnglish.push_back(translator);
        }
    }

    // The source language, as the German application shows them.
    void diagnosticsInGerman() {
        for (QTranslator* t : FEnglish)
            QCoreApplication::removeTranslator(t);
        const TDbcReadResult r =
            ReadDbc(Header + "FOO_ 1 2;\nBO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n"
                             " SG_ T : 4|8@1+ (1,0) [0|0] \"\" B\n",
                    QStringLiteral("s.dbc"));
        const QString got = Dump(r.Diagnostics) + QLatin1Char('\n') +
                            Dump(ReadDbcFile(QStringLiteral("/nonexistent/car.dbc")).Diagnostics);
        for (QTranslator* t : FEnglish)
            QCoreApplication::installTranslator(t);
        QVERIFY2(
            got.startsWith(QStringLiteral("s.dbc:13: Warnung: unbekanntes Schlüsselwort FOO_ übersprungen\n"
                                          "s.dbc:16: Warnung: Signale S und T von M überlappen sich\n"
                                          "/nonexistent/car.dbc: Fehler: nicht lesbar: ")),
            qPrintable(got));
    }

    void readsWhatRealFilesHave() {
        const QByteArray text = Header + "BO_ 2566848789 Engine: 8 A\n"
                                         "\tSG_ Rpm : 0|16@1+ (0.25,0) [0|16383.75] \"rpm\"  B,A\n"
                                         " SG_ Temp : 23|8@0- (1E-1,-40.5) [-53.3|-27.7] \"\xb0"
                                         "C\" B\n"
                                         "\n"
                                         "BO_ 3221225472 VECTOR__INDEPENDENT_SIG_MSG: 0 Vector__XXX\n"
                                         " SG_ Loose : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n"
                                         "\n"
                                         "BO_TX_BU_ 2566848789 : A,B;\n"
                                         "CM_ \"A file comment\r\nover \\\"two\\\" lines\";\n"
                                         "CM_ BU_ A \"the engine unit\";\n"
                                         "CM_ SG_ 2566848789 Rpm \"speed\";\n"
                                         "CM_ SG_ 3221225472 Loose \"nobody's\";\n"
                                         "BA_DEF_ BO_  \"GenMsgCycleTime\" INT 0 10000;\n"
                                         "BA_DEF_ SG_  \"GenSigStartValue\" FLOAT 0 100000;\n"
                                         "BA_DEF_ \"BusType\" STRING ;\n"
                                         "BA_DEF_DEF_  \"GenMsgCycleTime\" 100;\n"
                                         "BA_DEF_DEF_  \"GenSigStartValue\" 3;\n"
                                         "BA_DEF_DEF_  \"BusType\" \"CAN\";\n"
                                         "BA_ \"BusType\" \"CAN\";\n"
                                         "BA_ \"GenSigStartValue\" SG_ 2566848789 Rpm 3200;\n"
                                         "VAL_TABLE_ Onoff 1 \"On\" 0 \"Off\" ;\n"
                                         "VAL_ 2566848789 Temp -1 \"broken\" 127 \"not available\" ;\n"
                                         "SIG_GROUP_ 2566848789 Group 1 : Rpm Temp;\n"
                                         "EV_ Env: 0 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 Vector__XXX;\n";
        const TDbcReadResult r = ReadDbc(text, QStringLiteral("real.dbc"));
        QVERIFY(r.Database);
        QVERIFY2(r.Diagnostics.empty(), qPrintable(Dump(r.Diagnostics)));
        const TDatabase& db = *r.Database;
        QCOMPARE(db.Nodes, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(db.Comment, QStringLiteral("A file comment\nover \"two\" lines"));
        QCOMPARE(db.NodeComments.value(QStringLiteral("A")), QStringLiteral("the engine unit"));
        QCOMPARE(db.ValueTables.value(QStringLiteral("Onoff")).size(), std::size_t(2));
        QCOMPARE(db.Messages.size(), std::size_t(1)); // the pseudo message holds no frame
        const TMessage& m = db.Messages[0];
        QCOMPARE(m.Id, 0x18FF0115u);
        QVERIFY(m.Extended);
        QCOMPARE(m.Sender, QStringLiteral("A"));
        QCOMPARE(m.Transmitters, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(m.CycleTimeMs, 100); // the default
        QCOMPARE(m.Line, 13);
        const TSignal& rpm = m.Signals[0];
        QCOMPARE(rpm.Comment, QStringLiteral("speed"));
        QCOMPARE(rpm.Receivers, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(rpm.StartValue, std::optional<double>(3200));
        const TSignal& temp = m.Signals[1];
        QCOMPARE(temp.Unit, QStringLiteral("\u00b0C")); // Windows-1252
        QCOMPARE(temp.Factor, 0.1);
        QCOMPARE(temp.Offset, -40.5);
        QCOMPARE(temp.Minimum, -53.3);
        QCOMPARE(temp.StartValue, std::optional<double>(3));
        QCOMPARE(temp.Order, TByteOrder::Motorola);
        QVERIFY(temp.IsSigned());
        QCOMPARE(*LabelOf(temp, uint64_t(-1)), QStringLiteral("broken"));
    }

    void readsUtf8AndCrlf() {
        QByteArray text = Header + "BO_ 100 T\xc3\xbcr: 8 A\n SG_ Gr\xc3\xb6\xc3\x9f"
                                   "e : 0|8@1+ (1,0) [0|0] \"\xc2\xb0\" B\n"
                                   "CM_ BO_ 100 \"Fahrert\xc3\xbcr\n\nzweite Zeile\";\n";
        text.replace("\n", "\r\n");
        const TDbcReadResult r = ReadDbc("\xEF\xBB\xBF" + text, QStringLiteral("utf8.dbc"));
        QVERIFY2(r.Diagnostics.empty(), qPrintable(Dump(r.Diagnostics)));
        const TMessage& m = r.Database->Messages[0];
        QCOMPARE(m.Name, QStringLiteral("T\u00fcr"));
        QCOMPARE(m.Signals[0].Name, QStringLiteral("Gr\u00f6\u00dfe"));
        QCOMPARE(m.Signals[0].Unit, QStringLiteral("\u00b0"));
        QCOMPARE(m.Comment, QStringLiteral("Fahrert\u00fcr\n\nzweite Zeile"));
    }

    void readsLongLines() {
        QByteArray text =
            Header + "BO_ 1 Long: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" " + QByteArray(20000, 'B') + "\n";
        text += "VAL_ 1 S";
        for (int v = 0; v < 256; ++v)
            text += " " + QByteArray::number(v) + " \"value " + QByteArray::number(v) + "\"";
        text += " ;\n";
        const TDbcReadResult r = ReadDbc(text, QStringLiteral("long.dbc"));
        QVERIFY2(r.Diagnostics.empty(), qPrintable(Dump(r.Diagnostics)));
        QCOMPARE(r.Database->Messages[0].Signals[0].Labels.size(), std::size_t(256));
        QCOMPARE(r.Database->Messages[0].Signals[0].Receivers.front().size(), 20000);
    }

    // Each snippet follows the header (lines 1..12); the diagnostics named
    // must come, in this order, and no others.
    void reportsProblems_data() {
        QTest::addColumn<QByteArray>("snippet");
        QTest::addColumn<QStringList>("expected"); // "line:severity:text fragment"
        QTest::addColumn<int>("signalCount");      // in all messages

        QTest::newRow("clean") << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|255] \"\" B\n")
                               << QStringList() << 1;
        QTest::newRow("overlap")
            << QByteArray(
                   "BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ T : 7|8@0+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("15:W:signals S and T of M overlap")} << 2;
        QTest::newRow("overlap in byte 40")
            << QByteArray("BO_ 1 M: 64 A\n SG_ S : 320|8@1+ (1,0) [0|0] \"\" B\n SG_ T : 335|9@0+ (1,0) "
                          "[0|0] \"\" B\n"
                          " SG_ U : 328|1@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("16:W:signals T and U of M overlap")} << 3;
        QTest::newRow("exclusive branches do not overlap")
            << QByteArray("BO_ 1 M: 8 A\n SG_ X M : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ S m1 : 8|8@1+ (1,0) "
                          "[0|0] \"\" B\n"
                          " SG_ T m2 : 8|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList() << 3;
        QTest::newRow("range too wide")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|4@1+ (0.5,0) [0|10] \"\" B\n")
            << QStringList{QStringLiteral("14:W:range [0|10] of S does not fit its 4 bits")} << 1;
        QTest::newRow("range within a step")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|6@1+ (0.01587,0) [0|1] \"\" B\n") << QStringList() << 1;
        QTest::newRow("VAL_ for missing signal")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nVAL_ 1 Nope 1 \"x\" ;\nVAL_ 9 S "
                          "1 \"x\" ;\n")
            << QStringList{QStringLiteral("15:W:VAL_ for signal Nope that M does not have"),
                           QStringLiteral("16:W:VAL_ for message 9 that does not exist")}
            << 1;
        QTest::newRow("implicit extended once")
            << QByteArray("BO_ 2048 A1: 8 A\nBO_ 274923520 A2: 8 A\nBO_ 2147485697 A3: 8 A\n")
            << QStringList{QStringLiteral(
                   "13:W:2 identifier(s) above 0x7FF written without the extended flag")}
            << 0;
        QTest::newRow("identifier twice")
            << QByteArray("BO_ 5 First: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nBO_ 5 Second: 8 A\n SG_ T : "
                          "0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("15:E:BO_ Second: identifier 5 already used by First (line 13)")}
            << 1;
        QTest::newRow("bad BO_")
            << QByteArray("BO_ 5 Broken 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nBO_ 6 Fine: 8 A\n")
            << QStringList{QStringLiteral("13:E:BO_: expected")} << 0;
        QTest::newRow("bad SG_")
            << QByteArray("BO_ 1 M: 8 A\n SG_ Len : 0|0@1+ (1,0) [0|0] \"\" B\n SG_ Order : 0|8@2+ (1,0) "
                          "[0|0] \"\" B\n"
                          " SG_ Sign : 0|8@1* (1,0) [0|0] \"\" B\n SG_ Scale : 0|8@1+ (1,) [0|0] \"\" B\n"
                          " SG_ Good : 0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("14:E:SG_ Len: length 0 outside 1..64"),
                           QStringLiteral("15:E:SG_ Order: byte order"),
                           QStringLiteral("16:E:SG_ Sign: sign"),
                           QStringLiteral("17:E:SG_ Scale: '(factor,offset)' expected")}
            << 1;
        QTest::newRow("SG_ outside a message")
            << QByteArray(" SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("13:E:SG_ outside a message")} << 0;
        // Up to 64 bytes, as far as its own length for a message without warning.
        QTest::newRow("beyond the message's length")
            << QByteArray(
                   "BO_ 1 M: 1 A\n SG_ S : 505|8@1+ (1,0) [0|0] \"\" B\n SG_ T : 3|8@0+ (1,0) [0|0] \"\" B\n"
                   " SG_ U : 504|2@0+ (1,0) [0|0] \"\" B\n"
                   "BO_ 2 C: 8 A\n SG_ V : 60|8@1+ (1,0) [0|0] \"\" B\n"
                   "BO_ 3 F: 64 A\n SG_ W : 504|8@1+ (1,0) [0|0] \"\" B\n SG_ X : 4|64@1+ (1,0) [0|0] \"\" "
                   "B\n"
                   " SG_ Y : 79|64@0+ (1,0) [0|0] \"\" B\n SG_ Z : 503|8@0+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("14:W:signal S of M lies outside 64 bytes; it is not decoded"),
                           QStringLiteral(
                               "15:W:signal T of M lies outside the message's length (needs 2 bytes, DLC 1)"),
                           QStringLiteral("16:W:signal U of M lies outside 64 bytes"),
                           QStringLiteral(
                               "18:W:signal V of C lies outside the message's length (needs 9 bytes, DLC 8)")}
            << 8;
        QTest::newRow("missing semicolons recovered")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nCM_ SG_ 1 S \"one\"\nCM_ BO_ 1 "
                          "\"two\"\nVAL_ 1 S 1 \"x\"\nBA_ \"GenMsgCycleTime\" BO_ 1 10\n")
            << QStringList{QStringLiteral("15:W:CM_ without closing ';'"),
                           QStringLiteral("16:W:CM_ without closing ';'"),
                           QStringLiteral("17:W:VAL_ without closing ';'"),
                           QStringLiteral("18:W:BA_ without closing ';'")}
            << 1;
        QTest::newRow("unterminated string")
            << QByteArray("BO_ 1 M: 8 A\nCM_ BO_ 1 \"never closed;\nBO_ 2 N: 8 A\n SG_ S : 0|8@1+ (1,0) "
                          "[0|0] \"\" B\n")
            << QStringList{QStringLiteral("14:E:CM_: string without closing '\"'")} << 1;
        QTest::newRow("unknown keyword skipped")
            << QByteArray("FOO_ 1 2\n  3 4;\nBO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("13:W:unknown keyword FOO_ skipped")} << 1;
        QTest::newRow("a run of semicolons after an unknown word")
            << ("x " + QByteArray(40, ';') + "\nBO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("13:W:unknown keyword x skipped"),
                           QStringLiteral("13:E:unexpected ';'")}
            << 1;
        QTest::newRow("float of wrong length")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|16@1+ (1,0) [0|0] \"\" B\nSIG_VALTYPE_ 1 S : 1;\n")
            << QStringList{QStringLiteral("15:E:SIG_VALTYPE_ S: a 32-bit float needs length 32")} << 1;
        QTest::newRow("multiplexed without multiplexor")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S m1 : 0|8@1+ (1,0) [0|0] \"\" B\n")
            << QStringList{QStringLiteral("14:E:signal S is multiplexed but M has no multiplexor")} << 1;
        QTest::newRow("bare m without values")
            << QByteArray("BO_ 1 M: 8 A\n SG_ X M : 0|8@1+ (1,0) [0|0] \"\" B\n SG_ S m : 8|8@1+ (1,0) [0|0] "
                          "\"\" B\n")
            << QStringList{QStringLiteral("15:W:signal S is marked 'm' without a multiplexor value")} << 2;
        QTest::newRow("multiplexor loop") << QByteArray("BO_ 1 M: 8 A\n SG_ X m1M : 0|8@1+ (1,0) [0|0] \"\" "
                                                        "B\n SG_ Y m1M : 8|8@1+ (1,0) [0|0] \"\" B\n"
                                                        "SG_MUL_VAL_ 1 X Y 1-1;\nSG_MUL_VAL_ 1 Y X 1-1;\n")
                                          << QStringList{QStringLiteral("14:E:signal X selects itself")} << 2;
        QTest::newRow("SG_MUL_VAL_ names nothing")
            << QByteArray("BO_ 1 M: 8 A\n SG_ X M : 0|8@1+ (1,0) [0|0] \"\" B\nSG_MUL_VAL_ 1 Nope X 1-1;\n")
            << QStringList{QStringLiteral("15:W:SG_MUL_VAL_ names Nope that M does not have")} << 1;
        QTest::newRow("range bounds told apart")
            << QByteArray("BO_ 1 M: 8 A\n SG_ S : 0|32@1+ (0.1,0) [0|429496800] \"\" B\n"
                          " SG_ T : 32|32@1+ (1E-6,0) [0|4294.9683] \"\" B\n")
            << QStringList{QStringLiteral(
                               "14:W:range [0|429496800] of S does not fit its 32 bits (0..429496730)"),
                           QStringLiteral(
                               "15:W:range [0|4294.968] of T does not fit its 32 bits (0..4294.967)")}
            << 2;
        QTest::newRow("names beginning with a digit")
            << QByteArray("BO_ 1275 2017_5: 8 A\n SG_ 0_COUNTER : 0|4@1+ (1,0) [0|15] \"\" B\n"
                          " SG_ 64_BIT_LE : 8|8@1+ (1,0) [0|0] \"\" 9_NODE\n"
                          "CM_ SG_ 1275 0_COUNTER \"counts\";\nVAL_ 1275 64_BIT_LE 1 \"one\" ;\n")
            << QStringList{QStringLiteral("13:W:4 name(s) begin with a digit (first 2017_5); read as names")}
            << 2;
        QTest::newRow("malformed comments are warnings")
            << QByteArray("BO_ 304 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nCM_ SG_ 304 \"no signal\";\n"
                          "CM_ 304 \"no BO_\";\nCM_ SG_ 304 S \"fine\";\n")
            << QStringList{QStringLiteral("15:W:CM_ SG_: malformed comment skipped"),
                           QStringLiteral("16:W:CM_: malformed comment skipped")}
            << 1;
        QTest::newRow("stray text") << QByteArray(
                                           "BO_ 1 M: 8 A\n) what\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n")
                                    << QStringList{QStringLiteral("14:E:unexpected ')'")} << 1;
    }

    void reportsProblems() {
        QFETCH(QByteArray, snippet);
        QFETCH(QStringList, expected);
        QFETCH(int, signalCount);
        const TDbcReadResult r = ReadDbc(Header + snippet, QStringLiteral("s.dbc"));
        QVERIFY(r.Database);
        QStringList got;
        for (const TDiagnostic& d : r.Diagnostics) {
            QCOMPARE(d.File, QStringLiteral("s.dbc"));
            got << QStringLiteral("%1:%2:%3")
                       .arg(d.Line)
                       .arg(d.Severity == TDiagnostic::Error ? 'E' : 'W')
                       .arg(d.Text);
        }
        QVERIFY2(got.size() == expected.size(), qPrintable(got.join(QLatin1Char('\n'))));
        for (int k = 0; k < got.size(); ++k)
            QVERIFY2(got[k].startsWith(expected[k]),
                     qPrintable(got[k] + QStringLiteral("\nexpected: ") + expected[k]));
        int signalsRead = 0;
        for (const TMessage& m : r.Database->Messages)
            signalsRead += int(m.Signals.size());
        QCOMPARE(signalsRead, signalCount);
        QCOMPARE(r.HasErrors(), expected.join(QString()).contains(QStringLiteral(":E:")));
    }

    // Names that begin with a digit are names wherever a name stands.
    void namesBeginningWithDigits() {
        const TDbcReadResult r =
            ReadDbc(Header + "BO_ 1275 2017_5: 8 3_ECU\n"
                             " SG_ 0_COUNTER M : 0|4@1+ (1,0) [0|15] \"\" 9_NODE\n"
                             " SG_ 64_BIT_LE m1 : 8|8@1+ (1,0) [0|0] \"\" B\n"
                             "CM_ SG_ 1275 0_COUNTER \"counts\";\n"
                             "VAL_ 1275 64_BIT_LE 1 \"one\" ;\n"
                             "BO_ 1276 Plain: 8 A\n SG_ S : 0|8@1+ (1E-3,0) [0|0.255] \"\" B\n",
                    QStringLiteral("d.dbc"));
        QCOMPARE(r.Diagnostics.size(), std::size_t(1));
        const TMessage& m = r.Database->Messages[0];
        QCOMPARE(m.Name, QStringLiteral("2017_5"));
        QCOMPARE(m.Sender, QStringLiteral("3_ECU"));
        QCOMPARE(m.Signals[0].Name, QStringLiteral("0_COUNTER"));
        QVERIFY(m.Signals[0].IsMultiplexor);
        QCOMPARE(m.Signals[0].Receivers, QStringList{QStringLiteral("9_NODE")});
        QCOMPARE(m.Signals[0].Comment, QStringLiteral("counts"));
        QCOMPARE(m.Signals[1].Name, QStringLiteral("64_BIT_LE"));
        QCOMPARE(m.Signals[1].MultiplexorIndex, 0);
        QCOMPARE(m.Signals[1].Labels.size(), std::size_t(1));
        QCOMPARE(r.Database->Messages[1].Signals[0].Factor, 0.001); // numbers stay numbers
    }

    // However many signals overlap, the warnings stay a few per message,
    // with a count of the rest; signals on exclusive branches never overlap.
    void overlapWarningsBounded() {
        QByteArray text = Header + "BO_ 1 Flat: 8 A\n";
        for (int i = 0; i < 1000; ++i)
            text += " SG_ S" + QByteArray::number(i) + " : 0|8@1+ (1,0) [0|0] \"\" B\n";
        text += "BO_ 2 Mux: 8 A\n SG_ X M : 56|8@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 0; i < 1000; ++i)
            text += " SG_ T" + QByteArray::number(i) + " m" + QByteArray::number(i) +
                    " : 0|16@1+ (1,0) [0|0] \"\" B\n";
        text += " SG_ Y m7 : 8|16@1+ (1,0) [0|0] \"\" B\n SG_ Z : 56|4@1+ (1,0) [0|0] \"\" B\n";
        const TDbcReadResult r = ReadDbc(text, QStringLiteral("o.dbc"));
        QStringList got;
        for (const TDiagnostic& d : r.Diagnostics)
            got << QStringLiteral("%1:%2").arg(d.Line).arg(d.Text);
        QCOMPARE(got.size(), 13);
        QCOMPARE(got[0], QStringLiteral("15:signals S0 and S1 of Flat overlap"));
        QCOMPARE(got[9], QStringLiteral("24:signals S0 and S10 of Flat overlap"));
        QCOMPARE(got[10], QStringLiteral("25:989 more signals of Flat overlap others (not listed)"));
        QCOMPARE(got[11], QStringLiteral("2016:signals T7 and Y of Mux overlap"));
        QCOMPARE(got[12], QStringLiteral("2017:signals X and Z of Mux overlap"));
    }

    // A line of a backslash and a quote opens a string that no quote closes: each is read once.
    void unclosedStringsReadOnce() {
        QByteArray text = Header + "BO_ 1 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\n";
        for (int i = 0; i < 20000; ++i)
            text += "\\\"\n";
        const TDbcReadResult r = ReadDbc(text, QStringLiteral("q.dbc"));
        QCOMPARE(r.Database->Messages.size(), std::size_t(1));
        QCOMPARE(r.Diagnostics.size(), std::size_t(1));
        QCOMPARE(r.Diagnostics[0].Line, 15);
    }

    // Far larger than any database: refused before it is read whole.
    void tooLargeFile() {
        QTemporaryDir dir;
        QFile big(dir.filePath(QStringLiteral("big.dbc")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(MaxDbcFileSize + 1));
        big.close();
        for (const QString& path : {big.fileName(), QStringLiteral("/dev/zero")}) {
            const TDbcReadResult r = ReadDbcFile(path);
            QVERIFY(!r.Database);
            QCOMPARE(r.Diagnostics.size(), std::size_t(1));
            QVERIFY2(r.Diagnostics[0].Text.contains(QStringLiteral("larger than 64 MB")),
                     qPrintable(r.Diagnostics[0].Text));
        }
    }

    void unreadableFile() {
        const TDbcReadResult r = ReadDbcFile(QStringLiteral("/nonexistent/car.dbc"));
        QVERIFY(!r.Database);
        QVERIFY(r.HasErrors());
        QVERIFY(r.Diagnostics.front().ToString().startsWith(QStringLiteral("/nonexistent/car.dbc: error: ")));
    }

    void databaseSet() {
        const auto a =
            ReadDbc(Header + "BO_ 256 A1: 8 A\n SG_ S : 0|8@1+ (1,0) [0|0] \"\" B\nBO_ 2147483904 A2: 8 A\n",
                    QStringLiteral("a.dbc"));
        const auto b =
            ReadDbc(Header + "BO_ 256 B1: 8 A\nBO_ 257 B2: 8 A\n SG_ T : 0|8@1+ (1,0) [0|0] \"\" B\n",
                    QStringLiteral("b.dbc"));
        TDatabaseSet set;
        std::vector<TDiagnostic> diagnostics;
        set.Add(a.Database, diagnostics);
        QVERIFY(diagnostics.empty());
        const uint64_t generation = set.Generation();
        set.Add(b.Database, diagnostics);
        QVERIFY(set.Generation() != generation);
        QCOMPARE(diagnostics.size(), std::size_t(1));
        QCOMPARE(
            diagnostics[0].ToString(),
            QStringLiteral("b.dbc:13: warning: identifier 0x100 (B1) is already defined as A1 in a.dbc:13; "
                           "the first definition is used"));
        QCOMPARE(set.Find(0, 0x100, false)->Name, QStringLiteral("A1")); // the first wins
        QCOMPARE(set.Find(0, 0x100, true)->Name, QStringLiteral("A2"));  // standard and extended differ
        QCOMPARE(set.Find(0, 0x101, false)->Name, QStringLiteral("B2"));
        QVERIFY(!set.Find(0, 0x102, false));
        QVERIFY(!set.FindMessage(QStringLiteral("B1"))); // hidden by A1
        QCOMPARE(set.FindSignal(QStringLiteral("B2.T")).Get().Name, QStringLiteral("T"));
        QVERIFY(!set.FindSignal(QStringLiteral("B2.X")));
        QVERIFY(!set.FindSignal(QStringLiteral("nodot")));
        QVERIFY(set.Remove(QStringLiteral("a.dbc")));
        QVERIFY(!set.Remove(QStringLiteral("a.dbc")));
        QCOMPARE(set.Find(0, 0x100, false)->Name, QStringLiteral("B1"));
        set.Clear();
        QVERIFY(set.Empty() && !set.Find(0, 0x101, false));
    }

    // The same identifier on two channels, from two databases; a third for
    // every channel fills the channels the others leave.
    void databasesPerChannel() {
        const auto pt = ReadDbc(Header + "BO_ 256 Motor: 8 A\n SG_ Drehzahl : 0|16@1+ (1,0) [0|0] \"\" B\n",
                                QStringLiteral("pt.dbc"));
        const auto ch = ReadDbc(Header + "BO_ 256 Rad: 8 A\n SG_ Drehzahl : 8|8@1+ (1,0) [0|0] \"\" B\n",
                                QStringLiteral("ch.dbc"));
        const auto all = ReadDbc(Header + "BO_ 256 Alle: 8 A\nBO_ 512 Nur: 8 A\n", QStringLiteral("all.dbc"));
        TDatabaseSet set;
        std::vector<TDiagnostic> diagnostics;
        set.Add(pt.Database, diagnostics, ChannelBit(0));
        set.Add(ch.Database, diagnostics, ChannelBit(1) | ChannelBit(3));
        QVERIFY2(diagnostics.empty(), qPrintable(Dump(diagnostics))); // no channel in common
        set.Add(all.Database, diagnostics);
        QCOMPARE(diagnostics.size(), std::size_t(1));
        QVERIFY(diagnostics[0].Text.contains(QStringLiteral("already defined as Motor in pt.dbc")));

        QCOMPARE(set.Find(0, 0x100, false)->Name, QStringLiteral("Motor"));
        QCOMPARE(set.Find(1, 0x100, false)->Name, QStringLiteral("Rad"));
        QCOMPARE(set.Find(3, 0x100, false)->Name, QStringLiteral("Rad"));
        QCOMPARE(set.Find(2, 0x100, false)->Name, QStringLiteral("Alle"));
        QCOMPARE(set.Find(200, 0x100, false)->Name, QStringLiteral("Alle"));
        QCOMPARE(set.Find(1, 0x200, false)->Name, QStringLiteral("Nur"));
        QVERIFY(!set.Find(0, 0x100, true));
        const TMessage& motor = *set.Find(0, 0x100, false);
        QCOMPARE(set.InUseOn(motor), ChannelBit(0));
        QVERIFY(set.InUse(motor) && set.InUse(motor, ChannelBit(0)) && !set.InUse(motor, ChannelBit(1)));
        QCOMPARE(set.InUseOn(*set.Find(2, 0x100, false)),
                 AllChannels & ~(ChannelBit(0) | ChannelBit(1) | ChannelBit(3)));

        // By name on a channel: Drehzahl is Motor's on channel 0 and Rad's on 1.
        QCOMPARE(set.FindSignal(QStringLiteral("Motor.Drehzahl")).Message, &motor);
        QVERIFY(!set.FindSignal(QStringLiteral("Motor.Drehzahl"), ChannelBit(1)));
        QCOMPARE(set.FindSignal(QStringLiteral("Rad.Drehzahl"), ChannelBit(3)).Message->File,
                 QStringLiteral("ch.dbc"));
        QVERIFY(!set.FindMessage(QStringLiteral("Alle"), ChannelBit(0)));
        QVERIFY(set.FindMessage(QStringLiteral("Alle"), ChannelBit(2)));
        QVERIFY(!set.FindMessage(QStringLiteral("Alle"), 0)); // no channel at all

        // One frame, two decodes.
        const uint8_t data[8] = {0x34, 0x12};
        for (const auto& [channel, raw] : {std::pair{0u, 0x1234u}, std::pair{1u, 0x12u}}) {
            const TMessage* m = set.Find(channel, 0x100, false);
            TSignalValue v;
            QVERIFY(DecodeSignal(*m, m->SignalIndex(u"Drehzahl"), data, 8, v));
            QCOMPARE(v.Raw, uint64_t(raw));
        }

        QVERIFY(set.Remove(QStringLiteral("pt.dbc")));
        QCOMPARE(set.Find(0, 0x100, false)->Name, QStringLiteral("Alle"));
    }

    // The loaded files' channels by name: resolved against the channel
    // table, following its renames; a choice that makes two files meet is
    // said; a file loaded again keeps its channels.
    void loadedFilesByChannelName() {
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Header + text);
        };
        write("pt.dbc", "BO_ 256 Motor: 8 A\n");
        write("ch.dbc", "BO_ 256 Rad: 8 A\n");
        const QString pt = dir.filePath("pt.dbc"), ch = dir.filePath("ch.dbc");
        TLoadedDatabases loaded;
        loaded.SetChannelNames({"PT", "Chassis", "Body"});
        std::vector<TLoadedDatabases::TLine> lines;
        loaded.Load({pt, ch}, lines, TLoadedDatabases::TDetail::Every, {{"pt"}, {"Chassis", "Gone"}});
        QCOMPARE(lines.size(), std::size_t(2)); // the summaries, no clash
        QCOMPARE(loaded.Set().Find(0, 0x100, false)->Name, QStringLiteral("Motor"));
        QCOMPARE(loaded.Set().Find(1, 0x100, false)->Name, QStringLiteral("Rad"));
        QVERIFY(!loaded.Set().Find(2, 0x100, false));
        QVERIFY(loaded.AnyChannelChosen());

        // "Chassis" renamed in place, "Body" removed, a new channel at the end.
        loaded.SetChannelNames({"PT", "Fahrwerk", "Neu"});
        QCOMPARE(loaded.Channels(ch), QStringList({"Fahrwerk", "Gone"}));
        QCOMPARE(loaded.Set().Find(1, 0x100, false)->Name, QStringLiteral("Rad"));
        // Channels moved: names decide.
        loaded.SetChannelNames({"Fahrwerk", "PT"});
        QCOMPARE(loaded.Set().Find(0, 0x100, false)->Name, QStringLiteral("Rad"));
        QCOMPARE(loaded.Set().Find(1, 0x100, false)->Name, QStringLiteral("Motor"));

        lines.clear();
        QVERIFY(loaded.SetChannels(ch, {}, lines)); // every channel: meets Motor on PT
        QCOMPARE(lines.size(), std::size_t(1));
        QVERIFY(lines[0].Text.contains(QStringLiteral("already defined as Motor")));
        QCOMPARE(loaded.Set().Find(1, 0x100, false)->Name, QStringLiteral("Motor"));
        QCOMPARE(loaded.Set().Find(5, 0x100, false)->Name, QStringLiteral("Rad"));
        lines.clear();
        QVERIFY(loaded.SetChannels(ch, {}, lines));
        QVERIFY(lines.empty());
        QVERIFY(!loaded.SetChannels(dir.filePath("none.dbc"), {}, lines));

        loaded.Load({pt}, lines); // again: keeps its channel, goes to the end
        QCOMPARE(loaded.Files(), QStringList({ch, pt}));
        QCOMPARE(loaded.AllChannels(), std::vector<QStringList>({{}, {"PT"}})); // as the table spells it
        QCOMPARE(loaded.Set().Find(1, 0x100, false)->Name, QStringLiteral("Rad"));
    }

private:
    std::vector<QTranslator*> FEnglish;
};

QTEST_GUILESS_MAIN(TDbcReaderTest)
#include "tst_dbc_reader.moc"
