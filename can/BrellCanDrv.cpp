#include "can/BrellCanDrv.h"

#include "frames/LibraryRecords.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <sys/eventfd.h>
#include <type_traits>
#include <unistd.h>

namespace {

int64_t SteadyUs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The frames of a batch to the tap, converted on the way in chunks.
template <typename Record>
void TapFrames(TFrameTap& tap, const Record* records, int32_t count, const TFrameOrigin& origin,
               int64_t addUs, uint8_t flags = 0) {
    TCanFrame chunk[64];
    for (int32_t done = 0; records && done < count;) {
        const int32_t n = std::min<int32_t>(count - done, int32_t(std::size(chunk)));
        for (int32_t i = 0; i < n; ++i) {
            if constexpr (std::is_same_v<Record, TCanFdMsg>)
                chunk[i] = frames::FrameFromFdMsg(records[done + i], origin.Channel, origin.TimeOffsetUs);
            else
                chunk[i] = frames::FrameFromCanMsg(records[done + i], origin.Channel, origin.TimeOffsetUs);
            chunk[i].Flags |= flags;
            if (flags & MsgFlagTx)
                chunk[i].TimeUs = 0; // at addUs, when it went out
        }
        tap.Take(chunk, n, addUs);
        done += n;
    }
}

// Where the library's callbacks go. One per process, as the library keeps
// one set of callbacks per process; the mutex also makes callbacks from
// several library threads take turns. Never destroyed: a library thread may
// still call back while the process runs its exit handlers.
struct TCallbackTarget {
    std::mutex m;
    TBrellCAN* instance = nullptr;
    TCanEventQueue* queue = nullptr;
    // Per adapter index: its channel and the offset of its time stamps.
    TFrameOrigin origins[BRELL_MAX_ADAPTERS];
    // Where copies of the received frames go as well (a recording), and
    // the connection's 0 on the monotonic clock, in µs.
    std::shared_ptr<TFrameTap> tap;
    std::shared_ptr<TFrameTap> forward; // received frames only (a gateway)
    int64_t originSteadyUs = 0;
    TFrameOrigin OriginOf(uint32_t index) const {
        return index < BRELL_MAX_ADAPTERS ? origins[index]
                                          : TFrameOrigin{uint8_t(std::min<uint32_t>(index, 255)), 0};
    }
};

TCallbackTarget& Target() {
    static auto* target = [] {
        auto* t = new TCallbackTarget;
        for (uint32_t i = 0; i < BRELL_MAX_ADAPTERS; ++i)
            t->origins[i].Channel = uint8_t(i); // the channel table of the driver: one channel per adapter
        return t;
    }();
    return *target;
}

// How long one drain may hold the GUI thread before the rest of its event
// loop gets a turn.
constexpr auto DrainBudget = std::chrono::milliseconds(20);
// While events keep coming, the queue is looked at this often instead of
// waking the GUI thread for every callback.
constexpr int DrainPeriodMs = 5;
// How long StopDriver waits for the library's event delivery to go idle.
constexpr auto IdleWait = std::chrono::seconds(2);
// How long a close waits for the library to hand over the adapter's last
// frames before it takes them itself.
constexpr auto ClosedFramesWait = std::chrono::milliseconds(200);

} // namespace

// ---------------------------------------------------------------------------
// Tables and strings

uint32_t SerialBaudRateValue(TSerialBaudRate rate) {
    static constexpr uint32_t baud[] = {4800,   9600,   10400,  14400,  19200,  28800,
                                        38400,  57600,  115200, 125000, 153600, 230400,
                                        250000, 460800, 500000, 921600, 1000000};
    return rate < std::size(baud) ? baud[rate] : 0;
}

uint16_t EventMaskWord(TEventMasks masks) {
    uint16_t word = 0;
    for (unsigned e = PNP_CHANGE_EVENT; e <= RX_MESSAGES_EVENT; ++e)
        word |= masks.Contains(static_cast<TEventMask>(e)) ? (0x0001u << e) : (0x0100u << e);
    return word;
}

QByteArray TBrellCAN::BuildInitString() const {
    QByteArray s;
    if (FCanRxDBufferSize != 0)
        s = "CanRxDMode=1;CanRxDFifoSize=" + QByteArray::number(FRxDFifoSize) +
            ";CanTxDFifoSize=" + QByteArray::number(FTxDFifoSize) +
            ";CanRxDBufferSize=" + QByteArray::number(FCanRxDBufferSize);
    else
        s = "CanRxDMode=0;CanRxDFifoSize=" + QByteArray::number(FRxDFifoSize) +
            ";CanTxDFifoSize=" + QByteArray::number(FTxDFifoSize);
    if (!FCfgFile.isEmpty())
        s += ";CfgFile=" + FCfgFile.toLocal8Bit();
    if (!FLogFile.isEmpty())
        s += ";LogFile=" + FLogFile.toLocal8Bit() +
             ";LogFlags=" + QByteArray::number(FLogFlags.Bits() & 0xFFu);
    s += FInterfaceType == INTERFACE_SERIEL ? ";ComDrvType=0" : ";ComDrvType=1";
    if (!FInitParameterStr.isEmpty())
        s += ";" + FInitParameterStr.toLocal8Bit();
    return s;
}

QByteArray TBrellCAN::BuildOptionsString() const {
    QByteArray s;
    if (!FPnPEnable)
        s = "AutoConnect=0";
    else if (FAutoReOpen)
        s = "AutoConnect=1;AutoReopen=1";
    else
        s = "AutoConnect=1";
    if (!FOptionsStr.isEmpty())
        s += ";" + FOptionsStr.toLocal8Bit();
    return s;
}

QByteArray TBrellCAN::BuildOpenString() const {
    QByteArray s;
    if (FInterfaceType != INTERFACE_USB)
        s = "Port=" + QByteArray::number(FPort) +
            ";BaudRate=" + QByteArray::number(SerialBaudRateValue(FBaudRate));
    else if (!FDeviceSnr.isEmpty())
        s = "Snr=" + FDeviceSnr.toLocal8Bit();
    if (!FOpenStr.isEmpty())
        s += ";" + FOpenStr.toLocal8Bit();
    return s;
}

// ---------------------------------------------------------------------------
// Construction

TBrellCAN::TBrellCAN(QObject* parent, std::size_t queueFrames)
    : QObject(parent), FQueue(std::make_unique<TCanEventQueue>(queueFrames)) {
    FDrainTimer.setSingleShot(true);
    FDrainTimer.setTimerType(Qt::PreciseTimer); // a schedule may keep to a grid
    connect(&FDrainTimer, &QTimer::timeout, this, &TBrellCAN::ServiceHandOver);
    // Woken through an eventfd: writing it never blocks the library's thread,
    // and a nested event loop (a modal box) watches it like the outer one.
    FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd >= 0) {
        FWakeNotifier = new QSocketNotifier(FWakeFd, QSocketNotifier::Read, this);
        connect(FWakeNotifier, &QSocketNotifier::activated, this, [this] {
            uint64_t value;
            [[maybe_unused]] const ssize_t n = read(FWakeFd, &value, sizeof value);
            ServiceHandOver();
        });
    }
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    target.instance = this;
    target.queue = FQueue.get();
}

TBrellCAN::~TBrellCAN() {
    // The library keeps running (the application does not stop it on the way
    // out), but its callbacks must not reach a destroyed component: from now
    // on they are dropped.
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (target.instance == this) {
        target.instance = nullptr;
        target.queue = nullptr;
        target.tap.reset();
        target.forward.reset();
    }
    delete FWakeNotifier;
    if (FWakeFd >= 0)
        close(FWakeFd);
}

// ---------------------------------------------------------------------------
// Property writers

void TBrellCAN::SetCanSpeed(TCanSpeed v) {
    if (v == FCanSpeed)
        return;
    FCanSpeed = v;
    ApplyCanSpeed(v);
}

void TBrellCAN::SetEventMasks(TEventMasks v) {
    if (v == FEventMasks)
        return;
    FEventMasks = v;
    ApplyEventMasks(v);
}

void TBrellCAN::ApplyEventMasks(TEventMasks masks) {
    if (const TBrellEntryPoints* e = FLibrary.Entry())
        e->CanSetEvents(EventMaskWord(masks));
}

void TBrellCAN::ApplyCanSpeed(TCanSpeed speed) {
    if (const TBrellEntryPoints* e = FLibrary.Entry())
        e->CanSetSpeed(0, CanSpeedKBits(speed));
}

// ---------------------------------------------------------------------------
// Operations

QString TBrellCAN::LibraryFile() const {
    if (!FLibraryPath.isEmpty())
        return FLibraryPath;
    if (!FTreiberName.isEmpty())
        return FTreiberName + QStringLiteral(".so");
    return FindLibrary();
}

int TBrellCAN::StartDriver() {
    const int loaded = LoadDriver();
    if (loaded != 0)
        return loaded;
    const int result = FLibrary.Entry()->CanDeviceOpen(0, BuildOpenString().constData()) == 0 ? 0 : -2;
    if (result == 0)
        AdapterOpened(0);
    FGeneration.fetch_add(1, std::memory_order_acq_rel); // repetitions set up before are gone
    return result;
}

int TBrellCAN::LoadDriver() {
    if (FLibrary.IsLoaded())
        StopDriver();
    FLoadErrorText.clear();
    if (FLibrary.Load(LibraryFile()) != TBrellLoadStatus::Loaded) {
        FLoadErrorText = FLibrary.ErrorText();
        return -1;
    }
    const TBrellEntryPoints& e = *FLibrary.Entry();
    if (!FNoticeLanguage.isEmpty() && e.CanSetNoticeLanguage)
        e.CanSetNoticeLanguage(FNoticeLanguage.constData());
    if (e.CanInitDriver(BuildInitString().constData()) != 0) {
        FLoadErrorText = QStringLiteral("CanInitDriver refused the init string");
        StopDriver();
        return -1;
    }
    // The library counts its losses from its initialisation on.
    for (TIndexLoss& l : FLibraryLoss) {
        l.Seen = 0;
        l.Overrun = false;
    }
    FClockOriginSet = false;
    e.CanSetPnPEventCallback(&TBrellCAN::PnPCallback);
    e.CanSetStatusEventCallback(&TBrellCAN::StatusCallback);
    // A library with the FD callback hands every frame through it; one
    // without it never hands out an FD frame.
    if (e.CanSetRxFdEventCallback)
        e.CanSetRxFdEventCallback(&TBrellCAN::RxFdCallback);
    else
        e.CanSetRxEventCallback(&TBrellCAN::RxCallback);
    ApplyEventMasks(FEventMasks);
    ApplyCanSpeed(FCanSpeed);
    e.CanSetOptions(BuildOptionsString().constData());
    {
        std::lock_guard lock(FTransmitLock);
        FTransmitEntry = FLibrary.Entry();
    }
    return 0;
}

int TBrellCAN::OpenAdapter(uint32_t index, const QString& serial, uint32_t kbits, uint32_t dataKbits) {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e)
        return -1;
    if (e->CanSetFdSpeed) {
        if (e->CanSetFdSpeed(index, kbits, dataKbits) < 0)
            return -3;
    } else {
        e->CanSetSpeed(index, uint16_t(kbits));
    }
    QByteArray open = serial.isEmpty() ? QByteArray() : "Snr=" + serial.toLocal8Bit();
    if (!FOpenStr.isEmpty())
        open += ";" + FOpenStr.toLocal8Bit();
    const int result = e->CanDeviceOpen(index, open.constData()) == 0 ? 0 : -2;
    if (result == 0)
        AdapterOpened(index);
    FGeneration.fetch_add(1, std::memory_order_acq_rel);
    return result;
}

int32_t TBrellCAN::CloseAdapter(uint32_t index) {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e)
        return -1;
    const int32_t result = e->CanDeviceClose(index);
    TakeClosedFrames(*e, index);
    return result;
}

void TBrellCAN::TakeClosedFrames(const TBrellEntryPoints& e, uint32_t index) {
    // The library still hands over what its FIFO held at the close. Once
    // the FIFO is empty and then no callback is under way, all of it is in
    // the queue and the tap: whoever ends a recording at the disconnect has
    // the connection's last frames. The callbacks only copy, so this takes
    // about one turn of the library's delivery.
    if (index >= BRELL_MAX_ADAPTERS)
        return;
    const auto deadline = std::chrono::steady_clock::now() + ClosedFramesWait;
    for (;;) {
        const bool empty = e.CanReceiveGetCount(index) == 0;
        const bool idle = e.CanEventStatus() != 0;
        if (empty && idle)
            return;
        if (std::chrono::steady_clock::now() >= deadline) {
            // A library that hands nothing over (its events off, its thread
            // stalled): the rest is taken here, as at a stop.
            if (idle)
                TakeRemainingFrames(e, 1u << index);
            return;
        }
        QThread::usleep(100);
    }
}

bool TBrellCAN::WaitLibraryIdle() {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e)
        return true;
    // The callbacks only copy and return, so this is short; nothing of the
    // application runs meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + IdleWait;
    while (e->CanEventStatus() == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::usleep(100);
    }
    return true;
}

void TBrellCAN::StopDriver() {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e)
        return;
    {
        std::lock_guard lock(FTransmitLock); // waits for a transmit under way
        FTransmitEntry = nullptr;
    }
    ApplyEventMasks(TEventMasks{});
    const bool idle = WaitLibraryIdle();
    if (idle)
        TakeRemainingFrames(*e, FOpened);
    e->CanDownDriver();
    // Its figures include what it dropped going down.
    for (uint32_t i = 0; i < FLibraryLoss.size(); ++i) {
        if (FOpened & (1u << i))
            ReadLibraryLoss(i, false);
        FLibraryLoss[i].Overrun = false;
    }
    FOpened = 0;
    // A library whose event delivery never went idle may still run code of
    // its own: it stays mapped.
    FLibrary.Unload(!idle);
}

int64_t TBrellCAN::ConnectionTimeUs(int64_t steadyUs) const {
    if (!FClockOriginSet)
        return steadyUs;
    return steadyUs -
           std::chrono::duration_cast<std::chrono::microseconds>(FClockOrigin.time_since_epoch()).count();
}

void TBrellCAN::AdapterOpened(uint32_t index) {
    // Each adapter stamps its frames from its own opening: the first opening
    // of a connection starts its one clock, later ones are moved onto it.
    const auto now = std::chrono::steady_clock::now();
    if (!FClockOriginSet) {
        FClockOrigin = now;
        FClockOriginSet = true;
    }
    if (index >= BRELL_MAX_ADAPTERS)
        return;
    FOpened |= 1u << index;
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    target.origins[index].TimeOffsetUs =
        std::chrono::duration_cast<std::chrono::microseconds>(now - FClockOrigin).count();
    target.originSteadyUs = SteadyUs(FClockOrigin);
}

void TBrellCAN::SetFrameTap(std::shared_ptr<TFrameTap> tap) {
    {
        std::lock_guard lock(FTapLock);
        FTap = tap;
    }
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (target.instance == this)
        target.tap = std::move(tap);
}

void TBrellCAN::SetForwardTap(std::shared_ptr<TFrameTap> tap) {
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (target.instance == this)
        target.forward = std::move(tap);
}

std::shared_ptr<TFrameTap> TBrellCAN::Tap() {
    std::lock_guard lock(FTapLock);
    return FTap;
}

void TBrellCAN::TapSent(const TCanMsg* msgs, int32_t count, uint8_t channel) {
    if (count <= 0)
        return;
    if (const std::shared_ptr<TFrameTap> tap = Tap()) // stamped as they went
        TapFrames(*tap, msgs, count, TFrameOrigin{channel, 0}, SteadyUs(std::chrono::steady_clock::now()),
                  MsgFlagTx);
}

void TBrellCAN::TapSent(const TCanFrame* frames, int32_t count) {
    if (count <= 0)
        return;
    const std::shared_ptr<TFrameTap> tap = Tap();
    if (!tap)
        return;
    const int64_t nowUs = SteadyUs(std::chrono::steady_clock::now());
    TCanFrame chunk[64];
    for (int32_t done = 0; done < count;) {
        const int32_t n = std::min<int32_t>(count - done, int32_t(std::size(chunk)));
        for (int32_t i = 0; i < n; ++i) {
            chunk[i] = frames[done + i];
            chunk[i].Flags |= MsgFlagTx;
            chunk[i].TimeUs = 0; // at nowUs, when it went out
        }
        tap->Take(chunk, n, nowUs);
        done += n;
    }
}

void TBrellCAN::TakeRemainingFrames(const TBrellEntryPoints& e, uint32_t adapters) {
    // What the library still holds was received before the stop; it joins
    // the queue like a callback's batch, for each adapter given. Bounded
    // by what is there now, in case an adapter is still open and its bus
    // goes on.
    bool any = false;
    for (uint32_t index = 0; index < BRELL_MAX_ADAPTERS; ++index) {
        if (!(adapters & (1u << index)))
            continue;
        TFrameOrigin origin;
        std::shared_ptr<TFrameTap> tap;
        int64_t originUs = 0;
        {
            TCallbackTarget& target = Target();
            std::lock_guard lock(target.m);
            origin = target.OriginOf(index);
            tap = target.tap;
            originUs = target.originSteadyUs;
        }
        uint32_t left = e.CanReceiveGetCount(index);
        while (left > 0) {
            int32_t n;
            if (e.CanReceiveFd) {
                TCanFdMsg batch[64];
                n = e.CanReceiveFd(index, batch, int32_t(std::min<uint32_t>(left, std::size(batch))));
                if (n > 0)
                    FQueue->PushRx(index, batch, n, origin);
                if (n > 0 && tap)
                    TapFrames(*tap, batch, n, origin, originUs);
            } else {
                TCanMsg batch[256];
                n = e.CanReceive(index, batch, int32_t(std::min<uint32_t>(left, std::size(batch))));
                if (n > 0)
                    FQueue->PushRx(index, batch, n, origin);
                if (n > 0 && tap)
                    TapFrames(*tap, batch, n, origin, originUs);
            }
            if (n <= 0)
                break;
            left -= std::min(left, uint32_t(n));
            any = true;
        }
    }
    if (any)
        Wake();
}

int32_t TBrellCAN::CloseAdapter() {
    const TBrellEntryPoints* e = FLibrary.Entry();
    return e ? e->CanDeviceClose(0) : -1;
}

int32_t TBrellCAN::SelectMode(int32_t index, uint8_t mode, uint16_t command) {
    const TBrellEntryPoints* e = FLibrary.Entry();
    const int32_t result = e ? e->CanSetMode(static_cast<uint32_t>(index), mode, command) : -1;
    FGeneration.fetch_add(1, std::memory_order_acq_rel); // a mode change may end or allow repetitions
    return result;
}

int32_t TBrellCAN::SendMessages(int32_t index, TCanMsg* msg, int32_t count) {
    std::lock_guard lock(FTransmitLock);
    const int32_t result =
        FTransmitEntry ? FTransmitEntry->CanTransmit(static_cast<uint32_t>(index), msg, count) : -1;
    if (result == 0 && index >= 0)
        TapSent(msg, count, uint8_t(std::min(index, 255)));
    return result;
}

// Where the frames leave the application: each to the adapter of its
// channel, a classic frame as the 26 entry points have it, an FD frame
// through the FD entry point (a library without it carries none: -4, as
// the library says of a classic adapter).
int32_t TBrellCAN::TransmitOneLocked(const TCanFrame& frame) {
    const uint32_t index = AdapterIndexOf(frame.Channel);
    if (!frame.Fd()) {
        TCanMsg m = frames::ToCanMsg(frame);
        return FTransmitEntry->CanTransmit(index, &m, 1);
    }
    if (!FTransmitEntry->CanTransmitFd)
        return -4;
    const TCanFdMsg m = frames::ToCanFdMsg(frame);
    return FTransmitEntry->CanTransmitFd(index, &m, 1);
}

int32_t TBrellCAN::SendFrames(const TCanFrame* frames, int32_t count) {
    std::lock_guard lock(FTransmitLock);
    if (!FTransmitEntry)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        if (const int32_t result = TransmitOneLocked(frames[i]); result < 0) {
            TapSent(frames, i);
            return result;
        }
    TapSent(frames, count);
    return 0;
}

int32_t TBrellCAN::Transmit(const TCanFrame* frames, int32_t count) {
    std::lock_guard lock(FTransmitLock);
    if (!FTransmitEntry)
        return 0;
    int32_t taken = 0;
    while (taken < count && TransmitOneLocked(frames[taken]) >= 0)
        ++taken;
    TapSent(frames, taken);
    return taken;
}

void TBrellCAN::Repeated(const TCanFrame* frames, int32_t count) {
    TapSent(frames, count);
}

int32_t TBrellCAN::TransmitCyclic(uint32_t slot, const TCanFrame& frame, uint32_t intervalUs) {
    std::lock_guard lock(FTransmitLock);
    if (!FTransmitEntry)
        return -1;
    const uint32_t index = AdapterIndexOf(frame.Channel);
    if (frame.Fd()) {
        if (!FTransmitEntry->CanTransmitCyclicFd)
            return -1;
        const TCanFdMsg m = frames::ToCanFdMsg(frame);
        return FTransmitEntry->CanTransmitCyclicFd(index, slot, &m, intervalUs);
    }
    if (!FTransmitEntry->CanTransmitCyclic)
        return -1;
    const TCanMsg m = frames::ToCanMsg(frame);
    return FTransmitEntry->CanTransmitCyclic(index, slot, &m, intervalUs);
}

QStringList TBrellCAN::TakeNotices() {
    QStringList lines;
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e || !e->CanTakeNotice)
        return lines;
    char text[512];
    for (int32_t n; (n = e->CanTakeNotice(text, sizeof text)) >= 0;)
        lines << QString::fromUtf8(text, n);
    return lines;
}

// ---------------------------------------------------------------------------
// Losses

void TBrellCAN::ReadLibraryLoss(uint32_t index, bool overrunBegins) {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e || index >= FLibraryLoss.size())
        return;
    TIndexLoss& l = FLibraryLoss[index];
    uint32_t lost = 0;
    if (e->CanGet(index, BRELL_OBJ_RX_FIFO_LOST, 0, &lost, sizeof lost) == int32_t(sizeof lost)) {
        l.Lost += uint32_t(lost - l.Seen);
        l.Seen = lost;
    } else if (overrunBegins) {
        l.Lost += 1; // the library gives no figure: at least one frame
    }
}

void TBrellCAN::TakeFifoState(uint32_t index, uint8_t fifoState) {
    if (index >= FLibraryLoss.size())
        return;
    TIndexLoss& l = FLibraryLoss[index];
    const bool overrun = (fifoState & BrellFifoOverrun) != 0;
    const bool begins = overrun && !l.Overrun;
    if (begins)
        ++FLibraryLossEpisodes;
    if (overrun || l.Overrun)
        ReadLibraryLoss(index, begins);
    l.Overrun = overrun;
}

TRxLoss TBrellCAN::RxLoss() {
    TRxLoss loss;
    for (uint32_t i = 0; i < FLibraryLoss.size(); ++i)
        loss.LibraryFrames += RxLoss(i).LibraryFrames;
    loss.QueueFrames = FQueue->LostFrames();
    loss.QueueEpisodes = FQueue->LossEpisodes();
    loss.LibraryEpisodes = FLibraryLossEpisodes;
    return loss;
}

TRxLoss TBrellCAN::RxLoss(uint32_t index) {
    TRxLoss loss;
    if (index >= FLibraryLoss.size())
        return loss;
    if (FLibraryLoss[index].Overrun)
        ReadLibraryLoss(index, false);
    loss.LibraryFrames = FLibraryLoss[index].Lost;
    loss.QueueFrames = FQueue->LostFrames(index);
    return loss;
}

// ---------------------------------------------------------------------------
// Event delivery

void TBrellCAN::PnPCallback(uint32_t index, int32_t status) {
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (!target.instance)
        return; // no component (any more): nobody to tell
    target.queue->PushPnP(index, status);
    target.instance->Wake();
}

void TBrellCAN::StatusCallback(uint32_t index, const void* status) {
    TBrellDeviceStatusRecord record{};
    if (status)
        std::memcpy(&record, status, sizeof record);
    TDeviceStatus ds;
    ds.DriverState = record.DriverState;
    ds.CanState = record.CanState;
    ds.FifoState = record.FifoState;
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (!target.instance)
        return;
    target.queue->PushStatus(index, ds);
    target.instance->Wake();
}

void TBrellCAN::RxCallback(uint32_t index, TCanMsg* msgs, int32_t count) {
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (!target.instance)
        return;
    // A gateway first: what it forwards waits for nothing else.
    if (target.forward)
        TapFrames(*target.forward, msgs, count, target.OriginOf(index), target.originSteadyUs);
    target.queue->PushRx(index, msgs, count, target.OriginOf(index));
    target.instance->Wake();
    if (target.tap)
        TapFrames(*target.tap, msgs, count, target.OriginOf(index), target.originSteadyUs);
}

void TBrellCAN::RxFdCallback(uint32_t index, const TCanFdMsg* msgs, int32_t count) {
    TCallbackTarget& target = Target();
    std::lock_guard lock(target.m);
    if (!target.instance)
        return;
    // A gateway first: what it forwards waits for nothing else.
    if (target.forward)
        TapFrames(*target.forward, msgs, count, target.OriginOf(index), target.originSteadyUs);
    target.queue->PushRx(index, msgs, count, target.OriginOf(index));
    target.instance->Wake();
    if (target.tap)
        TapFrames(*target.tap, msgs, count, target.OriginOf(index), target.originSteadyUs);
}

void TBrellCAN::Wake() {
    // The push and this exchange, and in ServiceHandOver the clearing of the
    // flag and the look into the queue, are all sequentially consistent:
    // either the drain sees this push, or this call sees the flag cleared
    // and posts a new wake-up.
    if (!FWakePosted.exchange(true, std::memory_order_seq_cst) && FWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(FWakeFd, &one, sizeof one);
    }
}

void TBrellCAN::ServiceHandOver() {
    // From here on every push posts a wake-up again, which also reaches a
    // nested event loop that a handler may run (a modal box).
    FWakePosted.store(false, std::memory_order_seq_cst);
    // Each nesting level has its own batch buffer.
    const int depth = FDispatchDepth++;
    if (FBatches.size() <= std::size_t(depth))
        FBatches.resize(std::size_t(depth) + 1);
    std::vector<TCanFrame>& batch = FBatches[std::size_t(depth)];
    const auto deadline = std::chrono::steady_clock::now() + DrainBudget;
    TCanEvent ev;
    bool drained = false;
    while (FQueue->Pop(ev, batch)) {
        drained = true;
        Dispatch(ev, batch.data());
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    --FDispatchDepth;
    if (depth > 0 || !drained)
        return; // idle: the next push wakes us
    // Busy: look again after a short while rather than at every callback.
    FWakePosted.store(true, std::memory_order_relaxed);
    // A frame that came during the drain has written the eventfd; the timer
    // takes it, so that wake-up would only turn the event loop once more.
    if (FWakeFd >= 0) {
        uint64_t value;
        [[maybe_unused]] const ssize_t n = read(FWakeFd, &value, sizeof value);
    }
    FDrainTimer.start(!FQueue->Empty() ? 0 : FDrainSchedule ? std::max(FDrainSchedule(), 1) : DrainPeriodMs);
}

void TBrellCAN::Dispatch(const TCanEvent& ev, const TCanFrame* frames) {
    switch (ev.Kind) {
    case TCanEventKind::PnP:
        emit OnCanPnPEvent(ev.Index, ev.PnPStatus);
        break;
    case TCanEventKind::Status:
        TakeFifoState(ev.Index, ev.DeviceStatus.FifoState);
        emit OnCanStatusEvent(ev.Index, ev.DeviceStatus);
        break;
    case TCanEventKind::Rx:
        emit OnCanRxDEvent(ev.Index, frames, ev.Count);
        break;
    }
}
