#pragma once
// Helpers shared by the adapter tests: simulator configuration files, the
// stand-in library loaded by path, and a watchdog that turns a hang into a
// failure.

#include "brellapi/BrellSimObjects.h"
#include "brellapi/brellapi.h"
#include "tests/support/Records.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>

inline QString StandInLibraryPath() {
    return QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so");
}

// Writes brellapi.ini (and any other file) into a temporary folder.
class SimConfigDir {
public:
    QString Write(const QString& name, const QByteArray& text) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }
    QString Ini(const QByteArray& text) { return Write(QStringLiteral("brellapi.ini"), text); }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// Aborts the test process if a scope does not end in time (a deadlock).
class Watchdog {
public:
    explicit Watchdog(int seconds, const char* what) : FWhat(what) {
        FThread = std::thread([this, seconds] {
            std::unique_lock lock(FMutex);
            if (!FCv.wait_for(lock, std::chrono::seconds(seconds), [this] { return FDone; })) {
                std::fprintf(stderr, "FAIL: %s did not finish (deadlock?)\n", FWhat);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(FMutex);
            FDone = true;
        }
        FCv.notify_all();
        FThread.join();
    }

private:
    const char* FWhat;
    std::mutex FMutex;
    std::condition_variable FCv;
    bool FDone = false;
    std::thread FThread;
};

// The stand-in library's entry points, resolved from its file.
struct SimLibrary {
    void* handle = nullptr;
    int32_t (*InitDriver)(const char*) = nullptr;
    void (*DownDriver)() = nullptr;
    int32_t (*DeviceOpen)(uint32_t, const char*) = nullptr;
    int32_t (*DeviceClose)(uint32_t) = nullptr;
    int32_t (*SetMode)(uint32_t, uint8_t, uint16_t) = nullptr;
    int32_t (*Get)(uint32_t, uint16_t, uint16_t, void*, int32_t) = nullptr;
    int32_t (*Transmit)(uint32_t, TCanMsg*, int32_t) = nullptr;
    int32_t (*Receive)(uint32_t, TCanMsg*, int32_t) = nullptr;
    uint32_t (*ReceiveGetCount)(uint32_t) = nullptr;
    int32_t (*SetSpeed)(uint32_t, uint16_t) = nullptr;
    int32_t (*GetDeviceStatus)(uint32_t, TBrellDeviceStatusRecord*) = nullptr;
    void (*SetEvents)(uint16_t) = nullptr;
    uint32_t (*EventStatus)() = nullptr;
    void (*SetStatusCallback)(TCanStatusEventCallback) = nullptr;
    void (*SetRxCallback)(TCanRxEventCallback) = nullptr;
    const char* (*HwInfo)(uint32_t) = nullptr;
    int32_t (*TakeNotice)(char*, int32_t) = nullptr;
    void (*SetNoticeLanguage)(const char*) = nullptr;
    int32_t (*ListAdapters)(const char*, TBrellAdapterInfo*, int32_t) = nullptr;
    int32_t (*TransmitCyclic)(uint32_t, uint32_t, const TCanMsg*, uint32_t) = nullptr;
    int32_t (*SetFilter)(uint32_t, uint32_t, uint32_t) = nullptr;
    void (*SetPnPCallback)(TCanPnPEventCallback) = nullptr;
    int32_t (*SetFdSpeed)(uint32_t, uint32_t, uint32_t) = nullptr;
    void (*SetRxFdCallback)(TCanRxFdEventCallback) = nullptr;
    int32_t (*TransmitFd)(uint32_t, const TCanFdMsg*, int32_t) = nullptr;
    int32_t (*TransmitCyclicFd)(uint32_t, uint32_t, const TCanFdMsg*, uint32_t) = nullptr;
    int32_t (*ReceiveFd)(uint32_t, TCanFdMsg*, int32_t) = nullptr;

    // borrowed: the library is in use by someone else (a driver component);
    // only look at it, do not shut it down.
    explicit SimLibrary(const QString& path = StandInLibraryPath(), bool borrowed = false)
        : FBorrowed(borrowed) {
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        Resolve(InitDriver, "CanInitDriver");
        Resolve(DownDriver, "CanDownDriver");
        Resolve(DeviceOpen, "CanDeviceOpen");
        Resolve(DeviceClose, "CanDeviceClose");
        Resolve(SetMode, "CanSetMode");
        Resolve(Get, "CanGet");
        Resolve(Transmit, "CanTransmit");
        Resolve(Receive, "CanReceive");
        Resolve(ReceiveGetCount, "CanReceiveGetCount");
        Resolve(SetSpeed, "CanSetSpeed");
        Resolve(GetDeviceStatus, "CanGetDeviceStatus");
        Resolve(SetEvents, "CanSetEvents");
        Resolve(EventStatus, "CanEventStatus");
        Resolve(SetStatusCallback, "CanSetStatusEventCallback");
        Resolve(SetRxCallback, "CanSetRxEventCallback");
        Resolve(HwInfo, "CanDrvHwInfo");
        Resolve(TakeNotice, "CanTakeNotice");
        Resolve(SetNoticeLanguage, "CanSetNoticeLanguage");
        Resolve(ListAdapters, "CanListAdapters");
        Resolve(TransmitCyclic, "CanTransmitCyclic");
        Resolve(SetFilter, "CanSetFilter");
        Resolve(SetPnPCallback, "CanSetPnPEventCallback");
        Resolve(SetFdSpeed, "CanSetFdSpeed");
        Resolve(SetRxFdCallback, "CanSetRxFdEventCallback");
        Resolve(TransmitFd, "CanTransmitFd");
        Resolve(TransmitCyclicFd, "CanTransmitCyclicFd");
        Resolve(ReceiveFd, "CanReceiveFd");
    }
    ~SimLibrary() {
        if (handle) {
            if (!FBorrowed)
                DownDriver();
            dlclose(handle);
        }
    }
    bool Ok() const { return handle && InitDriver && GetDeviceStatus && EventStatus; }

    uint32_t Counter(uint16_t obj, uint32_t index = 0) const {
        uint32_t v = 0;
        Get(index, obj, 0, &v, sizeof v);
        return v;
    }
    TBrellDeviceStatusRecord Status(uint32_t index = 0) const {
        TBrellDeviceStatusRecord s{};
        GetDeviceStatus(index, &s);
        return s;
    }
    // Every line the library has for the user, oldest first.
    QStringList Notices() const {
        QStringList lines;
        char text[512];
        for (int32_t n; (n = TakeNotice(text, sizeof text)) >= 0;)
            lines << QString::fromUtf8(text, n);
        return lines;
    }

private:
    bool FBorrowed;
    template <typename F> void Resolve(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
};

inline double Seconds(const TCanMsg& m) {
    return m.TimeSec + m.TimeUSec / 1e6;
}
inline double Seconds(const TCanFdMsg& m) {
    return m.TimeSec + m.TimeUSec / 1e6;
}

// An FD frame for the library's entry points: length from the data unless given.
inline TCanFdMsg FdFrame(uint32_t id, std::initializer_list<uint8_t> data, uint32_t flags = CanMsgFd,
                         int length = -1) {
    TCanFdMsg m{};
    m.Id = id;
    m.Flags = flags;
    m.Length = static_cast<uint8_t>(length < 0 ? int(data.size()) : length);
    int i = 0;
    for (uint8_t b : data)
        m.Data[i++] = b;
    return m;
}
