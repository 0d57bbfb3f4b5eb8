#include "instruments/core/IntegerTerm.h"
#include "tests/support/TermReference.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

const uint8_t SampleBytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

using TermReference::BadNumber;
using TermReference::NotClosed;
using TermReference::NotOpened;
using TermReference::UnknownVariable;
using Reference = TermReference::Evaluator;

} // namespace

class TestIntTerm : public QObject {
    Q_OBJECT

private slots:
    void results_data();
    void results();
    void failures_data();
    void failures();
    void errorClearedByNextEvaluation();
    void variableLookup();
    void dataVariables();
    void dataBytes_data();
    void dataBytes();
    void deepAndLongTerms_data();
    void deepAndLongTerms();
    void agreesWithPlainRecursion();
};

void TestIntTerm::results_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("expected");
    // The worked example, the reference table, then exactness of operations.
    QTest::newRow("worked example") << "(d0 << 8) + d1" << 0x1234;
    QTest::newRow("D1") << "D1" << 52;
    QTest::newRow("10-3-2") << "10-3-2" << 9;
    QTest::newRow("100/10/5") << "100/10/5" << 50;
    QTest::newRow("3*5/2") << "3*5/2" << 6;
    QTest::newRow("2*3+4") << "2*3+4" << 10;
    QTest::newRow("d0 - d1 + d2") << "d0 - d1 + d2" << 52;
    QTest::newRow("d0 + d1 - d2") << "d0 + d1 - d2" << -16;
    QTest::newRow("d0 & 0x0F * 2") << "d0 & 0x0F * 2" << 4;
    QTest::newRow("d0 | d1 & 0xF0") << "d0 | d1 & 0xF0" << ((0x12 | 0x34) & 0xF0);
    QTest::newRow("d1 >> 4 << 4") << "d1 >> 4 << 4" << 52;
    QTest::newRow("(d1 >> 4) << 4") << "(d1 >> 4) << 4" << 48;
    QTest::newRow("d0 ~ 0xFF") << "d0 ~ 0xFF" << 237;
    QTest::newRow("0xFFFFFFFF") << "0xFFFFFFFF" << -1;
    QTest::newRow("$FF") << "$FF" << 0;
    QTest::newRow("d0 d1") << "d0 d1" << 18;
    QTest::newRow("hex lower") << "0x1f" << 31;
    QTest::newRow("hex upper") << "0X1F" << 31;
    QTest::newRow("hex leading zeros") << "0x000000001" << 1;
    QTest::newRow("decimal max") << "2147483647" << 2147483647;
    QTest::newRow("7/2") << "7/2" << 3;
    QTest::newRow("(0-7)/2") << "(0-7)/2" << -3;
    QTest::newRow("logical shift") << "0x80000000>>31" << 1;
    QTest::newRow("1<<32") << "1<<32" << 1;
    QTest::newRow("1<<33") << "1<<33" << 2;
    QTest::newRow("add wraps") << "0x7FFFFFFF+1" << int(0x80000000u);
    QTest::newRow("mul wraps") << "65536*65536" << 0;
    QTest::newRow("other first char") << "#3 + 2" << 2;
    QTest::newRow("non-ASCII letter") << QStringLiteral("ä1 + 1") << 1;
    QTest::newRow("single < is no operator") << "d0 < 5" << 18;
    QTest::newRow("^ is no operator") << "d0 ^ d1" << 18;
    QTest::newRow("blanks and tabs") << "\t( d2 )\t*\n2 " << 0xAC;
    QTest::newRow("nested brackets") << "((((d7))))" << 0xF0;
    QTest::newRow("underscore name") << "_x" << 7;
    QTest::newRow("quotient of minimum") << "0x80000000/2" << int(0xC0000000u);
}

void TestIntTerm::results() {
    QFETCH(QString, term);
    QFETCH(int, expected);
    VarArray vars = MakeDataVariables(SampleBytes, 8);
    vars.push_back({QStringLiteral("_x"), 7});
    TIntTerm t;
    int32_t value = 12345;
    QVERIFY2(t.Evaluate(term, vars, value), qPrintable(t.GetErrorText()));
    QCOMPARE(value, expected);
    int32_t pos = -1, len = -1;
    QVERIFY(!t.GetError(pos, len));
    QCOMPARE(pos, 0);
    QVERIFY(t.GetErrorText().isEmpty());
}

void TestIntTerm::failures_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("message"); // empty: failure without a message
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");
    QTest::newRow("d64") << "d64" << UnknownVariable.arg("d64") << 1 << 3;
    QTest::newRow("two blanks d99") << "  d99" << UnknownVariable.arg("d99") << 3 << 3;
    QTest::newRow("( d99)") << "( d99)" << UnknownVariable.arg("d99") << 3 << 3;
    QTest::newRow("long name") << "d0 + speed_2x" << UnknownVariable.arg("speed_2x") << 6 << 8;
    QTest::newRow("12a") << "12a" << BadNumber.arg("12a") << 1 << 3;
    QTest::newRow("2147483648") << "2147483648" << BadNumber.arg("2147483648") << 1 << 10;
    QTest::newRow("0x100000000") << "0x100000000" << BadNumber.arg("0x100000000") << 1 << 11;
    QTest::newRow("0x alone") << "0x" << BadNumber.arg("0x") << 1 << 2;
    QTest::newRow("blank inside number") << "d0 + 1 2" << BadNumber.arg("1 2") << 6 << 3;
    QTest::newRow("(d0") << "(d0" << NotClosed << 1 << 1;
    QTest::newRow("last open bracket at depth 0") << "(d0) + (d1 * (d2)" << NotClosed << 8 << 1;
    QTest::newRow("d0)") << "d0)" << NotOpened << 3 << 1;
    QTest::newRow("(d0)(d1)") << "(d0)(d1)" << NotOpened << 4 << 1;
    QTest::newRow("bracket error behind +") << "d99 + d0)" << UnknownVariable.arg("d99") << 1 << 3;
    QTest::newRow("left fails first") << "d99 + d100" << UnknownVariable.arg("d99") << 1 << 3;
    QTest::newRow("d99 inside 600 brackets")
        << QString(600, u'(') + "d99" + QString(600, u')') << UnknownVariable.arg("d99") << 601 << 3;
    QTest::newRow("stray bracket after 600 pairs")
        << QString(600, u'(') + "d0" + QString(601, u')') << NotOpened << 1203 << 1;
    QTest::newRow("-5") << "-5" << QString() << 0 << 0;
    QTest::newRow("d0+") << "d0+" << QString() << 0 << 0;
    QTest::newRow("d0*/2") << "d0*/2" << QString() << 0 << 0;
    QTest::newRow("()") << "()" << QString() << 0 << 0;
    QTest::newRow("empty") << "" << QString() << 0 << 0;
    QTest::newRow("blank") << " \t " << QString() << 0 << 0;
    QTest::newRow("1/0") << "1/0" << QString() << 0 << 0;
    QTest::newRow("divide by zero variable") << "d0 / zero" << QString() << 0 << 0;
    QTest::newRow("quotient overflow") << "0x80000000/0xFFFFFFFF" << QString() << 0 << 0;
    QTest::newRow("division fails before later error") << "(1/0) + d99" << QString() << 0 << 0;
}

void TestIntTerm::failures() {
    QFETCH(QString, term);
    QFETCH(QString, message);
    QFETCH(int, pos);
    QFETCH(int, len);
    VarArray vars = MakeDataVariables(SampleBytes, 8);
    vars.push_back({QStringLiteral("zero"), 0});
    TIntTerm t;
    int32_t value = 777;
    QVERIFY(!t.Evaluate(term, vars, value));
    QCOMPARE(value, 777);
    int32_t p = -1, l = -1;
    QCOMPARE(t.GetError(p, l), !message.isEmpty());
    QCOMPARE(t.GetErrorText(), message);
    QCOMPARE(p, pos);
    if (!message.isEmpty())
        QCOMPARE(l, len);
}

void TestIntTerm::errorClearedByNextEvaluation() {
    const VarArray vars = MakeDataVariables(SampleBytes, 8);
    TIntTerm t;
    int32_t value = 0;
    QVERIFY(!t.Evaluate(QStringLiteral("d99"), vars, value));
    QVERIFY(t.Evaluate(QStringLiteral("d1"), vars, value));
    int32_t p, l;
    QVERIFY(!t.GetError(p, l));
    QVERIFY(t.GetErrorText().isEmpty());
    QVERIFY(!t.Evaluate(QStringLiteral("1/0"), vars, value));
    QVERIFY(!t.GetError(p, l));
}

void TestIntTerm::variableLookup() {
    // First entry of a name wins; names match without ASCII case.
    const VarArray vars = {{QStringLiteral("Speed"), 1}, {QStringLiteral("SPEED"), 2}};
    TIntTerm t;
    int32_t value = 0;
    QVERIFY(t.Evaluate(QStringLiteral("speed"), vars, value));
    QCOMPARE(value, 1);
    QVERIFY(!t.Evaluate(QStringLiteral("d0"), VarArray(), value));
    int32_t p, l;
    QVERIFY(t.GetError(p, l));
    QCOMPARE(t.GetErrorText(), UnknownVariable.arg("d0"));
}

void TestIntTerm::dataVariables() {
    const VarArray vars = MakeDataVariables();
    QCOMPARE(vars.size(), size_t(64));
    for (int i = 0; i < 64; ++i) {
        QCOMPARE(vars[i].Name, QStringLiteral("d%1").arg(i));
        QCOMPARE(vars[i].Value, 0);
    }
    QCOMPARE(MakeDataVariables(SampleBytes, 8)[7].Value, 0xF0);
    QCOMPARE(QString::fromLatin1(TermErrorPrefix),
             QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:"));
}

// d0..d63 of frames of every kind of length; the bytes a frame does not
// have read 0, also after a longer frame filled them.
void TestIntTerm::dataBytes_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("expected");
    // Byte i of the long frame is 0x80 + i.
    QTest::newRow("d8 of 12 bytes") << "d8" << 12 << 0x88;
    QTest::newRow("D11 of 12 bytes") << "D11" << 12 << 0x8B;
    QTest::newRow("d12 past 12 bytes") << "d12" << 12 << 0;
    QTest::newRow("engine speed in bytes 40 and 41") << "(d40 << 8) + d41" << 64 << 0xA8A9;
    QTest::newRow("d63 of 64 bytes") << "d63" << 64 << 0xBF;
    QTest::newRow("d63 of 48 bytes") << "d63" << 48 << 0;
    QTest::newRow("d7 of a classic frame") << "d7" << 8 << 0x87;
    QTest::newRow("d8 of a classic frame") << "d8" << 8 << 0;
    QTest::newRow("d0 of an empty frame") << "d0 + d63" << 0 << 0;
    QTest::newRow("sum of all") << [] {
        QStringList all;
        for (int i = 0; i < 64; ++i)
            all << QStringLiteral("d%1").arg(i);
        return all.join(u'+');
    }() << 64 << (64 * 0x80 + 63 * 64 / 2);
}

void TestIntTerm::dataBytes() {
    QFETCH(QString, term);
    QFETCH(int, length);
    QFETCH(int, expected);
    uint8_t frame[64];
    for (int i = 0; i < 64; ++i)
        frame[i] = uint8_t(0x80 + i);
    // As one frame, and after a frame of all 64 bytes.
    TDataVariables vars;
    vars.Set(frame, 64);
    vars.Set(frame, length);
    TIntTerm t;
    int32_t value = -1;
    QVERIFY2(t.Evaluate(term, vars.Vars(), value), qPrintable(t.GetErrorText()));
    QCOMPARE(value, expected);
    QVERIFY(t.Evaluate(term, MakeDataVariables(frame, length), value));
    QCOMPARE(value, expected);
    // Names beyond the 64 bytes stay unknown; so does a leading zero.
    for (const char* unknown : {"d64", "d08", "d0x1"}) {
        QVERIFY(!t.Evaluate(QLatin1String(unknown), vars.Vars(), value));
        QCOMPARE(t.GetErrorText(), UnknownVariable.arg(QLatin1String(unknown)));
    }
}

void TestIntTerm::deepAndLongTerms_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("expected");
    const int n = 100000;
    QTest::newRow("100000 enclosing brackets") << QString(n, u'(') + u'1' + QString(n, u')') << false << 0;
    QString leftNested = QString(n, u'(') + u'1';
    for (int i = 0; i < n; ++i)
        leftNested += QStringLiteral("+1)");
    QTest::newRow("100000 left-nested sums") << leftNested << false << 0;
    QTest::newRow("100000 unclosed") << QString(n, u'(') << false << 0;
    // Anything a file value can hold (2,047 characters) evaluates, however deep.
    QTest::newRow("501 brackets around d0") << QString(501, u'(') + "d0" + QString(501, u')') << true << 0x12;
    QTest::newRow("1022 brackets around d0")
        << QString(1022, u'(') + "d0" + QString(1022, u')') << true << 0x12;
    QString sums = QString(511, u'(') + u'1';
    for (int i = 0; i < 511; ++i)
        sums += QStringLiteral("+1)");
    QTest::newRow("511 left-nested sums, 2045 characters") << sums << true << 512;
    QString mixed = QString(400, u'(') + "d1";
    for (int i = 0; i < 400; ++i)
        mixed += i % 2 ? QStringLiteral("-1)") : QStringLiteral("*2)");
    QTest::newRow("400 left-nested products and differences") << mixed << true << [] {
        uint32_t v = 0x34;
        for (int i = 0; i < 400; ++i)
            v = i % 2 ? v - 1 : v * 2;
        return int(v);
    }();
    // Long flat chains group to the right and must not recurse per operand.
    // Operands alternate d0 = 0x12 and d1 = 0x34.
    const struct {
        const char* Op;
        int Expected;
    } chains[] = {
        {"+", 5000 * (0x12 + 0x34)},
        {"-", 5000 * (0x12 - 0x34)}, // d0 - (d1 - (d0 - ...))
        {"~", 0},
        {"|", 0x36},
    };
    for (const auto& chain : chains) {
        QStringList parts;
        for (int i = 0; i < 10000; ++i)
            parts << QStringLiteral("d%1").arg(i % 2);
        QTest::newRow(qPrintable(QStringLiteral("10000 operands joined by %1").arg(chain.Op)))
            << parts.join(QLatin1String(chain.Op)) << true << chain.Expected;
    }
}

void TestIntTerm::deepAndLongTerms() {
    QFETCH(QString, term);
    QFETCH(bool, succeeds);
    QFETCH(int, expected);
    const VarArray vars = MakeDataVariables(SampleBytes, 8);
    TIntTerm t;
    int32_t value = 0;
    QCOMPARE(t.Evaluate(term, vars, value), succeeds);
    if (succeeds)
        QCOMPARE(value, expected);
}

void TestIntTerm::agreesWithPlainRecursion() {
    static const char* const pieces[] = {"d0", "d1", "D2", "d9", "d63", "d64", "0", "7",  "0x", "0xF", "12a",
                                         "$1", "(",  ")",  "(",  ")",   "+",   "-", "*",  "/",  ">>",  "<<",
                                         ">",  "&",  "|",  "~",  " ",   " ",   "_", "\t", "<",  "\xE4"};
    const VarArray vars = MakeDataVariables(SampleBytes, 8);
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 20000; ++round) {
        QString term;
        const int count = rng.bounded(1, 24);
        for (int i = 0; i < count; ++i)
            term += QLatin1String(pieces[rng.bounded(int(std::size(pieces)))]);

        Reference ref;
        ref.Vars = &vars;
        int32_t refValue = 0;
        const bool refOk = ref.Evaluate(term, refValue);
        TIntTerm t;
        int32_t value = 0;
        const bool ok = t.Evaluate(term, vars, value);
        int32_t p, l;
        t.GetError(p, l);
        const QByteArray what = "term: [" + term.toUtf8() + "]";
        QVERIFY2(ok == refOk, what.constData());
        if (ok)
            QVERIFY2(value == refValue, what.constData());
        QVERIFY2(t.GetErrorText() == ref.Text, what.constData());
        QVERIFY2(p == ref.Pos, what.constData());
        if (p > 0)
            QVERIFY2(l == ref.Len, what.constData());
    }
}

QTEST_APPLESS_MAIN(TestIntTerm)
#include "tst_intterm.moc"
