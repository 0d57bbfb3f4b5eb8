// The instruments' logic without widgets: the oscillogram's rows, grid and
// trace, its data log, and the term handling of windows and dialogs.

#include "instruments/core/ColorNames.h"
#include "instruments/core/InstrumentTerm.h"
#include "instruments/core/OscillogramPlot.h"
#include "instruments/core/TermPreview.h"
#include "tests/support/Records.h"

#include <QBuffer>
#include <QSet>
#include <QTest>

using TSampleList = QList<QPair<int, uint>>;

class TestInstrumentLogic : public QObject {
    Q_OBJECT

private:
    static std::vector<uint32_t> Compose(const TSampleStore& samples, int32_t minWert, int32_t maxWert) {
        std::vector<uint32_t> grid(GridWidth * PlotHeight), plot(PlotWidth * PlotHeight);
        DrawGridPixels(grid.data());
        ComposePlotPixels(grid.data(), samples, minWert, maxWert, plot.data());
        return plot;
    }

private slots:
    void termPreview_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("errorPos");
        QTest::newRow("no frame yet")
            << "d0" << false << "Vorschau: noch keine Nachricht mit dieser ID empfangen" << 0;
        QTest::newRow("value") << "(d0 << 8) + d1" << true << "Vorschau (letzte Nachricht): 4660" << 0;
        QTest::newRow("bytes past the DLC read 0")
            << "d7 + 1" << true << "Vorschau (letzte Nachricht): 1" << 0;
        QTest::newRow("unknown name") << "d0 + speed" << true << "" << 6;
        // OK checks with every byte 0: the preview says so before any value.
        const QString zeroCheck =
            QStringLiteral("Fehler: Division durch 0, wenn alle Datenbytes 0 sind (d0 bis d63 = 0).");
        QTest::newRow("division by a zero byte") << "100 / d2" << true << zeroCheck << 0;
        QTest::newRow("refused by OK though the frame divides")
            << "100000 / ((d0 << 8) + d1)" << true << zeroCheck << 0;
        QTest::newRow("refused by OK, no frame yet") << "1000/d0" << false << zeroCheck << 0;
        QTest::newRow("zero divisor in this frame only")
            << "100 / (d0 - 18)" << true << "Fehler: Division durch 0." << 0;
        QTest::newRow("empty operand") << "d0 +" << true
                                       << "Fehler: Ein Operand fehlt (leerer Term, Vorzeichen, zwei "
                                          "Operatoren hintereinander oder leere Klammern)."
                                       << 0;
    }
    void termPreview() {
        QFETCH(QString, term);
        QFETCH(bool, frame);
        QFETCH(QString, text);
        QFETCH(int, errorPos);
        TNachricht msg{};
        msg.Dlc = msg.Length = 2;
        msg.Data[0] = 0x12;
        msg.Data[1] = 0x34;
        const TTermPreview p = PreviewTerm(term, frame ? &msg : nullptr);
        // Whatever OK will refuse, the preview refuses with the same reason.
        QString refusal;
        int selStart = 0, selLength = 0;
        if (!CheckTerm(term, refusal, selStart, selLength)) {
            QCOMPARE(p.Kind, TTermPreview::TKind::Failed);
            QVERIFY(refusal.endsWith(QStringLiteral("\r\n") + p.ErrorText));
        }
        if (errorPos == 0) {
            QCOMPARE(PreviewText(p), text);
            return;
        }
        // Errors read as the interpreter reports them, with its position.
        QCOMPARE(p.Kind, TTermPreview::TKind::Failed);
        QVERIFY(!p.ErrorText.isEmpty());
        QCOMPARE(p.ErrorPos, errorPos);
        QCOMPARE(PreviewText(p), QStringLiteral("Fehler bei Zeichen %1: %2").arg(errorPos).arg(p.ErrorText));
    }

    void plotRow_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("minWert");
        QTest::addColumn<int>("maxWert");
        QTest::addColumn<qint64>("row");
        QTest::newRow("2500 on the default scale") << 2500 << 0 << 10000 << qint64(75);
        QTest::newRow("minimum on the bottom row") << 0 << 0 << 10000 << qint64(100);
        QTest::newRow("maximum one row above the top") << 10000 << 0 << 10000 << qint64(-1);
        QTest::newRow("50.5 rounds to even") << 50 << 0 << 100 << qint64(50);
        QTest::newRow("-1 still on the bottom row") << -1 << 0 << 10000 << qint64(100);
        QTest::newRow("-100 just below the picture") << -100 << 0 << 10000 << qint64(101);
        QTest::newRow("reversed scale draws larger values lower") << 100 << 100 << 0 << qint64(100);
        QTest::newRow("equal ends do not divide by zero") << 500 << 7 << 7 << qint64(100);
        QTest::newRow("wrapped difference") << INT32_MIN << INT32_MAX << INT32_MAX - 100 << qint64(101);
    }
    void plotRow() {
        QFETCH(int, value);
        QFETCH(int, minWert);
        QFETCH(int, maxWert);
        QFETCH(qint64, row);
        QCOMPARE(PlotRow(value, minWert, maxWert), row);
    }

    // After 405 samples the vertical grid lines stand at columns 4, 14, ...
    // and the trace of a constant value fills its row from column 0 on; the
    // newest sample's column is the end point of a flat step, left out.
    void gridPhaseAndTrace() {
        TSampleStore samples;
        for (int i = 0; i < 405; ++i)
            samples.Append({5000, uint32_t(i)}); // row 100 - round(50.5) = 50
        const auto plot = Compose(samples, 0, 10000);
        auto at = [&plot](int x, int y) { return plot[y * PlotWidth + x]; };
        for (int x = 0; x < PlotWidth; ++x) {
            const uint32_t expected = (x % 10 == 4) ? PlotGridColor : PlotBackgroundColor;
            QCOMPARE(at(x, 55), expected);
            QCOMPARE(at(x, 50), x < PlotWidth - 1 ? PlotTraceColor : PlotGridColor);
        }
        QCOMPARE(at(3, 10), PlotGridColor);         // horizontal line
        QCOMPARE(at(399, 99), PlotBackgroundColor); // verticals end one row short
    }

    void fewSamplesShowGridOrOneSegment() {
        TSampleStore samples;
        samples.Append({0, 0});
        auto plot = Compose(samples, 0, 100);
        QVERIFY(std::find(plot.begin(), plot.end(), PlotTraceColor) == plot.end());
        samples.Append({40, 1}); // a step from row 100 to row 60
        plot = Compose(samples, 0, 100);
        std::vector<int> columns;
        for (int i = 0; i < PlotWidth * PlotHeight; ++i)
            if (plot[i] == PlotTraceColor &&
                std::find(columns.begin(), columns.end(), i % PlotWidth) == columns.end())
                columns.push_back(i % PlotWidth);
        std::sort(columns.begin(), columns.end());
        QCOMPARE(columns, (std::vector<int>{398, 399}));
        QCOMPARE(plot[100 * PlotWidth + 398], PlotTraceColor); // start point drawn
        QCOMPARE(plot[61 * PlotWidth + 399], PlotTraceColor);
        QVERIFY(plot[60 * PlotWidth + 399] != PlotTraceColor); // end point left out
    }

    // A value far off the scale still draws the visible part of its step.
    void farOffValuesAreClipped() {
        TSampleStore samples;
        samples.Append({INT32_MAX, 0});
        samples.Append({50, 1});
        const auto plot = Compose(samples, 0, 100);
        QCOMPARE(plot[0 * PlotWidth + 399], PlotTraceColor);
        QCOMPARE(plot[49 * PlotWidth + 399], PlotTraceColor);
    }

    void sampleStoreGrowsInBlocks() {
        TSampleStore samples;
        QCOMPARE(samples.Capacity(), size_t(0));
        const int n = int(TSampleStore::BlockSize) + 1;
        for (int i = 0; i < n; ++i)
            samples.Append({i, uint32_t(i * 10)});
        QCOMPARE(samples.Capacity(), 2 * TSampleStore::BlockSize);
        QCOMPARE(samples[n - 1].Datenwert, n - 1);
        QCOMPARE(samples[n - 2].Zeitstempel, uint32_t((n - 2) * 10));
    }

    void dataLog_data() {
        QTest::addColumn<TSampleList>("samples");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << TSampleList{} << QByteArray("Zeitstempel;Datenwert\r\n");
        QTest::newRow("two") << TSampleList{{4660, 1500}, {-3, 1510}}
                             << QByteArray("Zeitstempel;Datenwert\r\n1500;4660\r\n1510;-3\r\n");
        QTest::newRow("unsigned time")
            << TSampleList{{-100, 4294967295u}} << QByteArray("Zeitstempel;Datenwert\r\n4294967295;-100\r\n");
    }
    void dataLog() {
        QFETCH(TSampleList, samples);
        QFETCH(QByteArray, text);
        TSampleStore store;
        for (const auto& s : samples)
            store.Append({s.first, s.second});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(WriteDataLog(buffer, store));
        QCOMPARE(buffer.data(), text);
    }

    void instrumentTermMatchesIdWithoutFlags() {
        TInstrumentTerm term;
        term.NachrichtenID = 0x123;
        int32_t value = -1;
        TNachricht other = Message(0x124, {0x12, 0x34});
        QCOMPARE(term.Evaluate(other, value), TInstrumentTerm::TResult::Ignored);
        for (uint8_t flags : {uint8_t(0), MsgFlagExtended, MsgFlagRemote}) {
            TNachricht msg = Message(0x123, {0x12, 0x34}, 0, flags);
            QCOMPARE(term.Evaluate(msg, value), TInstrumentTerm::TResult::Value);
            QCOMPARE(value, flags == MsgFlagRemote ? 0 : 4660); // a remote frame carries no data
        }
        // Bytes past the DLC are 0 in the record and reach the term as such.
        term.Term = QStringLiteral("d7 + d2");
        TNachricht shortMsg = Message(0x123, {9});
        QCOMPARE(term.Evaluate(shortMsg, value), TInstrumentTerm::TResult::Value);
        QCOMPARE(value, 0);
        term.Term = QStringLiteral("d0 / d1");
        TNachricht zero = Message(0x123, {5, 0});
        QCOMPARE(term.Evaluate(zero, value), TInstrumentTerm::TResult::Failed);
        QCOMPARE(term.FailureText(),
                 QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:\r\nDivision durch 0."));
    }

    void checkTerm_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("default") << "(d0 << 8) + d1" << true << "" << 0 << 0;
        // Failures the interpreter records no message for get a reason all the same.
        const QString noOperand = QStringLiteral("Ein Operand fehlt (leerer Term, Vorzeichen, zwei "
                                                 "Operatoren hintereinander oder leere Klammern).");
        QTest::newRow("divides by a byte")
            << "1000/d0" << false << "Division durch 0, wenn alle Datenbytes 0 sind (d0 bis d63 = 0)." << 0
            << 0;
        QTest::newRow("quotient too big")
            << "(0x80000000) / (0 - 1)" << false << "Der Quotient passt nicht in 32 Bit (-2147483648 / -1)."
            << 0 << 0;
        QTest::newRow("empty") << "" << false << noOperand << 0 << 0;
        QTest::newRow("leading minus") << "-5" << false << noOperand << 0 << 0;
        QTest::newRow("too deep") << QString(3000, QLatin1Char('(')) + "1" + QString(3000, QLatin1Char(')'))
                                  << false << "Der Term ist zu lang oder zu tief geschachtelt." << 0 << 0;
        QTest::newRow("unknown name")
            << "d0 + speed" << false << "Syntax Fehler, Variable \"speed\" unbekannt." << 5 << 5;
        QTest::newRow("bad number") << "  12a" << false << "Syntax Fehler, \"12a\" ist keine gültige Zahl."
                                    << 2 << 3;
    }
    void checkTerm() {
        QFETCH(QString, term);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, start);
        QFETCH(int, length);
        QString text;
        int selStart = -1, selLength = -1;
        QCOMPARE(CheckTerm(term, text, selStart, selLength), ok);
        if (!ok)
            QCOMPARE(text, QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n") + message);
        QCOMPARE(selStart, start);
        QCOMPARE(selLength, length);
    }

    // Colour boxes name the colours in the interface's language; every
    // listed colour has a name of its own, never the value's hex form.
    void colourCaptions() {
        QCOMPARE(ColorCaption(0xFFFFFF), QStringLiteral("Weiß"));
        QCOMPARE(ColorCaption(0x008000), QStringLiteral("Grün"));
        QCOMPARE(ColorCaption(0xFFFF00), QStringLiteral("Aqua"));
        QCOMPARE(ColorCaption(0x8000000F), QStringLiteral("Schaltfläche"));
        QCOMPARE(ColorCaption(0x123456), QStringLiteral("$00123456"));
        QSet<QString> names;
        for (const auto list : {&StandardColorNames, &SystemColorNames}) {
            int count = 0;
            const TColorName* colors = list(count);
            for (int i = 0; i < count; ++i) {
                const QString name = ColorCaption(colors[i].Value);
                QVERIFY2(!name.startsWith(QLatin1Char('$')), colors[i].Name);
                names.insert(name);
            }
        }
        QCOMPARE(names.size(), 20 + 27);
    }
};

QTEST_GUILESS_MAIN(TestInstrumentLogic)
#include "tst_instrument_logic.moc"
