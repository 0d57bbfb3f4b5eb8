#include "gateway/core/GatewayEngine.h"

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace {
// Frames kept for the receive lists between two looks of the GUI thread.
constexpr std::size_t SentRoom = 65536;

int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TGatewayEngine::TGatewayEngine(TTransmitPort& port, std::size_t queueFrames)
    : FPort(port), FRing(std::max<std::size_t>(queueFrames, 1)) {
    FSent.reserve(4096);
    FThread = std::thread([this] { Run(); });
}

TGatewayEngine::~TGatewayEngine() {
    Stop();
}

void TGatewayEngine::Stop() {
    {
        std::lock_guard lock(FQueueLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TGatewayEngine::SetRoutes(std::shared_ptr<const TGatewayRoutes> routes) {
    std::lock_guard lock(FRoutesLock);
    FRoutes = std::move(routes);
}

void TGatewayEngine::Take(const TCanFrame* frames, int32_t count, int64_t) noexcept {
    std::shared_ptr<const TGatewayRoutes> routes;
    {
        std::lock_guard lock(FRoutesLock);
        routes = FRoutes;
    }
    if (!routes || routes->Routes.empty() || count <= 0)
        return;
    bool queued = false;
    {
        std::lock_guard lock(FQueueLock);
        for (int32_t i = 0; i < count; ++i) {
            const TCanFrame& f = frames[i];
            if (f.Flags & MsgFlagTx)
                continue;
            for (const TGatewayRoute& r : routes->Routes) {
                if (r.From != f.Channel || !r.Filter.Pass(f))
                    continue;
                if (FCount == FRing.size()) {
                    FCounts[std::size_t(r.Slot)].NoRoom.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                FRing[(FHead + FCount) % FRing.size()] = {ForwardedFrame(r, f), r.Slot};
                ++FCount;
                queued = true;
            }
        }
    }
    if (queued)
        FWake.notify_one();
}

void TGatewayEngine::Run() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "GatewayThread"); // a failure only costs the name
    // A real-time class where the system grants it: a forwarded frame then
    // waits for no busy process of the machine (else the normal class).
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
    std::vector<TQueued> batch;
    batch.reserve(FRing.size());
    for (;;) {
        {
            std::unique_lock lock(FQueueLock);
            FWake.wait(lock, [this] { return FStop || FCount > 0; });
            if (FStop)
                return;
            batch.clear();
            for (; FCount > 0; --FCount, FHead = (FHead + 1) % FRing.size())
                batch.push_back(FRing[FHead]);
        }
        Send(batch);
    }
}

void TGatewayEngine::Send(std::vector<TQueued>& batch) {
    // Per target channel, in the order the frames came: an adapter that
    // refuses holds back only its own channel's frames.
    std::vector<TCanFrame>& frames = FFrames;
    std::vector<int>& countSlots = FFrameSlots;
    const int64_t nowUs = SteadyUs();
    std::size_t done = 0;
    while (done < batch.size()) {
        const uint8_t channel = batch[done].Frame.Channel;
        frames.clear();
        countSlots.clear();
        for (std::size_t i = done; i < batch.size(); ++i)
            if (batch[i].Frame.Channel == channel) {
                frames.push_back(batch[i].Frame);
                countSlots.push_back(batch[i].Slot);
                batch[i].Slot = -1; // taken
            }
        const int32_t taken =
            std::clamp(FPort.Transmit(frames.data(), int32_t(frames.size())), 0, int32_t(frames.size()));
        for (std::size_t k = 0; k < frames.size(); ++k)
            (int32_t(k) < taken ? FCounts[std::size_t(countSlots[k])].Forwarded
                                : FCounts[std::size_t(countSlots[k])].Refused)
                .fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(FSentLock);
            for (int32_t k = 0; k < taken; ++k) {
                if (FSent.size() >= SentRoom) {
                    FSentDropped += uint64_t(taken - k);
                    break;
                }
                TCanFrame shown = frames[std::size_t(k)];
                shown.Flags |= MsgFlagTx;
                shown.TimeUs = nowUs;
                FSent.push_back(shown);
            }
        }
        while (done < batch.size() && batch[done].Slot < 0)
            ++done;
    }
}

TGatewayCounts TGatewayEngine::Counts(int slot) const {
    if (slot < 0 || slot >= MaxGatewayRules)
        return {};
    const TSlotCounts& c = FCounts[std::size_t(slot)];
    return {c.Forwarded.load(std::memory_order_relaxed), c.Refused.load(std::memory_order_relaxed),
            c.NoRoom.load(std::memory_order_relaxed)};
}

void TGatewayEngine::ClearCounts(int slot) {
    if (slot < 0 || slot >= MaxGatewayRules)
        return;
    TSlotCounts& c = FCounts[std::size_t(slot)];
    c.Forwarded.store(0, std::memory_order_relaxed);
    c.Refused.store(0, std::memory_order_relaxed);
    c.NoRoom.store(0, std::memory_order_relaxed);
}

uint64_t TGatewayEngine::TakeSent(std::vector<TCanFrame>& out) {
    std::lock_guard lock(FSentLock);
    out.insert(out.end(), FSent.begin(), FSent.end());
    FSent.clear();
    const uint64_t dropped = FSentDropped;
    FSentDropped = 0;
    return dropped;
}
