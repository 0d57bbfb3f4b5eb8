#pragma once
// The calculation term of one instrument window: which identifier it
// listens to, the term text and the interpreter with its variables, reused
// for every message.

#include "app/core/Nachricht.h"
#include "instruments/core/IntegerTerm.h"
#include "signals/core/ChannelChoice.h"

#include <QString>
#include <cstdint>

extern const char* const DefaultInstrumentTerm; // "(d0 << 8) + d1"

// Why the last evaluation failed: the interpreter's message, or for a
// failure without one a German reason of our own.
QString TermFailureReason(const TIntTerm& interpreter);
// The error box text: prefix, CR LF, the reason.
QString TermFailureText(const TIntTerm& interpreter);

class TInstrumentTerm {
public:
    enum class TResult { Ignored, Value, Failed };

    uint32_t NachrichtenID = 0;
    QString Term = QString::fromLatin1(DefaultInstrumentTerm);
    // Frames of this channel only, or of any (the default).
    TChannelChoice Channel;

    // Ignored when the identifier differs (flags take no part) or the frame
    // is on another channel; otherwise evaluates the term over the frame's
    // data bytes (d0..d63, 0 past its length).
    TResult Evaluate(const TNachricht& msg, int32_t& value);
    // Text for the error box after a failure.
    QString FailureText() const { return TermFailureText(FInterpreter); }

private:
    TDataVariables FVariablen;
    TIntTerm FInterpreter;
};

// The configuration dialogs' check: the term over d0..d63 = 0. On failure
// gives the error box text and the part of the term to select (0-based
// start; length 0 selects nothing).
bool CheckTerm(const QString& term, QString& failureText, int& selectionStart, int& selectionLength);
// The same check's reason alone; empty when the term passes.
QString CheckTermReason(const QString& term, int& selectionStart, int& selectionLength);
