// can-quarvel-log: decodes logs with a CAN database, checks databases,
// converts logs between formats, lists adapters, records from them and
// replays logs onto the bus (can-quarvel-log --help).
// Commands other than decode, check and convert live in files of their own
// (CliCommand.h).

#include "candump/CandumpLine.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "cli/core/LogFormat.h"
#include "cli/core/StreamLines.h"
#include "logfiles/core/ConvertLog.h"
#include "signals/core/DbcReader.h"
#include "translations/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {
const char* const Usage = "usage: can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]\n"
                          "       can-quarvel-log decode [--json] --dbc [CHANNEL=]FILE ... [LOG ...]\n"
                          "       can-quarvel-log check DATABASE.dbc\n"
                          "       can-quarvel-log convert INPUT OUTPUT\n";
const char* const UsageEnd = "       can-quarvel-log --help | --version\n";

const char* const Help =
    "can-quarvel-log: decode, check and convert CAN logs, list adapters, record\n"
    "from them and replay logs onto the bus.\n"
    "\n"
    "can-quarvel-log decode [--json] DATABASE.dbc [LOG ...]\n"
    "can-quarvel-log decode [--json] --dbc [CHANNEL=]FILE ... [LOG ...]\n"
    "    Prints every frame of the logs with its message and signals from the\n"
    "    database, one frame a line:\n"
    "        (12.345678) 0C9 EngineData  EngineRPM=2780 rpm  Gear=3 \"third\"\n"
    "    An identifier the database does not know shows ? and its bytes.\n"
    "    Control characters in the database's names and units are escaped.\n"
    "    --json  one JSON object a frame instead:\n"
    "        {\"time\": 12.345678, \"channel\": \"can0\", \"id\": 201, \"extended\": false,\n"
    "         \"remote\": false, \"fd\": false, \"dlc\": 8, \"data\": \"00ae0d0000000000\",\n"
    "         \"message\": \"EngineData\", \"signals\": {\"EngineRPM\": {\"raw\": 11120,\n"
    "         \"phys\": 2780.0, \"unit\": \"rpm\", \"label\": null}}}\n"
    "        time: seconds as the log gives them (candump, BLF, captures and a\n"
    "        dated ASC or TRC trace since 1970), null for a receive-log row\n"
    "        without time.\n"
    "        channel: the interface name of a candump line or a pcapng\n"
    "        interface, else the number the log gives the channel (from 1).\n"
    "        A CAN FD frame has \"fd\": true, \"brs\" and \"esi\" (bit rate switch,\n"
    "        error state indicator); its dlc is the number of bytes (up to 64).\n"
    "    --dbc [CHANNEL=]FILE  a database for the frames of one channel, as\n"
    "        the log names it (--dbc can1=body.dbc, --dbc 2=body.dbc), before the\n"
    "        databases of every channel; without CHANNEL= for every channel.\n"
    "        With --dbc, every other file is a log. Repeatable.\n"
    "    Standard input is read when no LOG or - is given: candump lines, each\n"
    "    printed as soon as it arrives (candump -L can0 | can-quarvel-log decode\n"
    "    car.dbc). Lines longer than 4096 bytes are skipped as malformed.\n"
    "\n"
    "can-quarvel-log check DATABASE.dbc\n"
    "    Prints the database's errors and warnings (file:line: warning: ...)\n"
    "    and a summary of its messages and signals.\n"
    "\n"
    "can-quarvel-log convert INPUT OUTPUT\n"
    "    Writes the frames of INPUT into OUTPUT in the format OUTPUT's extension\n"
    "    names, and prints how many. OUTPUT is never INPUT, also not through a\n"
    "    link, and is written completely or not at all.\n"
    "\n";

const char* const HelpEnd =
    "Formats, chosen by the file's extension:\n"
    "    .log  candump lines (1717547797.692310) can0 0C1#0011, 123#R,\n"
    "          CAN FD 123##1AABB                                      read, written\n"
    "    .asc  ASC traces (CANFD lines too)                           read, written\n"
    "    .blf  binary logs (zlib containers; stored ones read too)    read, written\n"
    "    .trc  TRC traces, versions 1.0 to 2.1 (written: 2.1)         read, written\n"
    "    .pcap, .pcapng  captures of CAN interfaces (SocketCAN, Linux cooked;\n"
    "          written: pcap, SocketCAN, no channel or direction)     read, .pcap written\n"
    "    .csv  the receive log of CAN-Quarvel (ID;DLC;D0;..;D7;Rem.;Zeit;Interval;\n"
    "          Zeit in ms, written from the first frame on; frames on other\n"
    "          channels and CAN FD frames with ;Kanal;Art;Daten after 15 fields)\n"
    "                                                                 read, written\n"
    "    Channels: candump's interface names, the numbers of ASC, BLF, TRC and\n"
    "    the receive log, a pcapng file's interfaces; convert keeps them where\n"
    "    the output holds them. A log of another name is read as\n"
    "    candump or receive-log lines; convert refuses to write one. Error\n"
    "    frames and malformed lines are skipped and counted on standard error.\n"
    "\n"
    "Exit status:\n"
    "    0  done\n"
    "    1  check found errors or no database at all; a log held no frame\n"
    "    2  a file could not be read or written, a log is damaged (the frames\n"
    "       before the damage are decoded or converted), or the command line is\n"
    "       wrong\n"
    "    (list, record, replay: see there)\n";

void PrintHelp() {
    std::fputs(Help, stdout);
    for (const TCliCommand* c : CliCommands())
        std::fputs(c->Help, stdout);
    std::fputs(HelpEnd, stdout);
}

void Print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

void Say(const QString& text) {
    Print(stderr, QStringLiteral("can-quarvel-log: ") + text);
}

int UsageError(const QString& text) {
    return CliUsageError(text);
}

// The database, or null after saying on stderr why it could not be read.
TDbcReadResult Load(const QString& path) {
    TDbcReadResult read = ReadDbcFile(path);
    if (!read.Database)
        for (const TDiagnostic& d : read.Diagnostics)
            Say(d.ToString());
    return read;
}

QString NoDatabase(const QString& path) {
    return QStringLiteral("%1: holds no CAN database (no DBC statement)").arg(path);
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
    if (read.Statements == 0) {
        std::fflush(stdout);
        Say(NoDatabase(path));
        return ExitErrors;
    }
    return errors > 0 ? ExitErrors : ExitOk;
}

void AddCounts(TLogCounts& sum, const TLogCounts& counts) {
    sum.Skipped += counts.Skipped;
    sum.ErrorFrames += counts.ErrorFrames;
    sum.Unsupported += counts.Unsupported;
    sum.OtherObjects += counts.OtherObjects;
}

void PrintSkipped(const TLogCounts& counts) {
    const auto line = [](uint64_t n, const char* what) {
        if (n > 0)
            std::fprintf(stderr, "can-quarvel-log: %llu %s\n", static_cast<unsigned long long>(n), what);
    };
    line(counts.Skipped, "malformed log lines skipped");
    line(counts.ErrorFrames, "error frames skipped");
    line(counts.Unsupported, "frames of an unsupported kind skipped");
    line(counts.OtherObjects, "BLF objects or captured packets without a CAN frame skipped");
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

QString NoFrame(const QString& path) {
    return QStringLiteral("%1: no frame read; is it a log in the format its name gives?").arg(path);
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

// Line by line as it arrives, so that a live candump piped in shows at once.
int DecodeStandardInput(TDecodeRun& run) {
    TStreamLines lines(STDIN_FILENO, candump::MaxLineLength);
    TLogChannels channels;
    run.Formatter->SetChannels(&channels);
    uint64_t frames = 0;
    std::string_view text;
    bool overlong;
    while (lines.Next(text, overlong)) {
        if (overlong) {
            ++run.Counts.Skipped;
            continue;
        }
        const QByteArrayView trimmed = QByteArrayView(text.data(), qsizetype(text.size())).trimmed();
        if (trimmed.isEmpty())
            continue;
        TLogFrame frame;
        std::string_view iface;
        const candump::TLine kind = candump::ParseLine(
            std::string_view(trimmed.data(), std::size_t(trimmed.size())), frame.Frame, iface);
        if (kind != candump::TLine::Frame) {
            ++(kind == candump::TLine::ErrorFrame ? run.Counts.ErrorFrames : run.Counts.Skipped);
            continue;
        }
        frame.Frame.Channel = channels.OfName(iface);
        ++frames;
        run.Print(frame);
        run.Flush();
        std::fflush(stdout);
    }
    if (lines.Failed()) {
        Say(QStringLiteral("standard input: read error: %1").arg(qt_error_string(lines.Error())));
        return ExitUnreadable;
    }
    if (frames == 0) {
        Say(NoFrame(QStringLiteral("standard input")));
        return ExitErrors;
    }
    return ExitOk;
}

// A log file in the format its extension names.
int DecodeFile(const QString& path, TDecodeRun& run) {
    const auto reader = OpenLogReader(path);
    if (reader->OpenFailed()) {
        Say(QStringLiteral("%1: %2").arg(path, reader->Error()));
        return ExitUnreadable;
    }
    run.Formatter->SetChannels(&reader->ChannelTable());
    TLogFrame frame;
    uint64_t frames = 0;
    while (reader->Next(frame)) {
        ++frames;
        run.Print(frame);
        if (run.Out.size() > 1 << 16)
            run.Flush();
    }
    run.Flush();
    run.Formatter->SetChannels(nullptr);
    AddCounts(run.Counts, reader->Counts());
    const QString stopped = StopReason(path, reader->DamagedAt(), reader->Error());
    if (!stopped.isEmpty()) {
        Print(stderr, stopped);
        return ExitUnreadable;
    }
    if (frames == 0) {
        Say(NoFrame(path));
        return ExitErrors;
    }
    return ExitOk;
}

// A database for the decode; false after saying why it cannot be one.
bool LoadForDecode(const QString& path, std::shared_ptr<const TDatabase>& database) {
    const TDbcReadResult read = Load(path);
    if (!read.Database)
        return false;
    if (read.Statements == 0) {
        // Likely the arguments in the wrong order: a log given as database.
        Say(NoDatabase(path));
        return false;
    }
    for (const TDiagnostic& d : read.Diagnostics)
        if (d.Severity == TDiagnostic::Error)
            Print(stderr, d.ToString());
    database = read.Database;
    return true;
}

// A database for one channel (CHANNEL=FILE) or for all (FILE, =FILE).
struct TChannelDatabase {
    QByteArray Channel;
    QString File;
};

int Decode(bool json, const std::vector<TChannelDatabase>& given, QStringList files) {
    std::vector<TChannelDatabase> databases = given;
    if (databases.empty())
        databases.push_back({QByteArray(), files.takeFirst()});
    std::vector<TDiagnostic> ignored;
    TDatabaseSet common;
    std::map<QByteArray, std::vector<std::shared_ptr<const TDatabase>>> ownOf;
    for (const TChannelDatabase& d : databases) {
        std::shared_ptr<const TDatabase> database;
        if (!LoadForDecode(d.File, database))
            return ExitUnreadable;
        if (d.Channel.isEmpty())
            common.Add(database, ignored);
        else
            ownOf[d.Channel].push_back(database);
    }
    // A channel's own databases first: their definitions win.
    std::map<QByteArray, TDatabaseSet> byChannel;
    for (const auto& [channel, own] : ownOf) {
        TDatabaseSet& set = byChannel[channel];
        for (const auto& database : own)
            set.Add(database, ignored);
        for (const auto& database : common.Databases())
            set.Add(database, ignored);
    }
    TFrameFormatter formatter(common, &byChannel);
    TDecodeRun run;
    run.Formatter = &formatter;
    run.Json = json;
    int status = ExitOk;
    if (files.isEmpty())
        files << QStringLiteral("-");
    for (const QString& log : files)
        status =
            std::max(status, log == QLatin1String("-") ? DecodeStandardInput(run) : DecodeFile(log, run));
    std::fflush(stdout);
    PrintSkipped(run.Counts);
    return status;
}

int Convert(const QString& input, const QString& output) {
    // The library takes any other name as a receive log; here a typing error
    // should not quietly give one.
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("pcapng")) {
        Say(QStringLiteral("%1: pcapng is read only; write .pcap").arg(output));
        return ExitUnreadable;
    }
    static const QStringList written = {QStringLiteral("log"), QStringLiteral("asc"),  QStringLiteral("blf"),
                                        QStringLiteral("trc"), QStringLiteral("pcap"), QStringLiteral("csv")};
    if (!written.contains(suffix)) {
        Say(QStringLiteral("%1: unknown output format; name it .log, .asc, .blf, .trc, .pcap or .csv")
                .arg(output));
        return ExitUnreadable;
    }
    const TConvertResult result = ConvertLog(input, output);
    const QString stopped = StopReason(input, result.DamagedAt, result.Stopped);
    switch (result.Failure) {
    case TConvertFailure::None:
        break;
    case TConvertFailure::SameFile:
        Say(QStringLiteral("%1: input and output are the same file").arg(output));
        return ExitUnreadable;
    case TConvertFailure::InputUnreadable:
        Say(QStringLiteral("%1: %2").arg(input, result.Reason));
        return ExitUnreadable;
    case TConvertFailure::OutputFailed:
        Say(QStringLiteral("cannot write %1: %2").arg(output, result.Reason));
        return ExitUnreadable;
    case TConvertFailure::NoFrames:
        PrintSkipped(result.Counts);
        if (!stopped.isEmpty())
            Print(stderr, stopped);
        else
            Say(NoFrame(input));
        Say(QStringLiteral("%1: not written").arg(output));
        return stopped.isEmpty() ? ExitErrors : ExitUnreadable;
    }
    PrintSkipped(result.Counts);
    std::printf("%s: %llu frames\n", qPrintable(output), static_cast<unsigned long long>(result.Frames));
    if (stopped.isEmpty())
        return ExitOk;
    Print(stderr, stopped);
    return ExitUnreadable;
}

// Options and file names of one command; "--" ends the options, "-" alone
// is a file name (standard input).
struct TCommandLine {
    QString Command;
    bool Json = false;
    std::vector<TChannelDatabase> Databases; // --dbc
    QStringList Files;
};

TChannelDatabase ChannelDatabase(const QString& value) {
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {QByteArray(), value};
    return {value.left(eq).toUtf8(), value.mid(eq + 1)};
}

int Run(const QStringList& args) {
    bool optionsEnd = false;
    for (const QString& a : args) { // anywhere before "--"
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            PrintHelp();
            return ExitOk;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-V")) {
            std::printf("can-quarvel-log %s\n", QUARVEL_VERSION);
            return ExitOk;
        }
    }
    // A command of its own file parses its own options.
    for (qsizetype i = 0; i < args.size() && args[i] != QLatin1String("--"); ++i) {
        if (args[i].startsWith(QLatin1Char('-')))
            continue;
        if (const TCliCommand* command = FindCliCommand(args[i]))
            return i == 0 ? command->Run(args.mid(1))
                          : UsageError(QStringLiteral("unknown option %1").arg(args.front()));
        break;
    }
    TCommandLine line;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool decode = line.Command == QLatin1String("decode");
        if (!optionsEnd && a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (!optionsEnd && a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            if (a == QLatin1String("--json") && decode) {
                line.Json = true;
            } else if (a == QLatin1String("--dbc") && decode) {
                if (++i == args.size())
                    return UsageError(QStringLiteral("--dbc needs [CHANNEL=]FILE"));
                line.Databases.push_back(ChannelDatabase(args[i]));
            } else if (a.startsWith(QLatin1String("--dbc=")) && decode) {
                line.Databases.push_back(ChannelDatabase(a.mid(6)));
            } else {
                return UsageError(QStringLiteral("unknown option %1").arg(a));
            }
        } else if (line.Command.isEmpty()) {
            line.Command = a;
        } else {
            line.Files << a;
        }
    }
    if (line.Command.isEmpty())
        return UsageError(QStringLiteral("no command given"));
    if (line.Command == QLatin1String("decode")) {
        if (line.Files.isEmpty() && line.Databases.empty())
            return UsageError(QStringLiteral("decode: no database given"));
        for (const TChannelDatabase& d : line.Databases)
            if (d.File.isEmpty())
                return UsageError(QStringLiteral("--dbc needs [CHANNEL=]FILE"));
        return Decode(line.Json, line.Databases, line.Files);
    }
    if (line.Command == QLatin1String("check")) {
        if (line.Files.size() != 1)
            return UsageError(QStringLiteral("check takes one database"));
        return Check(line.Files.front());
    }
    if (line.Command == QLatin1String("convert")) {
        if (line.Files.size() != 2)
            return UsageError(QStringLiteral("convert takes an input and an output"));
        return Convert(line.Files[0], line.Files[1]);
    }
    return UsageError(QStringLiteral("unknown command %1").arg(line.Command));
}
} // namespace

void PrintUsage() {
    std::fputs(Usage, stderr);
    for (const TCliCommand* c : CliCommands())
        std::fputs(c->Usage, stderr);
    std::fputs(UsageEnd, stderr);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The tool speaks English. The texts it shares with the application (the
    // database reader's diagnostics, the filter's and the logs' errors) are
    // German at the source, so it takes their English translations.
    InstallTranslations(app, TLanguage::English);
    return Run(app.arguments().mid(1));
}
