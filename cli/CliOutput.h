#pragma once
// Output and exit statuses shared by the commands of can-quarvel-log.

#include <QString>
#include <cstdio>

enum { ExitOk = 0, ExitErrors = 1, ExitUnreadable = 2 };

inline void PrintLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

// "can-quarvel-log: ..." on standard error.
inline void SayError(const QString& text) {
    PrintLine(stderr, QStringLiteral("can-quarvel-log: ") + text);
}

// The usage of every command on standard error (main.cpp).
void PrintUsage();
// A wrong command line: why, the usage, exit status 2.
inline int CliUsageError(const QString& text) {
    SayError(text);
    PrintUsage();
    return ExitUnreadable;
}
