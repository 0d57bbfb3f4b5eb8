#pragma once
// Finding and loading the adapter library and resolving its entry points.
// Each entry point gets the type the library header declares for it.

#include "brellapi/brellapi.h"

#include <QString>

// The 26 entry points, in the order they are resolved.
#define BRELL_ENTRY_POINTS(X)                                                                                \
    X(CanInitDriver)                                                                                         \
    X(CanDownDriver)                                                                                         \
    X(CanSetOptions)                                                                                         \
    X(CanDeviceOpen)                                                                                         \
    X(CanDeviceClose)                                                                                        \
    X(CanApplaySettings)                                                                                     \
    X(CanSetMode)                                                                                            \
    X(CanSet)                                                                                                \
    X(CanGet)                                                                                                \
    X(CanTransmit)                                                                                           \
    X(CanTransmitClear)                                                                                      \
    X(CanTransmitGetCount)                                                                                   \
    X(CanTransmitSet)                                                                                        \
    X(CanReceive)                                                                                            \
    X(CanReceiveClear)                                                                                       \
    X(CanReceiveGetCount)                                                                                    \
    X(CanSetSpeed)                                                                                           \
    X(CanDrvInfo)                                                                                            \
    X(CanDrvHwInfo)                                                                                          \
    X(CanSetFilter)                                                                                          \
    X(CanGetDeviceStatus)                                                                                    \
    X(CanSetPnPEventCallback)                                                                                \
    X(CanSetStatusEventCallback)                                                                             \
    X(CanSetRxEventCallback)                                                                                 \
    X(CanSetEvents)                                                                                          \
    X(CanEventStatus)

struct TBrellEntryPoints {
#define BRELL_ENTRY_POINTER(name) decltype(&::name) name = nullptr;
    BRELL_ENTRY_POINTS(BRELL_ENTRY_POINTER)
#undef BRELL_ENTRY_POINTER
    // Beyond the 26: null when the library lacks it.
    decltype(&::CanTakeNotice) CanTakeNotice = nullptr;
    decltype(&::CanSetNoticeLanguage) CanSetNoticeLanguage = nullptr;
    decltype(&::CanTransmitCyclic) CanTransmitCyclic = nullptr;
    // CAN FD, each used where the library has it.
    decltype(&::CanSetFdSpeed) CanSetFdSpeed = nullptr;
    decltype(&::CanSetRxFdEventCallback) CanSetRxFdEventCallback = nullptr;
    decltype(&::CanTransmitFd) CanTransmitFd = nullptr;
    decltype(&::CanTransmitCyclicFd) CanTransmitCyclicFd = nullptr;
    decltype(&::CanReceiveFd) CanReceiveFd = nullptr;
};

enum class TBrellLoadStatus { Loaded, NotFound, NotLoadable, EntryPointMissing };

class TBrellLibrary {
public:
    static constexpr const char* FileName = "libbrellapi.so";

    // A library still loaded at destruction stays mapped: its threads may
    // still be running.
    ~TBrellLibrary() = default;

    // Loads the file (empty: not found) and resolves every entry point. On
    // failure nothing stays loaded and ErrorText says why.
    TBrellLoadStatus Load(const QString& path);
    // Clears the entry points and releases the file. keepMapped: a thread
    // of the library may still run in its code, so the file stays mapped.
    void Unload(bool keepMapped = false);

    bool IsLoaded() const { return FHandle != nullptr; }
    // The entry points; null while nothing is loaded.
    const TBrellEntryPoints* Entry() const { return FHandle ? &FEntry : nullptr; }
    QString ErrorText() const { return FErrorText; }

    // libbrellapi.so in the executable's directory, then in the library
    // directory beside an installed executable's, then in the configured
    // one; empty if none exports CanDrvInfo.
    static QString Find();
    static QString Find(const QString& applicationDir);
    // Whether the file loads as a library and exports CanDrvInfo.
    static bool IsAdapterLibrary(const QString& path);

private:
    TBrellLoadStatus Fail(TBrellLoadStatus status, const QString& text);

    void* FHandle = nullptr;
    TBrellEntryPoints FEntry;
    QString FErrorText;
};
