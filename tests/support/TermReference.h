#pragma once
// A second evaluator of calculation terms for tests and fuzzing: plain
// recursion that copies every sub-term. The interpreter avoids copies, keeps
// its own stack and skips searches it can prove useless; both must agree on
// value and error.

#include "instruments/core/IntegerTerm.h"

#include <QString>
#include <cctype>

namespace TermReference {

inline const QString UnknownVariable = QStringLiteral("Syntax Fehler, Variable \"%1\" unbekannt.");
inline const QString BadNumber = QStringLiteral("Syntax Fehler, \"%1\" ist keine gültige Zahl.");
inline const QString NotOpened = QStringLiteral("Klammer nicht geöffnet.");
inline const QString NotClosed = QStringLiteral("Öffnende Klammer gefunden, die nicht geschlossen wird.");

struct Evaluator {
    const VarArray* Vars = nullptr;
    int32_t Pos = 0;
    int32_t Len = 0;
    QString Text;

    struct Failure {};

    // The whole term; false on failure, with Pos, Len and Text as recorded.
    bool Evaluate(const QString& term, int32_t& value) {
        try {
            value = Part(term, 1);
            return true;
        } catch (const Failure&) {
            return false;
        }
    }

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
            if (depth == 0 && QStringView(t).mid(i - 1).startsWith(op))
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

} // namespace TermReference
