#pragma once
// A simulated bus: the frames of the traffic sources and of the adapters on
// it take turns at the bus's bit rates, and every adapter that takes part
// receives into its FIFO what the others put on the bus (an adapter does not
// receive its own frames; its traffic source is another node, whose frames
// it does receive).
//
// The bus is worked out after the fact: however late Advance is called, it
// carries every frame that fitted on the bus up to "now", with the time
// stamps they would have had. Times are nanoseconds on one clock for all
// buses; each adapter's stamps count from its opening.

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

    // A simulated adapter on the bus, owned by the library; the bus keeps a
    // pointer while it is attached.
    struct Node {
        RxFifo* Fifo = nullptr;
        int64_t OpenedNs = 0;   // its time stamps count from here
        bool Receiving = false; // started and not bus off
        std::unique_ptr<TrafficSource> Source;
        bool SourceStarted = false;
        int64_t SourceStartNs = 0; // the source's time 0
        uint32_t AppPending = 0, SourcePending = 0;
        // Figures since the library last reset them.
        uint32_t FramesOnBus = 0; // frames the bus carried while it was attached
        uint32_t TxOnBus = 0;     // its own frames sent
        uint32_t SourceDropped = 0;
        void ResetCounters() { FramesOnBus = TxOnBus = SourceDropped = 0; }
    };

    SimBus(uint32_t nominalKbits, uint32_t dataKbits) { SetBitRates(nominalKbits, dataKbits); }

    // Nominal and data bit rate in kbit/s; data 0: a classic bus.
    void SetBitRates(uint32_t nominalKbits, uint32_t dataKbits) {
        FKbits = nominalKbits ? nominalKbits : 1;
        FDataKbits = dataKbits;
    }
    uint32_t NominalKbits() const { return FKbits; }
    uint32_t DataKbits() const { return FDataKbits; }
    bool IsFd() const { return FDataKbits != 0; }

    // The bus is worked out up to nowNs first, so a node sees only what the
    // bus carries while it is there. Detaching drops what the node and its
    // source still had waiting, and its source leaves the bus.
    void Attach(Node& node, int64_t nowNs);
    void Detach(Node& node, int64_t nowNs);
    bool Empty() const { return FNodes.empty(); }
    // The first start of a node: its source's time begins here.
    void StartSource(Node& node, int64_t nowNs);

    // Moves the bus forward to nowNs. A bus on which no node takes part
    // carries nothing, and what the sources had for that time is gone.
    void Advance(int64_t nowNs);

    // Queues a node's frame that is ready at nowNs; false when txLimit of
    // its frames are waiting already.
    bool Transmit(Node& from, const TCanFdMsg& msg, int64_t nowNs, uint32_t txLimit);
    // How long the next frame of a source that fills the bus takes; 0 when
    // no source fills the bus.
    int64_t FillFrameNs() const;
    void ClearTransmit(Node& node);
    // Everything the node and its source have waiting is dropped.
    void ClearQueue(Node& node);
    // After a controller reset the bus is free from nowNs on at the latest.
    void Resume(int64_t nowNs);

private:
    struct Pending {
        TimedFrame Frame; // readyNs on the bus clock
        Node* Owner;
        bool FromApplication;
    };

    int64_t FrameNs(const TCanFdMsg& msg) const;
    bool Moving() const;
    Node* Filler() const;
    // Puts on the bus every frame that is over by untilNs.
    void Carry(int64_t untilNs);
    void Deliver(const TCanFdMsg& msg, int64_t endNs, const Node* sender);
    void Drop(const Node& node, bool applicationOnly);

    uint32_t FKbits = 125, FDataKbits = 0;
    std::vector<Node*> FNodes;
    std::size_t FFillTurn = 0; // sources that fill the bus take turns
    int64_t FFreeNs = 0;       // the bus is free from here on
    std::deque<Pending> FPending;
    struct Fresh {
        TimedFrame Frame;
        Node* Owner;
    };
    std::vector<TimedFrame> FDue, FReplies; // reused, no allocation per tick
    std::vector<Fresh> FFresh;
};

} // namespace brellsim
