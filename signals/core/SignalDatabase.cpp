#include "signals/core/SignalDatabase.h"

int TMessage::SignalIndex(QStringView name) const {
    for (std::size_t i = 0; i < Signals.size(); ++i)
        if (Signals[i].Name == name)
            return int(i);
    return -1;
}

QString TDiagnostic::ToString() const {
    const QString where = Line > 0 ? QStringLiteral("%1:%2").arg(File).arg(Line) : File;
    return QStringLiteral("%1: %2: %3")
        .arg(where, Severity == Error ? QStringLiteral("error") : QStringLiteral("warning"), Text);
}
