#pragma once
// The gateway's forwarding: fed by the adapter driver with every received
// frame on the library's thread (a frame tap), it matches the routes there
// and queues what they take; a sending thread of its own hands the queue to
// the adapters of the target channels. Nothing passes the GUI thread; it
// only reads the counts and the frames sent, for the receive lists.

#include "can/FrameTap.h"
#include "can/TransmitPort.h"
#include "gateway/core/GatewayRules.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct TGatewayCounts {
    uint64_t Forwarded = 0; // taken by the adapter of the target channel
    uint64_t Refused = 0;   // refused by it (not connected, queue full, no CAN FD)
    uint64_t NoRoom = 0;    // found the gateway's queue full
};

class TGatewayEngine final : public TFrameTap {
public:
    // queueFrames: frames waiting for the sending thread at most.
    explicit TGatewayEngine(TTransmitPort& port, std::size_t queueFrames = 16384);
    ~TGatewayEngine() override;
    TGatewayEngine(const TGatewayEngine&) = delete;
    TGatewayEngine& operator=(const TGatewayEngine&) = delete;

    // The routes from now on (null: none). Any thread.
    void SetRoutes(std::shared_ptr<const TGatewayRoutes> routes);
    // Received frames (sent ones are passed over); never waits for the
    // sending thread.
    void Take(const TCanFrame* frames, int32_t count, int64_t addUs) noexcept override;

    TGatewayCounts Counts(int slot) const;
    void ClearCounts(int slot);
    // The frames sent since the last call (MsgFlagTx; TimeUs: the monotonic
    // clock's µs when they went out), for the receive lists; returns how
    // many more were sent than it had room to keep.
    uint64_t TakeSent(std::vector<TCanFrame>& frames);
    // Stops the sending thread; what is queued is not sent.
    void Stop();

private:
    struct TQueued {
        TCanFrame Frame;
        int Slot;
    };
    void Run();
    void Send(std::vector<TQueued>& batch);

    TTransmitPort& FPort;

    mutable std::mutex FRoutesLock;
    std::shared_ptr<const TGatewayRoutes> FRoutes;

    std::mutex FQueueLock;
    std::condition_variable FWake;
    std::vector<TQueued> FRing;
    std::size_t FHead = 0, FCount = 0;
    bool FStop = false;

    struct TSlotCounts {
        std::atomic<uint64_t> Forwarded{0}, Refused{0}, NoRoom{0};
    };
    std::array<TSlotCounts, MaxGatewayRules> FCounts;

    std::mutex FSentLock;
    std::vector<TCanFrame> FSent;
    uint64_t FSentDropped = 0;

    // The sending thread's: one target channel's frames and their slots.
    std::vector<TCanFrame> FFrames;
    std::vector<int> FFrameSlots;

    std::thread FThread;
};
