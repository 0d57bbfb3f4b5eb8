#include "app/core/TrafficLog.h"

#include "candump/CandumpLine.h"
#include "logfiles/core/FileErrors.h"
#include "logfiles/core/LogFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>

QByteArray CandumpLineOf(uint32_t timeMs, uint32_t id, uint8_t flags, uint8_t dlc, const uint8_t* data) {
    const bool extended = (flags & MsgFlagExtended) || id > 0x7FF, remote = flags & MsgFlagRemote;
    TCanFrame frame = frames::ClassicFrame(id, extended, remote, uint8_t(dlc & 0x0F), data);
    frame.TimeUs = int64_t(timeMs) * 1000;
    char buf[candump::MaxFormattedLength];
    return QByteArray(buf, qsizetype(candump::FormatLine(buf, "can0", frame)));
}

TTrafficLog ReadTrafficLog(const QString& path, const std::function<bool(int64_t, int64_t)>& progress) {
    TTrafficLog log;
    log.Format = LogFormatOf(path);
    const std::unique_ptr<TLogReader> reader = OpenLogReader(path, log.Format);
    if (reader->OpenFailed()) {
        QFile file(path); // for the reason in German
        (void)file.open(QIODevice::ReadOnly);
        log.Error = FileErrorReason(file);
        return log;
    }
    const int64_t total = reader->BytesTotal();
    constexpr int64_t ProgressStep = 1 << 20;
    int64_t nextProgress = ProgressStep, reported = 0;
    bool started = false;
    int64_t firstUs = 0, lastUs = 0;
    TLogFrame frame;
    for (;;) {
        const bool more = reader->Next(frame);
        const int64_t done = reader->BytesDone();
        if (progress && (more ? done >= nextProgress : done != reported)) {
            nextProgress = done + ProgressStep;
            reported = done;
            if (!progress(done, total)) {
                log.Cancelled = true;
                break;
            }
        }
        if (!more)
            break;
        if (!started) {
            started = true;
            firstUs = frame.Frame.TimeUs;
        }
        // Stamps count from the first frame and never go back.
        const int64_t rel = std::max(frame.Timed ? frame.Frame.TimeUs - firstUs : lastUs, lastUs);
        lastUs = rel;
        frame.Frame.TimeUs = rel;
        log.Frames.Append(frame.Frame);
    }
    log.Channels = reader->Channels();
    const TLogCounts& counts = reader->Counts();
    log.Lines = counts.Lines;
    log.Skipped = counts.Skipped;
    log.ErrorFrames = counts.ErrorFrames;
    log.Unsupported += counts.Unsupported;
    log.OtherObjects = counts.OtherObjects;
    if (!reader->Error().isEmpty() && !log.Cancelled)
        log.Stopped = reader->Error();
    return log;
}

namespace {
// "1 fehlerhafte Zeile", "2 fehlerhafte Zeilen".
QString Counted(uint64_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(
        QCoreApplication::translate("TrafficLog", count == 1 ? one : many));
}
} // namespace

QString SkippedText(const TTrafficLog& log) {
    QStringList parts;
    // A BLF file has objects, not lines, a capture packets; objects of other
    // kinds (texts, statistics, packets of other protocols) are no fault of
    // the file.
    const bool blf = log.Format == TLogFormat::Blf, capture = log.Format == TLogFormat::Pcap;
    if (log.Skipped > 0)
        parts << (blf ? Counted(log.Skipped, QT_TRANSLATE_NOOP("TrafficLog", "beschädigtes CAN-Objekt"),
                                QT_TRANSLATE_NOOP("TrafficLog", "beschädigte CAN-Objekte"))
                  : capture ? Counted(log.Skipped, QT_TRANSLATE_NOOP("TrafficLog", "fehlerhaftes CAN-Paket"),
                                      QT_TRANSLATE_NOOP("TrafficLog", "fehlerhafte CAN-Pakete"))
                            : Counted(log.Skipped, QT_TRANSLATE_NOOP("TrafficLog", "fehlerhafte Zeile"),
                                      QT_TRANSLATE_NOOP("TrafficLog", "fehlerhafte Zeilen")));
    if (log.OtherObjects > 0)
        parts << (capture
                      ? Counted(log.OtherObjects, QT_TRANSLATE_NOOP("TrafficLog", "Paket ohne CAN-Nachricht"),
                                QT_TRANSLATE_NOOP("TrafficLog", "Pakete ohne CAN-Nachricht"))
                      : Counted(log.OtherObjects,
                                QT_TRANSLATE_NOOP("TrafficLog", "Objekt ohne CAN-Nachricht"),
                                QT_TRANSLATE_NOOP("TrafficLog", "Objekte ohne CAN-Nachricht")));
    if (log.ErrorFrames > 0)
        parts << Counted(log.ErrorFrames, QT_TRANSLATE_NOOP("TrafficLog", "Error-Frame"),
                         QT_TRANSLATE_NOOP("TrafficLog", "Error-Frames"));
    if (log.Unsupported > 0)
        parts << Counted(log.Unsupported,
                         QT_TRANSLATE_NOOP("TrafficLog", "Nachricht nicht unterstützter Art"),
                         QT_TRANSLATE_NOOP("TrafficLog", "Nachrichten nicht unterstützter Art"));
    return parts.join(QStringLiteral(", "));
}
