// can-quarvel-log record: the frames of one or more adapters written to a
// log headless, through the adapter driver the application uses, until the
// time is up or a signal ends it.

#include "can/BrellCanDrv.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "recording/core/Recorder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <csignal>

namespace {

std::atomic<int> Signalled{0};
void OnSignal(int signal) {
    Signalled.store(signal);
}

struct TAdapterArg {
    QString Serial; // empty: the first one the library offers
    QString Name;   // the channel's name in the log, empty: can0, can1, ...
};

struct TRecordArguments {
    std::vector<TAdapterArg> Adapters;
    uint32_t Kbits = 500, DataKbits = 0;
    bool ListenOnly = false;
    QString Filter;
    double Seconds = 0; // 0: until a signal
    double RotateMb = 0, RotateMinutes = 0;
    int Keep = 0;
    QString Output;
};

bool ParsePositive(const QString& text, double& value) {
    bool ok = false;
    value = text.toDouble(&ok); // C locale: the point is the decimal separator
    return ok && value > 0 && value < 1e9;
}

bool ParseUnsigned(const QString& text, uint32_t& value, uint32_t max) {
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 10);
    if (!ok || v > max)
        return false;
    value = uint32_t(v);
    return true;
}

// Empty, or what is wrong with the command line.
QString Parse(const QStringList& args, TRecordArguments& a) {
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            if (!a.Output.isEmpty())
                return QStringLiteral("record takes one output file");
            a.Output = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("--listen-only")) {
            a.ListenOnly = true;
            continue;
        }
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0 && arg.startsWith(QLatin1String("--"))) {
            value = arg.mid(eq + 1);
            arg.truncate(eq);
        } else {
            static const QStringList valued{"--adapter", "--bitrate",        "--data-bitrate", "--filter",
                                            "--seconds", "--rotate-minutes", "--rotate-mb",    "--keep"};
            if (!valued.contains(arg))
                return QStringLiteral("unknown option %1").arg(arg);
            if (++i >= args.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            value = args[i];
        }
        const auto bad = [&] { return QStringLiteral("%1: cannot use \"%2\"").arg(arg, value); };
        if (arg == QLatin1String("--adapter")) {
            const qsizetype at = value.indexOf(QLatin1Char('='));
            TAdapterArg adapter{value.left(at), at < 0 ? QString() : value.mid(at + 1)};
            if (adapter.Serial.isEmpty() || (at >= 0 && adapter.Name.isEmpty()))
                return bad();
            a.Adapters.push_back(adapter);
        } else if (arg == QLatin1String("--bitrate")) {
            if (!ParseUnsigned(value, a.Kbits, 1000) || a.Kbits == 0)
                return bad();
        } else if (arg == QLatin1String("--data-bitrate")) {
            if (!ParseUnsigned(value, a.DataKbits, 16000))
                return bad();
        } else if (arg == QLatin1String("--filter")) {
            a.Filter = value;
        } else if (arg == QLatin1String("--seconds")) {
            if (!ParsePositive(value, a.Seconds))
                return bad();
        } else if (arg == QLatin1String("--rotate-mb")) {
            if (!ParsePositive(value, a.RotateMb))
                return bad();
        } else if (arg == QLatin1String("--rotate-minutes")) {
            if (!ParsePositive(value, a.RotateMinutes))
                return bad();
        } else if (arg == QLatin1String("--keep")) {
            uint32_t keep = 0;
            if (!ParseUnsigned(value, keep, 1'000'000) || keep == 0)
                return bad();
            a.Keep = int(keep);
        } else {
            return QStringLiteral("unknown option %1").arg(arg);
        }
    }
    if (a.Output.isEmpty())
        return QStringLiteral("record: no output file given");
    const QString suffix = QFileInfo(a.Output).suffix().toLower();
    static const QStringList formats{"log", "asc", "blf", "trc", "pcap"};
    if (!formats.contains(suffix))
        return QStringLiteral("record: unknown output format \"%1\" (.log, .asc, .blf, .trc or .pcap)")
            .arg(QFileInfo(a.Output).fileName());
    if (a.RotateMb > 0 && a.RotateMinutes > 0)
        return QStringLiteral("--rotate-mb and --rotate-minutes exclude each other");
    if (a.Keep > 0 && a.RotateMb == 0 && a.RotateMinutes == 0)
        return QStringLiteral("--keep needs --rotate-mb or --rotate-minutes");
    // A capture is of one interface: the channels of several would mix.
    if (suffix == QLatin1String("pcap") && a.Adapters.size() > 1)
        return QStringLiteral(
            "record: a .pcap capture holds one channel; several adapters go into .log, .asc, "
            ".blf or .trc");
    if (a.Adapters.size() > BRELL_MAX_ADAPTERS)
        return QStringLiteral("at most %1 adapters").arg(BRELL_MAX_ADAPTERS);
    if (a.Adapters.empty())
        a.Adapters.push_back({});
    return {};
}

QString LibraryReason(TBrellCAN& driver, const QString& fallback) {
    const QStringList notices = driver.TakeNotices();
    return notices.isEmpty() ? fallback : notices.join(QStringLiteral("; "));
}

int RunRecord(const QStringList& args) {
    TRecordArguments a;
    if (const QString wrong = Parse(args, a); !wrong.isEmpty())
        return CliUsageError(wrong);
    TRecordOptions options;
    options.Path = a.Output;
    options.Rotation.Bytes = int64_t(std::llround(a.RotateMb * 1e6));
    options.Rotation.Us = int64_t(std::llround(a.RotateMinutes * 60e6));
    options.Rotation.Keep = a.Keep;
    QStringList names;
    for (std::size_t c = 0; c < a.Adapters.size(); ++c) {
        names << (a.Adapters[c].Name.isEmpty() ? QStringLiteral("can%1").arg(c) : a.Adapters[c].Name);
        options.ChannelNames << names.back().toUtf8();
    }
    // The channels by the names the log gives them (@PT, ch:Chassis) or by number.
    TFilterError filterError;
    options.Filter = TFrameFilter::Compile(a.Filter, nullptr, filterError, names);
    if (!filterError.Ok())
        return CliUsageError(QStringLiteral("--filter: %1").arg(filterError.ToString()));

    const QString library = TBrellLibrary::Find();
    if (library.isEmpty()) {
        SayError(QStringLiteral("no adapter library (%1) beside the program or in its library folder")
                     .arg(QLatin1String(TBrellLibrary::FileName)));
        return ExitUnreadable;
    }
    TBrellCAN driver;
    driver.SetLibraryPath(library);
    driver.SetNoticeLanguage("en"); // the library's reasons as the tool speaks
    driver.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
    driver.SetPnPEnable(false);
    driver.SetRxDFifoSize(10000);
    if (driver.LoadDriver() != 0) {
        SayError(QStringLiteral("%1: %2").arg(library, driver.LoadErrorText()));
        return ExitUnreadable;
    }
    for (std::size_t c = 0; c < a.Adapters.size(); ++c) {
        const QString& serial = a.Adapters[c].Serial;
        const QString name = serial.isEmpty() ? QStringLiteral("the first adapter") : serial;
        const int opened = driver.OpenAdapter(uint32_t(c), serial, a.Kbits, a.DataKbits);
        if (opened != 0) {
            SayError(QStringLiteral("%1: %2").arg(
                name,
                LibraryReason(driver, opened == -3 ? QStringLiteral("the library refuses these bit rates")
                                                   : QStringLiteral("the adapter did not open"))));
            driver.StopDriver();
            return ExitUnreadable;
        }
    }

    TRecorder recorder;
    QString error;
    if (!recorder.Start(options, error)) {
        const TRecordStatus status = recorder.Status();
        SayError(QStringLiteral("cannot write %1: %2").arg(status.FailedFile, status.Reason));
        driver.StopDriver();
        return ExitUnreadable;
    }
    // From the first frame on: the tap before the buses start.
    driver.SetFrameTap(recorder.Buffer());
    for (std::size_t c = 0; c < a.Adapters.size(); ++c)
        if (driver.SelectMode(int32_t(c), a.ListenOnly ? 4 : 1, 0x0FFF) != 0) {
            SayError(QStringLiteral("%1: %2").arg(
                a.Adapters[c].Serial.isEmpty() ? QStringLiteral("the first adapter") : a.Adapters[c].Serial,
                LibraryReason(driver, QStringLiteral("the bus did not start"))));
            driver.StopDriver();
            driver.SetFrameTap(nullptr);
            recorder.Stop();
            return ExitUnreadable;
        }

    QObject::connect(&driver, &TBrellCAN::OnCanStatusEvent, [&](uint32_t index, TDeviceStatus status) {
        if (status.DriverState == BrellDrvPortFailed && index < uint32_t(names.size()))
            SayError(QStringLiteral("%1: the adapter is gone (%2)")
                         .arg(names[index], LibraryReason(driver, QStringLiteral("lost"))));
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QEventLoop loop;
    QTimer tick;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (Signalled.load() != 0 || !recorder.Running() ||
            (a.Seconds > 0 && double(clock.nsecsElapsed()) >= a.Seconds * 1e9))
            loop.quit();
    });
    tick.start(20);
    loop.exec();

    // The buses stop first, so that nothing comes that the library would
    // have to drop going down; what the adapters still hold comes with the stop.
    for (std::size_t c = 0; c < a.Adapters.size(); ++c)
        driver.SelectMode(int32_t(c), 0, 0);
    driver.StopDriver();
    driver.SetFrameTap(nullptr);
    const QString stopped = recorder.Stop();
    const auto written = recorder.WrittenPerChannel();
    const auto notRecorded = recorder.NotRecordedPerChannel();
    uint64_t lostAll = 0;
    for (std::size_t c = 0; c < a.Adapters.size(); ++c) {
        const uint64_t lost = notRecorded[c] + driver.RxLoss(uint32_t(c)).LibraryFrames;
        lostAll += lost;
        SayError(QStringLiteral("%1%2: %3 frames written, %4 lost")
                     .arg(names[qsizetype(c)], a.Adapters[c].Serial.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(" (%1)").arg(a.Adapters[c].Serial))
                     .arg(written[c])
                     .arg(lost));
    }
    const TRecordStatus status = recorder.Status();
    if (status.Files > 1)
        SayError(QStringLiteral("%1 files, the last %2").arg(status.Files).arg(status.File));
    if (!stopped.isEmpty()) {
        SayError(QStringLiteral("%1: %2; the recording stopped there").arg(status.FailedFile, status.Reason));
        return ExitUnreadable;
    }
    return lostAll > 0 ? ExitErrors : ExitOk;
}

} // namespace

extern const TCliCommand RecordCommand{
    "record",
    "       can-quarvel-log record [--adapter SERIAL[=NAME]]... [--bitrate KBIT] [--data-bitrate KBIT]\n"
    "                              [--listen-only] [--filter EXPR] [--seconds N]\n"
    "                              [--rotate-mb N | --rotate-minutes N] [--keep N] OUTPUT\n",
    "can-quarvel-log record [OPTIONS] OUTPUT\n"
    "    Writes every frame the adapters receive into OUTPUT, in the format its\n"
    "    extension names (.log candump, .asc, .blf, .trc or .pcap), until the\n"
    "    time is up or SIGINT or SIGTERM ends it; then closes the file and\n"
    "    prints on standard error per channel the frames written and lost:\n"
    "        can0 (SIM00001): 523811 frames written, 0 lost\n"
    "    The file is written as frames come and is complete at least once a\n"
    "    second, so what was recorded reads up to then however the program ends.\n"
    "    --adapter SERIAL[=NAME]  an adapter to record (see list); repeated, the\n"
    "                       adapters are the channels 1, 2, ... of the log in this\n"
    "                       order (candump: NAME, else can0, can1, ...). Without it\n"
    "                       the first adapter the library offers.\n"
    "    --bitrate KBIT     bit rate of the adapters in kbit/s (500).\n"
    "    --data-bitrate KBIT  CAN FD data bit rate in kbit/s (0: classic CAN).\n"
    "    --listen-only      the adapters only listen (they acknowledge nothing).\n"
    "    --filter EXPR      only frames the filter passes (the receive list's\n"
    "                       filter syntax, without database names).\n"
    "    --seconds N        stop after N seconds.\n"
    "    --rotate-mb N, --rotate-minutes N  a new file once one holds N MB\n"
    "                       (1,000,000 bytes) or its first frame is N minutes old:\n"
    "                       OUTPUT's name with _0001, _0002, ... before the\n"
    "                       extension, numbered on from the highest already there,\n"
    "                       each file complete on its own.\n"
    "    --keep N           with a rotation: only the newest N files stay.\n"
    "    Exit status 0 when every frame was recorded, 1 when frames were lost (a\n"
    "    disk slower than the bus, an adapter's receive buffer overrun), 2 for a\n"
    "    wrong command line, an adapter that did not open (the library's reason\n"
    "    follows) or a file that could not be written (the recording stops\n"
    "    there; what was written reads up to it).\n"
    "\n",
    RunRecord};
