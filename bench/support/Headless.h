#pragma once
// Benchmarks that create widgets run without a display: on the offscreen
// platform unless the caller chose another.

#include <QByteArray>
#include <QtGlobal>

inline void RunHeadless() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
