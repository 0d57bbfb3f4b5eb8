#pragma once
// A log replayed onto the bus: a reading thread keeps a bounded buffer of
// the log's next frames filled, a sending thread hands each frame to the
// adapter at its deadline (ReplaySender). Pause, resume, a new speed and
// stop take effect at once; the GUI thread asks how far it has come and
// takes the frames sent, for the receive lists, by polling.

#include "can/TransmitPort.h"
#include "replay/core/ReplayBuffer.h"
#include "replay/core/ReplaySender.h"
#include "replay/core/ReplaySource.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

enum class TReplayState { Idle, Running, Paused, Finished, Stopped };

struct TReplayProgress {
    TReplayState State = TReplayState::Idle;
    uint64_t Sent = 0;
    uint64_t Late = 0;
    int64_t PositionUs = 0; // of the last frame sent, from the replay's start, rounds added
    int64_t PassUs = 0;     // the same within its pass
    uint32_t Round = 0;     // of that frame, from 0
    int64_t FilePos = 0;    // of that frame
    int64_t FileSize = 0;
    bool AdapterRefuses = false; // the adapter has taken nothing for a while
    QString Error;               // reading stopped early (damage, file gone): sent up to there
    TReplaySourceCounts Counts;  // frames read, filtered, unmapped
};

class TReplayEngine final : public TReplaySentSink {
public:
    // Sent frames kept for TakeSent between two calls; more are only counted.
    static constexpr std::size_t MaxKeptSent = 65536;

    // port must outlive the engine.
    explicit TReplayEngine(TTransmitPort& port);
    ~TReplayEngine() override;
    TReplayEngine(const TReplayEngine&) = delete;
    TReplayEngine& operator=(const TReplayEngine&) = delete;

    // Opens the log and starts; false with the reason (German) when it
    // cannot be read. A replay still running is stopped first.
    bool Start(const QString& path, TReplaySelection selection, double speed, QString& error);
    void Pause();
    void Resume();
    // Ends the replay and waits for its threads; a frame not yet taken by
    // the adapter stays unsent.
    void Stop();
    // From the position it has reached (TReplaySchedule::Unpaced: as fast as
    // the adapter takes the frames).
    void SetSpeed(double speed);

    TReplayProgress Progress() const;

    // Whether TakeSent gets the frames sent (the receive lists show them);
    // off for a quiet bench.
    void SetKeepSent(bool keep) { FKeepSent.store(keep, std::memory_order_relaxed); }
    // The frames the adapter took since the last call, marked sent
    // (MsgFlagTx), TimeUs the monotonic clock's microseconds when they went
    // out; returns how many were sent (some beyond MaxKeptSent may be
    // missing from frames).
    uint64_t TakeSent(std::vector<TCanFrame>& frames);

private:
    void Send();
    void Read();
    void Sent(const TCanFrame* frames, int32_t count, int64_t now) override;
    void Join();

    TTransmitPort& FPort;
    std::unique_ptr<TReplaySource> FSource;
    std::unique_ptr<TReplayBuffer> FBuffer;
    std::unique_ptr<TReplaySender> FSender;
    double FStartSpeed = 1.0;

    // Commands to the sending thread.
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStopRequested = false; // under FLock
    bool FPauseWanted = false;   // under FLock
    double FSpeedWanted = 1.0;   // under FLock
    bool FCommand = false;       // under FLock: one of them changed
    QString FReadError;          // under FLock
    TReplaySourceCounts FCounts; // under FLock, once reading has ended

    std::atomic<TReplayState> FState{TReplayState::Idle};
    std::atomic<uint64_t> FSentCount{0}, FLate{0};
    std::atomic<int64_t> FPositionUs{0}, FPassUs{0}, FFilePos{0}, FFileSize{0};
    std::atomic<uint32_t> FRound{0};
    std::atomic<bool> FAdapterRefuses{false};

    std::atomic<bool> FKeepSent{true};
    std::mutex FSentLock;
    std::vector<TCanFrame> FSentFrames; // under FSentLock
    uint64_t FSentSinceTake = 0;        // under FSentLock

    std::thread FSendThread, FReadThread;
};
