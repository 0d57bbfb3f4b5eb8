#include "recording/core/Recorder.h"

#include "signals/core/DatabaseSet.h"

#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <pthread.h>
#include <sys/statvfs.h>

namespace {

// How often the thread looks into the buffer.
constexpr auto Period = std::chrono::milliseconds(10);
// Files written and looked at at least this often.
constexpr int64_t FlushUs = 1'000'000;
// A loss episode ends after this long without a new loss.
constexpr int64_t LossQuietUs = 1'000'000;
constexpr std::size_t ChunkFrames = 1024;

int64_t FreeBytesAt(const QString& file) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st) != 0)
        return -1;
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

} // namespace

int64_t TRecorder::SteadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TRecorder::TRecorder(TClock clock, std::size_t bufferBytes, QObject* parent)
    : QObject(parent), FClock(std::move(clock)), FBuffer(std::make_shared<TRecordBuffer>(bufferBytes)),
      FChunk(ChunkFrames) {}

TRecorder::~TRecorder() {
    Stop();
}

bool TRecorder::Start(TRecordOptions options, QString& error) {
    if (Running() || FThread.joinable())
        Stop();
    FOptions = std::move(options);
    FFiles = std::make_unique<TRecordFiles>(FOptions.Path, FOptions.Rotation, FOptions.ChannelNames);
    if (!FFiles->Open(error)) {
        std::lock_guard lock(FStatusLock);
        FStatus = TRecordStatus{};
        FStatus.Error = error;
        FStatus.FailedFile = FFiles->Current();
        FStatus.Reason = FFiles->Reason();
        FFiles.reset();
        return false;
    }
    if (!FOptions.KeepBuffered)
        DropBuffered();
    FOrder = TTimeOrder();
    FLostSeen = 0;
    FLosing = false;
    FStartUs = FClock();
    if (FOptions.EpochAtZeroUs >= 0) {
        FEpochOffsetUs = FOptions.EpochAtZeroUs;
    } else {
        const int64_t epochUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        FEpochOffsetUs = epochUs - SteadyNowUs();
    }
    {
        std::lock_guard lock(FStatusLock);
        FStatus = TRecordStatus{};
        FStatus.Running = true;
        FStatus.File = FFiles->Current();
        FStatus.Files = FFiles->Files();
        FStatus.FreeBytes = FreeBytesAt(FFiles->Current());
        FWrittenOn.fill(0);
        FLostOn.fill(0);
    }
    {
        std::lock_guard lock(FWakeLock);
        FStop = false;
    }
    FRunning.store(true, std::memory_order_release);
    FThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "quarvel-record"); // seen in top -H and the benchmark
        Run();
    });
    return true;
}

void TRecorder::Prepare() {
    if (Running())
        return;
    Stop(); // one that ended by itself
    DropBuffered();
}

void TRecorder::DropBuffered() {
    // What came while nothing recorded is not part of this recording.
    while (FBuffer->Pop(FChunk.data(), FChunk.size()) > 0) {
    }
    FLostAtStart = FBuffer->Lost();
    for (int c = 0; c < 256; ++c)
        FLostAtStartOn[std::size_t(c)] = FBuffer->LostOn(uint8_t(c));
}

QString TRecorder::Stop() {
    if (!FThread.joinable())
        return {};
    {
        std::lock_guard lock(FWakeLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
    FFiles.reset();
    std::lock_guard lock(FStatusLock);
    return FStatus.Error;
}

void TRecorder::Run() {
    int64_t lastCheckUs = FClock();
    int64_t lastLossUs = 0;
    bool more = false;
    for (;;) {
        bool stop;
        {
            std::unique_lock lock(FWakeLock);
            if (!more) // a backlog is worked off without a pause
                FWake.wait_for(lock, Period, [this] { return FStop; });
            stop = FStop;
        }
        if (!Drain(stop, more)) {
            Fail(tr("Die Aufzeichnung ist angehalten: %1").arg(FFiles->Error()), FFiles->Reason());
            return;
        }
        const int64_t nowUs = FClock();
        const uint64_t lost = FBuffer->Lost() - FLostAtStart;
        if (lost > FLostSeen) {
            FLostSeen = lost;
            lastLossUs = nowUs;
            if (!FLosing) {
                FLosing = true;
                emit NotRecordedBegan(lost);
            }
        } else if (FLosing && nowUs - lastLossUs >= LossQuietUs) {
            FLosing = false;
        }
        if (nowUs - lastCheckUs >= FlushUs || stop) {
            lastCheckUs = nowUs;
            if (!stop && !FFiles->StillThere()) {
                const QString file = FFiles->Current();
                FFiles->Close();
                Fail(tr("Die Aufzeichnung ist angehalten: die Datei \"%1\" ist nicht mehr da (entfernt, oder "
                        "ihr Ordner entfernt oder umbenannt).")
                         .arg(file),
                     QStringLiteral("the file is gone (removed, or its folder removed or renamed)"));
                return;
            }
            if (!FFiles->Flush()) {
                Fail(tr("Die Aufzeichnung ist angehalten: %1").arg(FFiles->Error()), FFiles->Reason());
                return;
            }
            Check();
        }
        {
            std::lock_guard lock(FStatusLock);
            FStatus.File = FFiles->Current();
            FStatus.FileBytes = FFiles->CurrentBytes();
            FStatus.Files = FFiles->Files();
            FStatus.ElapsedMs = (nowUs - FStartUs) / 1000;
        }
        if (stop)
            break;
    }
    const bool closed = FFiles->Close();
    {
        std::lock_guard lock(FStatusLock);
        if (!closed) {
            FStatus.Error = tr("Die Aufzeichnung ist angehalten: %1").arg(FFiles->Error());
            FStatus.FailedFile = FFiles->Current();
            FStatus.Reason = FFiles->Reason();
        }
    }
    Ended();
}

void TRecorder::Ended() {
    // Frames that find the buffer full from now on are none of this recording's.
    std::lock_guard lock(FStatusLock);
    FStatus.Running = false;
    FStatus.NotRecorded = FBuffer->Lost() - FLostAtStart;
    for (int c = 0; c < 256; ++c)
        FLostOn[std::size_t(c)] = FBuffer->LostOn(uint8_t(c)) - FLostAtStartOn[std::size_t(c)];
    FRunning.store(false, std::memory_order_release);
}

bool TRecorder::Drain(bool all, bool& more) {
    // The clock before the buffer: whatever is stamped up to then and has
    // come is taken out below.
    const int64_t nowUs = FClock();
    uint64_t filtered = 0;
    more = false;
    // At most MaxChunks at a time, so the files are looked after in time
    // while a backlog is worked off.
    constexpr int MaxChunks = 64;
    for (int chunks = 0;; ++chunks) {
        if (!all && chunks == MaxChunks) {
            more = !FBuffer->Empty();
            break;
        }
        const std::size_t n = FBuffer->Pop(FChunk.data(), FChunk.size());
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            const TCanFrame& f = FChunk[i];
            if (!FOptions.Channels.test(f.Channel))
                continue;
            if (!FOptions.Filter.Pass(f)) {
                ++filtered;
                continue;
            }
            FOrder.Add(f);
        }
    }
    FOrder.Release(nowUs, all, FOut);
    std::array<uint32_t, 256> written{};
    bool ok = true;
    for (TCanFrame& f : FOut) {
        f.TimeUs += FEpochOffsetUs;
        if (!FFiles->Write(f)) {
            ok = false;
            break;
        }
        ++written[f.Channel];
    }
    std::lock_guard lock(FStatusLock);
    FStatus.Filtered += filtered;
    for (std::size_t c = 0; c < written.size(); ++c) {
        FWrittenOn[c] += written[c];
        FStatus.Written += written[c];
    }
    return ok;
}

void TRecorder::Check() {
    const int64_t free = FreeBytesAt(FFiles->Current());
    std::lock_guard lock(FStatusLock);
    FStatus.FreeBytes = free;
}

void TRecorder::Fail(const QString& message, const QString& reason) {
    {
        std::lock_guard lock(FStatusLock);
        FStatus.Error = message;
        FStatus.File = FStatus.FailedFile = FFiles->Current();
        FStatus.Reason = reason;
    }
    Ended();
    emit StoppedByError(message);
}

TRecordStatus TRecorder::Status() const {
    std::lock_guard lock(FStatusLock);
    TRecordStatus s = FStatus;
    if (s.Running)
        s.NotRecorded = FBuffer->Lost() - FLostAtStart;
    return s;
}

std::array<uint64_t, 256> TRecorder::WrittenPerChannel() const {
    std::lock_guard lock(FStatusLock);
    return FWrittenOn;
}

std::array<uint64_t, 256> TRecorder::NotRecordedPerChannel() const {
    std::lock_guard lock(FStatusLock);
    if (!FStatus.Running)
        return FLostOn;
    std::array<uint64_t, 256> lost{};
    for (int c = 0; c < 256; ++c)
        lost[std::size_t(c)] = FBuffer->LostOn(uint8_t(c)) - FLostAtStartOn[std::size_t(c)];
    return lost;
}
