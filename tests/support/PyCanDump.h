#pragma once
// What python-can reads from a log, for the tests that check our files with
// an independent reader: tests/logfiles/pycan_dump.py prints one message a
// line, "us channel rx|tx id ext|std kind body", us after the first.

#include "frames/CanFrame.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The line pycan_dump.py prints for f, usAfter the first message. python-can
// reads a CAN FD line of ASC without bytes as a remote frame.
inline QString PyCanLine(const TCanFrame& f, int64_t usAfter, bool asc) {
    const bool remote = f.Remote() || (asc && f.Fd() && f.Length == 0);
    QString kind = remote ? QStringLiteral("remote") : QStringLiteral("data");
    if (f.Fd())
        kind += QStringLiteral("-fd") + ((f.Flags & MsgFlagBrs) ? QStringLiteral("-brs") : QString()) +
                ((f.Flags & MsgFlagEsi) ? QStringLiteral("-esi") : QString());
    const QString body =
        remote ? QString::number(f.Dlc)
               : QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(f.Data), f.Length).toHex().toUpper());
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(usAfter)
        .arg(f.Channel)
        .arg((f.Flags & MsgFlagTx) ? QStringLiteral("tx") : QStringLiteral("rx"))
        .arg(QString::number(f.Id, 16).toUpper(),
             f.Extended() ? QStringLiteral("ext") : QStringLiteral("std"), kind, body);
}

inline QStringList PyCanDump(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/pycan_dump.py"), path});
    if (!python.waitForFinished(120000) || python.exitCode() != 0)
        qWarning("python-can: %s", python.readAllStandardError().constData());
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
