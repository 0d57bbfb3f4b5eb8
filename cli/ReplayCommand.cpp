// can-quarvel-log replay: a log sent onto the bus through the adapter
// library, with the log's own spacing.

#include "can/BrellCanDrv.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "replay/core/ReplayEngine.h"

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>

namespace {
// The adapter taking no frame for this long: it is gone (or its bus is off).
constexpr auto AdapterGone = std::chrono::seconds(2);

std::atomic<int> Signalled{0};
void OnSignal(int signal) {
    Signalled.store(signal);
}

struct TReplayArguments {
    QStringList Adapters; // serial numbers, in channel order
    // The log's channel (a number from 1, or a candump interface name) -> serial.
    std::vector<std::pair<QString, QString>> Map;
    double Speed = 1.0;
    uint32_t Loops = 1;
    uint32_t Kbits = 500, DataKbits = 0;
    int64_t FromUs = -1, ToUs = -1;
    QString Filter;
    QString Input;
};

bool ParseSeconds(const QString& text, int64_t& us) {
    bool ok = false;
    const double s = text.toDouble(&ok); // C locale: the point is the decimal separator
    if (!ok || !(s >= 0) || s > 1e9)
        return false;
    us = std::llround(s * 1e6);
    return true;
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
QString Parse(const QStringList& args, TReplayArguments& a) {
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        if (optionsEnd || !arg.startsWith(QLatin1String("--"))) {
            if (!optionsEnd && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
                return QStringLiteral("unknown option %1").arg(arg);
            if (!a.Input.isEmpty())
                return QStringLiteral("replay takes one log");
            a.Input = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            value = arg.mid(eq + 1);
            arg.truncate(eq);
        } else {
            static const QStringList valued{"--adapter",      "--map",  "--speed", "--loop",  "--bitrate",
                                            "--data-bitrate", "--from", "--to",    "--filter"};
            if (!valued.contains(arg))
                return QStringLiteral("unknown option %1").arg(arg);
            if (++i >= args.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            value = args[i];
        }
        const auto bad = [&] { return QStringLiteral("%1: cannot use \"%2\"").arg(arg, value); };
        if (arg == QLatin1String("--adapter")) {
            if (value.isEmpty())
                return bad();
            a.Adapters << value;
        } else if (arg == QLatin1String("--map")) {
            const qsizetype at = value.indexOf(QLatin1Char('='));
            const QString logChannel = value.left(at);
            uint32_t number = 0;
            const bool numbered = !logChannel.isEmpty() && logChannel.front().isDigit();
            if (at <= 0 || at + 1 >= value.size() ||
                (numbered && (!ParseUnsigned(logChannel, number, 256) || number == 0)))
                return bad();
            a.Map.emplace_back(logChannel, value.mid(at + 1));
        } else if (arg == QLatin1String("--speed")) {
            bool ok = false;
            a.Speed = value == QLatin1String("max") ? TReplaySchedule::Unpaced : value.toDouble(&ok);
            if (value != QLatin1String("max") &&
                (!ok || a.Speed < TReplaySchedule::MinSpeed || a.Speed > TReplaySchedule::MaxSpeed))
                return QStringLiteral("--speed: \"%1\" is not between 0.1 and 10 (or max)").arg(value);
        } else if (arg == QLatin1String("--loop")) {
            if (!ParseUnsigned(value, a.Loops, UINT32_MAX))
                return bad();
        } else if (arg == QLatin1String("--bitrate")) {
            if (!ParseUnsigned(value, a.Kbits, 1000) || a.Kbits == 0)
                return bad();
        } else if (arg == QLatin1String("--data-bitrate")) {
            if (!ParseUnsigned(value, a.DataKbits, 16000))
                return bad();
        } else if (arg == QLatin1String("--from")) {
            if (!ParseSeconds(value, a.FromUs))
                return bad();
        } else if (arg == QLatin1String("--to")) {
            if (!ParseSeconds(value, a.ToUs))
                return bad();
        } else if (arg == QLatin1String("--filter")) {
            a.Filter = value;
        } else {
            return QStringLiteral("unknown option %1").arg(arg);
        }
    }
    if (a.Input.isEmpty())
        return QStringLiteral("replay: no log given");
    if (a.FromUs >= 0 && a.ToUs >= 0 && a.ToUs <= a.FromUs)
        return QStringLiteral("--to must come after --from");
    return {};
}

int RunReplay(const QStringList& args) {
    TReplayArguments a;
    if (const QString wrong = Parse(args, a); !wrong.isEmpty())
        return CliUsageError(wrong);
    TReplaySelection selection;
    selection.FromUs = a.FromUs;
    selection.ToUs = a.ToUs;
    selection.Rounds = a.Loops;
    TFilterError filterError;
    selection.Filter = TFrameFilter::Compile(a.Filter, nullptr, filterError);
    if (!filterError.Ok())
        return CliUsageError(QStringLiteral("--filter: %1").arg(filterError.ToString()));

    // The adapters: those named, then those only the map names; without
    // any, the first the library offers.
    QStringList serials = a.Adapters;
    for (const auto& [channel, serial] : a.Map)
        if (!serials.contains(serial))
            serials << serial;
    if (serials.isEmpty())
        serials << QString();
    if (a.Map.empty()) {
        // One adapter takes every channel of the log; several take the
        // log's channels in their order.
        selection.Map = serials.size() == 1 ? TChannelMap::AllTo(0) : TChannelMap();
        for (int c = int(serials.size()); c < 256; ++c)
            selection.Map.Set(uint8_t(c), TChannelMap::None);
    } else {
        selection.Map = TChannelMap::Nothing();
        for (const auto& [channel, serial] : a.Map) {
            const int target = int(serials.indexOf(serial));
            bool numbered = false;
            const uint32_t n = channel.toUInt(&numbered);
            if (numbered)
                selection.Map.Set(uint8_t(n - 1), target);
            else
                selection.NamedMap.emplace_back(channel.toUtf8(), target);
        }
    }

    // FD frames only where a data bit rate was asked for; a classic bus
    // would refuse them.
    selection.FdChannels.reset();
    if (a.DataKbits > 0)
        selection.FdChannels.set();

    const QString library = TBrellLibrary::Find();
    if (library.isEmpty()) {
        SayError(QStringLiteral("no adapter library (%1) beside the program or in its library folder")
                     .arg(QLatin1String(TBrellLibrary::FileName)));
        return ExitUnreadable;
    }
    // Sending only: the driver hands over no received frame.
    TBrellCAN driver;
    driver.SetLibraryPath(library);
    driver.SetNoticeLanguage("en"); // the library's reasons as the tool speaks
    driver.SetEventMasks({STATUS_CHANGE_EVENT});
    driver.SetPnPEnable(false);
    if (driver.LoadDriver() != 0) {
        SayError(QStringLiteral("%1: %2").arg(library, driver.LoadErrorText()));
        return ExitUnreadable;
    }
    const auto reason = [&](const QString& fallback) {
        const QStringList notices = driver.TakeNotices();
        return notices.isEmpty() ? fallback : notices.join(QStringLiteral("; "));
    };
    const auto nameOf = [&](qsizetype c) {
        return serials[c].isEmpty() ? QStringLiteral("the first adapter") : serials[c];
    };
    for (qsizetype c = 0; c < serials.size(); ++c) {
        const int opened = driver.OpenAdapter(uint32_t(c), serials[c], a.Kbits, a.DataKbits);
        const int started = opened == 0 ? driver.SelectMode(int32_t(c), 1, 0x0FFF) : 0;
        if (opened != 0 || started != 0) {
            SayError(QStringLiteral("%1: %2").arg(
                nameOf(c), reason(opened == -3  ? QStringLiteral("the library refuses these bit rates")
                                  : opened != 0 ? QStringLiteral("the adapter did not open")
                                                : QStringLiteral("the bus did not start"))));
            driver.StopDriver();
            return ExitUnreadable;
        }
    }

    TReplayEngine engine(driver);
    engine.SetKeepSent(false);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QString error;
    if (!engine.Start(a.Input, selection, a.Speed, error)) {
        SayError(QStringLiteral("%1: %2").arg(a.Input, error));
        driver.StopDriver();
        return ExitUnreadable;
    }
    int status = ExitOk;
    QEventLoop loop;
    QObject::connect(&driver, &TBrellCAN::OnCanStatusEvent, [&](uint32_t index, TDeviceStatus s) {
        if (s.DriverState != BrellDrvPortFailed || index >= uint32_t(serials.size()))
            return;
        SayError(QStringLiteral("%1: the adapter is gone (%2)")
                     .arg(nameOf(index), reason(QStringLiteral("lost"))));
        status = ExitErrors;
        loop.quit();
    });
    auto refusingSince = std::chrono::steady_clock::time_point::max();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const TReplayProgress p = engine.Progress();
        if (p.State == TReplayState::Finished)
            return loop.quit();
        if (Signalled.load() != 0) {
            SayError(QStringLiteral("stopped by signal %1").arg(Signalled.load()));
            status = ExitErrors;
            return loop.quit();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!p.AdapterRefuses) {
            refusingSince = std::chrono::steady_clock::time_point::max();
        } else if (refusingSince == std::chrono::steady_clock::time_point::max()) {
            refusingSince = now;
        } else if (now - refusingSince >= AdapterGone) {
            SayError(QStringLiteral("the adapter takes no frames any more (%1)")
                         .arg(reason(QStringLiteral("bus off?"))));
            status = ExitErrors;
            loop.quit();
        }
    });
    tick.start(20);
    loop.exec();
    engine.Stop();
    for (qsizetype c = 0; c < serials.size(); ++c)
        driver.SelectMode(int32_t(c), 0, 0);
    driver.StopDriver();
    const TReplayProgress p = engine.Progress();
    std::printf("%llu frames sent, %llu late\n", static_cast<unsigned long long>(p.Sent),
                static_cast<unsigned long long>(p.Late));
    std::fflush(stdout);
    if (p.Counts.Filtered > 0)
        SayError(QStringLiteral("%1 frames held back by the filter").arg(p.Counts.Filtered));
    if (p.Counts.NoFd > 0)
        SayError(QStringLiteral("%1 CAN FD frames not sent: no --data-bitrate").arg(p.Counts.NoFd));
    if (p.Counts.Unmapped > 0)
        SayError(QStringLiteral("%1 frames on log channels no adapter is mapped to, not sent")
                     .arg(p.Counts.Unmapped));
    if (!p.Error.isEmpty()) {
        SayError(QStringLiteral("%1: %2").arg(a.Input, p.Error));
        return ExitUnreadable;
    }
    if (status == ExitOk && p.Counts.Read == 0) {
        SayError(QStringLiteral("%1: no frame read; is it a log in the format its name gives?").arg(a.Input));
        return ExitErrors;
    }
    return status;
}
} // namespace

extern const TCliCommand ReplayCommand{
    "replay",
    "       can-quarvel-log replay [--adapter SERIAL]... [--map LOGCHANNEL=SERIAL]...\n"
    "                              [--speed X] [--loop N] [--bitrate KBIT] [--data-bitrate KBIT]\n"
    "                              [--from SECONDS] [--to SECONDS] [--filter EXPR] INPUT\n",
    "can-quarvel-log replay [OPTIONS] INPUT\n"
    "    Sends the frames of the log INPUT (any format decode reads, of any\n"
    "    size) onto the bus through the adapter library, with the log's own\n"
    "    spacing: each frame is due at the start plus its time in the log\n"
    "    divided by the speed, so the timing does not drift however long the\n"
    "    log. Prints the frames sent and how many of them were late (more than\n"
    "    1 ms behind their time) at the end:\n"
    "        58213 frames sent, 0 late\n"
    "    --adapter SERIAL   an adapter to send on (see list); repeated, the log's\n"
    "                       channels 1, 2, ... go to the adapters in this order.\n"
    "                       Without it the first adapter the library offers. One\n"
    "                       adapter alone takes every channel of the log.\n"
    "    --map LOGCHANNEL=SERIAL  the log's channel LOGCHANNEL goes to that adapter:\n"
    "                       a number from 1 (as ASC and BLF number them; can0 of a\n"
    "                       candump log is 1), or a candump interface name (can1,\n"
    "                       PT); with any --map only the channels mapped are sent.\n"
    "    --speed X          0.1 to 10 times as fast as recorded (1), or max: as\n"
    "                       fast as the adapter takes the frames.\n"
    "    --loop N           send the log N times (1); 0: until stopped. Each pass\n"
    "                       follows the last one's frame by one average gap.\n"
    "    --bitrate KBIT     bit rate of the adapters in kbit/s (500).\n"
    "    --data-bitrate KBIT  CAN FD data bit rate in kbit/s (0: classic CAN).\n"
    "    --from SECONDS, --to SECONDS  only the part of the log from, and up to\n"
    "                       (not including), that time after its first frame.\n"
    "    --filter EXPR      only frames the filter passes (the receive list's\n"
    "                       filter syntax, without database names).\n"
    "    A frame behind its time by up to 20 ms goes at once and the following\n"
    "    ones keep theirs; further behind (a long stall), the replay goes on from\n"
    "    there with the log's spacing rather than sending what was missed in a\n"
    "    burst. SIGINT or SIGTERM stops it. Exit status 0 when every frame was\n"
    "    sent, 1 when stopped early (signal, adapter lost), 2 when an adapter did\n"
    "    not open (the library's reason follows) or the log could not be read.\n"
    "\n",
    RunReplay};
