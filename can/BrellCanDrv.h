#pragma once
// Driver component for the Brell-CAN adapter library.
//
// Loads the adapter library at run time (BrellLibrary), builds its option
// strings from the properties below and turns the library's callbacks into
// the three events. The callbacks only copy into a bounded queue
// (CanEventQueue) and return, so the library never waits for the GUI; the
// events are raised on the thread that owns the component (the GUI thread),
// one at a time and in arrival order, with the batches the library made.

#include "brellapi/brellapi.h"
#include "can/BrellCanTypes.h"
#include "can/BrellLibrary.h"
#include "can/CanEventQueue.h"
#include "can/FrameTap.h"
#include "can/TransmitPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Baud rate that the open string carries for a TSerialBaudRate.
uint32_t SerialBaudRateValue(TSerialBaudRate rate);
// The 16-bit event mask word: per event its enable or its disable bit.
uint16_t EventMaskWord(TEventMasks masks);

class TBrellCAN : public QObject, public TTransmitPort {
    Q_OBJECT

public:
    // queueFrames: room for received frames on their way to the GUI thread.
    explicit TBrellCAN(QObject* parent = nullptr, std::size_t queueFrames = TCanEventQueue::DefaultCapacity);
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

    // The language of the library's notices ("en", "de"), passed to a
    // library that takes it each time it is loaded; empty: the library's own.
    QByteArray NoticeLanguage() const { return FNoticeLanguage; }
    void SetNoticeLanguage(const QByteArray& v) { FNoticeLanguage = v; }

    // The strings passed to the library (8-bit, as the library reads them).
    QByteArray BuildInitString() const;
    QByteArray BuildOptionsString() const;
    QByteArray BuildOpenString() const;

    // The library file StartDriver would load when neither LibraryPath nor
    // TreiberName is set (see TBrellLibrary::Find).
    static QString FindLibrary() { return TBrellLibrary::Find(); }
    static QString FindLibrary(const QString& applicationDir) { return TBrellLibrary::Find(applicationDir); }
    static bool IsAdapterLibrary(const QString& path) { return TBrellLibrary::IsAdapterLibrary(path); }

    // 0 = adapter open; -1 = library missing, incomplete or refused
    // initialisation; -2 = library ready but the adapter did not open.
    int StartDriver();
    // Several adapters at once: LoadDriver is StartDriver without opening
    // an adapter (0 or -1); OpenAdapter then sets the bit rates of adapter
    // index (CanSetFdSpeed where the library has it, data 0 for classic
    // CAN; else CanSetSpeed) and opens the adapter of that serial number
    // there (empty: the first one no other index has open), with OpenStr.
    // 0 open; -1 no library; -2 the adapter did not open; -3 the library
    // refused the rates (its notice says why).
    int LoadDriver();
    int OpenAdapter(uint32_t index, const QString& serial, uint32_t kbits, uint32_t dataKbits);
    // Closes adapter index; returns once the frames it had received are in
    // the queue and the frame tap (the library hands its FIFO over after the
    // close: a short wait; after 200 ms the driver takes them itself).
    int32_t CloseAdapter(uint32_t index);
    // Whether the library takes a data bit rate (CanSetFdSpeed).
    bool HasFdSpeed() const { return FLibrary.Entry() && FLibrary.Entry()->CanSetFdSpeed; }
    // Switches the events off, waits for the library's event delivery to go
    // idle and unloads it. Handles no event while it waits; what was queued
    // before, and the frames the library still held, are delivered afterwards.
    void StopDriver();
    int32_t CloseAdapter();
    int32_t SelectMode(int32_t index, uint8_t mode, uint16_t command);
    int32_t SendMessages(int32_t index, TCanMsg* msg, int32_t count);
    // The frames, each to the adapter of its channel, in order until one is
    // refused: 0, or the library's negative result for that frame (-1 while
    // no library is loaded).
    int32_t SendFrames(const TCanFrame* frames, int32_t count);
    // The transmit for other threads: the library stays loaded while one
    // of these runs (StartDriver and StopDriver wait for it).
    // Frame by frame under one lock, so that it is known which ones the
    // library took.
    int32_t Transmit(const TCanFrame* frames, int32_t count) override;
    int32_t TransmitCyclic(uint32_t slot, const TCanFrame& frame, uint32_t intervalUs) override;
    // Frames the adapter repeated by itself: to the frame tap as sent.
    void Repeated(const TCanFrame* frames, int32_t count) override;
    // The library index of a channel's adapter: the channel table's k-th
    // channel (from 0) opens under index k, and its frames come back with
    // channel k.
    static uint32_t AdapterIndexOf(uint8_t channel) { return channel; }
    // While a tap is set (a recording), a copy of every frame goes there
    // too: received ones from the library's thread as they come, sent ones
    // from the sender's thread once the library took them (MsgFlagTx,
    // stamped then). Any thread; null: none.
    void SetFrameTap(std::shared_ptr<TFrameTap> tap);
    // A second tap for received frames only, beside the recording's: a
    // gateway that forwards them from the library's thread. Sent frames
    // never reach it, so nothing forwarded comes back. Any thread; null: none.
    void SetForwardTap(std::shared_ptr<TFrameTap> tap);
    uint32_t Generation() const override { return FGeneration.load(std::memory_order_acquire); }
    // The lines the library has for the user, oldest first (none from a
    // library without them).
    QStringList TakeNotices();

    bool IsLoaded() const { return FLibrary.IsLoaded(); }
    // A moment of the monotonic clock (µs since its epoch) on the
    // connection's one clock, as received frames are stamped: for frames
    // sent from other threads.
    int64_t ConnectionTimeUs(int64_t steadyUs) const;
    // Why the last StartDriver failed to load (for diagnostics only).
    QString LoadErrorText() const { return FLoadErrorText; }

    void ApplyEventMasks(TEventMasks masks);
    void ApplyCanSpeed(TCanSpeed speed);

    // Frames lost so far (the library's figure is read when it reports an
    // overrun and while the overrun lasts): of all adapters, and of the one
    // under index (its frames; episodes are counted for all only).
    TRxLoss RxLoss();
    TRxLoss RxLoss(uint32_t index);
    // Events waiting for the GUI thread.
    bool EventsPending() const { return !FQueue->Empty(); }
    // While events keep coming, the GUI thread looks at the queue again
    // after the milliseconds this returns (by default every 5 ms).
    void SetDrainSchedule(std::function<int()> msToNextDrain) { FDrainSchedule = std::move(msToNextDrain); }

    // The callbacks registered with the library. Public so that tests and
    // benchmarks can call them the way a library thread does.
    static void PnPCallback(uint32_t index, int32_t status);
    static void StatusCallback(uint32_t index, const void* status);
    static void RxCallback(uint32_t index, TCanMsg* msgs, int32_t count);
    static void RxFdCallback(uint32_t index, const TCanFdMsg* msgs, int32_t count);

signals:
    void OnCanPnPEvent(uint32_t index, int32_t status);
    void OnCanStatusEvent(uint32_t index, TDeviceStatus device_status);
    // The frames of one batch, each with its channel, on the connection's one clock.
    void OnCanRxDEvent(uint32_t index, const TCanFrame* frames, int32_t count);

private:
    QString LibraryFile() const;
    // Called by the producers after a push: one wake-up per drain.
    void Wake();
    void ServiceHandOver();
    void Dispatch(const TCanEvent& event, const TCanFrame* frames);
    void AdapterOpened(uint32_t index);
    void TakeFifoState(uint32_t index, uint8_t fifoState);
    void ReadLibraryLoss(uint32_t index, bool overrunBegins);
    int32_t TransmitOneLocked(const TCanFrame& frame);
    // adapters: a bit per index.
    void TakeRemainingFrames(const TBrellEntryPoints& e, uint32_t adapters);
    void TakeClosedFrames(const TBrellEntryPoints& e, uint32_t index);
    std::shared_ptr<TFrameTap> Tap();
    void TapSent(const TCanMsg* msgs, int32_t count, uint8_t channel);
    void TapSent(const TCanFrame* frames, int32_t count);
    bool WaitLibraryIdle();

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
    QByteArray FNoticeLanguage;

    TBrellLibrary FLibrary;
    QString FLoadErrorText;
    // Held by transmits from any thread and while the library is loaded or
    // unloaded; FTransmitEntry is the library as transmits may use it.
    std::mutex FTransmitLock;
    const TBrellEntryPoints* FTransmitEntry = nullptr;
    std::atomic<uint32_t> FGeneration{0};
    std::mutex FTapLock; // for the senders' threads; the callbacks have their own copy
    std::shared_ptr<TFrameTap> FTap;

    std::unique_ptr<TCanEventQueue> FQueue;
    std::atomic<bool> FWakePosted{false};
    QTimer FDrainTimer;
    std::function<int()> FDrainSchedule;
    int FWakeFd = -1;
    QSocketNotifier* FWakeNotifier = nullptr;
    // One frame buffer per nesting level of the dispatch (a handler that
    // runs a modal loop): a nested dispatch leaves the outer batch alone.
    std::deque<std::vector<TCanFrame>> FBatches;
    int FDispatchDepth = 0;

    std::chrono::steady_clock::time_point FClockOrigin;
    bool FClockOriginSet = false;

    // Per adapter index: frames the library lost, its own count at the last
    // look, whether its FIFO overruns now.
    struct TIndexLoss {
        uint64_t Lost = 0;
        uint32_t Seen = 0;
        bool Overrun = false;
    };
    std::array<TIndexLoss, BRELL_MAX_ADAPTERS> FLibraryLoss{};
    uint64_t FLibraryLossEpisodes = 0;
    uint32_t FOpened = 0; // adapter indices opened since the library was loaded
};
