#include "instruments/core/InstrumentTerm.h"

#include <QCoreApplication>

const char* const DefaultInstrumentTerm = "(d0 << 8) + d1";

QString TermFailureReason(const TIntTerm& interpreter) {
    if (!interpreter.GetErrorText().isEmpty())
        return interpreter.GetErrorText();
    switch (interpreter.SilentFailure()) {
    case TIntTerm::TSilentFailure::ZeroDivisor:
        return QCoreApplication::translate("InstrumentTerm", "Division durch 0.");
    case TIntTerm::TSilentFailure::QuotientOverflow:
        return QCoreApplication::translate("InstrumentTerm",
                                           "Der Quotient passt nicht in 32 Bit (-2147483648 / -1).");
    case TIntTerm::TSilentFailure::TooComplex:
        return QCoreApplication::translate("InstrumentTerm",
                                           "Der Term ist zu lang oder zu tief geschachtelt.");
    case TIntTerm::TSilentFailure::EmptyOperand:
    case TIntTerm::TSilentFailure::None:
        break;
    }
    return QCoreApplication::translate("InstrumentTerm",
                                       "Ein Operand fehlt (leerer Term, Vorzeichen, zwei Operatoren "
                                       "hintereinander oder leere Klammern).");
}

QString TermFailureText(const TIntTerm& interpreter) {
    return QCoreApplication::translate("TIntTerm", TermErrorPrefix) + QStringLiteral("\r\n") +
           TermFailureReason(interpreter);
}

TInstrumentTerm::TResult TInstrumentTerm::Evaluate(const TNachricht& msg, int32_t& value) {
    if (msg.Id != NachrichtenID || !Channel.Takes(msg.Channel))
        return TResult::Ignored;
    FVariablen.Set(msg.Data, msg.Length);
    return FInterpreter.Evaluate(Term, FVariablen.Vars(), value) ? TResult::Value : TResult::Failed;
}

QString CheckTermReason(const QString& term, int& selectionStart, int& selectionLength) {
    TIntTerm interpreter;
    const VarArray variables = MakeDataVariables();
    int32_t value = 0;
    selectionStart = 0;
    selectionLength = 0;
    if (interpreter.Evaluate(term, variables, value))
        return QString();
    int32_t pos = 0, len = 0;
    if (interpreter.GetError(pos, len) && pos > 0) {
        selectionStart = pos - 1;
        selectionLength = len;
    }
    QString reason = TermFailureReason(interpreter);
    // The check runs with every data byte 0; a divisor made of data bytes is
    // 0 there even when the frames seen so far give a value.
    if (interpreter.SilentFailure() == TIntTerm::TSilentFailure::ZeroDivisor)
        reason = QCoreApplication::translate(
            "InstrumentTerm", "Division durch 0, wenn alle Datenbytes 0 sind (d0 bis d63 = 0).");
    return reason;
}

bool CheckTerm(const QString& term, QString& failureText, int& selectionStart, int& selectionLength) {
    const QString reason = CheckTermReason(term, selectionStart, selectionLength);
    if (reason.isEmpty())
        return true;
    failureText = QCoreApplication::translate("TIntTerm", TermErrorPrefix) + QStringLiteral("\r\n") + reason;
    return false;
}
