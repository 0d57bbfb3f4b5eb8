#pragma once
// The simulated bus: the frames of the traffic source and of the
// application take turns at the set bit rate, and what the adapter receives
// goes into its receive FIFO.
//
// The bus is worked out after the fact: however late Advance is called, it
// carries every frame that fitted on the bus up to "now", with the time
// stamps they would have had.

#include "brellapi/RxFifo.h"
#include "brellapi/SimTraffic.h"

#include <deque>
#include <memory>
#include <vector>

namespace brellsim {

class SimBus {
public:
    // A source's frames that find this many of its frames still waiting are
    // dropped, as a control unit's full transmit buffer would.
    static constexpr std::size_t SourceQueueLimit = 64;

    // An adapter was opened with this source (may be null): nothing waits,
    // the bus has not started.
    void Open(std::unique_ptr<TrafficSource> source);
    void Close();

    void SetBitRate(uint16_t kbits) { FKbits = kbits ? kbits : 1; }
    // The first start of the bus: the source's time begins here.
    void Start(int64_t nowNs);
    bool Started() const { return FStarted; }

    // Moves the bus forward to nowNs. A bus that does not move (stopped, bus
    // off) carries nothing, and what the source had for that time is gone.
    void Advance(int64_t nowNs, bool moving, RxFifo& fifo);

    // Queues an application frame that is ready at nowNs; false when
    // txLimit of them are waiting already.
    bool Transmit(const TCanMsg& msg, int64_t nowNs, uint32_t txLimit);
    uint32_t TransmitPending() const { return FAppPending; }
    // How long the next frame of a source that fills the bus takes; 0 when
    // the source does not fill the bus.
    int64_t FillFrameNs() const;
    void ClearTransmit();
    // Everything waiting for the bus is dropped.
    void ClearQueue();
    // After a controller reset the bus is free from nowNs on at the latest.
    void Resume(int64_t nowNs);

    // Figures since ResetCounters.
    uint32_t FramesOnBus() const { return FFramesOnBus; }
    uint32_t TxOnBus() const { return FTxOnBus; }
    uint32_t SourceDropped() const { return FSourceDropped; }
    void ResetCounters() { FFramesOnBus = FTxOnBus = FSourceDropped = 0; }

private:
    struct Pending {
        TimedFrame Frame; // readyNs on the bus clock
        bool FromApplication;
    };

    int64_t FrameNs(const TCanMsg& msg) const;
    // Puts on the bus every frame that is over by untilNs.
    void Carry(int64_t untilNs, RxFifo& fifo);
    static void Stamp(TCanMsg& msg, int64_t ns);

    std::unique_ptr<TrafficSource> FSource;
    uint16_t FKbits = 125;
    bool FStarted = false;
    int64_t FStartNs = 0; // bus clock of the source's time 0
    int64_t FFreeNs = 0;  // the bus is free from here on
    std::deque<Pending> FPending;
    uint32_t FAppPending = 0;
    std::vector<TimedFrame> FFresh, FReplies; // reused, no allocation per tick
    uint32_t FFramesOnBus = 0, FTxOnBus = 0, FSourceDropped = 0;
};

} // namespace brellsim
