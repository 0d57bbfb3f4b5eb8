// Stand-in adapter library: simulated adapters on a simulated bus, and real
// ones (SocketCAN interfaces, serial-line adapters) through realbus/.
//
// One worker thread moves the simulated bus forward, fills the receive FIFO
// and delivers the events; a real bus fills the FIFO from its own reader
// thread. A real bus is opened, started, reset and closed without the lock
// held, as it reports back under the lock while it does so. The lock is
// never held while calling back, so the application may call any entry
// point from inside a handler; a shutdown from inside a handler does not
// join the thread it runs on.

#include "brellapi/brellapi.h"
#include "brellapi/BrellSimObjects.h"
#include "brellapi/NoticeQueue.h"
#include "brellapi/OptionString.h"
#include "brellapi/RxFifo.h"
#include "brellapi/SimAdapterList.h"
#include "brellapi/SimBus.h"
#include "brellapi/SimTraffic.h"
#include "brellapi/realbus/BusSettings.h"
#include "brellapi/realbus/SocketCanInterface.h"

#include <algorithm>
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
#include <vector>

using namespace brellsim;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t EvPnP = 0x01, EvStatus = 0x02, EvRxFilter = 0x04, EvRx = 0x08;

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

using BusList = std::vector<std::unique_ptr<realbus::RealBus>>;

// Closing a bus waits for its reader thread, which may wait for the lock.
void CloseBuses(BusList& buses) {
    for (auto& b : buses)
        b->Close();
    buses.clear();
}

class Driver {
public:
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle; // callbacksInProgress dropped to 0

    // Set up by CanInitDriver.
    bool FInitialised = false;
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
    uint16_t FEnabled = 0;
    int FCallbacksInProgress = 0;
    uint32_t FCallbackMaxUs = 0, FCallbacksOver1ms = 0, FCallbackMaxCpuUs = 0;

    uint16_t FKbits = 125;
    uint32_t FSetSpeedCalls = 0, FSetEventsCalls = 0;
    uint32_t FTxRefused = 0;

    // The open adapter.
    bool FOpen = false;
    AdapterConfig FAdapter;
    Clock::time_point FOpenedAt;
    uint8_t FMode = 0; // 0 stopped, 1 normal, 4 listen-only
    bool FFaultUnplugDone = false, FFaultWarnDone = false, FFaultPassiveDone = false,
         FFaultBusOffDone = false;
    bool FFaultStallDone = false;
    SimBus FBus;
    RxFifo FRxFifo;
    TBrellDeviceStatusRecord FStatus{BrellDrvLoaded, {}, BrellCanOk, 0, {}};
    std::deque<TBrellDeviceStatusRecord> FStatusEvents;
    std::deque<int32_t> FPnpEvents;

    std::thread FWorker;
    std::vector<std::thread> FFinished; // stopped workers not joined yet
    uint64_t FGeneration = 0;

    NoticeQueue FNotices;
    // Reports of a real bus that is being opened: the adapter is not open
    // yet, its CAN state is kept for the opening.
    bool FRealOpening = false;
    uint8_t FOpeningCanState = BrellCanOk;

    int64_t NowNs() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - FOpenedAt).count();
    }

    void SetStatusLocked(uint8_t driverState, uint8_t canState) {
        if (FStatus.DriverState == driverState && FStatus.CanState == canState)
            return;
        FStatus.DriverState = driverState;
        FStatus.CanState = canState;
        FStatusEvents.push_back(FStatus);
    }

    // The FIFO state follows the receive FIFO; each change is reported.
    void SyncFifoStateLocked() {
        const uint8_t fifo = FRxFifo.Overrun() ? BrellFifoOverrun : 0;
        if ((FStatus.FifoState & BrellFifoOverrun) == fifo)
            return;
        FStatus.FifoState = static_cast<uint8_t>((FStatus.FifoState & ~BrellFifoOverrun) | fifo);
        FStatusEvents.push_back(FStatus);
    }

    // Frames left the FIFO: an overrun ends once it is empty.
    void FifoTakenLocked() {
        FRxFifo.SettleOverrun();
        SyncFifoStateLocked();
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
    void CloseLocked(uint8_t newDriverState) {
        if (FRealBus)
            FRetiredBuses.push_back(std::move(FRealBus));
        FOpen = false;
        FMode = 0;
        FBus.Close();
        FRxFifo.ClearOverrun();
        SetStatusLocked(newDriverState, BrellCanOk);
        FStatus.FifoState = 0;
    }

    void FaultsLocked(int64_t nowNs) {
        if (!FOpen)
            return;
        const int64_t ms = nowNs / 1'000'000;
        if (FAdapter.UnplugAfterMs && !FFaultUnplugDone && ms >= FAdapter.UnplugAfterMs) {
            FFaultUnplugDone = true;
            CloseLocked(BrellDrvPortFailed);
            FPnpEvents.push_back(0);
            return;
        }
        const uint8_t drv = FStatus.DriverState;
        if (FAdapter.ErrorWarningAfterMs && !FFaultWarnDone && ms >= FAdapter.ErrorWarningAfterMs) {
            FFaultWarnDone = true;
            SetStatusLocked(drv, BrellCanErrorWarning);
        }
        if (FAdapter.ErrorPassiveAfterMs && !FFaultPassiveDone && ms >= FAdapter.ErrorPassiveAfterMs) {
            FFaultPassiveDone = true;
            SetStatusLocked(drv, BrellCanErrorPassive);
        }
        if (FAdapter.BusOffAfterMs && !FFaultBusOffDone && ms >= FAdapter.BusOffAfterMs) {
            FFaultBusOffDone = true;
            FBus.ClearQueue();
            SetStatusLocked(drv, BrellCanBusOff);
        }
    }

    // The worker stops for a while, as a thread the system does not run; the
    // bus goes on meanwhile. False if the worker is to end instead.
    bool StallLocked(std::unique_lock<std::mutex>& lock, uint64_t gen) {
        if (!FOpen || FFaultStallDone || !FAdapter.StallForMs || NowNs() / 1'000'000 < FAdapter.StallAfterMs)
            return true;
        FFaultStallDone = true;
        return !FWake.wait_for(lock, std::chrono::milliseconds(FAdapter.StallForMs),
                               [&] { return FGeneration != gen; });
    }

    void Run(uint64_t gen) {
        pthread_setname_np(pthread_self(), "brellapi");
        std::vector<TCanMsg> batch;
        std::unique_lock lock(FMutex);
        batch.resize(std::max<uint32_t>(FRxBatch, 1));
        while (FGeneration == gen) {
            if (!StallLocked(lock, gen))
                break;
            if (FOpen && !FRealBus) {
                const int64_t now = NowNs();
                FaultsLocked(now);
                if (FOpen) {
                    FBus.Advance(now, FMode != 0 && FStatus.CanState != BrellCanBusOff, FRxFifo);
                    SyncFifoStateLocked();
                }
            }
            DeliverLocked(lock, gen, batch);
            if (FGeneration != gen)
                break;
            FWake.wait_for(lock, TickLocked());
        }
    }

    // How long the worker may sleep. A bus kept full by its source fills a
    // batch in a few milliseconds: the worker waits for that (at most
    // MaxBatchWait) instead of waking every millisecond for a few frames.
    std::chrono::nanoseconds TickLocked() const {
        constexpr int64_t Tick = 1'000'000, MaxBatchWait = 5'000'000;
        const int64_t frameNs = FOpen && FMode != 0 ? FBus.FillFrameNs() : 0;
        if (frameNs == 0)
            return std::chrono::nanoseconds(Tick);
        const int64_t missing = static_cast<int64_t>(FRxBatch) - static_cast<int64_t>(FRxFifo.Size());
        return std::chrono::nanoseconds(std::clamp(missing * frameNs, Tick, MaxBatchWait));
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

    void DeliverLocked(std::unique_lock<std::mutex>& lock, uint64_t gen, std::vector<TCanMsg>& batch) {
        while (FGeneration == gen && !FPnpEvents.empty()) {
            const int32_t st = FPnpEvents.front();
            FPnpEvents.pop_front();
            if ((FEnabled & EvPnP) && FPnpCallback)
                CallBackLocked(lock, [cb = FPnpCallback, st] { cb(0, st); });
        }
        while (FGeneration == gen && !FStatusEvents.empty()) {
            const TBrellDeviceStatusRecord rec = FStatusEvents.front();
            FStatusEvents.pop_front();
            if ((FEnabled & EvStatus) && FStatusCallback)
                CallBackLocked(lock, [cb = FStatusCallback, &rec] { cb(0, &rec); });
        }
        const std::size_t maxBatch = std::min<std::size_t>(FRxBatch ? FRxBatch : 1, batch.size());
        while (FGeneration == gen && !FRxFifo.Empty() && (FEnabled & (EvRx | EvRxFilter)) && FRxCallback) {
            const std::size_t n = FRxFifo.Pop(batch.data(), maxBatch);
            FifoTakenLocked();
            CallBackLocked(lock,
                           [cb = FRxCallback, &batch, n] { cb(0, batch.data(), static_cast<int32_t>(n)); });
        }
    }

    // The open real adapter is lost: as with the simulated unplugging.
    void RealBusLostLocked() {
        CloseLocked(BrellDrvPortFailed);
        FPnpEvents.push_back(0);
        FWake.notify_all();
    }

    // Shuts down the buses no longer in use (with all, the open adapter's
    // too), letting go of the lock meanwhile.
    void CloseBusesLocked(std::unique_lock<std::mutex>& lock, bool all) {
        BusList buses = std::move(FRetiredBuses);
        FRetiredBuses.clear();
        if (all && FRealBus)
            buses.push_back(std::move(FRealBus));
        if (buses.empty())
            return;
        lock.unlock();
        CloseBuses(buses);
        lock.lock();
    }

    // What a real bus reports, taken under the lock.
    class RealSink final : public realbus::BusSink {
    public:
        explicit RealSink(Driver& d) : FD(d) {}

        void Received(const TCanMsg* msgs, std::size_t count) override {
            std::lock_guard lock(FD.FMutex);
            if (!FD.FOpen || !FD.FRealBus)
                return;
            for (std::size_t i = 0; i < count; ++i)
                FD.FRxFifo.Push(msgs[i]);
            FD.SyncFifoStateLocked();
            FD.FWake.notify_all();
        }
        void CanState(uint8_t state) override {
            std::lock_guard lock(FD.FMutex);
            if (FD.FRealOpening)
                FD.FOpeningCanState = state;
            else if (FD.FOpen && FD.FRealBus)
                FD.SetStatusLocked(FD.FStatus.DriverState, state);
            FD.FWake.notify_all();
        }
        void Lost(uint32_t frames) override {
            std::lock_guard lock(FD.FMutex);
            if (!FD.FOpen || !FD.FRealBus)
                return;
            FD.FRxFifo.CountLost(frames);
            FD.SyncFifoStateLocked();
            FD.FWake.notify_all();
        }
        void Gone(const std::string& why) override {
            std::lock_guard lock(FD.FMutex);
            FD.FNotices.Add(why);
            if (FD.FOpen && FD.FRealBus)
                FD.RealBusLostLocked();
        }
        void Notice(const std::string& line) override {
            std::lock_guard lock(FD.FMutex);
            FD.FNotices.Add(line);
        }

    private:
        Driver& FD;
    };
    RealSink FRealSink{*this};

    // Last, so that they go first: their threads report to the members above.
    std::unique_ptr<realbus::RealBus> FRealBus; // the open adapter's, if it is a real one
    BusList FRetiredBuses;                      // closed or lost, not yet shut down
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
int32_t SetRealMode(Driver& d, std::unique_lock<std::mutex>& lock, uint8_t mode, uint16_t command) {
    realbus::RealBus* bus = d.FRealBus.get();
    const auto unlocked = [&](auto work) {
        lock.unlock();
        work();
        lock.lock();
        return d.FOpen && d.FRealBus.get() == bus; // not lost meanwhile
    };
    switch (mode) {
    case 0:
        if (!unlocked([&] { bus->Stop(); }))
            return -1;
        d.FMode = 0;
        d.SetStatusLocked(BrellDrvOnline, d.FStatus.CanState);
        return 0;
    case 1:
    case 4: {
        if (command & 0x0001) {
            d.FRxFifo.Clear();
            d.FifoTakenLocked();
        }
        std::string error;
        bool started = false;
        if (!unlocked([&] { started = bus->Start(mode == 4, error); }))
            return -1;
        if (!started) {
            // The device refused to take part in the bus: it cannot be used.
            d.FNotices.Add(error);
            d.RealBusLostLocked();
            return -5;
        }
        d.FMode = mode;
        d.SetStatusLocked(BrellDrvRunning, d.FStatus.CanState);
        d.FWake.notify_all();
        return 0;
    }
    case 3:
        if (command != 0x000A)
            return -1;
        // The bus reports the CAN state the reset leaves.
        if (!unlocked([&] { bus->Reset(); }))
            return -1;
        d.FRxFifo.ClearOverrun();
        d.FStatus.FifoState = 0;
        return 0;
    default:
        return -1;
    }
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
        d.CloseLocked(BrellDrvLoaded);
        d.StopWorkerLocked(lock);
    }
    d.CloseBusesLocked(lock, true);
    d.FInitString = init ? init : "";
    const InitSettings settings = ReadInitString(o);
    ReportOnce(settings.Problems);
    d.FRxFifo.SetCapacity(settings.RxFifoSize);
    d.FRxFifo.ResetLost();
    d.FTxFifoSize = settings.TxFifoSize;
    d.FRxBatch = settings.RxBatch;
    d.FComUsb = settings.ComUsb;
    d.FConfigFile = settings.ConfigFile;
    d.FEnabled = 0;
    d.FPnpCallback = nullptr;
    d.FStatusCallback = nullptr;
    d.FRxCallback = nullptr;
    d.FStatus = {BrellDrvLoaded, {}, BrellCanOk, 0, {}};
    d.FStatusEvents.clear();
    d.FPnpEvents.clear();
    d.FSetSpeedCalls = d.FSetEventsCalls = d.FTxRefused = 0;
    d.FCallbackMaxUs = d.FCallbacksOver1ms = d.FCallbackMaxCpuUs = 0;
    d.FBus.ResetCounters();
    d.FInitialised = true;
    d.StartWorkerLocked();
    return 0;
}
#endif

void CanDownDriver(void) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    if (d.FOpen)
        d.CloseLocked(BrellDrvLoaded);
    d.FRxFifo.DropAsLost(); // nobody is left to hand it to
    d.FInitialised = false;
    d.FEnabled = 0;
    d.CloseBusesLocked(lock, true);
    d.FStatusEvents.clear();
    d.FPnpEvents.clear();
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
    if (!d.FInitialised || index != 0)
        return -1;
    if (d.FOpen || d.FRealOpening)
        return -2;
    if (!d.FComUsb)
        return -3; // no simulated adapter on a serial port
    const OptionString o(open);
    const std::vector<AdapterConfig> adapters =
        AttachedAdapters(d.FConfigFile.empty() ? OwnDirectory() + "/" + ConfigFileName : d.FConfigFile);
    const std::string snr = o.Text("Snr");
    const auto it = std::find_if(adapters.begin(), adapters.end(),
                                 [&](const AdapterConfig& a) { return snr.empty() || a.Serial == snr; });
    if (it == adapters.end())
        return -4; // no such adapter attached
    if (!it->Errors.empty()) {
        for (const std::string& e : it->Errors)
            d.FNotices.Add(e);
        return -6; // its configuration cannot be used
    }
    std::unique_ptr<TrafficSource> source;
    std::unique_ptr<realbus::RealBus> real;
    switch (it->Source) {
    case SourceKind::Vehicle:
        source = MakeVehicleSource();
        break;
    case SourceKind::Replay: {
        std::vector<std::string> problems;
        source = MakeReplaySource(it->ReplayFile, &problems);
        ReportOnce(problems);
        if (!source)
            return -5; // log missing or without frames
        break;
    }
    case SourceKind::Load:
        source = MakeLoadSource(it->LoadId, it->LoadExtended, it->LoadDlc);
        break;
    case SourceKind::None:
        break;
    case SourceKind::SocketCan:
    case SourceKind::Slcan: {
        real = realbus::MakeBus(it->Source == SourceKind::SocketCan ? realbus::BusKind::SocketCan
                                                                    : realbus::BusKind::Slcan,
                                it->Bus, d.FRealSink, d.FTxFifoSize);
        const uint16_t kbits = d.FKbits;
        d.FRealOpening = true;
        d.FOpeningCanState = BrellCanOk;
        lock.unlock();
        std::string error;
        const bool opened = real->Open(kbits, error);
        lock.lock();
        d.FRealOpening = false;
        if (!opened) {
            d.FNotices.Add(error);
            return -7; // the adapter cannot be used
        }
        if (!d.FInitialised) {
            d.FRetiredBuses.push_back(std::move(real));
            d.CloseBusesLocked(lock, false);
            return -1;
        }
        break;
    }
    }
    d.FAdapter = *it;
    d.FBus.Open(std::move(source));
    d.FRealBus = std::move(real);
    d.FOpen = true;
    d.FMode = 0;
    d.FOpenedAt = Clock::now();
    d.FRxFifo.DropAsLost(); // the last opening's frames nobody took
    d.FRxFifo.ClearOverrun();
    d.FFaultUnplugDone = d.FFaultWarnDone = d.FFaultPassiveDone = d.FFaultBusOffDone = d.FFaultStallDone =
        false;
    d.FStatus.FifoState = 0;
    d.SetStatusLocked(BrellDrvOnline, d.FRealBus ? d.FOpeningCanState : uint8_t(BrellCanOk));
    d.FWake.notify_all();
    return 0;
}

int32_t CanDeviceClose(uint32_t index) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    if (!d.FOpen || index != 0) {
        d.CloseBusesLocked(lock, false);
        return -1;
    }
    d.CloseLocked(BrellDrvLoaded);
    d.CloseBusesLocked(lock, false);
    return 0;
}

int32_t CanApplaySettings(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.FOpen && index == 0 ? 0 : -1;
}

int32_t CanSetMode(uint32_t index, uint8_t mode, uint16_t command) {
    Driver& d = Drv();
    std::unique_lock lock(d.FMutex);
    if (!d.FOpen || index != 0)
        return -1;
    if (d.FRealBus)
        return SetRealMode(d, lock, mode, command);
    const int64_t now = d.NowNs();
    switch (mode) {
    case 0: // stop the bus
        d.FMode = 0;
        d.FBus.ClearQueue();
        d.SetStatusLocked(BrellDrvOnline, d.FStatus.CanState);
        return 0;
    case 1: // start, normal
    case 4: // start, listen only
        if (command & 0x0001) {
            d.FRxFifo.Clear();
            d.FifoTakenLocked();
        }
        if (command & 0x0002)
            d.FBus.ClearQueue();
        d.FBus.Start(now); // the traffic source's time starts with the bus
        d.FMode = mode;
        d.SetStatusLocked(BrellDrvRunning, d.FStatus.CanState);
        d.FWake.notify_all();
        return 0;
    case 3: // controller commands
        if (command == 0x000A) {
            // Reset: queues emptied, errors cleared, the bus runs on as before.
            d.FBus.ClearQueue();
            d.FBus.Resume(now);
            d.FRxFifo.ClearOverrun();
            d.FStatus.FifoState = 0;
            d.SetStatusLocked(d.FStatus.DriverState, BrellCanOk);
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
    if (index != 0 || obj_sub_index != 0)
        return result;
    switch (obj_index) {
    case BRELLSIM_OBJ_SPEED_KBITS:
        CopyValue<uint16_t>(d.FKbits, data, size, result);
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
        CopyValue<uint32_t>(d.FRxFifo.Lost(), data, size, result);
        break;
    case BRELLSIM_OBJ_BUS_FRAMES:
        CopyValue<uint32_t>(d.FBus.FramesOnBus(), data, size, result);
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
                std::chrono::duration_cast<std::chrono::nanoseconds>(d.FOpenedAt.time_since_epoch()).count()),
            data, size, result);
        break;
    case BRELLSIM_OBJ_TX_ON_BUS:
        CopyValue<uint32_t>(d.FBus.TxOnBus(), data, size, result);
        break;
    case BRELLSIM_OBJ_TX_REFUSED:
        CopyValue<uint32_t>(d.FTxRefused, data, size, result);
        break;
    case BRELLSIM_OBJ_SOURCE_DROPPED:
        CopyValue<uint32_t>(d.FBus.SourceDropped(), data, size, result);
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
    if (!d.FOpen || index != 0 || !msg || count < 0)
        return -1;
    if (d.FMode != 1 || d.FStatus.CanState == BrellCanBusOff) {
        // Listen-only (or a stopped bus): nothing goes out.
        d.FTxRefused += static_cast<uint32_t>(count);
        return -3;
    }
    const int64_t now = d.NowNs();
    // The bus as it stands when the frame is queued: it waits behind what is
    // on the bus now, not behind what came since the worker last looked.
    if (!d.FRealBus) {
        d.FBus.Advance(now, true, d.FRxFifo);
        d.SyncFifoStateLocked();
    }
    for (int32_t i = 0; i < count; ++i) {
        TCanMsg m = msg[i];
        m.Flags &= CanMsgDlcMask | CanMsgRemote | CanMsgExtended;
        if ((m.Flags & CanMsgDlcMask) > 8)
            m.Flags = (m.Flags & ~CanMsgDlcMask) | 8;
        m.Id &= (m.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu;
        const int result = d.FRealBus                               ? d.FRealBus->Transmit(m)
                           : d.FBus.Transmit(m, now, d.FTxFifoSize) ? realbus::TxQueued
                                                                    : realbus::TxQueueFull;
        if (result != realbus::TxQueued) {
            d.FTxRefused += static_cast<uint32_t>(count - i);
            return result;
        }
    }
    d.FWake.notify_all();
    return 0;
}

int32_t CanTransmitCyclic(uint32_t index, uint32_t slot, const TCanMsg* msg, uint32_t intervalUs) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (!d.FOpen || index != 0 || !d.FRealBus || (intervalUs && !msg))
        return -1; // the simulated bus has no timer of its own: the caller repeats
    if (intervalUs == 0)
        return d.FRealBus->TransmitCyclic(slot, TCanMsg{}, 0);
    if (d.FMode != 1 || d.FStatus.CanState == BrellCanBusOff)
        return -3;
    TCanMsg m = *msg;
    m.Flags &= CanMsgDlcMask | CanMsgRemote | CanMsgExtended;
    if ((m.Flags & CanMsgDlcMask) > 8)
        m.Flags = (m.Flags & ~CanMsgDlcMask) | 8;
    m.Id &= (m.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu;
    return d.FRealBus->TransmitCyclic(slot, m, intervalUs);
}

void CanTransmitClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (index != 0)
        return;
    d.FBus.ClearTransmit();
}

uint32_t CanTransmitGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return index == 0 ? d.FBus.TransmitPending() : 0;
}

int32_t CanTransmitSet(uint32_t index, uint16_t cmd, uint32_t time) {
    (void)cmd, (void)time;
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return d.FOpen && index == 0 ? 0 : -1; // transmit timing is not simulated
}

int32_t CanReceive(uint32_t index, TCanMsg* msg, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (index != 0 || !msg || count <= 0)
        return index != 0 || !msg || count < 0 ? -1 : 0;
    const std::size_t n = d.FRxFifo.Pop(msg, static_cast<std::size_t>(count));
    d.FifoTakenLocked();
    return static_cast<int32_t>(n);
}

void CanReceiveClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (index != 0)
        return;
    d.FRxFifo.Clear();
    d.FifoTakenLocked();
}

uint32_t CanReceiveGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    return index == 0 ? static_cast<uint32_t>(d.FRxFifo.Size()) : 0;
}

int32_t CanSetSpeed(uint32_t index, uint16_t kbits) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    ++d.FSetSpeedCalls;
    if (index != 0 || kbits == 0 || kbits > 1000)
        return -1;
    d.FKbits = kbits;
    d.FBus.SetBitRate(kbits);
    return 0;
}

const char* CanDrvInfo(void) {
    return "Description=Brell-CAN simulated adapter library;Version=1.0";
}

const char* CanDrvHwInfo(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (!d.FOpen || index != 0)
        return nullptr;
    return d.FHwInfoTexts.insert("Snr=" + d.FAdapter.Serial + ";Description=" + d.FAdapter.Description)
        .first->c_str();
}

int32_t CanSetFilter(uint32_t index, uint32_t code, uint32_t mask) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (index != 0)
        return -1;
    d.FRxFifo.SetFilter(code, mask);
    return 0;
}

#ifndef BRELLSIM_OMIT_CanGetDeviceStatus
int32_t CanGetDeviceStatus(uint32_t index, TBrellDeviceStatusRecord* status) {
    Driver& d = Drv();
    std::lock_guard lock(d.FMutex);
    if (index != 0 || !status)
        return -1;
    *status = d.FStatus;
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

} // extern "C"
