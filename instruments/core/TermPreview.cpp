#include "instruments/core/TermPreview.h"

#include "instruments/core/IntegerTerm.h"

TTermPreview PreviewTerm(const QString& term, const TNachricht* frame) {
    TTermPreview p;
    if (!frame)
        return p;
    TIntTerm interpreter;
    const VarArray variables = MakeDataVariables(frame->Data);
    if (interpreter.Evaluate(term, variables, p.Value)) {
        p.Kind = TTermPreview::TKind::Value;
        return p;
    }
    p.Kind = TTermPreview::TKind::Failed;
    p.ErrorText = interpreter.GetErrorText();
    if (!interpreter.GetError(p.ErrorPos, p.ErrorLen))
        p.ErrorPos = p.ErrorLen = 0;
    return p;
}

QString PreviewText(const TTermPreview& preview) {
    switch (preview.Kind) {
    case TTermPreview::TKind::NoFrame:
        return QStringLiteral("Vorschau: noch keine Nachricht mit dieser ID empfangen");
    case TTermPreview::TKind::Value:
        return QStringLiteral("Vorschau (letzte Nachricht): %1").arg(preview.Value);
    case TTermPreview::TKind::Failed:
        break;
    }
    if (preview.ErrorPos > 0)
        return QStringLiteral("Fehler bei Zeichen %1: %2").arg(preview.ErrorPos).arg(preview.ErrorText);
    // Some failures carry no message (a zero divisor, an empty operand):
    // the error box shows its first line alone then, and so does this.
    if (preview.ErrorText.isEmpty())
        return QString::fromUtf8(TermErrorPrefix);
    return QStringLiteral("Fehler: %1").arg(preview.ErrorText);
}
