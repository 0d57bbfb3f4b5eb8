#include "signals/core/SignalDatabase.h"

#include <QCoreApplication>

int TMessage::SignalIndex(QStringView name) const {
    for (std::size_t i = 0; i < Signals.size(); ++i)
        if (Signals[i].Name == name)
            return int(i);
    return -1;
}

QString TDiagnostic::ToString() const {
    const QString where = Line > 0 ? QStringLiteral("%1:%2").arg(File).arg(Line) : File;
    return (Severity == Error ? QCoreApplication::translate("TDiagnostic", "%1: Fehler: %2")
                              : QCoreApplication::translate("TDiagnostic", "%1: Warnung: %2"))
        .arg(where, Text);
}
