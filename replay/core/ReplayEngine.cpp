#include "replay/core/ReplayEngine.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#include <sys/prctl.h>
#endif

namespace {
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point At(int64_t ns) {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

// Waiting for frames the reading thread has not read yet: looked at again
// after this long at the latest.
constexpr int64_t FramesWaitNs = 20'000'000;
} // namespace

TReplayEngine::TReplayEngine(TTransmitPort& port) : FPort(port) {}

TReplayEngine::~TReplayEngine() {
    Stop();
}

bool TReplayEngine::Start(const QString& path, TReplaySelection selection, double speed, QString& error) {
    Stop();
    auto source = std::make_unique<TReplaySource>(path, std::move(selection));
    if (!source->Open(error))
        return false;
    FSource = std::move(source);
    FBuffer = std::make_unique<TReplayBuffer>();
    FSender = std::make_unique<TReplaySender>(FPort, *FBuffer, this);
    FStartSpeed = TReplaySchedule::ClampSpeed(speed);
    {
        std::lock_guard lock(FLock);
        FStopRequested = false;
        FPauseWanted = false;
        FSpeedWanted = FStartSpeed;
        FCommand = false;
        FReadError.clear();
        FCounts = {};
    }
    {
        std::lock_guard lock(FSentLock);
        FSentFrames.clear();
        FSentSinceTake = 0;
    }
    FSentCount = 0;
    FLate = 0;
    FPositionUs = 0;
    FPassUs = 0;
    FFilePos = 0;
    FRound = 0;
    FAdapterRefuses = false;
    FFileSize = FSource->BytesTotal();
    FState = TReplayState::Running;
    FReadThread = std::thread([this] { Read(); });
    FSendThread = std::thread([this] { Send(); });
    return true;
}

void TReplayEngine::Pause() {
    std::lock_guard lock(FLock);
    FPauseWanted = true;
    FCommand = true;
    FWake.notify_all();
    if (FBuffer)
        FBuffer->Wake();
}

void TReplayEngine::Resume() {
    std::lock_guard lock(FLock);
    FPauseWanted = false;
    FCommand = true;
    FWake.notify_all();
    if (FBuffer)
        FBuffer->Wake();
}

void TReplayEngine::SetSpeed(double speed) {
    std::lock_guard lock(FLock);
    FSpeedWanted = TReplaySchedule::ClampSpeed(speed);
    FCommand = true;
    FWake.notify_all();
    if (FBuffer)
        FBuffer->Wake();
}

void TReplayEngine::Stop() {
    {
        std::lock_guard lock(FLock);
        FStopRequested = true;
        FWake.notify_all();
    }
    if (FBuffer) {
        FBuffer->Wake();
        FBuffer->Close(); // a reading thread waiting for room gives up
    }
    Join();
}

void TReplayEngine::Join() {
    if (FSendThread.joinable())
        FSendThread.join();
    if (FReadThread.joinable())
        FReadThread.join();
}

TReplayProgress TReplayEngine::Progress() const {
    TReplayProgress p;
    p.State = FState.load();
    p.Sent = FSentCount.load(std::memory_order_relaxed);
    p.Late = FLate.load(std::memory_order_relaxed);
    p.PositionUs = FPositionUs.load(std::memory_order_relaxed);
    p.PassUs = FPassUs.load(std::memory_order_relaxed);
    p.Round = FRound.load(std::memory_order_relaxed);
    p.FilePos = FFilePos.load(std::memory_order_relaxed);
    p.FileSize = FFileSize.load(std::memory_order_relaxed);
    p.AdapterRefuses = FAdapterRefuses.load(std::memory_order_relaxed);
    std::lock_guard lock(FLock);
    p.Error = FReadError;
    p.Counts = FCounts;
    return p;
}

uint64_t TReplayEngine::TakeSent(std::vector<TCanFrame>& frames) {
    std::lock_guard lock(FSentLock);
    frames.insert(frames.end(), FSentFrames.begin(), FSentFrames.end());
    FSentFrames.clear();
    const uint64_t n = FSentSinceTake;
    FSentSinceTake = 0;
    return n;
}

void TReplayEngine::Sent(const TCanFrame* frames, int32_t count, int64_t now) {
    const bool keep = FKeepSent.load(std::memory_order_relaxed);
    std::lock_guard lock(FSentLock);
    FSentSinceTake += uint64_t(count);
    if (!keep)
        return;
    for (int32_t i = 0; i < count && FSentFrames.size() < MaxKeptSent; ++i) {
        TCanFrame f = frames[i];
        f.Flags |= MsgFlagTx;
        f.TimeUs = now / 1000;
        FSentFrames.push_back(f);
    }
}

void TReplayEngine::Read() {
    TReplayItem item;
    while (FSource->Next(item))
        if (!FBuffer->Push(item))
            break;
    {
        std::lock_guard lock(FLock);
        FReadError = FSource->Error();
        FCounts = FSource->Counts();
    }
    FBuffer->Finish();
}

void TReplayEngine::Send() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "ReplayThread"); // a failure only costs the name
    prctl(PR_SET_TIMERSLACK, 1000UL);                   // wake within a microsecond, not 50
    // A real-time class where the system grants it; else the normal class
    // on the same deadlines.
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
    // The clock starts with the first frame read, not with opening the file.
    while (!FBuffer->Front() && !FBuffer->Ended()) {
        {
            std::lock_guard lock(FLock);
            if (FStopRequested)
                break;
        }
        FBuffer->WaitForFrames(At(NowNs() + FramesWaitNs));
    }
    TReplaySender& sender = *FSender;
    sender.Start(NowNs(), FStartSpeed);
    bool paused = false;
    double speed = FStartSpeed;
    TReplayState end = TReplayState::Stopped;

    std::unique_lock lock(FLock);
    while (!FStopRequested) {
        if (FCommand) {
            FCommand = false;
            const int64_t now = NowNs();
            if (FSpeedWanted != speed) {
                speed = FSpeedWanted;
                sender.SetSpeed(speed, now);
            }
            if (FPauseWanted != paused) {
                paused = FPauseWanted;
                paused ? sender.Pause(now) : sender.Resume(now);
                FState = paused ? TReplayState::Paused : TReplayState::Running;
            }
        }
        lock.unlock();
        const int64_t now = NowNs();
        const TReplayStep step = sender.Step(now);
        FSentCount.store(sender.Sent(), std::memory_order_relaxed);
        FLate.store(sender.LateSends(), std::memory_order_relaxed);
        FPositionUs.store(sender.LastOffsetUs(), std::memory_order_relaxed);
        FPassUs.store(sender.LastPassUs(), std::memory_order_relaxed);
        FFilePos.store(sender.LastFilePos(), std::memory_order_relaxed);
        FRound.store(sender.LastRound(), std::memory_order_relaxed);
        FAdapterRefuses.store(sender.AdapterRefuses(now), std::memory_order_relaxed);
        if (step.Kind == TReplayStep::TKind::NoFrames) {
            FBuffer->WaitForFrames(At(now + FramesWaitNs));
            lock.lock();
            continue;
        }
        lock.lock();
        if (step.Kind == TReplayStep::TKind::Done) {
            end = TReplayState::Finished;
            break;
        }
        if (step.Kind == TReplayStep::TKind::Paused)
            FWake.wait(lock, [&] { return FStopRequested || FCommand; });
        else if (step.Deadline > now)
            FWake.wait_until(lock, At(step.Deadline), [&] { return FStopRequested || FCommand; });
    }
    lock.unlock();
    FState = end;
}
