#pragma once
// Driver component for the Brell-CAN adapter library.
//
// Loads the adapter library at run time, resolves its entry points, builds
// its option strings from the properties below and turns the library's
// callbacks (which arrive on a thread of the library) into the three events,
// raised on the thread that owns the component (the GUI thread) one at a
// time while the library's thread waits.

#include "brellapi/brellapi.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <initializer_list>

class QSocketNotifier;

enum TCanSpeed : uint8_t {
    CAN_10K_BIT,
    CAN_20K_BIT,
    CAN_50K_BIT,
    CAN_100K_BIT,
    CAN_125K_BIT,
    CAN_250K_BIT,
    CAN_500K_BIT,
    CAN_800K_BIT,
    CAN_1M_BIT
};

enum TSerialBaudRate : uint8_t {
    SER_4800_BAUD,
    SER_9600_BAUD,
    SER_10k4_BAUD,
    SER_14k4_BAUD,
    SER_19k2_BAUD,
    SER_28k8_BAUD,
    SER_38k4_BAUD,
    SER_57k6_BAUD,
    SER_115k2_BAUD,
    SER_125k_BAUD,
    SER_153k6_BAUD,
    SER_230k4_BAUD,
    SER_250k_BAUD,
    SER_460k8_BAUD,
    SER_500k_BAUD,
    SER_921k6_BAUD,
    SER_1000k_BAUD
};

enum TEventMask : uint8_t {
    PNP_CHANGE_EVENT,
    STATUS_CHANGE_EVENT,
    RX_FILTER_MESSAGES_EVENT,
    RX_MESSAGES_EVENT
};

enum TInterfaceType : uint8_t { INTERFACE_USB, INTERFACE_SERIEL };

enum TLogFlag : uint8_t { LOG_F0, LOG_F1, LOG_F2, LOG_F3, LOG_F4, LOG_F5, LOG_F6, LOG_F7 };

// A set of enumeration values, one bit per value (value n is bit n).
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values) {
        for (E v : values)
            FBits |= 1u << static_cast<unsigned>(v);
    }
    static constexpr TEnumSet FromBits(uint32_t bits) {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(E v) const { return (FBits >> static_cast<unsigned>(v)) & 1u; }
    constexpr void Include(E v) { FBits |= 1u << static_cast<unsigned>(v); }
    constexpr void Exclude(E v) { FBits &= ~(1u << static_cast<unsigned>(v)); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    uint32_t FBits = 0;
};

using TEventMasks = TEnumSet<TEventMask>;
using TLogFlags = TEnumSet<TLogFlag>;

// Device status as the status event carries it.
struct TDeviceStatus {
    uint8_t DriverState = 0;
    uint8_t CanState = 0;
    uint8_t FifoState = 0;
};

// Bit rate in kbit/s that the library gets for a TCanSpeed.
uint16_t CanSpeedKBits(TCanSpeed speed);
// Baud rate that the open string carries for a TSerialBaudRate.
uint32_t SerialBaudRateValue(TSerialBaudRate rate);
// The 16-bit event mask word: per event its enable or its disable bit.
uint16_t EventMaskWord(TEventMasks masks);

class TBrellCAN : public QObject {
    Q_OBJECT

public:
    explicit TBrellCAN(QObject* parent = nullptr);
    ~TBrellCAN() override;

    // Published properties (defaults as initialised below).
    QString TreiberName() const { return FTreiberName; }
    void SetTreiberName(const QString& v) { FTreiberName = v; }
    uint32_t Port() const { return FPort; }
    void SetPort(uint32_t v) { FPort = v; }
    TSerialBaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(TSerialBaudRate v) { FBaudRate = v; }
    TCanSpeed CanSpeed() const { return FCanSpeed; }
    void SetCanSpeed(TCanSpeed v);
    TEventMasks EventMasks() const { return FEventMasks; }
    void SetEventMasks(TEventMasks v);
    TInterfaceType InterfaceType() const { return FInterfaceType; }
    void SetInterfaceType(TInterfaceType v) { FInterfaceType = v; }
    bool PnPEnable() const { return FPnPEnable; }
    void SetPnPEnable(bool v) { FPnPEnable = v; }
    bool AutoReOpen() const { return FAutoReOpen; }
    void SetAutoReOpen(bool v) { FAutoReOpen = v; }
    uint16_t RxDFifoSize() const { return FRxDFifoSize; }
    void SetRxDFifoSize(uint16_t v) { FRxDFifoSize = v; }
    uint16_t TxDFifoSize() const { return FTxDFifoSize; }
    void SetTxDFifoSize(uint16_t v) { FTxDFifoSize = v; }
    uint16_t CanRxDBufferSize() const { return FCanRxDBufferSize; }
    void SetCanRxDBufferSize(uint16_t v) { FCanRxDBufferSize = v; }
    QString DeviceSnr() const { return FDeviceSnr; }
    void SetDeviceSnr(const QString& v) { FDeviceSnr = v; }
    QString CfgFile() const { return FCfgFile; }
    void SetCfgFile(const QString& v) { FCfgFile = v; }
    QString LogFile() const { return FLogFile; }
    void SetLogFile(const QString& v) { FLogFile = v; }
    TLogFlags LogFlags() const { return FLogFlags; }
    void SetLogFlags(TLogFlags v) { FLogFlags = v; }
    QString InitParameterStr() const { return FInitParameterStr; }
    void SetInitParameterStr(const QString& v) { FInitParameterStr = v; }
    QString OptionsStr() const { return FOptionsStr; }
    void SetOptionsStr(const QString& v) { FOptionsStr = v; }
    QString OpenStr() const { return FOpenStr; }
    void SetOpenStr(const QString& v) { FOpenStr = v; }

    // Full path of the library to load; when set it takes the place of the
    // search and of TreiberName (tests, custom installs).
    QString LibraryPath() const { return FLibraryPath; }
    void SetLibraryPath(const QString& v) { FLibraryPath = v; }

    // The strings passed to the library (8-bit, as the library reads them).
    QByteArray BuildInitString() const;
    QByteArray BuildOptionsString() const;
    QByteArray BuildOpenString() const;

    // The library file StartDriver would load when neither LibraryPath nor
    // TreiberName is set: libbrellapi.so in the executable's directory, then
    // in the library directory beside an installed executable's, then in the
    // configured one; empty if none exports CanDrvInfo.
    static QString FindLibrary();
    static QString FindLibrary(const QString& applicationDir);
    // Whether the file loads as a library and exports CanDrvInfo.
    static bool IsAdapterLibrary(const QString& path);

    // 0 = adapter open; -1 = library missing, incomplete or refused
    // initialisation; -2 = library ready but the adapter did not open.
    int StartDriver();
    void StopDriver();
    int32_t CloseAdapter();
    int32_t SelectMode(int32_t index, uint8_t mode, uint16_t command);
    int32_t SendMessages(int32_t index, TCanMsg* msg, int32_t count);

    bool IsLoaded() const { return FLibrary != nullptr; }
    // Why the last StartDriver failed to load (for diagnostics only).
    QString LoadErrorText() const { return FLoadErrorText; }

    void ApplyEventMasks(TEventMasks masks);
    void ApplyCanSpeed(TCanSpeed speed);

    // The callbacks registered with the library. Public so that tests and
    // benchmarks can call them the way a library thread does.
    static void PnPCallback(uint32_t index, int32_t status);
    static void StatusCallback(uint32_t index, const void* status);
    static void RxCallback(uint32_t index, TCanMsg* msgs, int32_t count);

signals:
    void OnCanPnPEvent(uint32_t index, int32_t status);
    void OnCanStatusEvent(uint32_t index, TDeviceStatus device_status);
    void OnCanRxDEvent(uint32_t index, const TCanMsg* msg, int32_t count);

private:
    struct EntryPoints;
    enum class HandOverKind : uint8_t { None, PnP, Status, Rx };

    void LoadLibrary(); // throws on failure
    void UnloadLibrary();
    static void HandOver(HandOverKind kind, uint32_t index, int32_t status, const TDeviceStatus& ds,
                         TCanMsg* msgs, int32_t count);
    void ServiceHandOver();
    void Dispatch(HandOverKind kind, uint32_t index, int32_t status, const TDeviceStatus& ds,
                  const TCanMsg* msgs, int32_t count);
    bool LibraryIdle();

    QString FTreiberName;
    uint32_t FPort = 0;
    TSerialBaudRate FBaudRate = SER_921k6_BAUD;
    TCanSpeed FCanSpeed = CAN_125K_BIT;
    TEventMasks FEventMasks;
    TInterfaceType FInterfaceType = INTERFACE_USB;
    bool FPnPEnable = true;
    bool FAutoReOpen = true;
    uint16_t FRxDFifoSize = 4096;
    uint16_t FTxDFifoSize = 255;
    uint16_t FCanRxDBufferSize = 50;
    QString FDeviceSnr;
    QString FCfgFile;
    QString FLogFile;
    TLogFlags FLogFlags;
    QString FInitParameterStr;
    QString FOptionsStr;
    QString FOpenStr;
    QString FLibraryPath;

    void* FLibrary = nullptr;
    EntryPoints* FEntry = nullptr;
    QString FLoadErrorText;
    QSocketNotifier* FNotifier = nullptr;
    int FWakeFd = -1;
    int FDispatchDepth = 0;
};
