#include "instruments/core/TermPreview.h"

#include "instruments/core/InstrumentTerm.h"
#include "instruments/core/IntegerTerm.h"
#include "signals/core/SignalText.h"

#include <QCoreApplication>

TTermPreview PreviewTerm(const QString& term, const TNachricht* frame) {
    TTermPreview p;
    // OK's check (every data byte 0) comes first: the preview never shows a
    // value for a term that OK then refuses.
    int start = 0, length = 0;
    const QString refused = CheckTermReason(term, start, length);
    if (!refused.isEmpty()) {
        p.Kind = TTermPreview::TKind::Failed;
        p.ErrorText = refused;
        p.ErrorPos = length > 0 ? start + 1 : 0;
        p.ErrorLen = length;
        return p;
    }
    if (!frame)
        return p;
    TIntTerm interpreter;
    const VarArray variables = MakeDataVariables(frame->Data, frame->Length);
    if (interpreter.Evaluate(term, variables, p.Value)) {
        p.Kind = TTermPreview::TKind::Value;
        return p;
    }
    p.Kind = TTermPreview::TKind::Failed;
    p.ErrorText = TermFailureReason(interpreter);
    if (!interpreter.GetError(p.ErrorPos, p.ErrorLen))
        p.ErrorPos = p.ErrorLen = 0;
    return p;
}

QString PreviewText(const TTermPreview& preview) {
    switch (preview.Kind) {
    case TTermPreview::TKind::NoFrame:
        return QCoreApplication::translate("TermPreview",
                                           "Vorschau: noch keine Nachricht mit dieser ID empfangen");
    case TTermPreview::TKind::Value:
        return QCoreApplication::translate("TermPreview", "Vorschau (letzte Nachricht): %1")
            .arg(preview.Value);
    case TTermPreview::TKind::Failed:
        break;
    }
    if (preview.ErrorPos > 0)
        return QCoreApplication::translate("TermPreview", "Fehler bei Zeichen %1: %2")
            .arg(preview.ErrorPos)
            .arg(preview.ErrorText);
    return QCoreApplication::translate("TermPreview", "Fehler: %1").arg(preview.ErrorText);
}

QString SignalPreviewText(const TSignal& signal, bool frameSeen, const TSignalValue* value) {
    if (!frameSeen)
        return QCoreApplication::translate("TermPreview",
                                           "Vorschau: noch keine Nachricht mit dieser ID empfangen");
    if (!value)
        return QCoreApplication::translate("TermPreview",
                                           "Vorschau: die letzte Nachricht dieser ID trägt das Signal nicht");
    const QString physical = PhysicalText(signal, value->Phys, value->Raw);
    const QString* label = LabelOf(signal, value->Raw);
    return QCoreApplication::translate("TermPreview", "Vorschau (letzte Nachricht): %1")
        .arg(label ? QStringLiteral("%1 (%2)").arg(*label, physical) : physical);
}
