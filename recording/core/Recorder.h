#pragma once
// A recording: every frame of the chosen channels, received and sent,
// that the filter passes, written on a thread of its own into files of
// the format the path names (TRecordFiles, with rotation). Frames reach it
// through its buffer (TRecordBuffer), which the adapter driver and the
// senders fill while it records: nobody on the receiving path waits for
// the disk, and a busy GUI thread costs no frame. Frames that find the
// buffer full (a disk slower than the bus for long) are counted as not
// recorded, and the recording says so at once (NotRecordedBegan).
//
// Written at least once a second (a BLF container completed, the header
// brought up to date), so that a file reads to a recent point however the
// program ends. A write that fails, a full disk, or the file gone from its
// folder stops the recording with the reason (StoppedByError).
//
// Memory stays the same however long it records: the buffer's bytes, the
// frames held for the time order (TTimeOrder), a writer's container or
// line buffer.

#include "filters/core/FrameFilter.h"
#include "recording/core/RecordBuffer.h"
#include "recording/core/RecordFiles.h"
#include "recording/core/TimeOrder.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TDatabaseSet;

struct TRecordOptions {
    QString Path; // ".log" candump, ".asc", ".blf" (".trc", ".pcap" too)
    std::bitset<256> Channels = std::bitset<256>().set();
    // Compiled against Databases, which the recording keeps while it runs.
    TFrameFilter Filter;
    std::shared_ptr<const TDatabaseSet> Databases;
    QByteArrayList ChannelNames; // candump's interface names of the channels
    TRotation Rotation;
    // The calendar time (µs since 1970) at 0 of the monotonic clock, which
    // the frames are stamped on; -1: from the clocks at the start.
    int64_t EpochAtZeroUs = -1;
    // The frames the buffer took since Prepare() belong to the recording
    // (its tap went in before they began); else what came before the start
    // is dropped.
    bool KeepBuffered = false;
};

struct TRecordStatus {
    bool Running = false;
    QString File;          // being written, or the last one
    int64_t FileBytes = 0; // its size so far
    int Files = 0;         // files begun
    uint64_t Written = 0;  // frames in the files
    uint64_t NotRecorded = 0;
    uint64_t Filtered = 0;  // held back by the filter
    int64_t FreeBytes = -1; // on the file's disk, -1 unknown
    int64_t ElapsedMs = 0;
    QString Error; // why the recording stopped by itself
    // The same for the command line: the file, and the system's reason as
    // the system gives it.
    QString FailedFile, Reason;
};

class TRecorder : public QObject {
    Q_OBJECT
public:
    // Microseconds of the monotonic clock (tests bring their own).
    using TClock = std::function<int64_t()>;
    static int64_t SteadyNowUs();

    explicit TRecorder(TClock clock = SteadyNowUs, std::size_t bufferBytes = TRecordBuffer::DefaultBytes,
                       QObject* parent = nullptr);
    ~TRecorder() override;

    // Where the frames to record go: handed to the driver while recording.
    std::shared_ptr<TRecordBuffer> Buffer() const { return FBuffer; }

    // Empties the buffer while nothing records, so that the tap can go in
    // before the frames begin and the file opens once they have (a Start
    // with KeepBuffered).
    void Prepare();
    // Opens the first file and starts writing; false with the German reason.
    bool Start(TRecordOptions options, QString& error);
    // Writes what came until now, finishes the files. Empty, or why the
    // recording stopped (also if it stopped by itself before).
    QString Stop();
    bool Running() const { return FRunning.load(std::memory_order_acquire); }

    TRecordStatus Status() const;
    // Per channel since the start.
    std::array<uint64_t, 256> WrittenPerChannel() const;
    std::array<uint64_t, 256> NotRecordedPerChannel() const;

signals:
    // From the recording's thread: frames began to find the buffer full
    // (once per episode; total: all not recorded so far).
    void NotRecordedBegan(quint64 total);
    // From the recording's thread: it stopped by itself, message says why.
    void StoppedByError(const QString& message);

private:
    void Run();
    // Frames from the buffer into the files; more: a backlog is left. False
    // when a file could not be written.
    bool Drain(bool all, bool& more);
    void Check();
    void Fail(const QString& message, const QString& reason);
    void Ended();
    void DropBuffered();

    TClock FClock;
    std::shared_ptr<TRecordBuffer> FBuffer;
    TRecordOptions FOptions;
    std::unique_ptr<TRecordFiles> FFiles;
    TTimeOrder FOrder;
    std::vector<TCanFrame> FChunk, FOut;
    int64_t FEpochOffsetUs = 0;
    int64_t FStartUs = 0;
    uint64_t FLostAtStart = 0;
    std::array<uint64_t, 256> FLostAtStartOn{};
    uint64_t FLostSeen = 0;
    bool FLosing = false;

    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FStop = false; // under FWakeLock

    mutable std::mutex FStatusLock;
    TRecordStatus FStatus;
    std::array<uint64_t, 256> FWrittenOn{};
    std::array<uint64_t, 256> FLostOn{}; // when it ended
};
