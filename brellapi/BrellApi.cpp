// Stand-in adapter library: simulated adapters on simulated buses, and real
// ones (SocketCAN interfaces, serial-line adapters) through realbus/, up to
// MaxAdapters of them open at once, each under the index the application
// opened it with.
//
// One worker thread moves the simulated buses forward, fills the receive
// FIFOs and delivers the events; a real bus fills its adapter's FIFO from
// its own reader thread. A real bus is opened, started, reset and closed
// without the lock held, as it reports back under the lock while it does
// so. The lock is never held while calling back, so the application may
// call any entry point from inside a handler; a shutdown from inside a
// handler does not join the thread it runs on.

#include "brellapi/brellapi.h"
#include "brellapi/BrellSimObjects.h"
#include "brellapi/FrameRecord.h"
#include "brellapi/NoticeQueue.h"
#include "brellapi/NoticeText.h"
#include "brellapi/OptionString.h"
#include "brellapi/RxFifo.h"
#include "brellapi/SimAdapterList.h"
#include "brellapi/SimBus.h"
#include "brellapi/SimTraffic.h"
#include "brellapi/realbus/BusSettings.h"
#include "brellapi/realbus/SocketCanInterface.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <time.h>
#include <type_traits>
#include <vector>

using namespace brellsim;
using brelltext::Say;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t EvPnP = 0x01, EvStatus = 0x02, EvRxFilter = 0x04, EvRx = 0x08;
constexpr uint32_t MaxAdapters = BRELL_MAX_ADAPTERS;
constexpr uint32_t MaxNominalKbits = 1000, MaxDataKbits = 10000;

// Problems with the configuration or a replay log go to the standard error
// stream, each text once per process however often it is met again.
void ReportOnce(const std::vector<std::string>& problems) {
    static std::mutex reportedLock;
    static std::set<std::string> reported;
    std::lock_guard lock(reportedLock);
    for (const std::string& p : problems)
        if (reported.insert(p).second)
            std::fprintf(stderr, "brellapi: %s\n", p.c_str());
}

int64_t ThreadCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

std::string OwnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CanDrvInfo), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

std::string OwnDirectory() {
    const std::string path = OwnPath();
    return path.empty() ? "." : DirectoryOf(path);
}

// Once a worker thread runs, this library stays mapped until the process
// ends: a thread that is still in a callback when the application unloads
// the library must not lose the code it returns to.
void PinLibrary() {
    static const bool pinned = [] {
        const std::string path = OwnPath();
        return !path.empty() && dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

// The adapters the library offers: its configuration file's, or without
// one the machine's SocketCAN interfaces and the simulated adapter.
std::vector<AdapterConfig> AttachedAdapters(const std::string& iniPath) {
    std::vector<std::string> problems;
    std::vector<AdapterConfig> list =
        ReadAdapterList(iniPath, &problems, [] { return realbus::socketcan::CanInterfaces(); });
    ReportOnce(problems);
    return list;
}

std::string Kbits(uint32_t kbits) {
    return Say("%1 kBit/s", "%1 kbit/s", {std::to_string(kbits)});
}

class Driver;
struct Slot;

// What a real bus reports, taken under the lock. Each bus has its own, so
// a bus that was retired cannot report into the adapter opened after it.
class RealSink final : public realbus::BusSink {
public:
    RealSink(Driver& d, Slot& s) : FD(d), FS(s) {}
    void Received(const TCanFdMsg* msgs, std::size_t count) override;
    void CanState(uint8_t state) override;
    void Lost(uint32_t frames) override;
    void Gone(const std::string& why) override;
    void Notice(const std::string& line) override;

private:
    bool Current() const;
    bool Opening() const;
    Driver& FD;
    Slot& FS;
};

struct RealAdapter {
    RealAdapter(Driver& d, Slot& s) : Sink(d, s) {}
    RealSink Sink;
    std::unique_ptr<realbus::RealBus> Bus; // after the sink: it goes first, its thread reports to the sink
};

using RealList = std::vector<std::unique_ptr<RealAdapter>>;

// Closing a bus waits for its reader thread, which may wait for the lock.
void CloseBuses(RealList& buses) {
    for (auto& b : buses)
        if (b->Bus)
            b->Bus->Close();
    buses.clear();
}

// One adapter index: what the application set for it, and the adapter
// opened under it. Lives as long as the library.
struct Slot {
    explicit Slot(uint32_t index) : Index(index) {}
    const uint32_t Index;

    // Set by the application for the next opening (and the open adapter).
    uint32_t Kbits = 125;
    bool DataKbitsSet = false; // else the configuration's DataBitRate
    uint32_t DataKbits = 0;
    RxFifo Fifo;
    uint32_t TxRefused = 0;

    // The open adapter.
    bool Open = false;
    AdapterConfig Adapter;
    Clock::time_point OpenedAt;
    uint8_t Mode = 0; // 0 stopped, 1 normal, 4 listen-only
    bool FaultUnplugDone = false, FaultWarnDone = false, FaultPassiveDone = false, FaultBusOffDone = false;
    bool FaultStallDone = false;
    bool FdLossNoticed = false;
    std::shared_ptr<SimBus> Bus; // simulated adapters, maybe shared with others
    SimBus::Node Node;
    TBrellDeviceStatusRecord Status{BrellDrvLoaded, {}, BrellCanOk, 0, {}};
    std::deque<TBrellDeviceStatusRecord> StatusEvents;
    std::deque<int32_t> PnpEvents;
    // A real bus being opened: the adapter is not open yet, the CAN state
    // it reports is kept for the opening.
    RealAdapter* RealOpening = nullptr;
    uint8_t OpeningCanState = BrellCanOk;
    std::unique_ptr<RealAdapter> Real; // last: its thread reports to the members above

    uint32_t DataKbitsFor(const AdapterConfig& a) const { return DataKbitsSet ? DataKbits : a.DataBitRate; }
    bool CarriesFd() const { return Bus ? Bus->IsFd() : Real && Real->Bus->CarriesFd(); }
};

class Driver {
public:
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;                 // callbacksInProgress dropped to 0
    const Clock::time_point FEpoch = Clock::now(); // the simulated buses' clock

    // Set up by CanInitDriver.
    bool FInitialised = false;
    uint32_t FRxFifoSize = 4096;
    uint32_t FTxFifoSize = 255;
    uint32_t FRxBatch = 50;
    bool FComUsb = true;
    std::string FConfigFile;
    std::string FInitString, FOptionsString, FOpenString;
    // Texts handed out by CanDrvHwInfo; kept until the process ends, so a
    // pointer a caller holds never changes under it.
    std::set<std::string> FHwInfoTexts;

    TCanPnPEventCallback FPnpCallback = nullptr;
    TCanStatusEventCallback FStatusCallback = nullptr;
    TCanRxEventCallback FRxCallback = nullptr;
    TCanRxFdEventCallback FRxFdCallback = nullptr;
    uint16_t FEnabled = 0;
    int FCallbacksInProgress = 0;
    uint32_t FCallbackMaxUs = 0, FCallbacksOver1ms = 0, FCallbackMaxCpuUs = 0;
    uint32_t FSetSpeedCalls = 0, FSetEventsCalls = 0;

    std::thread FWorker;
    std::vector<std::thread> FFinished; // stopped workers not joined yet
    uint64_t FGeneration = 0;

    NoticeQueue FNotices;
    RealList FRetired; // closed or lost, not yet shut down

    // Slots are made on first use and kept, so pointers to them stay valid.
    std::array<std::unique_ptr<Slot>, MaxAdapters> FSlots;

    Slot* SlotAt(uint32_t index) {
        if (index >= MaxAdapters)
            return nullptr;
        if (!FSlots[index]) {
            FSlots[index] = std::make_unique<Slot>(index);
            FSlots[index]->Fifo.SetCapacity(FRxFifoSize);
        }
        return FSlots[index].get();
    }
    // The open adapter at index, or null.
    Slot* OpenAt(uint32_t index) {
        Slot* s = index < MaxAdapters ? FSlots[index].get() : nullptr;
        return s && s->Open ? s : nullptr;
    }
    template <typename F> void ForSlots(F f) {
        for (auto& s : FSlots)
            if (s)
                f(*s);
    }

    int64_t BusNowNs() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - FEpoch).count();
    }
    int64_t SinceOpeningNs(const Slot& s) const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - s.OpenedAt).count();
    }

    void SetStatusLocked(Slot& s, uint8_t driverState, uint8_t canState) {
        if (s.Status.DriverState == driverState && s.Status.CanState == canState)
            return;
        if (s.Bus)
            s.Bus->Advance(BusNowNs()); // what the bus carried so far, in the state it was in
        s.Status.DriverState = driverState;
        s.Status.CanState = canState;
        s.StatusEvents.push_back(s.Status);
        UpdateNodeLocked(s);
    }

    // A simulated adapter takes part in its bus while started and not bus off.
    void UpdateNodeLocked(Slot& s) {
        s.Node.Receiving = s.Open && s.Bus && s.Mode != 0 && s.Status.CanState != BrellCanBusOff;
    }

    // The FIFO state follows the receive FIFO; each change is reported.
    void SyncFifoStateLocked(Slot& s) {
        const uint8_t fifo = s.Fifo.Overrun() ? BrellFifoOverrun : 0;
        if ((s.Status.FifoState & BrellFifoOverrun) == fifo)
            return;
        s.Status.FifoState = static_cast<uint8_t>((s.Status.FifoState & ~BrellFifoOverrun) | fifo);
        s.StatusEvents.push_back(s.Status);
    }

    // Frames left the FIFO: an overrun ends once it is empty.
    void FifoTakenLocked(Slot& s) {
        s.Fifo.SettleOverrun();
        SyncFifoStateLocked(s);
    }

    // FD frames that a classic receiver cannot take: lost, and the user is
    // told why once per opening.
    void FdFramesLostLocked(Slot& s, uint32_t count) {
        if (count == 0)
            return;
        s.Fifo.CountUnhandled(count);
        if (s.FdLossNoticed)
            return;
        s.FdLossNoticed = true;
        FNotices.Add(Say("CAN-FD-Nachrichten von %1 gehen verloren: die Anwendung nimmt nur klassische "
                         "CAN-Nachrichten an.",
                         "CAN FD frames from %1 are lost: the application takes classic CAN frames only.",
                         {s.Adapter.Serial}));
    }

    void StartWorkerLocked() {
        PinLibrary();
        const uint64_t gen = ++FGeneration;
        FWorker = std::thread([this, gen] { Run(gen); });
    }

    // Returns false if a thread could not be joined (it runs this very call,
    // or a callback of it has not returned).
    bool StopWorkerLocked(std::unique_lock<std::mutex>& lock) {
        ++FGeneration;
        FWake.notify_all();
        // While a callback is in progress we may be called from inside its
        // handler (on this or another thread): joining would wait for
        // ourselves. Such a worker ends by itself; it is joined later.
        const bool mayJoin = FCallbacksInProgress == 0;
        std::vector<std::thread> toJoin;
        if (FWorker.joinable())
            FFinished.push_back(std::move(FWorker));
        for (auto it = FFinished.begin(); it != FFinished.end();) {
            if (mayJoin && it->get_id() != std::this_thread::get_id()) {
                toJoin.push_back(std::move(*it));
                it = FFinished.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        for (std::thread& t : toJoin)
            t.join();
        lock.lock();
        return FFinished.empty();
    }

    // The process ends (or the library is unloaded for good): a callback in
    // progress gets a moment to return. False if a thread still runs; it is
    // let go, and this object must stay alive for it.
    bool Shutdown() {
        std::unique_lock lock(FMutex);
        ++FGeneration;
        FWake.notify_all();
        FIdle.wait_for(lock, std::chrono::seconds(2), [this] { return FCallbacksInProgress == 0; });
        if (StopWorkerLocked(lock))
            return true;
        for (std::thread& t : FFinished)
            t.detach();
        return false;
    }

    // What the FIFO holds was received before the close: it is still handed
    // over, so a close never drops a frame the bus carried uncounted.
    void CloseLocked(Slot& s, uint8_t newDriverState) {
        if (s.Real)
            FRetired.push_back(std::move(s.Real));
        if (s.Bus)
            s.Bus->Detach(s.Node, BusNowNs());
        s.Bus.reset();
        s.Open = false;
        s.Mode = 0;
        s.Fifo.ClearOverrun();
        SetStatusLocked(s, newDriverState, BrellCanOk);
        s.Status.FifoState = 0;
    }

    void FaultsLocked(Slot& s) {
        if (!s.Open || s.Real)
            return;
        const AdapterConfig& a = s.Adapter;
        const int64_t ms = SinceOpeningNs(s) / 1'000'000;
        if (a.UnplugAfterMs && !s.FaultUnplugDone && ms >= a.UnplugAfterMs) {
            s.FaultUnplugDone = true;
            // Said like a real adapter's loss, so the user learns why.
            FNotices.Add(Say("Der simulierte Adapter %1 ist nicht mehr erreichbar (UnplugAfterMs=%2).",
                             "The simulated adapter %1 can no longer be reached (UnplugAfterMs=%2).",
                             {a.Serial, std::to_string(a.UnplugAfterMs)}));
            CloseLocked(s, BrellDrvPortFailed);
            s.PnpEvents.push_back(0);
            return;
        }
        const uint8_t drv = s.Status.DriverState;
        if (a.ErrorWarningAfterMs && !s.FaultWarnDone && ms >= a.ErrorWarningAfterMs) {
            s.FaultWarnDone = true;
            SetStatusLocked(s, drv, BrellCanErrorWarning);
        }
        if (a.ErrorPassiveAfterMs && !s.FaultPassiveDone && ms >= a.ErrorPassiveAfterMs) {
            s.FaultPassiveDone = true;
            SetStatusLocked(s, drv, BrellCanErrorPassive);
        }
        if (a.BusOffAfterMs && !s.FaultBusOffDone && ms >= a.BusOffAfterMs) {
            s.FaultBusOffDone = true;
            SetStatusLocked(s, drv, BrellCanBusOff);
            s.Bus->ClearQueue(s.Node);
        }
    }

    // The worker stops for a while, as a thread the system does not run; the
    // buses go on meanwhile. False if the worker is to end instead.
    bool StallLocked(std::unique_lock<std::mutex>& lock, uint64_t gen) {
        for (auto& p : FSlots) {
            Slot* s = p.get();
            if (!s || !s->Open || s->FaultStallDone || !s->Adapter.StallForMs ||
                SinceOpeningNs(*s) / 1'000'000 < s->Adapter.StallAfterMs)
                continue;
            s->FaultStallDone = true;
            if (FWake.wait_for(lock, std::chrono::milliseconds(s->Adapter.StallForMs),
                               [&] { return FGeneration != gen; }))
                return false;
        }
        return true;
    }

    void Run(uint64_t gen) {
        pthread_setname_np(pthread_self(), "brellapi");
        std::vector<TCanFdMsg> batch;
        std::vector<TCanMsg> classic;
        std::unique_lock lock(FMutex);
        batch.resize(std::max<uint32_t>(FRxBatch, 1));
        classic.resize(batch.size());
        while (FGeneration == gen) {
            if (!StallLocked(lock, gen))
                break;
            ForSlots([&](Slot& s) { FaultsLocked(s); });
            const int64_t now = BusNowNs();
            ForSlots([&](Slot& s) {
                if (s.Open && s.Bus)
                    s.Bus->Advance(now);
            });
            ForSlots([&](Slot& s) { SyncFifoStateLocked(s); });
            DeliverLocked(lock, gen, batch, classic);
            if (FGeneration != gen)
                break;
            FWake.wait_for(lock, TickLocked());
        }
    }

    // How long the worker may sleep. A bus kept full by its source fills a
    // batch in a few milliseconds: the worker waits for that (at most
    // MaxBatchWait) instead of waking every millisecond for a few frames.
    std::chrono::nanoseconds TickLocked() {
        constexpr int64_t Tick = 1'000'000, MaxBatchWait = 5'000'000;
        int64_t wait = -1;
        ForSlots([&](Slot& s) {
            const int64_t frameNs = s.Open && s.Bus ? s.Bus->FillFrameNs() : 0;
            if (frameNs == 0)
                return;
            const int64_t missing = static_cast<int64_t>(FRxBatch) - static_cast<int64_t>(s.Fifo.Size());
            const int64_t w = std::clamp(missing * frameNs, Tick, MaxBatchWait);
            wait = wait < 0 ? w : std::min(wait, w);
        });
        return std::chrono::nanoseconds(wait < 0 ? Tick : wait);
    }

    // Calls back without holding the lock; callbacksInProgress tells CanEventStatus.
    template <typename Call> void CallBackLocked(std::unique_lock<std::mutex>& lock, Call call) {
        ++FCallbacksInProgress;
        lock.unlock();
        // Wall time, and the time the thread was on a CPU: a long callback
        // that used little CPU was waiting or was not scheduled.
        const Clock::time_point begin = Clock::now();
        const int64_t cpuBegin = ThreadCpuUs();
        call();
        const int64_t cpuUs = ThreadCpuUs() - cpuBegin;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count();
        lock.lock();
        FCallbackMaxUs = std::max(FCallbackMaxUs, static_cast<uint32_t>(us));
        FCallbackMaxCpuUs = std::max(FCallbackMaxCpuUs, static_cast<uint32_t>(cpuUs));
        FCallbacksOver1ms += us > 1000 ? 1 : 0;
        if (--FCallbacksInProgress == 0)
            FIdle.notify_all();
    }

    // Hands one batch of the adapter's FIFO to the receive callback; false
    // when there was nothing to hand over or nobody to take it.
    bool DeliverBatchLocked(std::unique_lock<std::mutex>& lock, Slot& s, std::vector<TCanFdMsg>& batch,
                            std::vector<TCanMsg>& classic) {
        if (s.Fifo.Empty() || !(FEnabled & (EvRx | EvRxFilter)) || (!FRxFdCallback && !FRxCallback))
            return false;
        const std::size_t maxBatch = std::min<std::size_t>(FRxBatch ? FRxBatch : 1, batch.size());
        const std::size_t n = s.Fifo.Pop(batch.data(), maxBatch);
        const uint32_t index = s.Index;
        if (FRxFdCallback) {
            FifoTakenLocked(s);
            CallBackLocked(lock, [cb = FRxFdCallback, &batch, n, index] {
                cb(index, batch.data(), static_cast<int32_t>(n));
            });
            return true;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i)
            kept += ToClassic(batch[i], classic[kept]) ? 1 : 0;
        FdFramesLostLocked(s, static_cast<uint32_t>(n - kept));
        FifoTakenLocked(s);
        if (kept)
            CallBackLocked(lock, [cb = FRxCallback, &classic, kept, index] {
                cb(index, classic.data(), static_cast<int32_t>(kept));
            });
        return true;
    }

    void DeliverLocked(std::unique_lock<std::mutex>& lock, uint64_t gen, std::vector<TCanFdMsg>& batch,
                       std::vector<TCanMsg>& classic) {
        for (auto& p : FSlots) {
            Slot* s = p.get();
            while (s && FGeneration == gen && !s->PnpEvents.empty()) {
                const int32_t st = s->PnpEvents.front();
                s->PnpEvents.pop_front();
                if ((FEnabled & EvPnP) && FPnpCallback)
                    CallBackLocked(lock, [cb = FPnpCallback, i = s->Index, st] { cb(i, st); });
            }
        }
        for (auto& p : FSlots) {
            Slot* s = p.get();
            while (s && FGeneration == gen && !s->StatusEvents.empty()) {
                const TBrellDeviceStatusRecord rec = s->StatusEvents.front();
                s->StatusEvents.pop_front();
                if ((FEnabled & EvStatus) && FStatusCallback)
                    CallBackLocked(lock, [cb = FStatusCallback, i = s->Index, &rec] { cb(i, &rec); });
            }
        }
        // A batch of each adapter in turn, until all are empty.
        for (bool more = true; more && FGeneration == gen;) {
            more = false;
            for (auto& p : FSlots)
                if (p && FGeneration == gen)
                    more = DeliverBatchLocked(lock, *p, batch, classic) || more;
        }
    }

    // The open real adapter is lost: as with the simulated unplugging.
    void RealBusLostLocked(Slot& s) {
        CloseLocked(s, BrellDrvPortFailed);
        s.PnpEvents.push_back(0);
        FWake.notify_all();
    }

    // Shuts down the buses no longer in use (with all, the open adapters'
    // too), letting go of the lock meanwhile.
    void CloseBusesLocked(std::unique_lock<std::mutex>& lock, bool all) {
        RealList buses = std::move(FRetired);
        FRetired.clear();
        if (all)
            ForSlots([&](Slot& s) {
                if (s.Real)
                    buses.push_back(std::move(s.Real));
            });
        if (buses.empty())
            return;
        lock.unlock();
        CloseBuses(buses);
        lock.lock();
    }
};

// The driver lives as long as the library; at the end a worker that is still
// in a callback keeps its driver object rather than having it destroyed
// under it.
struct DriverHolder {
    Driver* FDriver = new Driver;
    ~DriverHolder() {
        if (FDriver->Shutdown())
            delete FDriver;
    }
};

Driver& Drv() {
    static DriverHolder holder;
    return *holder.FDriver;
}

bool RealSink::Current() const {
    return FS.Open && FS.Real && &FS.Real->Sink == this;
}
bool RealSink::Opening() const {
    return FS.RealOpening && &FS.RealOpening->Sink == this;
}

void RealSink::Received(const TCanFdMsg* msgs, std::size_t count) {
    std::lock_guard lock(FD.FMutex);
    if (!Current())
        return;
    for (std::size_t i = 0; i < count; ++i)
        FS.Fifo.Push(msgs[i]);
    FD.SyncFifoStateLocked(FS);
    FD.FWake.notify_all();
}

void RealSink::CanState(uint8_t state) {
    std::lock_guard lock(FD.FMutex);
    if (Opening())
        FS.OpeningCanState = state;
    else if (Current())
        FD.SetStatusLocked(FS, FS.Status.DriverState, state);
    FD.FWake.notify_all();
}

void RealSink::Lost(uint32_t frames) {
    std::lock_guard lock(FD.FMutex);
    if (!Current())
        return;
    FS.Fifo.CountLost(frames);
    FD.SyncFifoStateLocked(FS);
    FD.FWake.notify_all();
}

void RealSink::Gone(const std::string& why) {
    std::lock_guard lock(FD.FMutex);
    FD.FNotices.Add(why);
    if (Current())
        FD.RealBusLostLocked(FS);
}

void RealSink::Notice(const std::string& line) {
    std::lock_guard lock(FD.FMutex);
    FD.FNotices.Add(line);
}

void CopyText(const std::string& s, void* data, int32_t size, int32_t& result) {
    if (!data || size <= 0)
        return;
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(data, s.data(), n);
    static_cast<char*>(data)[n] = '\0';
    result = static_cast<int32_t>(n);
}

template <typename T> void CopyValue(T v, void* data, int32_t size, int32_t& result) {
    if (!data || size < static_cast<int32_t>(sizeof(T)))
        return;
    std::memcpy(data, &v, sizeof(T));
    result = static_cast<int32_t>(sizeof(T));
}

// CanSetMode on a real adapter. The bus does its work without the lock; it
// stays alive meanwhile, as a lost bus is only retired, and retired buses
// are shut down by the application's own calls.
int32_t SetRealMode(Driver& d, Slot& s, std::unique_lock<std::mutex>& lock, uint8_t mode, uint16_t command) {
    RealAdapter* real = s.Real.get();
    realbus::RealBus* bus = real->Bus.get();
    const auto unlocked = [&](auto work) {
        lock.unlock();
        work();
        lock.lock();
        return s.Open && s.Real.get() == real; // not lost meanwhile
    };
    switch (mode) {
    case 0:
        if (!unlocked([&] { bus->Stop(); }))
            return -1;
        s.Mode = 0;
        d.SetStatusLocked(s, BrellDrvOnline, s.Status.CanState);
        return 0;
    case 1:
    case 4: {
        if (command & 0x0001) {
            s.Fifo.Clear();
            d.FifoTakenLocked(s);
        }
        std::string error;
        bool started = false;
        if (!unlocked([&] { started = bus->Start(mode == 4, error); }))
            return -1;
        if (!started) {
            // The device refused to take part in the bus: it cannot be used.
            d.FNotices.Add(error);
            d.RealBusLostLocked(s);
            return -5;
        }
        s.Mode = mode;
        d.SetStatusLocked(s, BrellDrvRunning, s.Status.CanState);
        d.FWake.notify_all();
        return 0;
    }
    case 3:
        if (command != 0x000A)
            return -1;
        // The bus reports the CAN state the reset leaves.
        if (!unlocked([&] { bus->Reset(); }))
            return -1;
        s.Fifo.ClearOverrun();
        s.Status.FifoState = 0;
        return 0;
    default:
        return -1;
    }
}

// Why a simulated adapter cannot join the shared bus it names.
std::string BusRatesDiffer(const AdapterConfig& a, const SimBus& bus, uint32_t kbits, uint32_t dataKbits) {
    const std::string busKbits = Kbits(bus.NominalKbits()), busData = Kbits(bus.DataKbits());
    if (bus.IsFd() && dataKbits)
        return Say(
            "Der simulierte Bus „%1“ läuft mit %2 und der Datenrate %3; %4 ist auf %5 und %6 eingestellt.",
            "The simulated bus \"%1\" runs at %2 with the data bit rate %3; %4 is set to %5 and %6.",
            {a.BusName, busKbits, busData, a.Serial, Kbits(kbits), Kbits(dataKbits)});
    if (bus.IsFd())
        return Say("Der simulierte Bus „%1“ läuft mit %2 und der Datenrate %3; %4 ist auf %5 eingestellt.",
                   "The simulated bus \"%1\" runs at %2 with the data bit rate %3; %4 is set to %5.",
                   {a.BusName, busKbits, busData, a.Serial, Kbits(kbits)});
    if (dataKbits)
        return Say("Der simulierte Bus „%1“ läuft mit %2; %3 ist auf %4 und %5 eingestellt.",
                   "The simulated bus \"%1\" runs at %2; %3 is set to %4 and %5.",
                   {a.BusName, busKbits, a.Serial, Kbits(kbits), Kbits(dataKbits)});
    return Say("Der simulierte Bus „%1“ läuft mit %2; %3 ist auf %4 eingestellt.",
               "The simulated bus \"%1\" runs at %2; %3 is set to %4.",
               {a.BusName, busKbits, a.Serial, Kbits(kbits)});
}

// The simulated bus a simulated adapter goes on: the one of an open adapter
// with the same bus name, or a bus of its own. Null (and a notice) when the
// shared bus runs at other bit rates.
std::shared_ptr<SimBus> BusFor(Driver& d, const Slot& s, const AdapterConfig& a, uint32_t dataKbits) {
    if (!a.BusName.empty()) {
        for (auto& p : d.FSlots) {
            if (!p || !p->Open || !p->Bus || Lower(p->Adapter.BusName) != Lower(a.BusName))
                continue;
            if (p->Bus->NominalKbits() != s.Kbits || p->Bus->DataKbits() != dataKbits) {
                d.FNotices.Add(BusRatesDiffer(a, *p->Bus, s.Kbits, dataKbits));
                return nullptr;
            }
            return p->Bus;
        }
    }
    return std::make_shared<SimBus>(s.Kbits, dataKbits);
}

// Why the rates cannot be used (empty: they can).
std::string RateProblem(uint32_t nominalKbits, uint32_t dataKbits) {
    if (nominalKbits == 0 || nominalKbits > MaxNominalKbits)
        return Say("Die Bitrate %1 ist nicht möglich (1 bis %2).",
                   "The bit rate %1 is not possible (1 to %2).",
                   {Kbits(nominalKbits), Kbits(MaxNominalKbits)});
    if (dataKbits != 0 && (dataKbits < nominalKbits || dataKbits > MaxDataKbits))
        return Say("Die Datenrate %1 ist nicht möglich (0 = nur klassisches CAN, sonst %2 bis %3).",
                   "The data bit rate %1 is not possible (0 = classic CAN only, else %2 to %3).",
                   {Kbits(dataKbits), Kbits(nominalKbits), Kbits(MaxDataKbits)});
    return {};
}

// Queues frames for the open adapter (CanTransmit, CanTransmitFd).
template <typename Frame> int32_t TransmitLocked(Driver& d, Slot& s, const Frame* msgs, int32_t count) {
    if (s.Mode != 1 || s.Status.CanState == BrellCanBusOff) {
        // Listen-only (or a stopped bus): nothing goes out.
        s.TxRefused += static_cast<uint32_t>(count);
        return -3;
    }
    const int64_t now = d.BusNowNs();
    // The bus as it stands when the frame is queued: it waits behind what is
    // on the bus now, not behind what came since the worker last looked.
    if (s.Bus) {
        s.Bus->Advance(now);
        d.SyncFifoStateLocked(s);
    }
    const bool fdBus = s.CarriesFd();
    for (int32_t i = 0; i < count; ++i) {
        TCanFdMsg m;
        if constexpr (std::is_same_v<Frame, TCanMsg>)
            m = Normalized(FromClassic(msgs[i]));
        else
            m = Normalized(msgs[i]);
        const int result = IsFd(m) && !fdBus                                ? realbus::TxNoFd
                           : s.Real                                         ? s.Real->Bus->Transmit(m)
                           : s.Bus->Transmit(s.Node, m, now, d.FTxFifoSize) ? realbus::TxQueued
                                                                            : realbus::TxQueueFull;
        if (result != realbus::TxQueued) {
            s.TxRefused += static_cast<uint32_t>(count - i);
            return result;
        }
    }
    d.FWake.notify_all();
    return 0;
}

int32_t TransmitCyclicLocked(Slot& s, uint32_t slot, const TCanFdMsg* msg, uint32_t intervalUs) {
    if (!s.Real || (intervalUs && !msg))
        return -1; // the simulated bus has no timer of its own: the caller repeats
    if (intervalUs == 0)
        return s.Real->Bus->TransmitCyclic(slot, TCanFdMsg{}, 0);
    if (s.Mode != 1 || s.Status.CanState == BrellCanBusOff)
        return -3;
    const TCanFdMsg m = Normalized(*msg);
    if (IsFd(m) && !s.CarriesFd())
        return realbus::TxNoFd;
    return s.Real->Bus->TransmitCyclic(slot, m, intervalUs);
}

// Takes frames out of the adapter's FIFO for CanReceive (classic: FD frames
// are counted lost) or CanReceiveFd.
template <typename Frame> int32_t ReceiveLocked(Driver& d, uint32_t index, Frame* msgs, int32_t count) {
    if (index >= MaxAdapters || !msgs || count < 0)
        return -1;
    Slot* s = d.SlotAt(index);
    int32_t n = 0;
    if constexpr (std::is_same_v<Frame, TCanFdMsg>) {
        n = static_cast<int32_t>(s->Fifo.Pop(msgs, static_cast<std::size_t>(count)));
    } else {
        uint32_t fd = 0;
        TCanFdMsg m;
        while (n < count && s->Fifo.Pop(&m, 1) == 1)
            ToClassic(m, msgs[n]) ? ++n : ++fd;
        d.FdFramesLostLocked(*s, fd);
    }
    d.FifoTakenLocked(*s);
    return n;
}

} // namespace

extern "C" {

#ifndef BRELLSIM_OMIT_CanInitDriver
int32_t CanInitDriver(const char* init) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    const OptionString o(init);
    if (o.Number("SimRefuseInit", 0) != 0)
        return -1;
    if (d.FInitialised) {
        d.ForSlots([&](Slot& s) {
            if (s.Open)
                d.CloseLocked(s, BrellDrvLoaded);
        });
        d.StopWorkerLocked(lock);
    }
    d.CloseBusesLocked(lock, true);
    d.FInitString = init ? init : "";
    const InitSettings settings = ReadInitString(o);
    ReportOnce(settings.Problems);
    d.FRxFifoSize = settings.RxFifoSize;
    d.FTxFifoSize = settings.TxFifoSize;
    d.FRxBatch = settings.RxBatch;
    d.FComUsb = settings.ComUsb;
    d.FConfigFile = settings.ConfigFile;
    d.FEnabled = 0;
    d.FPnpCallback = nullptr;
    d.FStatusCallback = nullptr;
    d.FRxCallback = nullptr;
    d.FRxFdCallback = nullptr;
    // Every index starts afresh: the application sets its rates again.
    d.ForSlots([&](Slot& s) {
        s.Fifo.SetCapacity(settings.RxFifoSize);
        s.Fifo.ResetLost();
        s.Fifo.SetFilter(0, 0);
        s.Kbits = 125;
        s.DataKbitsSet = false;
        s.DataKbits = 0;
        s.TxRefused = 0;
        s.Node.ResetCounters();
        s.Status = {BrellDrvLoaded, {}, BrellCanOk, 0, {}};
        s.StatusEvents.clear();
        s.PnpEvents.clear();
    });
    d.FSetSpeedCalls = d.FSetEventsCalls = 0;
    d.FCallbackMaxUs = d.FCallbacksOver1ms = d.FCallbackMaxCpuUs = 0;
    d.FInitialised = true;
    d.StartWorkerLocked();
    return 0;
}
#endif

void CanDownDriver(void) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    d.ForSlots([&](Slot& s) {
        if (s.Open)
            d.CloseLocked(s, BrellDrvLoaded);
        s.Fifo.DropAsLost(); // nobody is left to hand it to
        s.StatusEvents.clear();
        s.PnpEvents.clear();
    });
    d.FInitialised = false;
    d.FEnabled = 0;
    d.CloseBusesLocked(lock, true);
    d.StopWorkerLocked(lock);
}

int32_t CanSetOptions(const char* options) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    d.FOptionsString = options ? options : "";
    // AutoConnect and AutoReopen are accepted; the simulated adapter never
    // comes back by itself.
    return d.FInitialised ? 0 : -1;
}

int32_t CanDeviceOpen(uint32_t index, const char* open) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    d.CloseBusesLocked(lock, false);
    d.FOpenString = open ? open : "";
    Slot* sp = d.SlotAt(index);
    if (!d.FInitialised || !sp)
        return -1;
    Slot& s = *sp;
    if (s.Open || s.RealOpening)
        return -2;
    if (!d.FComUsb)
        return -3; // no simulated adapter on a serial port
    const OptionString o(open);
    const std::vector<AdapterConfig> adapters =
        AttachedAdapters(d.FConfigFile.empty() ? OwnDirectory() + "/" + ConfigFileName : d.FConfigFile);
    const std::string snr = o.Text("Snr");
    // Another index that has this adapter open (or is opening it).
    const auto holder = [&](const AdapterConfig& a) -> const Slot* {
        for (auto& p : d.FSlots)
            if (p && p.get() != &s && (p->Open || p->RealOpening) && p->Adapter.Serial == a.Serial)
                return p.get();
        return nullptr;
    };
    // Without a serial number: the first adapter no other index has open.
    const auto it = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterConfig& a) {
        return snr.empty() ? !holder(a) : a.Serial == snr;
    });
    if (it == adapters.end())
        return -4; // no such adapter attached
    if (const Slot* other = holder(*it)) {
        d.FNotices.Add(Say("Der Adapter %1 ist bereits unter Index %2 geöffnet.",
                           "The adapter %1 is already open under index %2.",
                           {it->Serial, std::to_string(other->Index)}));
        return -2;
    }
    if (!it->Errors.empty()) {
        for (const std::string& e : it->Errors)
            d.FNotices.Add(e);
        return -6; // its configuration cannot be used
    }
    const uint32_t dataKbits = s.DataKbitsFor(*it);
    if (const std::string problem = RateProblem(s.Kbits, dataKbits); !problem.empty()) {
        d.FNotices.Add(it->Origin + ": " + problem);
        return -6;
    }
    std::unique_ptr<TrafficSource> source;
    std::unique_ptr<RealAdapter> real;
    std::shared_ptr<SimBus> bus;
    const bool fdBus = dataKbits != 0;
    switch (it->Source) {
    case SourceKind::Vehicle:
        source = MakeVehicleSource(fdBus);
        break;
    case SourceKind::Replay: {
        std::vector<std::string> problems;
        std::size_t fdSkipped = 0;
        source = MakeReplaySource(it->ReplayFile, &problems, fdBus, &fdSkipped);
        ReportOnce(problems);
        if (fdSkipped)
            d.FNotices.Add(
                Say("%1: %2 CAN-FD-Nachrichten des Logs werden nicht abgespielt: der Bus ist klassisch "
                    "(keine Datenrate).",
                    "%1: %2 CAN FD frames of the log are not replayed: the bus is classic (no data bit "
                    "rate).",
                    {it->Origin, std::to_string(fdSkipped)}));
        if (!source)
            return -5; // log missing or without frames
        break;
    }
    case SourceKind::Load:
        if (it->LoadFd && !fdBus) {
            d.FNotices.Add(Say("%1: LoadFd=1 braucht einen CAN-FD-Bus (DataBitRate= oder eine Datenrate der "
                               "Anwendung).",
                               "%1: LoadFd=1 needs a CAN FD bus (DataBitRate= or a data bit rate of the "
                               "application).",
                               {it->Origin}));
            return -6;
        }
        source = MakeLoadSource(it->LoadId, it->LoadExtended, it->LoadDlc, it->LoadFd, it->LoadBrs);
        break;
    case SourceKind::None:
        break;
    case SourceKind::SocketCan:
    case SourceKind::Slcan: {
        real = std::make_unique<RealAdapter>(d, s);
        real->Bus = realbus::MakeBus(it->Source == SourceKind::SocketCan ? realbus::BusKind::SocketCan
                                                                         : realbus::BusKind::Slcan,
                                     it->Bus, real->Sink, d.FTxFifoSize);
        const uint16_t kbits = static_cast<uint16_t>(s.Kbits);
        s.RealOpening = real.get();
        s.OpeningCanState = BrellCanOk;
        s.Adapter = *it; // so that another index does not take it meanwhile
        lock.unlock();
        std::string error;
        const bool opened = real->Bus->Open(kbits, dataKbits, error);
        lock.lock();
        s.RealOpening = nullptr;
        if (!opened) {
            d.FNotices.Add(error);
            d.FRetired.push_back(std::move(real));
            d.CloseBusesLocked(lock, false);
            return -7; // the adapter cannot be used
        }
        if (!d.FInitialised) {
            d.FRetired.push_back(std::move(real));
            d.CloseBusesLocked(lock, false);
            return -1;
        }
        break;
    }
    }
    if (!real) {
        bus = BusFor(d, s, *it, dataKbits);
        if (!bus)
            return -8; // the shared bus runs at other rates
    }
    s.Adapter = *it;
    s.Real = std::move(real);
    s.Open = true;
    s.Mode = 0;
    s.OpenedAt = Clock::now();
    s.Fifo.DropAsLost(); // the last opening's frames nobody took
    s.Fifo.ClearOverrun();
    s.FaultUnplugDone = s.FaultWarnDone = s.FaultPassiveDone = s.FaultBusOffDone = s.FaultStallDone = false;
    s.FdLossNoticed = false;
    s.Status.FifoState = 0;
    if (bus) {
        s.Node.Fifo = &s.Fifo;
        s.Node.OpenedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(s.OpenedAt - d.FEpoch).count();
        s.Node.Receiving = false;
        bus->Attach(s.Node, s.Node.OpenedNs);
        s.Node.Source = std::move(source);
        s.Bus = std::move(bus);
    }
    d.SetStatusLocked(s, BrellDrvOnline, s.Real ? s.OpeningCanState : uint8_t(BrellCanOk));
    d.FWake.notify_all();
    return 0;
}

int32_t CanDeviceClose(uint32_t index) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    Slot* s = d.OpenAt(index);
    if (!s) {
        d.CloseBusesLocked(lock, false);
        return -1;
    }
    d.CloseLocked(*s, BrellDrvLoaded);
    d.CloseBusesLocked(lock, false);
    return 0;
}

int32_t CanApplaySettings(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.OpenAt(index) ? 0 : -1;
}

int32_t CanSetMode(uint32_t index, uint8_t mode, uint16_t command) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    Slot* sp = d.OpenAt(index);
    if (!sp)
        return -1;
    Slot& s = *sp;
    if (s.Real)
        return SetRealMode(d, s, lock, mode, command);
    const int64_t now = d.BusNowNs();
    switch (mode) {
    case 0: // stop the bus
        s.Bus->Advance(now);
        s.Mode = 0;
        s.Bus->ClearQueue(s.Node);
        d.UpdateNodeLocked(s);
        d.SetStatusLocked(s, BrellDrvOnline, s.Status.CanState);
        return 0;
    case 1: // start, normal
    case 4: // start, listen only
        s.Bus->Advance(now);
        if (command & 0x0001) {
            s.Fifo.Clear();
            d.FifoTakenLocked(s);
        }
        if (command & 0x0002)
            s.Bus->ClearQueue(s.Node);
        s.Bus->StartSource(s.Node, now); // the traffic source's time starts with the bus
        s.Mode = mode;
        d.UpdateNodeLocked(s);
        d.SetStatusLocked(s, BrellDrvRunning, s.Status.CanState);
        d.FWake.notify_all();
        return 0;
    case 3: // controller commands
        if (command == 0x000A) {
            // Reset: queues emptied, errors cleared, the bus runs on as before.
            s.Bus->ClearQueue(s.Node);
            s.Bus->Resume(now);
            s.Fifo.ClearOverrun();
            s.Status.FifoState = 0;
            d.SetStatusLocked(s, s.Status.DriverState, BrellCanOk);
            return 0;
        }
        return -1;
    default:
        return -1;
    }
}

int32_t CanSet(uint32_t index, uint16_t obj_index, uint16_t obj_sub_index, void* data, int32_t size) {
    (void)index, (void)obj_index, (void)obj_sub_index, (void)data, (void)size;
    return -1; // nothing to set on the simulated adapter
}

int32_t CanGet(uint32_t index, uint16_t obj_index, uint16_t obj_sub_index, void* data, int32_t size) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    int32_t result = -1;
    Slot* sp = d.SlotAt(index);
    if (!sp || obj_sub_index != 0)
        return result;
    const Slot& s = *sp;
    switch (obj_index) {
    case BRELLSIM_OBJ_SPEED_KBITS:
        CopyValue<uint16_t>(static_cast<uint16_t>(s.Kbits), data, size, result);
        break;
    case BRELLSIM_OBJ_DATA_KBITS:
        CopyValue<uint32_t>(s.Bus ? s.Bus->DataKbits() : s.DataKbits, data, size, result);
        break;
    case BRELLSIM_OBJ_EVENT_ENABLES:
        CopyValue<uint16_t>(d.FEnabled, data, size, result);
        break;
    case BRELLSIM_OBJ_SET_SPEED_CALLS:
        CopyValue<uint32_t>(d.FSetSpeedCalls, data, size, result);
        break;
    case BRELLSIM_OBJ_SET_EVENTS_CALLS:
        CopyValue<uint32_t>(d.FSetEventsCalls, data, size, result);
        break;
    case BRELL_OBJ_RX_FIFO_LOST:
        CopyValue<uint32_t>(s.Fifo.Lost(), data, size, result);
        break;
    case BRELLSIM_OBJ_BUS_FRAMES:
        CopyValue<uint32_t>(s.Node.FramesOnBus, data, size, result);
        break;
    case BRELLSIM_OBJ_CALLBACK_MAX_US:
        CopyValue<uint32_t>(d.FCallbackMaxUs, data, size, result);
        break;
    case BRELLSIM_OBJ_CALLBACKS_OVER_1MS:
        CopyValue<uint32_t>(d.FCallbacksOver1ms, data, size, result);
        break;
    case BRELLSIM_OBJ_CALLBACK_MAX_CPU_US:
        CopyValue<uint32_t>(d.FCallbackMaxCpuUs, data, size, result);
        break;
    case BRELLSIM_OBJ_OPENED_AT_NS:
        CopyValue<uint64_t>(
            static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(s.OpenedAt.time_since_epoch()).count()),
            data, size, result);
        break;
    case BRELLSIM_OBJ_TX_ON_BUS:
        CopyValue<uint32_t>(s.Node.TxOnBus, data, size, result);
        break;
    case BRELLSIM_OBJ_TX_REFUSED:
        CopyValue<uint32_t>(s.TxRefused, data, size, result);
        break;
    case BRELLSIM_OBJ_SOURCE_DROPPED:
        CopyValue<uint32_t>(s.Node.SourceDropped, data, size, result);
        break;
    case BRELLSIM_OBJ_INIT_STRING:
        CopyText(d.FInitString, data, size, result);
        break;
    case BRELLSIM_OBJ_OPTIONS_STRING:
        CopyText(d.FOptionsString, data, size, result);
        break;
    case BRELLSIM_OBJ_OPEN_STRING:
        CopyText(d.FOpenString, data, size, result);
        break;
    default:
        break;
    }
    return result;
}

int32_t CanTransmit(uint32_t index, TCanMsg* msg, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    Slot* s = d.OpenAt(index);
    if (!s || !msg || count < 0)
        return -1;
    return TransmitLocked(d, *s, msg, count);
}

int32_t CanTransmitFd(uint32_t index, const TCanFdMsg* msgs, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    Slot* s = d.OpenAt(index);
    if (!s || !msgs || count < 0)
        return -1;
    return TransmitLocked(d, *s, msgs, count);
}

int32_t CanTransmitCyclic(uint32_t index, uint32_t slot, const TCanMsg* msg, uint32_t intervalUs) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    Slot* s = d.OpenAt(index);
    if (!s)
        return -1;
    const TCanFdMsg m = msg ? FromClassic(*msg) : TCanFdMsg{};
    return TransmitCyclicLocked(*s, slot, msg ? &m : nullptr, intervalUs);
}

int32_t CanTransmitCyclicFd(uint32_t index, uint32_t slot, const TCanFdMsg* msg, uint32_t intervalUs) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    Slot* s = d.OpenAt(index);
    return s ? TransmitCyclicLocked(*s, slot, msg, intervalUs) : -1;
}

void CanTransmitClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (Slot* s = d.OpenAt(index); s && s->Bus)
        s->Bus->ClearTransmit(s->Node);
}

uint32_t CanTransmitGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    const Slot* s = d.OpenAt(index);
    return s && s->Bus ? s->Node.AppPending : 0;
}

int32_t CanTransmitSet(uint32_t index, uint16_t cmd, uint32_t time) {
    (void)cmd, (void)time;
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.OpenAt(index) ? 0 : -1; // transmit timing is not simulated
}

int32_t CanReceive(uint32_t index, TCanMsg* msg, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return ReceiveLocked(d, index, msg, count);
}

int32_t CanReceiveFd(uint32_t index, TCanFdMsg* msgs, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return ReceiveLocked(d, index, msgs, count);
}

void CanReceiveClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (Slot* s = d.SlotAt(index)) {
        s->Fifo.Clear();
        d.FifoTakenLocked(*s);
    }
}

uint32_t CanReceiveGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    const Slot* s = d.SlotAt(index);
    return s ? static_cast<uint32_t>(s->Fifo.Size()) : 0;
}

int32_t CanSetSpeed(uint32_t index, uint16_t kbits) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    ++d.FSetSpeedCalls;
    Slot* s = d.SlotAt(index);
    if (!s || kbits == 0 || kbits > MaxNominalKbits)
        return -1;
    s->Kbits = kbits;
    if (s->Bus)
        s->Bus->SetBitRates(kbits, s->Bus->DataKbits());
    return 0;
}

int32_t CanSetFdSpeed(uint32_t index, uint32_t nominalKbits, uint32_t dataKbits) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    ++d.FSetSpeedCalls;
    Slot* s = d.SlotAt(index);
    if (!s)
        return -1;
    if (const std::string problem = RateProblem(nominalKbits, dataKbits); !problem.empty()) {
        d.FNotices.Add(problem);
        return -2;
    }
    s->Kbits = nominalKbits;
    s->DataKbitsSet = true;
    s->DataKbits = dataKbits;
    // A simulated bus takes the rates at once; a real adapter at its next opening.
    if (s->Bus)
        s->Bus->SetBitRates(nominalKbits, dataKbits);
    return 0;
}

const char* CanDrvInfo(void) {
    return "Description=Brell-CAN simulated adapter library;Version=1.0";
}

const char* CanDrvHwInfo(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    const Slot* s = d.OpenAt(index);
    if (!s)
        return nullptr;
    return d.FHwInfoTexts.insert("Snr=" + s->Adapter.Serial + ";Description=" + s->Adapter.Description)
        .first->c_str();
}

int32_t CanSetFilter(uint32_t index, uint32_t code, uint32_t mask) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    Slot* s = d.SlotAt(index);
    if (!s)
        return -1;
    s->Fifo.SetFilter(code, mask);
    return 0;
}

#ifndef BRELLSIM_OMIT_CanGetDeviceStatus
int32_t CanGetDeviceStatus(uint32_t index, TBrellDeviceStatusRecord* status) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    const Slot* s = d.SlotAt(index);
    if (!s || !status)
        return -1;
    *status = s->Status;
    return 0;
}
#endif

void CanSetPnPEventCallback(TCanPnPEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    d.FPnpCallback = callback;
}

void CanSetStatusEventCallback(TCanStatusEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    d.FStatusCallback = callback;
}

void CanSetRxEventCallback(TCanRxEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    d.FRxCallback = callback;
}

void CanSetRxFdEventCallback(TCanRxFdEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    d.FRxFdCallback = callback;
}

void CanSetEvents(uint16_t mask) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    ++d.FSetEventsCalls;
    d.FEnabled |= mask & 0x0F;
    d.FEnabled &= static_cast<uint16_t>(~((mask >> 8) & 0x0F));
    d.FWake.notify_all();
}

uint32_t CanEventStatus(void) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.FCallbacksInProgress > 0 ? 0 : 1;
}

int32_t CanListAdapters(const char* cfgFile, TBrellAdapterInfo* list, int32_t capacity) {
    const std::vector<AdapterConfig> adapters =
        AttachedAdapters(cfgFile && *cfgFile ? std::string(cfgFile) : OwnDirectory() + "/" + ConfigFileName);
    for (std::size_t i = 0;
         list && i < adapters.size() && i < static_cast<std::size_t>(std::max(capacity, 0)); ++i) {
        TBrellAdapterInfo& info = list[i];
        info = TBrellAdapterInfo{};
        adapters[i].Serial.copy(info.Serial, sizeof info.Serial - 1);
        adapters[i].Description.copy(info.Description, sizeof info.Description - 1);
    }
    return static_cast<int32_t>(adapters.size());
}

int32_t CanTakeNotice(char* text, int32_t size) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.FNotices.Take(text, size);
}

void CanSetNoticeLanguage(const char* language) {
    const bool english = language && std::strcmp(language, "en") == 0;
    brelltext::SetLanguage(english ? brelltext::Language::English : brelltext::Language::German);
}

} // extern "C"
