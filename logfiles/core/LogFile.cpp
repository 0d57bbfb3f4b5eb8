#include "logfiles/core/LogFile.h"

#include "candump/CandumpLine.h"
#include "logfiles/core/BlfReader.h"
#include "logfiles/core/BlfWriter.h"
#include "logfiles/core/LineSource.h"
#include "logfiles/core/PcapLog.h"
#include "logfiles/core/TextLogs.h"
#include "logfiles/core/TrcLog.h"
#include "logfiles/core/WriteTarget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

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
                std::string_view iface;
                switch (candump::ParseLine(std::string_view(line.data(), std::size_t(line.size())),
                                           frame.Frame, iface)) {
                case candump::TLine::Frame:
                    frame.Frame.Channel = FChannels.OfName(iface);
                    return true;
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
            if (ParseRxLogLine(line, frame.Timed, frame.Frame)) {
                FChannels.OfNumber(frame.Frame.Channel + 1u);
                return true;
            }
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
                FChannels.OfNumber(frame.Frame.Channel + 1u);
                return true;
            case TAscLine::Header:
                break;
            case TAscLine::ErrorFrame:
                ++FCounts.ErrorFrames;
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

class TTrcReader final : public TTextLogReader {
public:
    using TTextLogReader::TTextLogReader;

    bool Next(TLogFrame& frame) override {
        QByteArrayView line;
        while (NextLine(line)) {
            switch (ParseTrcLine(line, FState, frame)) {
            case TTrcLine::Frame:
                FChannels.OfNumber(frame.Frame.Channel + 1u);
                return true;
            case TTrcLine::ErrorFrame:
                ++FCounts.ErrorFrames;
                break;
            case TTrcLine::Unknown:
                ++FCounts.Skipped;
                break;
            default: // header, status and event lines
                break;
            }
        }
        return false;
    }

private:
    TTrcState FState;
};

constexpr int64_t MaxRxLogMs = 0xFFFFFFFF;

// Lines collected in a buffer and written in large pieces.
class TTextWriter : public TLogWriter {
public:
    TTextWriter(const QString& path, TLogFormat format, TRxLogStyle style, TWriteTarget::TMode mode)
        : FFile(path, mode), FFormat(format), FStyle(style),
          // A live file in smaller pieces: a disk that fills up takes all but the last.
          FBufferSize(mode == TWriteTarget::TMode::Live ? LiveBufferSize : BufferSize) {
        FBuffer.reserve(FBufferSize + 256);
        if (format == TLogFormat::Csv)
            FBuffer += "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n";
    }

    using TLogWriter::Write;
    bool Write(const TCanFrame& frame) override {
        const int64_t timeUs = frame.TimeUs;
        if (!FFile.Ok())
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
                    FFile.Fail(QCoreApplication::translate(
                        "TLogWriter", "ein Frame liegt mehr als 4294967295 ms (49,7 Tage) "
                                      "nach dem ersten; ein Empfangslog kann seine Zeit "
                                      "nicht aufnehmen"));
                    return false;
                }
                FBuffer += RxLogRow(uint32_t(ms), frame, true);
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
        case TLogFormat::Trc:
            if (!FStarted) { // dated as ASC traces are
                FStarted = true;
                const bool calendar = frame.TimeUs >= int64_t(946'684'800) * 1'000'000;
                const int64_t startMs = calendar ? TrcStartMs(frame.TimeUs)
                                        : FStyle == TRxLogStyle::Exchange
                                            ? 0
                                            : QDateTime::currentMSecsSinceEpoch();
                FOriginUs = calendar ? startMs * 1000 : 0;
                FBuffer += TrcHeader(startMs);
            }
            FBuffer += TrcFrameLine(++FNumber, frame.TimeUs - FOriginUs, frame);
            FBuffer += "\r\n";
            break;
        default: {
            char line[candump::MaxFormattedLength];
            const QByteArray& name = ChannelName(frame.Channel);
            FBuffer.append(line,
                           qsizetype(candump::FormatLine(
                               line, std::string_view(name.constData(), std::size_t(name.size())), frame)));
            FBuffer += '\n';
        }
        }
        if (FBuffer.size() >= FBufferSize)
            Flush();
        return FFile.Ok();
    }

    bool Flush() override {
        FFile.Write(FBuffer);
        FBuffer.resize(0);
        return FFile.Hand();
    }

    QString Finish() override {
        if (FFormat == TLogFormat::Asc) {
            if (!FStarted)
                FBuffer += AscHeader(QDateTime::currentMSecsSinceEpoch());
            FBuffer += AscFooter();
        }
        if (FFormat == TLogFormat::Trc && !FStarted)
            FBuffer += TrcHeader(QDateTime::currentMSecsSinceEpoch());
        FFile.Write(FBuffer);
        FBuffer.resize(0);
        return FFile.Finish();
    }

    QString Reason() const override { return FFile.Reason(); }
    int64_t Bytes() const override { return FFile.Size() + FBuffer.size(); }

private:
    static constexpr qsizetype BufferSize = 1 << 20, LiveBufferSize = 1 << 16;

    TWriteTarget FFile;
    TLogFormat FFormat;
    TRxLogStyle FStyle;
    qsizetype FBufferSize;
    bool FStarted = false;
    int64_t FOriginUs = 0;
    uint64_t FNumber = 0; // TRC: the last message number
    QByteArray FBuffer;
};

} // namespace

TLogWriter::TLogWriter() {
    for (int c = 0; c < 256; ++c)
        SetChannelName(uint8_t(c), {});
}

void TLogWriter::SetChannelName(uint8_t channel, const QByteArray& name) {
    FNames[channel] = name.isEmpty() ? "can" + QByteArray::number(channel) : InterfaceNameOf(name);
}

TLogFormat LogFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return TLogFormat::Csv;
    if (suffix == QLatin1String("asc"))
        return TLogFormat::Asc;
    if (suffix == QLatin1String("blf"))
        return TLogFormat::Blf;
    if (suffix == QLatin1String("trc"))
        return TLogFormat::Trc;
    if (suffix == QLatin1String("pcap") || suffix == QLatin1String("pcapng"))
        return TLogFormat::Pcap;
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
    case TLogFormat::Trc:
        return std::make_unique<TTrcReader>(path);
    case TLogFormat::Pcap:
        return std::make_unique<TPcapReader>(path);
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
    return OpenLogWriter(path, format, style, TWriteTarget::TMode::Whole);
}

std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TLogFormat format, TRxLogStyle style,
                                          TWriteTarget::TMode mode) {
    if (format == TLogFormat::Blf)
        return std::make_unique<TBlfWriter>(path, style, mode);
    if (format == TLogFormat::Pcap)
        return OpenPcapWriter(path, mode);
    return std::make_unique<TTextWriter>(path, format, style, mode);
}
