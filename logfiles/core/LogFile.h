#pragma once
// Recorded CAN logs in the formats engineers exchange, chosen by the file's
// extension: candump ".log", the receive list's ".csv", ".asc" and ".trc"
// text traces, ".blf" binary logs and ".pcap"/".pcapng" packet captures
// (written as pcap), classic and CAN FD frames on any channel. Readers
// stream: memory stays bounded however long the file.

#include "frames/CanFrame.h"
#include "logfiles/core/LogChannels.h"
#include "logfiles/core/WriteTarget.h"

#include <QString>
#include <cstdint>
#include <memory>

enum class TLogFormat { Candump, Csv, Asc, Blf, Trc, Pcap };

// By extension (case-insensitive); anything unknown is read as a candump or
// receive log, as before.
TLogFormat LogFormatOf(const QString& path);

// No reader hands out a later time (4294967295.999999 s, since 1970 or
// since the log's start), so every writer can write every frame read: a
// frame stamped later is skipped as malformed.
constexpr int64_t MaxLogTimeUs = int64_t(0xFFFFFFFF) * 1'000'000 + 999'999;

struct TLogFrame {
    // Frame.TimeUs as the file has it: since 1970, or since the log's start
    // when it names no date. MsgFlagTx: sent by the logging node ("Tx",
    // " T"), not received. The Dlc as the log gives it: a classic frame's
    // 9..15 carry eight bytes. Frame.Channel: the log's channel, named in
    // the reader's Channels().
    TCanFrame Frame;
    bool Timed = true; // false: a receive-log row without time (the "ID Liste" view)
};

struct TLogCounts {
    uint64_t Lines = 0;       // lines (BLF: objects) read, blank ones included
    uint64_t Skipped = 0;     // malformed or unknown lines (BLF: malformed CAN objects), skipped
    uint64_t ErrorFrames = 0; // error frames, skipped
    uint64_t Unsupported = 0; // frames of a kind no reader here reads, skipped
    uint64_t OtherObjects =
        0; // BLF: objects of kinds that carry no CAN frame (texts, statistics, ...), skipped
};

class TLogReader {
public:
    virtual ~TLogReader() = default;
    // The next frame; false at the end, after a read error or at damage
    // (Error() then says what and where).
    virtual bool Next(TLogFrame& frame) = 0;

    const TLogCounts& Counts() const { return FCounts; }
    // Empty, or why reading stopped early (in the application's language, names the position).
    const QString& Error() const { return FError; }
    // True when nothing could be read at all (no such file, no permission).
    bool OpenFailed() const { return FOpenFailed; }
    // The byte where damage stopped reading, or -1: for callers that word
    // the error themselves (the command-line tool speaks English).
    int64_t DamagedAt() const { return FDamagedAt; }
    int64_t BytesDone() const { return FBytesDone; }
    int64_t BytesTotal() const { return FBytesTotal; }
    // The channels the frames so far came on, as the log names them.
    const std::vector<TLogChannel>& Channels() const { return FChannels.List(); }
    const TLogChannels& ChannelTable() const { return FChannels; }

protected:
    TLogChannels FChannels;
    TLogCounts FCounts;
    QString FError;
    bool FOpenFailed = false;
    int64_t FDamagedAt = -1;
    int64_t FBytesDone = 0;
    int64_t FBytesTotal = 0;
};

// Never null; a file that cannot be opened gives a reader with OpenFailed().
std::unique_ptr<TLogReader> OpenLogReader(const QString& path);
std::unique_ptr<TLogReader> OpenLogReader(const QString& path, TLogFormat format);

// Writes frames in time order into a file of the format its extension
// names: ".log" candump, ".asc", ".blf", ".trc", ".pcap" (also for
// ".pcapng"), anything else the receive log's
// CSV. The file appears complete or not at all: Finish() commits it; a
// writer dropped without Finish() leaves any old file as it was.
class TLogWriter {
public:
    TLogWriter();
    virtual ~TLogWriter() = default;
    // At frame.TimeUs; the direction where the format holds it (candump,
    // ASC, BLF), the DLC as the frame has it, the channel as the format
    // names it (candump: ChannelName(), the others number from 1). False
    // once the file cannot be written (Finish() then says why); later
    // frames are dropped.
    virtual bool Write(const TCanFrame& frame) = 0;
    bool Write(const TLogFrame& frame) { return Write(frame.Frame); }
    // The interface name candump lines give channel c (InterfaceNameOf()
    // of a channel's name); "can0", "can1", ... for channels without one.
    void SetChannelName(uint8_t channel, const QByteArray& name);
    const QByteArray& ChannelName(uint8_t channel) const { return FNames[channel]; }
    // Hands what was written so far to the file (a BLF writer completes its
    // container); false once the file cannot be written.
    virtual bool Flush() = 0;
    // Commits the file; the error naming the file and the reason (the
    // system's as TFileError::German() says it), or empty.
    virtual QString Finish() = 0;
    // After a failed Finish(): the system's reason alone, as it was when the
    // first write failed.
    virtual QString Reason() const = 0;
    // The file's size so far: what was handed to it, and what a text log
    // holds in its buffer (a BLF writer's container in progress is not
    // counted until it is written).
    virtual int64_t Bytes() const = 0;

private:
    QByteArray FNames[256];
};

// How receive-log rows are written. ReceiveList: as the receive list saves
// them (times in ms as given, the fields it has always written). Exchange:
// for a log from elsewhere, whose times may count from 1970: times in ms
// from the first frame, and exactly the header's thirteen fields.
// Likewise an ASC trace whose times are no calendar times (before 2000,
// counted from a start): ReceiveList dates it with the clock, as the
// receive list's saves always were; Exchange with 1970-01-01 (local time),
// so that its times read back as they were.
enum class TRxLogStyle { ReceiveList, Exchange };

std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TRxLogStyle style = TRxLogStyle::ReceiveList);
std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TLogFormat format,
                                          TRxLogStyle style = TRxLogStyle::ReceiveList);
// Live: the file is written in place as frames come (a recording) and
// reads up to the last Flush(); a write that fails leaves it at the end of
// the last one that did not, so it ends with a whole frame or container.
std::unique_ptr<TLogWriter> OpenLogWriter(const QString& path, TLogFormat format, TRxLogStyle style,
                                          TWriteTarget::TMode mode);
