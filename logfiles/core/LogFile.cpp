#include "logfiles/core/LogFile.h"

#include "candump/CandumpLine.h"
#include "logfiles/core/BlfReader.h"
#include "logfiles/core/FileErrors.h"
#include "logfiles/core/LineSource.h"
#include "logfiles/core/TextLogs.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

static_assert(MaxLogTimeUs == candump::MaxSeconds * 1'000'000 + 999'999);

namespace {

// A text log read line by line: counts lines, skips overlong ones, and
// keeps the reading error when the file ends early.
class TTextLogReader : public TLogReader {
public:
    explicit TTextLogReader(const QString& path) : FLines(path) {
        FOpenFailed = !FLines.IsOpen();
        if (FOpenFailed)
            FError = FLines.ErrorString();
        FBytesTotal = FLines.Size();
    }

protected:
    // The next line that is not overlong; false at the end.
    bool NextLine(QByteArrayView& line) {
        bool overlong = false;
        while (FLines.Next(line, overlong)) {
            FBytesDone = FLines.Done();
            ++FCounts.Lines;
            if (!overlong)
                return true;
            ++FCounts.Skipped;
        }
        FBytesDone = FLines.Done();
        if (FLines.ReadFailed())
            FError = FLines.ErrorString();
        return false;
    }

private:
    TLineSource FLines;
};

// candump lines and receive-log rows alike (a line that starts with "(" is
// taken as candump), as the application has always read its logs.
class TCandumpReader final : public TTextLogReader {
public:
    using TTextLogReader::TTextLogReader;

    bool Next(TLogFrame& frame) override {
        QByteArrayView line;
        while (NextLine(line)) {
            qsizetype b = 0;
            while (b < line.size() && (line[b] == ' ' || line[b] == '\t' || line[b] == '\r'))
                ++b;
            if (b == line.size())
                continue;
            frame = TLogFrame{};
            if (line[b] == '(') {
                switch (candump::ParseLine(std::string_view(line.data(), std::size_t(line.size())),
                                           frame.Frame)) {
                case candump::TLine::Frame:
                    if (!frame.Frame.Fd())
                        return true;
                    ++FCounts.Unsupported;
                    break;
                case candump::TLine::ErrorFrame:
                    ++FCounts.ErrorFrames;
                    break;
                default:
                    ++FCounts.Skipped;
                }
                continue;
            }
            if (line.sliced(b).startsWith("ID;"))
                continue; // the receive log's header
            if (ParseRxLogLine(line, frame.Timed, frame.Frame))
                return true;
            ++FCounts.Skipped;
        }
        return false;
    }
};

class TAscReader final : public TTextLogReader {
public:
    using TTextLogReader::TTextLogReader;

    bool Next(TLogFrame& frame) override {
        QByteArrayView line;
        while (NextLine(line)) {
            switch (ParseAscLine(line, FState, frame)) {
            case TAscLine::Frame:
                return true;
            case TAscLine::Header:
                break;
            case TAscLine::ErrorFrame:
                ++FCounts.ErrorFrames;
                break;
            case TAscLine::CanFd:
                ++FCounts.Unsupported;
                break;
            case TAscLine::Unknown:
                ++FCounts.Skipped;
                break;
            }
        }
        return false;
    }

private:
    TAscState FState;
};

// Why an existing file cannot be replaced: the toolkit only says "not
// writable", where the system knows whether the file system is read-only
// or permission is missing.
QString NotWritableReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0)
        return qt_error_string(errno);
    return {};
}

constexpr int64_t MaxRxLogMs = 0xFFFFFFFF;

// Lines collected in a buffer and written in large pieces.
class TTextWriter : public TLogWriter {
public:
    TTextWriter(const QString& path, TLogFormat format, TRxLogStyle style)
        : FFile(path), FFormat(format), FStyle(style) {
        FOpened = FFile.open(QIODevice::WriteOnly);
        if (!FOpened) {
            FError = FileErrorOf(FFile);
            FReason = QFileInfo::exists(path) ? NotWritableReason(path) : QString();
            if (FReason.isEmpty())
                FReason = FFile.errorString();
        }
        FBuffer.reserve(BufferSize + 256);
        if (format == TLogFormat::Csv)
            FBuffer += "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n";
    }

    using TLogWriter::Write;
    bool Write(const TCanFrame& frame) override {
        const int64_t timeUs = frame.TimeUs;
        if (!FOpened || !FWriteOk)
            return false;
        switch (FFormat) {
        case TLogFormat::Csv:
            if (FStyle == TRxLogStyle::Exchange) {
                if (!FStarted) {
                    FStarted = true;
                    FOriginUs = timeUs;
                }
                const int64_t ms = std::max<int64_t>(timeUs - FOriginUs, 0) / 1000;
                if (ms > MaxRxLogMs) {
                    FWriteOk = false;
                    FReason =
                        QStringLiteral("a frame lies more than 4294967295 ms (49.7 days) after the first; "
                                       "a receive log cannot hold its time");
                    return false;
                }
                QByteArray row = RxLogRow(uint32_t(ms), frame);
                row.chop(2); // the receive list's two fields beyond its header
                FBuffer += row;
            } else {
                FBuffer += RxLogRow(uint32_t(std::clamp<int64_t>(timeUs / 1000, 0, MaxRxLogMs)), frame);
            }
            FBuffer += "\r\n";
            break;
        case TLogFormat::Asc:
            if (!FStarted) {
                // A stamp since 1970 (a candump log, a dated trace) dates the
                // trace; smaller ones count from the start already.
                FStarted = true;
                const bool calendar = frame.TimeUs >= int64_t(946'684'800) * 1'000'000;
                const int64_t startMs = calendar ? AscStartMs(frame.TimeUs)
                                        : FStyle == TRxLogStyle::Exchange
                                            ? 0
                                            : QDateTime::currentMSecsSinceEpoch();
                FOriginUs = calendar ? startMs * 1000 : 0;
                FBuffer += AscHeader(startMs);
            }
            FBuffer += AscFrameLine(frame.TimeUs - FOriginUs, frame);
            FBuffer += '\n';
            break;
        default: {
            char line[candump::MaxFormattedLength];
            FBuffer.append(line, qsizetype(candump::FormatLine(line, "can0", frame)));
            FBuffer += '\n';
        }
        }
        if (FBuffer.size() >= BufferSize)
            Flush();
        return FWriteOk;
    }

    QString Finish() override {
        if (FFormat == TLogFormat::Asc) {
            if (!FStarted)
                FBuffer += AscHeader(QDateTime::currentMSecsSinceEpoch());
            FBuffer += AscFooter();
        }
        Flush();
        if (!FOpened)
            return QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden: %2")
                .arg(FFile.fileName(), GermanReason());
        if (FWriteOk && !CommitWhole(FFile, &FError))
            FReason = FError.System();
        else if (FWriteOk)
            return {};
        return QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2")
            .arg(FFile.fileName(), GermanReason());
    }

    QString Reason() const override { return FReason; }

private:
    static constexpr qsizetype BufferSize = 1 << 20;

    // The system's reason in German for the application; a reason of the
    // writer's own (a time the format cannot hold) as it stands.
    QString GermanReason() const {
        return FError.Kind != QFileDevice::NoError || FError.Number != 0 ? FError.German() : FReason;
    }

    void Flush() {
        // A short write is retried: only the write that fails outright
        // leaves the system's reason (a full disk) in the file's error.
        if (FOpened && FWriteOk && !WriteWhole(FFile, FBuffer)) {
            FWriteOk = false;
            FError = FileErrorOf(FFile);
            FReason = FFile.errorString();
        }
        FBuffer.resize(0);
    }

    QSaveFile FFile;
    TLogFormat FFormat;
    TRxLogStyle FStyle;
    bool FOpened = false, FWriteOk = true, FStarted = false;
    int64_t FOriginUs = 0;
    QByteArray FBuffer;
    QString FReason;
    TFileError FError;
};

} // namespace

TLogFormat LogFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TLogFormat::Csv;
    if (suffix == QLatin1String("asc"))
        return TLogFormat::Asc;
    if (suffix == QLatin1String("blf"))
        return TLogFormat::Blf;
    return TLogFormat::Candump;
}

std::unique_ptr<TLogReader> OpenLogReader(const QString& path) {
    return OpenLogReader(path, LogFormatOf(path));
}

std::unique_ptr<TLogReader> OpenLogReader(const QString& path, TLogFormat format) {
    switch (format) {
    case TLogFormat::Asc:
        return std::make_unique<TAscReader>(path);
    case TLogFormat::Blf:
        return std::make_unique<TBlfReader>(path);
    default:
        return std::make_unique<TCandumpReader>(path);
    }
}

std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TRxLogStyle style) {
    // Any other name gets the receive log, as the receive list always wrote it.
    const TLogFormat format = LogFormatOf(path);
    const bool candump = QFileInfo(path).suffix().compare(QLatin1String("log"), Qt::CaseInsensitive) == 0;
    return OpenLogWriter(path, format == TLogFormat::Candump && !candump ? TLogFormat::Csv : format, style);
}

std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TLogFormat format, TRxLogStyle style) {
    return std::make_unique<TTextWriter>(path, format == TLogFormat::Blf ? TLogFormat::Candump : format,
                                         style);
}
