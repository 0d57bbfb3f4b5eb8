#include "instruments/core/InstrumentTerm.h"

const char* const DefaultInstrumentTerm = "(d0 << 8) + d1";

QString TermFailureText(const TIntTerm& interpreter) {
    return QString::fromUtf8(TermErrorPrefix) + QStringLiteral("\r\n") + interpreter.GetErrorText();
}

TInstrumentTerm::TResult TInstrumentTerm::Evaluate(const TNachricht& msg, int32_t& value) {
    if (msg.Id != NachrichtenID)
        return TResult::Ignored;
    SetDataVariables(FVariablen, msg.Data);
    return FInterpreter.Evaluate(Term, FVariablen, value) ? TResult::Value : TResult::Failed;
}

bool CheckTerm(const QString& term, QString& failureText, int& selectionStart, int& selectionLength) {
    TIntTerm interpreter;
    const VarArray variables = MakeDataVariables();
    int32_t value = 0;
    selectionStart = 0;
    selectionLength = 0;
    if (interpreter.Evaluate(term, variables, value))
        return true;
    failureText = TermFailureText(interpreter);
    int32_t pos = 0, len = 0;
    if (interpreter.GetError(pos, len) && pos > 0) {
        selectionStart = pos - 1;
        selectionLength = len;
    }
    return false;
}
