#pragma once
// What a term gives for the last frame of an identifier, for the
// configuration dialogs to show under the term while it is typed.

#include "app/core/Nachricht.h"
#include "signals/core/SignalCodec.h"

#include <QString>
#include <cstdint>

struct TTermPreview {
    enum class TKind { NoFrame, Value, Failed };
    TKind Kind = TKind::NoFrame;
    int32_t Value = 0;
    int32_t ErrorPos = 0; // 1-based, as the interpreter reports it; 0 when it names none
    int32_t ErrorLen = 0;
    QString ErrorText; // the interpreter's message
};

// First the check OK makes (every data byte 0), then the term over the
// identifier's last frame (frame: null when none has come).
TTermPreview PreviewTerm(const QString& term, const TNachricht* frame);

// The German line the dialogs show.
QString PreviewText(const TTermPreview& preview);

// The line for an instrument bound to a signal: its value in the last frame
// of its message (the value-table text with the number), or that no frame
// came (frameSeen false) or the last one does not carry it (value null).
QString SignalPreviewText(const TSignal& signal, bool frameSeen, const TSignalValue* value);
