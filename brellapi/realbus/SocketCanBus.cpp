#include "brellapi/realbus/SocketCanBus.h"

#include "brellapi/NoticeText.h"

#include <cerrno>
#include <cstring>
#include <poll.h>

namespace realbus {

using namespace socketcan;

namespace {
constexpr int ServicePeriodMs = 100;
constexpr int MaxFramesPerService = 4096;
} // namespace

SocketCanBus::SocketCanBus(SocketCanConfig config, BusSink& sink, std::unique_ptr<CanSocketIo> io,
                           Query query, List list, BcmFactory bcm)
    : FConfig(std::move(config)), FSink(sink), FIo(io ? std::move(io) : std::make_unique<RawCanSocket>()),
      FQuery(query ? std::move(query) : Query(QueryInterface)),
      FList(list ? std::move(list) : List([] { return CanInterfaces(); })),
      FBcm(bcm ? std::move(bcm) : BcmFactory([] { return std::make_unique<KernelBcmSocket>(); })) {
    FBatch.reserve(256);
}

SocketCanBus::~SocketCanBus() {
    Close();
}

bool SocketCanBus::Open(uint16_t kbits, uint32_t dataKbits, std::string& error) {
    Close();
    const std::string& name = FConfig.InterfaceName;
    const InterfaceInfo info = FQuery(name);
    error = OpeningProblem(name, info, info.Exists ? std::vector<std::string>{} : FList(), kbits);
    if (!error.empty())
        return false;
    if (!FIo->Open(name, error))
        return false;
    if (const std::string note = BitrateNote(name, info, kbits); !note.empty())
        FSink.Notice(note);
    if (const std::string note = DataBitrateNote(name, info, kbits, dataKbits); !note.empty())
        FSink.Notice(note);
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FFd = IsFdInterface(info);
        FGone = false;
        FStarted = false;
        FInterfaceListensOnly = info.ListenOnly;
        FCanState = LibraryCanState(info.State);
        FDrops = DropCounter();
        gettimeofday(&FOpenedAt, nullptr);
        FClock.Reset(FOpenedAt);
    }
    if (!FThread.Start(FIo->Fd(), ServicePeriodMs, [this](short revents) { return Service(revents); })) {
        Close();
        error = brelltext::Say("Die SocketCAN-Schnittstelle %1 lässt sich nicht überwachen.",
                               "The SocketCAN interface %1 cannot be monitored.", {name});
        return false;
    }
    if (FCanState != CanStateOk)
        FSink.CanState(FCanState);
    return true;
}

bool SocketCanBus::Start(bool listenOnly, std::string& error) {
    {
        std::lock_guard lock(FMutex);
        if (!FOpen || FGone) {
            error = brelltext::Say("Die SocketCAN-Schnittstelle %1 ist nicht geöffnet.",
                                   "The SocketCAN interface %1 is not open.", {FConfig.InterfaceName});
            return false;
        }
        const bool changed = !FStarted || FListenOnly != listenOnly;
        FStarted = true;
        FListenOnly = listenOnly;
        if (listenOnly)
            EndCyclicLocked();
        if (!changed)
            return true;
    }
    const std::string note = ListenOnlyNote(FConfig.InterfaceName, FQuery(FConfig.InterfaceName), listenOnly);
    if (!note.empty())
        FSink.Notice(note);
    return true;
}

void SocketCanBus::Stop() {
    std::lock_guard lock(FMutex);
    FStarted = false;
    EndCyclicLocked();
}

int SocketCanBus::Transmit(const TCanFdMsg& msg) {
    std::lock_guard lock(FMutex);
    if (!FOpen || FGone || !FStarted || FListenOnly || FInterfaceListensOnly)
        return TxNotSending;
    const bool fd = brellsim::IsFd(msg);
    if (fd && !FFd)
        return TxNoFd;
    KernelFrame k;
    k.Fd = fd;
    if (fd) {
        k.Frame = ToKernelFd(msg);
    } else {
        const can_frame classic = ToKernel(msg);
        std::memcpy(&k.Frame, &classic, sizeof classic);
    }
    int error = 0;
    const int r = FIo->Write(k, error);
    return r > 0 ? TxQueued : r == 0 ? TxQueueFull : TxNotSending;
}

bool SocketCanBus::CarriesFd() const {
    std::lock_guard lock(FMutex);
    return FFd;
}

int SocketCanBus::TransmitCyclic(uint32_t slot, const TCanFdMsg& msg, uint32_t intervalUs) {
    std::lock_guard lock(FMutex);
    auto it = FCyclic.find(slot);
    if (intervalUs == 0) {
        if (it != FCyclic.end())
            FCyclic.erase(it); // closing the socket ends its repetition
        return 0;
    }
    if (!FOpen || FGone || !FStarted || FListenOnly || FInterfaceListensOnly)
        return TxNotSending;
    const bool fd = brellsim::IsFd(msg);
    if (fd && !FFd)
        return TxNoFd;
    canfd_frame frame{};
    if (fd) {
        frame = ToKernelFd(msg);
    } else {
        const can_frame classic = ToKernel(msg);
        std::memcpy(&frame, &classic, sizeof classic);
    }
    int error = 0;
    // Another identifier, or the other kind of frame, is a repetition of its
    // own for the broadcast manager.
    if (it != FCyclic.end() && (it->second.Id != frame.can_id || it->second.Fd != fd))
        FCyclic.erase(it), it = FCyclic.end();
    if (it == FCyclic.end()) {
        CyclicSlot fresh;
        fresh.Io = FBcm();
        std::string why;
        if (!fresh.Io || !fresh.Io->Open(FConfig.InterfaceName, why))
            return TxNotSending;
        it = FCyclic.emplace(slot, std::move(fresh)).first;
    }
    CyclicSlot& s = it->second;
    const bool restart = s.IntervalUs != intervalUs || s.Id != frame.can_id;
    if (!s.Io->Write(BcmTxSetup(frame, fd, intervalUs, restart), error)) {
        FCyclic.erase(it);
        return TxNotSending;
    }
    s.Id = frame.can_id;
    s.Fd = fd;
    s.IntervalUs = intervalUs;
    return 0;
}

// The kernel hands the broadcast manager's frames to every other socket of
// the machine, ours too. Another program here sending an identifier we
// repeat is dropped with them; on a bus two senders of one identifier are a
// fault anyway.
bool SocketCanBus::RepeatedHereLocked(canid_t id) const {
    for (const auto& [slot, s] : FCyclic)
        if (s.Id == id)
            return true;
    return false;
}

void SocketCanBus::EndCyclicLocked() {
    FCyclic.clear();
}

void SocketCanBus::Reset() {
    {
        std::lock_guard lock(FMutex);
        if (!FOpen || FGone)
            return;
    }
    const InterfaceInfo info = FQuery(FConfig.InterfaceName);
    FSink.Notice(ResetNote(FConfig.InterfaceName, info));
    uint8_t state = LibraryCanState(info.State);
    {
        std::lock_guard lock(FMutex);
        if (state == FCanState)
            return;
        FCanState = state;
    }
    FSink.CanState(state);
}

void SocketCanBus::Close() {
    {
        std::lock_guard lock(FMutex);
        FOpen = false;
        FStarted = false;
        EndCyclicLocked();
    }
    FThread.Stop();
    FIo->Close();
}

std::string SocketCanBus::GoneText(int error) const {
    using brelltext::Say;
    const std::string& name = FConfig.InterfaceName;
    switch (error) {
    case ENETDOWN:
        return Say("Die SocketCAN-Schnittstelle %1 wurde abgeschaltet (down).",
                   "The SocketCAN interface %1 was switched off (down).", {name});
    case ENODEV:
    case ENXIO:
        return Say("Die SocketCAN-Schnittstelle %1 gibt es nicht mehr.",
                   "The SocketCAN interface %1 no longer exists.", {name});
    default:
        return Say("Die SocketCAN-Schnittstelle %1 meldet einen Fehler: %2.",
                   "The SocketCAN interface %1 reports an error: %2.", {name, std::strerror(error)});
    }
}

bool SocketCanBus::Service(short revents) {
    int error = 0;
    bool gone = false;
    uint32_t lost = 0;
    std::vector<uint8_t> states;
    FBatch.clear();
    std::unique_lock lock(FMutex);
    if (revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) {
        KernelFrame k;
        for (int i = 0; i < MaxFramesPerService; ++i) {
            const int r = FIo->Read(k, error);
            if (r < 0) {
                gone = true;
                break;
            }
            if (r == 0)
                break;
            if (k.HasDrops)
                lost += FDrops.Update(k.Drops);
            TCanFdMsg msg;
            if (!FromKernel(k.Frame, k.Fd, msg)) {
                const ErrorEffect e = MapErrorFrame(k.Frame);
                lost += e.Lost;
                if (e.State >= 0 && uint8_t(e.State) != FCanState) {
                    FCanState = uint8_t(e.State);
                    states.push_back(FCanState);
                }
                continue;
            }
            if (!FStarted)
                continue; // the bus stands still until a mode starts it
            if (k.Local && RepeatedHereLocked(k.Frame.can_id))
                continue; // our own, as CanTransmit's never come back
            timeval at = k.Time;
            if (!k.HasTime)
                gettimeofday(&at, nullptr);
            FClock.Stamp(at, msg);
            FBatch.push_back(msg);
        }
    }
    const bool report = gone && FOpen && !FGone;
    if (gone) {
        FGone = true;
        FStarted = false;
    }
    lock.unlock();

    // Removing an interface takes it down first, and its sockets learn only
    // of that.
    if (report && error == ENETDOWN && !FQuery(FConfig.InterfaceName).Exists)
        error = ENODEV;
    Report(FSink, FBatch, states, lost, report ? GoneText(error) : "");
    return !gone;
}

} // namespace realbus
