// can-quarvel-log: decodes candump logs with a CAN database, and checks
// databases.
//   can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]
//   can-quarvel-log check DATABASE.dbc

#include "cli/core/LogFormat.h"
#include "cli/core/LogInput.h"
#include "signals/core/DbcReader.h"

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char* const Usage = "usage: can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]\n"
                          "       can-quarvel-log check DATABASE.dbc\n";

enum { ExitOk = 0, ExitErrors = 1, ExitUnreadable = 2 };

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

// The database, or null after saying on stderr why it could not be read.
TDbcReadResult Load(const QString& path) {
    TDbcReadResult read = ReadDbcFile(path);
    if (!read.Database)
        for (const TDiagnostic& d : read.Diagnostics)
            Print(stderr, QStringLiteral("can-quarvel-log: ") + d.ToString());
    return read;
}

int Check(const QString& path) {
    const TDbcReadResult read = Load(path);
    if (!read.Database)
        return ExitUnreadable;
    int errors = 0, warnings = 0;
    for (const TDiagnostic& d : read.Diagnostics) {
        Print(stdout, d.ToString());
        ++(d.Severity == TDiagnostic::Error ? errors : warnings);
    }
    std::printf("%s: %s; %d errors, %d warnings\n", qPrintable(path), DatabaseSummary(*read.Database).c_str(),
                errors, warnings);
    return errors > 0 ? ExitErrors : ExitOk;
}

struct TDecodeRun {
    TFrameFormatter* Formatter = nullptr;
    bool Json = false;
    uint64_t Malformed = 0;
};

// Line by line, so that a live candump piped in shows at once.
void DecodeStream(FILE* in, bool live, TDecodeRun& run) {
    char* line = nullptr;
    std::size_t capacity = 0;
    std::string out;
    ssize_t length;
    while ((length = getline(&line, &capacity, in)) >= 0) {
        const QByteArrayView text = QByteArrayView(line, length).trimmed();
        if (text.isEmpty())
            continue;
        TLogFrame frame;
        if (!ReadLogLine(text, frame)) {
            ++run.Malformed;
            continue;
        }
        if (run.Json)
            run.Formatter->Json(frame, out);
        else
            run.Formatter->Human(frame, out);
        if (live || out.size() > 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
            if (live)
                std::fflush(stdout);
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::free(line);
}

int Decode(const QStringList& args) {
    bool json = false;
    QStringList rest;
    for (const QString& a : args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            rest << a;
    }
    if (rest.isEmpty()) {
        std::fputs(Usage, stderr);
        return ExitUnreadable;
    }
    const TDbcReadResult read = Load(rest.takeFirst());
    if (!read.Database)
        return ExitUnreadable;
    for (const TDiagnostic& d : read.Diagnostics)
        if (d.Severity == TDiagnostic::Error)
            Print(stderr, d.ToString());
    TDatabaseSet databases;
    std::vector<TDiagnostic> ignored;
    databases.Add(read.Database, ignored);
    TFrameFormatter formatter(databases);
    TDecodeRun run{&formatter, json, 0};
    int status = ExitOk;
    if (rest.isEmpty())
        rest << QStringLiteral("-");
    for (const QString& log : rest) {
        if (log == QLatin1String("-")) {
            DecodeStream(stdin, true, run);
            continue;
        }
        FILE* file = std::fopen(QFile::encodeName(log).constData(), "rb");
        if (!file) {
            Print(stderr, QStringLiteral("can-quarvel-log: %1: %2")
                              .arg(log, QString::fromLocal8Bit(std::strerror(errno))));
            status = ExitUnreadable;
            continue;
        }
        DecodeStream(file, false, run);
        std::fclose(file);
    }
    if (run.Malformed > 0)
        std::fprintf(stderr, "can-quarvel-log: %llu malformed log lines skipped\n",
                     static_cast<unsigned long long>(run.Malformed));
    return status;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == QLatin1String("decode"))
        return Decode(args);
    if (command == QLatin1String("check") && args.size() == 1)
        return Check(args.front());
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(Usage, stdout);
        return ExitOk;
    }
    std::fputs(Usage, stderr);
    return ExitUnreadable;
}
