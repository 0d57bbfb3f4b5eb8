#include "instruments/core/IntegerTerm.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

const uint8_t SampleBytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

const QString UnknownVariable = QStringLiteral("Syntax Fehler, Variable \"%1\" unbekannt.");
const QString BadNumber = QStringLiteral("Syntax Fehler, \"%1\" ist keine gültige Zahl.");
const QString NotOpened = QStringLiteral("Klammer nicht geöffnet.");
const QString NotClosed = QStringLiteral("Öffnende Klammer gefunden, die nicht geschlossen wird.");

// A plain recursive evaluator that copies every sub-term, written straight
// from the language's definition. The interpreter avoids copies and skips
// searches it can prove useless; both must agree on value and error.
struct Reference {
    const VarArray* Vars = nullptr;
    int32_t Pos = 0;
    int32_t Len = 0;
    QString Text;

    struct Failure {};

    [[noreturn]] void Error(const QString& message, int pos, int len) {
        Pos = pos;
        Len = len;
        Text = message;
        throw Failure();
    }

    int FindOp(const QString& t, const QString& op, int offset) {
        int depth = 0, openPos = 0;
        for (int i = 1; i <= t.size(); ++i) {
            const QChar c = t[i - 1];
            if (c == u'(') {
                if (depth == 0)
                    openPos = i;
                ++depth;
            }
            if (c == u')' && --depth < 0)
                Error(NotOpened, offset + i - 1, 1);
            if (depth == 0 && t.mid(i - 1).startsWith(op))
                return i;
        }
        if (depth > 0)
            Error(NotClosed, offset + openPos - 1, 1);
        return 0;
    }

    int32_t Part(QString t, int offset) {
        int lead = 0;
        while (lead < t.size() && t[lead].unicode() <= 32)
            ++lead;
        offset += lead;
        t = t.mid(lead);
        while (!t.isEmpty() && t.back().unicode() <= 32)
            t.chop(1);
        if (t.isEmpty())
            throw Failure();
        static const char* const ops[] = {"+", "-", "*", "/", ">>", "<<", "&", "|", "~"};
        for (int k = 0; k < 9; ++k) {
            const QString op = QLatin1String(ops[k]);
            const int p = FindOp(t, op, offset);
            if (p > 0) {
                const uint32_t l = uint32_t(Part(t.left(p - 1), offset));
                const uint32_t r = uint32_t(Part(t.mid(p - 1 + op.size()), offset + p + op.size() - 1));
                switch (k) {
                case 0:
                    return int32_t(l + r);
                case 1:
                    return int32_t(l - r);
                case 2:
                    return int32_t(l * r);
                case 3:
                    if (r == 0 || (l == 0x80000000u && r == 0xFFFFFFFFu))
                        throw Failure();
                    return int32_t(l) / int32_t(r);
                case 4:
                    return int32_t(l >> (r & 31));
                case 5:
                    return int32_t(l << (r & 31));
                case 6:
                    return int32_t(l & r);
                case 7:
                    return int32_t(l | r);
                default:
                    return int32_t(l ^ r);
                }
            }
        }
        if (t.startsWith(u'(') && t.endsWith(u')'))
            return Part(t.mid(1, t.size() - 2), offset + 1);
        const char16_t c = t[0].unicode();
        auto isAlpha = [](char16_t ch) { return (ch | 32) >= u'a' && (ch | 32) <= u'z'; };
        if (isAlpha(c) || c == u'_') {
            int n = 1;
            while (n < t.size() && (isAlpha(t[n].unicode()) || t[n] == u'_' || t[n].isDigit()))
                ++n;
            const QString name = t.left(n);
            for (const VarRec& v : *Vars)
                if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
                    return v.Value;
            Error(UnknownVariable.arg(name), offset, n);
        }
        if (c >= u'0' && c <= u'9') {
            bool ok = false;
            qulonglong v = 0;
            if (t.size() > 2 && (t.startsWith(u"0x") || t.startsWith(u"0X"))) {
                const QString digits = t.mid(2);
                bool allHex = true;
                for (QChar d : digits)
                    allHex = allHex && isxdigit(d.toLatin1());
                v = digits.toULongLong(&ok, 16);
                ok = ok && allHex && v <= 0xFFFFFFFFull;
            } else {
                bool allDigits = true;
                for (QChar d : t)
                    allDigits = allDigits && d >= u'0' && d <= u'9';
                v = t.toULongLong(&ok, 10);
                ok = ok && allDigits && v <= 0x7FFFFFFFull;
            }
            if (!ok)
                Error(BadNumber.arg(t), offset, int(t.size()));
            return int32_t(uint32_t(v));
        }
        return 0;
    }
};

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
    VarArray vars = MakeDataVariables(SampleBytes);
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
    QTest::newRow("d8") << "d8" << UnknownVariable.arg("d8") << 1 << 2;
    QTest::newRow("two blanks d9") << "  d9" << UnknownVariable.arg("d9") << 3 << 2;
    QTest::newRow("( d9)") << "( d9)" << UnknownVariable.arg("d9") << 3 << 2;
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
    QTest::newRow("bracket error behind +") << "d9 + d0)" << UnknownVariable.arg("d9") << 1 << 2;
    QTest::newRow("left fails first") << "d9 + d10" << UnknownVariable.arg("d9") << 1 << 2;
    QTest::newRow("-5") << "-5" << QString() << 0 << 0;
    QTest::newRow("d0+") << "d0+" << QString() << 0 << 0;
    QTest::newRow("d0*/2") << "d0*/2" << QString() << 0 << 0;
    QTest::newRow("()") << "()" << QString() << 0 << 0;
    QTest::newRow("empty") << "" << QString() << 0 << 0;
    QTest::newRow("blank") << " \t " << QString() << 0 << 0;
    QTest::newRow("1/0") << "1/0" << QString() << 0 << 0;
    QTest::newRow("divide by zero variable") << "d0 / zero" << QString() << 0 << 0;
    QTest::newRow("quotient overflow") << "0x80000000/0xFFFFFFFF" << QString() << 0 << 0;
    QTest::newRow("division fails before later error") << "(1/0) + d9" << QString() << 0 << 0;
}

void TestIntTerm::failures() {
    QFETCH(QString, term);
    QFETCH(QString, message);
    QFETCH(int, pos);
    QFETCH(int, len);
    VarArray vars = MakeDataVariables(SampleBytes);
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
    const VarArray vars = MakeDataVariables(SampleBytes);
    TIntTerm t;
    int32_t value = 0;
    QVERIFY(!t.Evaluate(QStringLiteral("d9"), vars, value));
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
    VarArray vars = MakeDataVariables();
    QCOMPARE(vars.size(), size_t(8));
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(vars[i].Name, QStringLiteral("d%1").arg(i));
        QCOMPARE(vars[i].Value, 0);
    }
    SetDataVariables(vars, SampleBytes);
    QCOMPARE(vars[7].Value, 0xF0);
    QCOMPARE(QString::fromLatin1(TermErrorPrefix),
             QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:"));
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
    const VarArray vars = MakeDataVariables(SampleBytes);
    TIntTerm t;
    int32_t value = 0;
    QCOMPARE(t.Evaluate(term, vars, value), succeeds);
    if (succeeds)
        QCOMPARE(value, expected);
}

void TestIntTerm::agreesWithPlainRecursion() {
    static const char* const pieces[] = {"d0", "d1", "D2", "d9", "0", "7", "0x", "0xF", "12a", "$1",
                                         "(",  ")",  "(",  ")",  "+", "-", "*",  "/",   ">>",  "<<",
                                         ">",  "&",  "|",  "~",  " ", " ", "_",  "\t",  "<",   "\xE4"};
    const VarArray vars = MakeDataVariables(SampleBytes);
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 20000; ++round) {
        QString term;
        const int count = rng.bounded(1, 24);
        for (int i = 0; i < count; ++i)
            term += QLatin1String(pieces[rng.bounded(int(std::size(pieces)))]);

        Reference ref;
        ref.Vars = &vars;
        bool refOk = true;
        int32_t refValue = 0;
        try {
            refValue = ref.Part(term, 1);
        } catch (const Reference::Failure&) {
            refOk = false;
        }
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
