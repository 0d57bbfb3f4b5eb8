// can-quarvel-log: decodes logs with a CAN database, checks databases and
// converts logs between formats.
//   can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]
//   can-quarvel-log check DATABASE.dbc
//   can-quarvel-log convert INPUT OUTPUT

#include "candump/CandumpLine.h"
#include "cli/core/LogFormat.h"
#include "logfiles/core/ConvertLog.h"
#include "signals/core/DbcReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const char* const Usage = "usage: can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]\n"
                          "       can-quarvel-log check DATABASE.dbc\n"
                          "       can-quarvel-log convert INPUT OUTPUT\n";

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

void AddCounts(TLogCounts& sum, const TLogCounts& counts) {
    sum.Skipped += counts.Skipped;
    sum.ErrorFrames += counts.ErrorFrames;
    sum.Unsupported += counts.Unsupported;
}

void PrintSkipped(const TLogCounts& counts) {
    const auto line = [](uint64_t n, const char* what) {
        if (n > 0)
            std::fprintf(stderr, "can-quarvel-log: %llu %s\n", static_cast<unsigned long long>(n), what);
    };
    line(counts.Skipped, "malformed log lines skipped");
    line(counts.ErrorFrames, "error frames skipped");
    line(counts.Unsupported, "CAN FD frames skipped (not supported)");
}

// Why reading stopped early, in the tool's words; empty when it did not.
QString StopReason(const QString& path, int64_t damagedAt, const QString& error) {
    if (damagedAt >= 0)
        return QStringLiteral("can-quarvel-log: %1: damaged at byte %2; read up to there")
            .arg(path)
            .arg(damagedAt);
    if (!error.isEmpty())
        return QStringLiteral("can-quarvel-log: %1: read error: %2").arg(path, error);
    return {};
}

struct TDecodeRun {
    TFrameFormatter* Formatter = nullptr;
    bool Json = false;
    TLogCounts Counts;
    std::string Out;

    void Print(const TLogFrame& frame) {
        if (Json)
            Formatter->Json(frame, Out);
        else
            Formatter->Human(frame, Out);
    }
    void Flush() {
        std::fwrite(Out.data(), 1, Out.size(), stdout);
        Out.clear();
    }
};

// Line by line, so that a live candump piped in shows at once.
void DecodeStandardInput(TDecodeRun& run) {
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        const QByteArrayView text = QByteArrayView(line, length).trimmed();
        if (text.isEmpty())
            continue;
        TLogFrame frame;
        if (candump::ParseLine(std::string_view(text.data(), std::size_t(text.size())), frame.TimeUs,
                               frame.Msg) != candump::TLine::Frame) {
            ++run.Counts.Skipped;
            continue;
        }
        run.Print(frame);
        run.Flush();
        std::fflush(stdout);
    }
    std::free(line);
}

// A log file in the format its extension names; false when it could not be
// read to its end.
bool DecodeFile(const QString& path, TDecodeRun& run) {
    const auto reader = OpenLogReader(path);
    if (reader->OpenFailed()) {
        Print(stderr, QStringLiteral("can-quarvel-log: %1: %2").arg(path, reader->Error()));
        return false;
    }
    TLogFrame frame;
    while (reader->Next(frame)) {
        run.Print(frame);
        if (run.Out.size() > 1 << 16)
            run.Flush();
    }
    run.Flush();
    AddCounts(run.Counts, reader->Counts());
    const QString stopped = StopReason(path, reader->DamagedAt(), reader->Error());
    if (!stopped.isEmpty())
        Print(stderr, stopped);
    return stopped.isEmpty();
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
    TDecodeRun run;
    run.Formatter = &formatter;
    run.Json = json;
    int status = ExitOk;
    if (rest.isEmpty())
        rest << QStringLiteral("-");
    for (const QString& log : rest) {
        if (log == QLatin1String("-"))
            DecodeStandardInput(run);
        else if (!DecodeFile(log, run))
            status = ExitUnreadable;
    }
    std::fflush(stdout);
    PrintSkipped(run.Counts);
    return status;
}

int Convert(const QString& input, const QString& output) {
    // The library takes any other name as a receive log; here a typing error
    // should not quietly give one.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("blf")) {
        Print(stderr,
              QStringLiteral("can-quarvel-log: %1: BLF is read only; write .log, .asc or .csv").arg(output));
        return ExitUnreadable;
    }
    if (suffix != QLatin1String("log") && suffix != QLatin1String("asc") && suffix != QLatin1String("csv")) {
        Print(stderr, QStringLiteral("can-quarvel-log: %1: unknown output format; name it .log, .asc or .csv")
                          .arg(output));
        return ExitUnreadable;
    }
    const TConvertResult result = ConvertLog(input, output);
    switch (result.Failure) {
    case TConvertFailure::None:
        break;
    case TConvertFailure::BlfOutput: // checked above
    case TConvertFailure::SameFile:
        Print(stderr, QStringLiteral("can-quarvel-log: %1: input and output are the same file").arg(output));
        return ExitUnreadable;
    case TConvertFailure::InputUnreadable:
        Print(stderr, QStringLiteral("can-quarvel-log: %1: %2").arg(input, result.Reason));
        return ExitUnreadable;
    case TConvertFailure::OutputFailed:
        Print(stderr, QStringLiteral("can-quarvel-log: cannot write %1: %2").arg(output, result.Reason));
        return ExitUnreadable;
    }
    PrintSkipped(result.Counts);
    std::printf("%s: %llu frames\n", qPrintable(output), static_cast<unsigned long long>(result.Frames));
    const QString stopped = StopReason(input, result.DamagedAt, result.Stopped);
    if (stopped.isEmpty())
        return ExitOk;
    Print(stderr, stopped);
    return ExitUnreadable;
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
    if (command == QLatin1String("convert") && args.size() == 2)
        return Convert(args[0], args[1]);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(Usage, stdout);
        return ExitOk;
    }
    std::fputs(Usage, stderr);
    return ExitUnreadable;
}
