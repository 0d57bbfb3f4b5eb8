#pragma once
// Integer calculation terms over named variables ("(d0 << 8) + d1").

#include <QString>
#include <cstdint>
#include <vector>

struct VarRec {
    QString Name;
    int32_t Value = 0;
};
using VarArray = std::vector<VarRec>;

// The data bytes a term can name: "d0".."d63", as many as a CAN FD frame has.
constexpr int DataVariableCount = 64;

// Builds the variables "d0".."d63" from a frame's length data bytes (at
// most 64; nullptr: all 0); a byte the frame does not have is 0.
VarArray MakeDataVariables(const uint8_t* data = nullptr, int length = 0);

// "d0".."d63" for the frames one term is evaluated over, one after
// another: a frame writes its bytes and clears only the bytes a longer
// frame before it left.
class TDataVariables {
public:
    void Set(const uint8_t* data, int length);
    const VarArray& Vars() const { return FVars; }

private:
    VarArray FVars = MakeDataVariables();
    int FFilled = 0; // d0..d(FFilled-1) may be other than 0
};

extern const char* const TermErrorPrefix; // "Im Berechnungs Term ist ein Fehler aufgetretten:"

class TIntTerm {
public:
    // Evaluates the term. Returns false on failure (the recorded error, if
    // any, is in GetError/GetErrorText); value is set only on success.
    bool Evaluate(const QString& term, const VarArray& vars, int32_t& value);

    // Position (1-based) and length of the recorded error; false if none.
    bool GetError(int32_t& pos, int32_t& len) const;
    QString GetErrorText() const;

    // Why a failure that records no message failed, so that no caller has
    // to show an error without a reason.
    enum class TSilentFailure { None, EmptyOperand, ZeroDivisor, QuotientOverflow, TooComplex };
    TSilentFailure SilentFailure() const { return FSilent; }

private:
    struct Pending {
        int32_t Left;
        int Operator;
    };
    // Where evaluation goes on once a left operand is known.
    struct Resume {
        qsizetype Begin; // the right side
        qsizetype End;
        int Operator;
        size_t Base; // FPending size of the split range
    };
    enum class FindResult { Found, NotFound, Failed };

    bool EvaluateRange(qsizetype begin, qsizetype end, int32_t& value);
    FindResult FindOperator(qsizetype begin, qsizetype end, int firstOp, int& op, qsizetype& pos);
    bool EvaluateOperand(qsizetype begin, qsizetype end, int32_t& value);
    bool TermError(const QString& message, qsizetype index, qsizetype length);

    const VarArray* FVariables = nullptr;
    int32_t FErrorPos = 0;
    int32_t FErrorLen = 0;
    QString FErrorText;
    TSilentFailure FSilent = TSilentFailure::None;

    // Per-call state: the term's characters, the operators whose right side
    // is still being evaluated and the splits whose left operand is (both
    // kept to avoid allocating per call), and the number of characters the
    // operator search may still look at.
    const QChar* FText = nullptr;
    std::vector<Pending> FPending;
    std::vector<Resume> FResume;
    int64_t FScanBudget = 0;
};
