#include "can/BrellCanDrv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#ifndef QUARVEL_INSTALL_LIBDIR
#define QUARVEL_INSTALL_LIBDIR ""
#endif
#ifndef QUARVEL_LIBDIR_FROM_BINDIR
#define QUARVEL_LIBDIR_FROM_BINDIR "../lib/can-quarvel"
#endif

namespace {

// Raised for every loading or initialisation failure; never leaves StartDriver.
struct EDllLoadError {
    QString Text;
};

constexpr const char* LibraryFileName = "libbrellapi.so";

// The hand-over slot. One per process, as the library keeps one set of
// callbacks per process. `serial` makes callbacks from several library
// threads take turns; `m` guards the rest.
struct HandOverSlot {
    enum class State : uint8_t { Empty, Posted, Taken, Done };

    std::mutex serial;
    std::mutex m;
    std::condition_variable cv;
    TBrellCAN* instance = nullptr;
    std::thread::id ownerThread;
    int wakeFd = -1;
    // Written under `m`; read without it only to spin briefly.
    std::atomic<State> state{State::Empty};
    uint8_t kind = 0;
    uint32_t index = 0;
    int32_t status = 0;
    TDeviceStatus deviceStatus;
    TCanMsg* msgs = nullptr;
    int32_t count = 0;
};

// Never destroyed: a library thread may still call back while the process
// runs its exit handlers.
HandOverSlot& Slot() {
    static auto* slot = new HandOverSlot;
    return *slot;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points

struct TBrellCAN::EntryPoints {
    int32_t (*CanInitDriver)(const char*) = nullptr;
    void (*CanDownDriver)() = nullptr;
    int32_t (*CanSetOptions)(const char*) = nullptr;
    int32_t (*CanDeviceOpen)(uint32_t, const char*) = nullptr;
    int32_t (*CanDeviceClose)(uint32_t) = nullptr;
    int32_t (*CanApplaySettings)(uint32_t) = nullptr;
    int32_t (*CanSetMode)(uint32_t, uint8_t, uint16_t) = nullptr;
    int32_t (*CanSet)(uint32_t, uint16_t, uint16_t, void*, int32_t) = nullptr;
    int32_t (*CanGet)(uint32_t, uint16_t, uint16_t, void*, int32_t) = nullptr;
    int32_t (*CanTransmit)(uint32_t, TCanMsg*, int32_t) = nullptr;
    void (*CanTransmitClear)(uint32_t) = nullptr;
    uint32_t (*CanTransmitGetCount)(uint32_t) = nullptr;
    int32_t (*CanTransmitSet)(uint32_t, uint16_t, uint32_t) = nullptr;
    int32_t (*CanReceive)(uint32_t, TCanMsg*, int32_t) = nullptr;
    void (*CanReceiveClear)(uint32_t) = nullptr;
    uint32_t (*CanReceiveGetCount)(uint32_t) = nullptr;
    int32_t (*CanSetSpeed)(uint32_t, uint16_t) = nullptr;
    const char* (*CanDrvInfo)() = nullptr;
    const char* (*CanDrvHwInfo)(uint32_t) = nullptr;
    int32_t (*CanSetFilter)(uint32_t, uint32_t, uint32_t) = nullptr;
    int32_t (*CanGetDeviceStatus)(uint32_t, TBrellDeviceStatusRecord*) = nullptr;
    void (*CanSetPnPEventCallback)(TCanPnPEventCallback) = nullptr;
    void (*CanSetStatusEventCallback)(TCanStatusEventCallback) = nullptr;
    void (*CanSetRxEventCallback)(TCanRxEventCallback) = nullptr;
    void (*CanSetEvents)(uint16_t) = nullptr;
    uint32_t (*CanEventStatus)() = nullptr;

    // Resolves every entry point in table order; false if one is missing.
    bool Resolve(void* lib, QString* missing) {
        struct Item {
            const char* name;
            void** target;
        };
        const Item items[] = {
            {"CanInitDriver", reinterpret_cast<void**>(&CanInitDriver)},
            {"CanDownDriver", reinterpret_cast<void**>(&CanDownDriver)},
            {"CanSetOptions", reinterpret_cast<void**>(&CanSetOptions)},
            {"CanDeviceOpen", reinterpret_cast<void**>(&CanDeviceOpen)},
            {"CanDeviceClose", reinterpret_cast<void**>(&CanDeviceClose)},
            {"CanApplaySettings", reinterpret_cast<void**>(&CanApplaySettings)},
            {"CanSetMode", reinterpret_cast<void**>(&CanSetMode)},
            {"CanSet", reinterpret_cast<void**>(&CanSet)},
            {"CanGet", reinterpret_cast<void**>(&CanGet)},
            {"CanTransmit", reinterpret_cast<void**>(&CanTransmit)},
            {"CanTransmitClear", reinterpret_cast<void**>(&CanTransmitClear)},
            {"CanTransmitGetCount", reinterpret_cast<void**>(&CanTransmitGetCount)},
            {"CanTransmitSet", reinterpret_cast<void**>(&CanTransmitSet)},
            {"CanReceive", reinterpret_cast<void**>(&CanReceive)},
            {"CanReceiveClear", reinterpret_cast<void**>(&CanReceiveClear)},
            {"CanReceiveGetCount", reinterpret_cast<void**>(&CanReceiveGetCount)},
            {"CanSetSpeed", reinterpret_cast<void**>(&CanSetSpeed)},
            {"CanDrvInfo", reinterpret_cast<void**>(&CanDrvInfo)},
            {"CanDrvHwInfo", reinterpret_cast<void**>(&CanDrvHwInfo)},
            {"CanSetFilter", reinterpret_cast<void**>(&CanSetFilter)},
            {"CanGetDeviceStatus", reinterpret_cast<void**>(&CanGetDeviceStatus)},
            {"CanSetPnPEventCallback", reinterpret_cast<void**>(&CanSetPnPEventCallback)},
            {"CanSetStatusEventCallback", reinterpret_cast<void**>(&CanSetStatusEventCallback)},
            {"CanSetRxEventCallback", reinterpret_cast<void**>(&CanSetRxEventCallback)},
            {"CanSetEvents", reinterpret_cast<void**>(&CanSetEvents)},
            {"CanEventStatus", reinterpret_cast<void**>(&CanEventStatus)},
        };
        for (const Item& item : items) {
            *item.target = dlsym(lib, item.name);
            if (!*item.target) {
                *missing = QString::fromLatin1(item.name);
                return false;
            }
        }
        return true;
    }
};

// ---------------------------------------------------------------------------
// Tables and strings

uint16_t CanSpeedKBits(TCanSpeed speed) {
    static constexpr uint16_t kbits[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
    return speed < std::size(kbits) ? kbits[speed] : 0;
}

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

TBrellCAN::TBrellCAN(QObject* parent) : QObject(parent) {
    FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd >= 0) {
        FNotifier = new QSocketNotifier(FWakeFd, QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] { ServiceHandOver(); });
    }
    HandOverSlot& slot = Slot();
    std::lock_guard lock(slot.m);
    slot.instance = this;
    slot.ownerThread = std::this_thread::get_id();
    slot.wakeFd = FWakeFd;
}

TBrellCAN::~TBrellCAN() {
    // The library keeps running (the application does not stop it on the way
    // out), but its callbacks must not reach a destroyed component: they are
    // dropped from now on, and a waiting one is released.
    {
        HandOverSlot& slot = Slot();
        std::lock_guard lock(slot.m);
        if (slot.instance == this) {
            slot.instance = nullptr;
            slot.wakeFd = -1;
        }
        slot.cv.notify_all();
    }
    delete FNotifier;
    if (FWakeFd >= 0)
        close(FWakeFd);
    delete FEntry;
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
    if (FEntry && FEntry->CanSetEvents)
        FEntry->CanSetEvents(EventMaskWord(masks));
}

void TBrellCAN::ApplyCanSpeed(TCanSpeed speed) {
    if (FEntry && FEntry->CanSetSpeed)
        FEntry->CanSetSpeed(0, CanSpeedKBits(speed));
}

// ---------------------------------------------------------------------------
// Finding and loading the library

bool TBrellCAN::IsAdapterLibrary(const QString& path) {
    if (path.isEmpty())
        return false;
    void* lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    const bool ok = dlsym(lib, "CanDrvInfo") != nullptr;
    dlclose(lib);
    return ok;
}

QString TBrellCAN::FindLibrary() {
    return FindLibrary(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QString TBrellCAN::FindLibrary(const QString& applicationDir) {
    QStringList candidates;
    if (!applicationDir.isEmpty()) {
        const QDir dir(applicationDir);
        candidates << dir.filePath(LibraryFileName);
        // Installed under another prefix than the configured one.
        candidates << QDir::cleanPath(
            dir.filePath(QStringLiteral(QUARVEL_LIBDIR_FROM_BINDIR "/") + QLatin1String(LibraryFileName)));
    }
    const QString installDir = QString::fromUtf8(QUARVEL_INSTALL_LIBDIR);
    if (!installDir.isEmpty())
        candidates << QDir(installDir).filePath(LibraryFileName);
    for (const QString& c : candidates)
        if (IsAdapterLibrary(c))
            return c;
    return {};
}

void TBrellCAN::LoadLibrary() {
    QString path;
    if (!FLibraryPath.isEmpty())
        path = FLibraryPath;
    else if (!FTreiberName.isEmpty())
        path = FTreiberName + ".so";
    else
        path = FindLibrary();
    if (path.isEmpty())
        throw EDllLoadError{QStringLiteral("%1 not found").arg(QLatin1String(LibraryFileName))};
    FLibrary = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary)
        throw EDllLoadError{QString::fromLocal8Bit(dlerror())};
    auto* entry = new EntryPoints;
    QString missing;
    if (!entry->Resolve(FLibrary, &missing)) {
        delete entry;
        throw EDllLoadError{QStringLiteral("%1: entry point %2 missing").arg(path, missing)};
    }
    FEntry = entry;
}

void TBrellCAN::UnloadLibrary() {
    delete FEntry;
    FEntry = nullptr;
    if (FLibrary) {
        // From inside an event handler the library's thread is still in the
        // callback that called us; it must not lose the library's code under
        // its feet, so the library stays mapped in that case.
        if (FDispatchDepth == 0)
            dlclose(FLibrary);
        FLibrary = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Operations

int TBrellCAN::StartDriver() {
    try {
        if (FLibrary)
            StopDriver();
        FLoadErrorText.clear();
        LoadLibrary();
        if (FEntry->CanInitDriver(BuildInitString().constData()) != 0)
            throw EDllLoadError{QStringLiteral("CanInitDriver refused the init string")};
        FEntry->CanSetPnPEventCallback(&TBrellCAN::PnPCallback);
        FEntry->CanSetStatusEventCallback(&TBrellCAN::StatusCallback);
        FEntry->CanSetRxEventCallback(&TBrellCAN::RxCallback);
        ApplyEventMasks(FEventMasks);
        ApplyCanSpeed(FCanSpeed);
        FEntry->CanSetOptions(BuildOptionsString().constData());
        return FEntry->CanDeviceOpen(0, BuildOpenString().constData()) == 0 ? 0 : -2;
    } catch (const EDllLoadError& e) {
        FLoadErrorText = e.Text;
    } catch (...) {
        FLoadErrorText = QStringLiteral("unexpected failure while loading");
    }
    StopDriver();
    return -1;
}

bool TBrellCAN::LibraryIdle() {
    if (!FEntry || !FEntry->CanEventStatus)
        return true;
    // Inside a handler the library is busy with the very callback that runs
    // us; waiting for it would never end.
    if (FDispatchDepth > 0)
        return true;
    return FEntry->CanEventStatus() != 0;
}

void TBrellCAN::StopDriver() {
    ApplyEventMasks(TEventMasks{});
    while (!LibraryIdle()) {
        // A callback may be waiting for this thread: serve it, keep the rest
        // of the event queue moving, and ask again.
        ServiceHandOver();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!LibraryIdle())
            QThread::usleep(200);
    }
    if (FEntry && FEntry->CanDownDriver)
        FEntry->CanDownDriver();
    UnloadLibrary();
}

int32_t TBrellCAN::CloseAdapter() {
    if (!FEntry || !FEntry->CanDeviceClose)
        return -1;
    return FEntry->CanDeviceClose(0);
}

int32_t TBrellCAN::SelectMode(int32_t index, uint8_t mode, uint16_t command) {
    if (!FEntry || !FEntry->CanSetMode)
        return -1;
    return FEntry->CanSetMode(static_cast<uint32_t>(index), mode, command);
}

int32_t TBrellCAN::SendMessages(int32_t index, TCanMsg* msg, int32_t count) {
    if (!FEntry || !FEntry->CanTransmit)
        return -1;
    return FEntry->CanTransmit(static_cast<uint32_t>(index), msg, count);
}

// ---------------------------------------------------------------------------
// Event delivery

void TBrellCAN::Dispatch(HandOverKind kind, uint32_t index, int32_t status, const TDeviceStatus& ds,
                         const TCanMsg* msgs, int32_t count) {
    ++FDispatchDepth;
    switch (kind) {
    case HandOverKind::PnP:
        emit OnCanPnPEvent(index, status);
        break;
    case HandOverKind::Status:
        emit OnCanStatusEvent(index, ds);
        break;
    case HandOverKind::Rx:
        emit OnCanRxDEvent(index, msgs, count < 0 ? 0 : count);
        break;
    case HandOverKind::None:
        break;
    }
    --FDispatchDepth;
}

void TBrellCAN::HandOver(HandOverKind kind, uint32_t index, int32_t status, const TDeviceStatus& ds,
                         TCanMsg* msgs, int32_t count) {
    HandOverSlot& slot = Slot();
    TBrellCAN* direct = nullptr;
    {
        std::lock_guard lock(slot.m);
        if (!slot.instance)
            return; // no component (any more): nobody to tell
        if (std::this_thread::get_id() == slot.ownerThread)
            direct = slot.instance;
    }
    if (direct) {
        // A library that calls back on the GUI thread itself: call directly.
        direct->Dispatch(kind, index, status, ds, msgs, count);
        return;
    }
    std::lock_guard turn(slot.serial);
    std::unique_lock lock(slot.m);
    if (!slot.instance || slot.wakeFd < 0)
        return;
    slot.kind = static_cast<uint8_t>(kind);
    slot.index = index;
    slot.status = status;
    slot.deviceStatus = ds;
    slot.msgs = msgs;
    slot.count = count;
    slot.state = HandOverSlot::State::Posted;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(slot.wakeFd, &one, sizeof one);
    // A short handler is over before this thread would have gone to sleep:
    // look a few times before blocking, which saves two thread switches.
    lock.unlock();
    for (int i = 0; i < 64 && slot.state.load(std::memory_order_acquire) != HandOverSlot::State::Done; ++i)
        std::this_thread::yield();
    lock.lock();
    slot.cv.wait(lock, [&] { return slot.state == HandOverSlot::State::Done || !slot.instance; });
    slot.state = HandOverSlot::State::Empty;
}

void TBrellCAN::ServiceHandOver() {
    HandOverSlot& slot = Slot();
    if (FWakeFd >= 0) {
        uint64_t value;
        [[maybe_unused]] ssize_t n = read(FWakeFd, &value, sizeof value);
    }
    // Serve callbacks as long as they follow each other closely (the library
    // posts the next batch right after the last one returned), but give the
    // rest of the event loop its turn after a couple of milliseconds.
    const auto budgetEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    for (;;) {
        std::unique_lock lock(slot.m);
        if (slot.state != HandOverSlot::State::Posted || slot.instance != this)
            return;
        slot.state = HandOverSlot::State::Taken;
        const auto kind = static_cast<HandOverKind>(slot.kind);
        const uint32_t index = slot.index;
        const int32_t status = slot.status;
        const TDeviceStatus ds = slot.deviceStatus;
        const TCanMsg* msgs = slot.msgs;
        const int32_t count = slot.count;
        lock.unlock();
        // The records stay valid: the library's thread waits until we are done.
        Dispatch(kind, index, status, ds, msgs, count);
        lock.lock();
        slot.state = HandOverSlot::State::Done;
        lock.unlock();
        slot.cv.notify_all();
        if (std::chrono::steady_clock::now() >= budgetEnd)
            return;
        for (int i = 0; i < 64 && slot.state.load(std::memory_order_acquire) != HandOverSlot::State::Posted;
             ++i)
            std::this_thread::yield();
    }
}

void TBrellCAN::PnPCallback(uint32_t index, int32_t status) {
    HandOver(HandOverKind::PnP, index, status, TDeviceStatus{}, nullptr, 0);
}

void TBrellCAN::StatusCallback(uint32_t index, const void* status) {
    TDeviceStatus ds;
    if (status) {
        const auto* bytes = static_cast<const uint8_t*>(status);
        ds.DriverState = bytes[0];
        ds.CanState = bytes[4];
        ds.FifoState = bytes[5];
    }
    HandOver(HandOverKind::Status, index, 0, ds, nullptr, 0);
}

void TBrellCAN::RxCallback(uint32_t index, TCanMsg* msgs, int32_t count) {
    HandOver(HandOverKind::Rx, index, 0, TDeviceStatus{}, msgs, count);
}
