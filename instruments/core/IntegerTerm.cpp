#include "IntegerTerm.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <limits>

const char* const TermErrorPrefix =
    QT_TRANSLATE_NOOP("TIntTerm", "Im Berechnungs Term ist ein Fehler aufgetretten:");

namespace {

// The operators in binding order, loosest first; the search tries them in
// this order. The order is stated here only.
enum TOperator : int {
    OpAdd,
    OpSubtract,
    OpMultiply,
    OpDivide,
    OpShiftRight,
    OpShiftLeft,
    OpAnd,
    OpOr,
    OpXor,
    OperatorCount
};

struct OperatorInfo {
    char16_t First;
    char16_t Second; // 0 for one-character operators
    int Length;
};

// By TOperator.
constexpr OperatorInfo Operators[OperatorCount] = {
    {u'+', 0, 1},    {u'-', 0, 1}, {u'*', 0, 1}, {u'/', 0, 1}, {u'>', u'>', 2},
    {u'<', u'<', 2}, {u'&', 0, 1}, {u'|', 0, 1}, {u'~', 0, 1},
};

// The operator a character starts, OperatorCount for none.
constexpr std::array<int8_t, 128> OperatorByFirst = [] {
    std::array<int8_t, 128> table{};
    table.fill(OperatorCount);
    for (int op = 0; op < OperatorCount; ++op)
        table[Operators[op].First] = static_cast<int8_t>(op);
    return table;
}();

// Each pass of the evaluation loop takes up an operator, a bracket pair or an
// operand and scans at most the whole text, so a term of n characters scans
// at most n * (n + 1) characters: this budget lets every term that a file
// value can hold (2,047 characters) finish, and stops longer pathological
// ones from stalling the window.
constexpr int64_t ScanBudget = int64_t{2048} * 2049;

bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9');
}

char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool ParseLiteral(const QChar* s, qsizetype n, int32_t& value) {
    uint64_t v = 0;
    if (n > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        for (qsizetype i = 2; i < n; ++i) {
            const int d = HexDigit(s[i].unicode());
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull)
                return false;
        }
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
            if (v > 0x7FFFFFFFull)
                return false;
        }
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

enum class TCombine { Done, ZeroDivisor, QuotientOverflow };

TCombine Combine(int32_t left, int op, int32_t right, int32_t& result) {
    const auto l = static_cast<uint32_t>(left);
    const auto r = static_cast<uint32_t>(right);
    uint32_t v;
    switch (op) {
    case OpAdd:
        v = l + r;
        break;
    case OpSubtract:
        v = l - r;
        break;
    case OpMultiply:
        v = l * r;
        break;
    case OpDivide:
        if (right == 0)
            return TCombine::ZeroDivisor;
        if (left == std::numeric_limits<int32_t>::min() && right == -1)
            return TCombine::QuotientOverflow;
        result = left / right;
        return TCombine::Done;
    case OpShiftRight:
        v = l >> (r & 31);
        break;
    case OpShiftLeft:
        v = l << (r & 31);
        break;
    case OpAnd:
        v = l & r;
        break;
    case OpOr:
        v = l | r;
        break;
    default: // OpXor
        v = l ^ r;
        break;
    }
    result = static_cast<int32_t>(v);
    return TCombine::Done;
}

} // namespace

VarArray MakeDataVariables(const uint8_t* data, int length) {
    VarArray vars(DataVariableCount);
    const int given = data ? std::clamp(length, 0, DataVariableCount) : 0;
    for (int i = 0; i < DataVariableCount; ++i) {
        vars[size_t(i)].Name = QStringLiteral("d%1").arg(i);
        vars[size_t(i)].Value = i < given ? data[i] : 0;
    }
    return vars;
}

void TDataVariables::Set(const uint8_t* data, int length) {
    const int given = data ? std::clamp(length, 0, DataVariableCount) : 0;
    for (int i = 0; i < given; ++i)
        FVars[size_t(i)].Value = data[i];
    for (int i = given; i < FFilled; ++i)
        FVars[size_t(i)].Value = 0;
    FFilled = given;
}

bool TIntTerm::Evaluate(const QString& term, const VarArray& vars, int32_t& value) {
    FErrorPos = 0;
    FErrorLen = 0;
    FErrorText.clear();
    FSilent = TSilentFailure::None;
    FVariables = &vars;
    FText = term.constData();
    FScanBudget = ScanBudget;
    FPending.clear();
    FResume.clear();
    int32_t result;
    const bool ok = EvaluateRange(0, term.size(), result);
    FText = nullptr;
    if (ok)
        value = result;
    return ok;
}

bool TIntTerm::GetError(int32_t& pos, int32_t& len) const {
    pos = FErrorPos;
    len = FErrorLen;
    return FErrorPos > 0;
}

QString TIntTerm::GetErrorText() const {
    return FErrorText;
}

bool TIntTerm::TermError(const QString& message, qsizetype index, qsizetype length) {
    FErrorPos = static_cast<int32_t>(index + 1);
    FErrorLen = static_cast<int32_t>(length);
    FErrorText = message;
    return false;
}

// Operators group to the right, so "a op b op c" is a op (b op c). The left
// operand is evaluated first, completely; the right side and the contents of
// enclosing brackets are taken up by the same loop. A left operand that is
// itself a term is evaluated in place after its continuation (where the right
// side starts, which operator joins them) has gone onto FResume, so depth
// costs heap, never stack. The pending operators of a range are applied from
// the innermost outwards once its last operand is known, which keeps the
// order of evaluation and of failures of the nested form.
//
// firstOp skips operators that cannot be there: a split at operator k means
// the operators before k are absent at depth 0 of the whole text, so also of
// both parts, and the left part holds no k either. This keeps long flat terms
// linear.
bool TIntTerm::EvaluateRange(qsizetype begin, qsizetype end, int32_t& value) {
    size_t base = 0; // FPending entries below this belong to enclosing ranges
    int firstOp = 0;
    for (;;) {
        int32_t v = 0;
        for (;;) {
            while (begin < end && IsBlank(FText[begin]))
                ++begin;
            while (end > begin && IsBlank(FText[end - 1]))
                --end;
            if (begin == end) {
                FSilent = TSilentFailure::EmptyOperand;
                return false;
            }

            int found = 0;
            qsizetype pos = 0;
            const FindResult r = FindOperator(begin, end, firstOp, found, pos);
            if (r == FindResult::Failed)
                return false;
            if (r == FindResult::Found) {
                FResume.push_back({pos + Operators[found].Length, end, found, base});
                end = pos;
                firstOp = found + 1;
                base = FPending.size();
                continue;
            }
            if (FText[begin] == u'(' && FText[end - 1] == u')') {
                ++begin;
                --end;
                firstOp = 0;
                continue;
            }
            if (!EvaluateOperand(begin, end, v))
                return false;
            break;
        }
        while (FPending.size() > base) {
            const Pending p = FPending.back();
            FPending.pop_back();
            const TCombine c = Combine(p.Left, p.Operator, v, v);
            if (c != TCombine::Done) {
                FSilent = c == TCombine::ZeroDivisor ? TSilentFailure::ZeroDivisor
                                                     : TSilentFailure::QuotientOverflow;
                return false;
            }
        }
        if (FResume.empty()) {
            value = v;
            return true;
        }
        // v is the left operand of a split: go on with its right side.
        const Resume next = FResume.back();
        FResume.pop_back();
        FPending.push_back({v, next.Operator});
        begin = next.Begin;
        end = next.End;
        firstOp = next.Operator;
        base = next.Base;
    }
}

// One scan stands for the searches of the operators from firstOp on, in table
// order: the leftmost depth-0 occurrence of the first operator that has one.
// Only the first search can meet a bracket error (a search that runs through
// the whole text without one proves the brackets balanced), so an error
// counts only while firstOp itself has not been seen, and seeing it ends the
// scan because no later operator can win.
TIntTerm::FindResult TIntTerm::FindOperator(qsizetype begin, qsizetype end, int firstOp, int& op,
                                            qsizetype& pos) {
    if (FScanBudget < 0) {
        FSilent = TSilentFailure::TooComplex;
        return FindResult::Failed;
    }
    int best = OperatorCount;
    qsizetype bestPos = 0;
    int depth = 0;
    qsizetype openPos = 0;
    qsizetype i = begin;
    for (; i < end; ++i) {
        const char16_t c = FText[i].unicode();
        int k;
        switch (c) {
        case u'(':
            if (depth == 0)
                openPos = i;
            ++depth;
            continue;
        case u')':
            if (--depth < 0) {
                FScanBudget -= i - begin + 1;
                TermError(QCoreApplication::translate("TIntTerm", "Klammer nicht geöffnet."), i, 1);
                return FindResult::Failed;
            }
            continue;
        default:
            if (c >= OperatorByFirst.size() || OperatorByFirst[c] == OperatorCount)
                continue;
            k = OperatorByFirst[c];
            // A lone '>' or '<' is no operator.
            if (Operators[k].Second != 0 && !(i + 1 < end && FText[i + 1] == Operators[k].Second))
                k = OperatorCount;
            break;
        }
        if (depth == 0 && k >= firstOp && k < best) {
            best = k;
            bestPos = i;
            if (k == firstOp)
                break;
        }
    }
    FScanBudget -= i - begin;
    if (best == firstOp && best < OperatorCount) {
        op = best;
        pos = bestPos;
        return FindResult::Found;
    }
    if (depth > 0) {
        TermError(
            QCoreApplication::translate("TIntTerm", "Öffnende Klammer gefunden, die nicht geschlossen wird."),
            openPos, 1);
        return FindResult::Failed;
    }
    if (best == OperatorCount)
        return FindResult::NotFound;
    op = best;
    pos = bestPos;
    return FindResult::Found;
}

bool TIntTerm::EvaluateOperand(qsizetype begin, qsizetype end, int32_t& value) {
    const QChar* s = FText + begin;
    const char16_t first = s[0].unicode();
    if (IsNameStart(first)) {
        qsizetype n = 1;
        while (begin + n < end && IsNameChar(s[n].unicode()))
            ++n;
        for (const VarRec& var : *FVariables) {
            if (var.Name.size() != n)
                continue;
            const QChar* name = var.Name.constData();
            qsizetype i = 0;
            while (i < n && AsciiLower(name[i].unicode()) == AsciiLower(s[i].unicode()))
                ++i;
            if (i == n) {
                value = var.Value;
                return true;
            }
        }
        return TermError(QCoreApplication::translate("TIntTerm", "Syntax Fehler, Variable \"%1\" unbekannt.")
                             .arg(QString(s, n)),
                         begin, n);
    }
    if (first >= u'0' && first <= u'9') {
        if (ParseLiteral(s, end - begin, value))
            return true;
        return TermError(
            QCoreApplication::translate("TIntTerm", "Syntax Fehler, \"%1\" ist keine gültige Zahl.")
                .arg(QString(s, end - begin)),
            begin, end - begin);
    }
    value = 0;
    return true;
}
