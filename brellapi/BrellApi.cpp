// Stand-in adapter library: simulated adapters on a simulated bus.
//
// One worker thread moves frames from the traffic source over the bus (at
// the set bit rate) into the receive FIFO and delivers the events. The lock
// is never held while calling back, so the application may call any entry
// point from inside a handler; a shutdown from inside a handler does not
// join the thread it runs on.

#include "brellapi/brellapi.h"
#include "brellapi/BrellSimObjects.h"
#include "brellapi/OptionString.h"
#include "brellapi/SimAdapterList.h"
#include "brellapi/SimTraffic.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace brellsim;

namespace {

using Clock = std::chrono::steady_clock;

// Driver states as the status events report them.
constexpr uint8_t DrvLoaded = 2;   // library ready, no adapter open
constexpr uint8_t DrvPortLost = 3; // adapter gone
constexpr uint8_t DrvOnline = 6;   // adapter open, bus stopped
constexpr uint8_t DrvRunning = 8;  // bus started
// CAN states.
constexpr uint8_t CanOk = 0;
constexpr uint8_t CanErrorWarning = 2;
constexpr uint8_t CanErrorPassive = 3;
constexpr uint8_t CanBusOff = 4;

constexpr uint16_t EvPnP = 0x01, EvStatus = 0x02, EvRxFilter = 0x04, EvRx = 0x08;
constexpr std::size_t SourceQueueLimit = 64; // the transmit buffers of the control units
constexpr int64_t MaxCatchUpNs = 50'000'000; // the load source skips longer stalls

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

std::string OwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CanDrvInfo), &info) && info.dli_fname)
        return DirectoryOf(info.dli_fname);
    return ".";
}

struct PendingFrame {
    TimedFrame frame;
    bool fromApplication;
};

class Driver {
public:
    ~Driver() {
        // Unloaded or the process ends: a callback still in progress gets a
        // moment to return; a thread that still cannot be joined is let go
        // rather than taking the process down.
        std::unique_lock lock(m);
        ++generation;
        wake.notify_all();
        idle.wait_for(lock, std::chrono::seconds(2), [this] { return callbacksInProgress == 0; });
        StopWorkerLocked(lock);
        for (std::thread& t : finished)
            t.detach();
    }

    std::mutex m;
    std::condition_variable wake;
    std::condition_variable idle; // callbacksInProgress dropped to 0

    // Set up by CanInitDriver.
    bool initialised = false;
    uint32_t rxFifoSize = 4096;
    uint32_t txFifoSize = 255;
    uint32_t rxBatch = 50;
    bool comUsb = true;
    std::string configFile;
    std::string initString, optionsString, openString;
    std::string hwInfo;

    TCanPnPEventCallback pnpCallback = nullptr;
    TCanStatusEventCallback statusCallback = nullptr;
    TCanRxEventCallback rxCallback = nullptr;
    uint16_t enabled = 0;
    int callbacksInProgress = 0;

    uint16_t kbits = 125;
    uint32_t filterCode = 0, filterMask = 0;
    uint32_t setSpeedCalls = 0, setEventsCalls = 0;
    uint32_t txOnBus = 0, txRefused = 0, sourceDropped = 0;

    // The open adapter.
    bool open = false;
    AdapterConfig adapter;
    Clock::time_point openedAt;
    std::unique_ptr<TrafficSource> source;
    uint8_t mode = 0; // 0 stopped, 1 normal, 4 listen-only
    bool faultUnplugDone = false, faultWarnDone = false, faultPassiveDone = false, faultBusOffDone = false;
    bool busStarted = false;
    int64_t busStartNs = 0; // bus time origin of the traffic source
    int64_t busFreeNs = 0;
    std::deque<PendingFrame> pending;
    uint32_t appPending = 0;
    std::deque<TCanMsg> rxFifo;
    TBrellDeviceStatusRecord status{DrvLoaded, {}, CanOk, 0, {}};
    std::deque<TBrellDeviceStatusRecord> statusEvents;
    std::deque<int32_t> pnpEvents;

    std::vector<TimedFrame> FreshFrames, Replies; // reused, no allocation per tick
    std::thread worker;
    std::vector<std::thread> finished; // stopped workers not joined yet
    uint64_t generation = 0;

    int64_t NowNs() const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - openedAt).count();
    }

    void SetStatusLocked(uint8_t driverState, uint8_t canState) {
        if (status.DriverState == driverState && status.CanState == canState)
            return;
        status.DriverState = driverState;
        status.CanState = canState;
        statusEvents.push_back(status);
    }

    void StartWorkerLocked() {
        const uint64_t gen = ++generation;
        worker = std::thread([this, gen] { Run(gen); });
    }

    void StopWorkerLocked(std::unique_lock<std::mutex>& lock) {
        ++generation;
        wake.notify_all();
        // While a callback is in progress we may be called from inside its
        // handler (on this or another thread): joining would wait for
        // ourselves. Such a worker ends by itself; it is joined later.
        const bool mayJoin = callbacksInProgress == 0;
        std::vector<std::thread> toJoin;
        if (worker.joinable())
            finished.push_back(std::move(worker));
        for (auto it = finished.begin(); it != finished.end();) {
            if (mayJoin && it->get_id() != std::this_thread::get_id()) {
                toJoin.push_back(std::move(*it));
                it = finished.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        for (std::thread& t : toJoin)
            t.join();
        lock.lock();
    }

    void CloseLocked(uint8_t newDriverState) {
        open = false;
        mode = 0;
        source.reset();
        pending.clear();
        appPending = 0;
        rxFifo.clear();
        SetStatusLocked(newDriverState, CanOk);
        status.FifoState = 0;
    }

    void PushRxLocked(const TCanMsg& msg) {
        if (filterMask && (msg.Id & filterMask) != (filterCode & filterMask))
            return;
        if (rxFifo.size() >= rxFifoSize) {
            status.FifoState |= 0x01; // overrun
            return;
        }
        rxFifo.push_back(msg);
    }

    // Moves the bus forward to nowNs.
    void AdvanceBusLocked(int64_t nowNs) {
        if (!open || !busStarted)
            return;
        const int64_t busNow = nowNs - busStartNs;
        std::vector<TimedFrame>& fresh = FreshFrames;
        fresh.clear();
        if (source)
            source->Due(busNow, fresh);
        if (mode == 0 || status.CanState == CanBusOff) {
            // Nothing moves on a stopped bus; the source's time runs on.
            busFreeNs = nowNs;
            return;
        }
        for (TimedFrame& f : fresh) {
            if (pending.size() - appPending >= SourceQueueLimit) {
                ++sourceDropped;
                continue;
            }
            f.readyNs += busStartNs;
            pending.push_back({f, false});
        }
        const auto bitNs = [this](const TCanMsg& msg) {
            return static_cast<int64_t>(FrameBits(msg)) * 1'000'000 / (kbits ? kbits : 1);
        };
        for (;;) {
            if (!pending.empty()) {
                PendingFrame& p = pending.front();
                const int64_t start = std::max(busFreeNs, p.frame.readyNs);
                const int64_t end = start + bitNs(p.frame.msg);
                if (end <= nowNs) {
                    busFreeNs = end;
                    TCanMsg msg = p.frame.msg;
                    const bool fromApp = p.fromApplication;
                    pending.pop_front();
                    Stamp(msg, end);
                    if (fromApp) {
                        --appPending;
                        ++txOnBus;
                        // The adapter does not receive its own frames.
                        if (source) {
                            std::vector<TimedFrame>& replies = Replies;
                            replies.clear();
                            source->Transmitted(msg, end - busStartNs, replies);
                            for (TimedFrame& r : replies) {
                                r.readyNs += busStartNs;
                                pending.push_back({r, false});
                            }
                        }
                    } else {
                        PushRxLocked(msg);
                    }
                    continue;
                }
                if (start < nowNs || !source || !source->FillsBus())
                    break;
            }
            if (!source || !source->FillsBus())
                break;
            busFreeNs = std::max(busFreeNs, nowNs - MaxCatchUpNs);
            TCanMsg msg = source->NextFill();
            const int64_t end = busFreeNs + bitNs(msg);
            if (end > nowNs)
                break;
            busFreeNs = end;
            Stamp(msg, end);
            PushRxLocked(msg);
        }
    }

    static void Stamp(TCanMsg& msg, int64_t ns) {
        msg.TimeSec = static_cast<uint32_t>(ns / 1'000'000'000);
        msg.TimeUSec = static_cast<uint32_t>((ns / 1000) % 1'000'000);
    }

    void FaultsLocked(int64_t nowNs) {
        if (!open)
            return;
        const int64_t ms = nowNs / 1'000'000;
        if (adapter.unplugAfterMs && !faultUnplugDone && ms >= adapter.unplugAfterMs) {
            faultUnplugDone = true;
            CloseLocked(DrvPortLost);
            pnpEvents.push_back(0);
            return;
        }
        const uint8_t drv = status.DriverState;
        if (adapter.errorWarningAfterMs && !faultWarnDone && ms >= adapter.errorWarningAfterMs) {
            faultWarnDone = true;
            SetStatusLocked(drv, CanErrorWarning);
        }
        if (adapter.errorPassiveAfterMs && !faultPassiveDone && ms >= adapter.errorPassiveAfterMs) {
            faultPassiveDone = true;
            SetStatusLocked(drv, CanErrorPassive);
        }
        if (adapter.busOffAfterMs && !faultBusOffDone && ms >= adapter.busOffAfterMs) {
            faultBusOffDone = true;
            pending.clear();
            appPending = 0;
            SetStatusLocked(drv, CanBusOff);
        }
    }

    void Run(uint64_t gen) {
        std::vector<TCanMsg> batch;
        std::unique_lock lock(m);
        batch.resize(std::max<uint32_t>(rxBatch, 1));
        while (generation == gen) {
            if (open) {
                const int64_t now = NowNs();
                FaultsLocked(now);
                AdvanceBusLocked(now);
            }
            DeliverLocked(lock, gen, batch);
            if (generation != gen)
                break;
            wake.wait_for(lock, std::chrono::milliseconds(1));
        }
    }

    // Calls back without holding the lock; callbacksInProgress tells CanEventStatus.
    void DeliverLocked(std::unique_lock<std::mutex>& lock, uint64_t gen, std::vector<TCanMsg>& batch) {
        while (generation == gen && !pnpEvents.empty()) {
            const int32_t st = pnpEvents.front();
            pnpEvents.pop_front();
            if (!(enabled & EvPnP) || !pnpCallback)
                continue;
            auto cb = pnpCallback;
            ++callbacksInProgress;
            lock.unlock();
            cb(0, st);
            lock.lock();
            if (--callbacksInProgress == 0)
                idle.notify_all();
        }
        while (generation == gen && !statusEvents.empty()) {
            const TBrellDeviceStatusRecord rec = statusEvents.front();
            statusEvents.pop_front();
            if (!(enabled & EvStatus) || !statusCallback)
                continue;
            auto cb = statusCallback;
            ++callbacksInProgress;
            lock.unlock();
            cb(0, &rec);
            lock.lock();
            if (--callbacksInProgress == 0)
                idle.notify_all();
        }
        const std::size_t maxBatch = std::min<std::size_t>(rxBatch ? rxBatch : 1, batch.size());
        while (generation == gen && !rxFifo.empty() && (enabled & (EvRx | EvRxFilter)) && rxCallback) {
            const std::size_t n = std::min(maxBatch, rxFifo.size());
            std::copy_n(rxFifo.begin(), n, batch.begin());
            rxFifo.erase(rxFifo.begin(), rxFifo.begin() + static_cast<std::ptrdiff_t>(n));
            auto cb = rxCallback;
            ++callbacksInProgress;
            lock.unlock();
            cb(0, batch.data(), static_cast<int32_t>(n));
            lock.lock();
            if (--callbacksInProgress == 0)
                idle.notify_all();
        }
    }
};

Driver& Drv() {
    static Driver driver;
    return driver;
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

} // namespace

extern "C" {

#ifndef BRELLSIM_OMIT_CanInitDriver
int32_t CanInitDriver(const char* init) {
    Driver& d = Drv();
    std::unique_lock lock(d.m);
    const OptionString o(init);
    if (o.Number("SimRefuseInit", 0) != 0)
        return -1;
    if (d.initialised) {
        d.CloseLocked(DrvLoaded);
        d.StopWorkerLocked(lock);
    }
    d.initString = init ? init : "";
    const InitSettings settings = ReadInitString(o);
    ReportOnce(settings.problems);
    d.rxFifoSize = settings.rxFifoSize;
    d.txFifoSize = settings.txFifoSize;
    d.rxBatch = settings.rxBatch;
    d.comUsb = settings.comUsb;
    d.configFile = settings.configFile;
    d.enabled = 0;
    d.pnpCallback = nullptr;
    d.statusCallback = nullptr;
    d.rxCallback = nullptr;
    d.status = {DrvLoaded, {}, CanOk, 0, {}};
    d.statusEvents.clear();
    d.pnpEvents.clear();
    d.setSpeedCalls = d.setEventsCalls = d.txOnBus = d.txRefused = d.sourceDropped = 0;
    d.initialised = true;
    d.StartWorkerLocked();
    return 0;
}
#endif

void CanDownDriver(void) {
    Driver& d = Drv();
    std::unique_lock lock(d.m);
    if (d.open)
        d.CloseLocked(DrvLoaded);
    d.initialised = false;
    d.enabled = 0;
    d.statusEvents.clear();
    d.pnpEvents.clear();
    d.StopWorkerLocked(lock);
}

int32_t CanSetOptions(const char* options) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    d.optionsString = options ? options : "";
    // AutoConnect and AutoReopen are accepted; the simulated adapter never
    // comes back by itself.
    return d.initialised ? 0 : -1;
}

int32_t CanDeviceOpen(uint32_t index, const char* open) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    d.openString = open ? open : "";
    if (!d.initialised || index != 0)
        return -1;
    if (d.open)
        return -2;
    if (!d.comUsb)
        return -3; // no simulated adapter on a serial port
    const OptionString o(open);
    const std::string iniPath = d.configFile.empty() ? OwnDirectory() + "/" + ConfigFileName : d.configFile;
    std::vector<std::string> problems;
    const std::vector<AdapterConfig> adapters = ReadAdapterList(iniPath, &problems);
    ReportOnce(problems);
    const std::string snr = o.Text("Snr");
    const auto it = std::find_if(adapters.begin(), adapters.end(),
                                 [&](const AdapterConfig& a) { return snr.empty() || a.serial == snr; });
    if (it == adapters.end())
        return -4; // no such adapter attached
    std::unique_ptr<TrafficSource> source;
    switch (it->source) {
    case SourceKind::Vehicle:
        source = MakeVehicleSource();
        break;
    case SourceKind::Replay:
        problems.clear();
        source = MakeReplaySource(it->replayFile, &problems);
        ReportOnce(problems);
        if (!source)
            return -5; // log missing or without frames
        break;
    case SourceKind::Load:
        source = MakeLoadSource(it->loadId, it->loadExtended, it->loadDlc);
        break;
    case SourceKind::None:
        break;
    }
    d.adapter = *it;
    d.source = std::move(source);
    d.open = true;
    d.mode = 0;
    d.openedAt = Clock::now();
    d.busStarted = false;
    d.busStartNs = d.busFreeNs = 0;
    d.pending.clear();
    d.appPending = 0;
    d.rxFifo.clear();
    d.faultUnplugDone = d.faultWarnDone = d.faultPassiveDone = d.faultBusOffDone = false;
    d.status.FifoState = 0;
    d.SetStatusLocked(DrvOnline, CanOk);
    d.wake.notify_all();
    return 0;
}

int32_t CanDeviceClose(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (!d.open || index != 0)
        return -1;
    d.CloseLocked(DrvLoaded);
    return 0;
}

int32_t CanApplaySettings(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    return d.open && index == 0 ? 0 : -1;
}

int32_t CanSetMode(uint32_t index, uint8_t mode, uint16_t command) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (!d.open || index != 0)
        return -1;
    const int64_t now = d.NowNs();
    switch (mode) {
    case 0: // stop the bus
        d.mode = 0;
        d.pending.clear();
        d.appPending = 0;
        d.SetStatusLocked(DrvOnline, d.status.CanState);
        return 0;
    case 1: // start, normal
    case 4: // start, listen only
        if (command & 0x0001)
            d.rxFifo.clear();
        if (command & 0x0002) {
            d.pending.clear();
            d.appPending = 0;
        }
        if (!d.busStarted) {
            // The traffic source's time starts with the bus.
            d.busStarted = true;
            d.busStartNs = d.busFreeNs = now;
        }
        d.mode = mode;
        d.SetStatusLocked(DrvRunning, d.status.CanState);
        d.wake.notify_all();
        return 0;
    case 3: // controller commands
        if (command == 0x000A) {
            // Reset: queues emptied, errors cleared, the bus runs on as before.
            d.pending.clear();
            d.appPending = 0;
            d.busFreeNs = std::max(d.busFreeNs, now);
            d.status.FifoState = 0;
            d.SetStatusLocked(d.status.DriverState, CanOk);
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
    std::lock_guard lock(d.m);
    int32_t result = -1;
    if (index != 0 || obj_sub_index != 0)
        return result;
    switch (obj_index) {
    case BRELLSIM_OBJ_SPEED_KBITS:
        CopyValue<uint16_t>(d.kbits, data, size, result);
        break;
    case BRELLSIM_OBJ_EVENT_ENABLES:
        CopyValue<uint16_t>(d.enabled, data, size, result);
        break;
    case BRELLSIM_OBJ_SET_SPEED_CALLS:
        CopyValue<uint32_t>(d.setSpeedCalls, data, size, result);
        break;
    case BRELLSIM_OBJ_SET_EVENTS_CALLS:
        CopyValue<uint32_t>(d.setEventsCalls, data, size, result);
        break;
    case BRELLSIM_OBJ_TX_ON_BUS:
        CopyValue<uint32_t>(d.txOnBus, data, size, result);
        break;
    case BRELLSIM_OBJ_TX_REFUSED:
        CopyValue<uint32_t>(d.txRefused, data, size, result);
        break;
    case BRELLSIM_OBJ_SOURCE_DROPPED:
        CopyValue<uint32_t>(d.sourceDropped, data, size, result);
        break;
    case BRELLSIM_OBJ_INIT_STRING:
        CopyText(d.initString, data, size, result);
        break;
    case BRELLSIM_OBJ_OPTIONS_STRING:
        CopyText(d.optionsString, data, size, result);
        break;
    case BRELLSIM_OBJ_OPEN_STRING:
        CopyText(d.openString, data, size, result);
        break;
    default:
        break;
    }
    return result;
}

int32_t CanTransmit(uint32_t index, TCanMsg* msg, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (!d.open || index != 0 || !msg || count < 0)
        return -1;
    if (d.mode != 1 || d.status.CanState == CanBusOff) {
        // Listen-only (or a stopped bus): nothing goes out.
        d.txRefused += static_cast<uint32_t>(count);
        return -3;
    }
    const int64_t now = d.NowNs();
    int32_t queued = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (d.appPending >= d.txFifoSize) {
            d.txRefused += static_cast<uint32_t>(count - i);
            return -2;
        }
        TCanMsg m = msg[i];
        m.Flags &= CanMsgDlcMask | CanMsgRemote | CanMsgExtended;
        if ((m.Flags & CanMsgDlcMask) > 8)
            m.Flags = (m.Flags & ~CanMsgDlcMask) | 8;
        m.Id &= (m.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu;
        d.pending.push_back({{now, m}, true});
        ++d.appPending;
        ++queued;
    }
    d.wake.notify_all();
    (void)queued;
    return 0;
}

void CanTransmitClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (index != 0)
        return;
    d.pending.erase(std::remove_if(d.pending.begin(), d.pending.end(),
                                   [](const PendingFrame& p) { return p.fromApplication; }),
                    d.pending.end());
    d.appPending = 0;
}

uint32_t CanTransmitGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    return index == 0 ? d.appPending : 0;
}

int32_t CanTransmitSet(uint32_t index, uint16_t cmd, uint32_t time) {
    (void)cmd, (void)time;
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    return d.open && index == 0 ? 0 : -1; // transmit timing is not simulated
}

int32_t CanReceive(uint32_t index, TCanMsg* msg, int32_t count) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (index != 0 || !msg || count <= 0)
        return index != 0 || !msg || count < 0 ? -1 : 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), d.rxFifo.size());
    std::copy_n(d.rxFifo.begin(), n, msg);
    d.rxFifo.erase(d.rxFifo.begin(), d.rxFifo.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int32_t>(n);
}

void CanReceiveClear(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (index == 0)
        d.rxFifo.clear();
}

uint32_t CanReceiveGetCount(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    return index == 0 ? static_cast<uint32_t>(d.rxFifo.size()) : 0;
}

int32_t CanSetSpeed(uint32_t index, uint16_t kbits) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    ++d.setSpeedCalls;
    if (index != 0 || kbits == 0 || kbits > 1000)
        return -1;
    d.kbits = kbits;
    return 0;
}

const char* CanDrvInfo(void) {
    return "Description=Brell-CAN simulated adapter library;Version=1.0";
}

const char* CanDrvHwInfo(uint32_t index) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (!d.open || index != 0)
        return nullptr;
    d.hwInfo = "Snr=" + d.adapter.serial + ";Description=" + d.adapter.description;
    return d.hwInfo.c_str();
}

int32_t CanSetFilter(uint32_t index, uint32_t code, uint32_t mask) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (index != 0)
        return -1;
    d.filterCode = code;
    d.filterMask = mask;
    return 0;
}

#ifndef BRELLSIM_OMIT_CanGetDeviceStatus
int32_t CanGetDeviceStatus(uint32_t index, TBrellDeviceStatusRecord* status) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    if (index != 0 || !status)
        return -1;
    *status = d.status;
    return 0;
}
#endif

void CanSetPnPEventCallback(TCanPnPEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    d.pnpCallback = callback;
}

void CanSetStatusEventCallback(TCanStatusEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    d.statusCallback = callback;
}

void CanSetRxEventCallback(TCanRxEventCallback callback) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    d.rxCallback = callback;
}

void CanSetEvents(uint16_t mask) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    ++d.setEventsCalls;
    d.enabled |= mask & 0x0F;
    d.enabled &= static_cast<uint16_t>(~((mask >> 8) & 0x0F));
    d.wake.notify_all();
}

uint32_t CanEventStatus(void) {
    Driver& d = Drv();
    std::lock_guard lock(d.m);
    return d.callbacksInProgress > 0 ? 0 : 1;
}

} // extern "C"
