#pragma once
// The main window's transmit port for other threads: forwards to the
// driver and counts what went out for the bus load of each frame's channel:
// the frames the adapter took and those it repeats by itself. Detach before
// the driver goes; from then on every send is refused.

#include "app/core/ChannelBusLoads.h"
#include "can/TransmitPort.h"

#include <mutex>

class TCountingTransmitPort final : public TTransmitPort {
public:
    TCountingTransmitPort(TTransmitPort& driver, TChannelBusLoads& meter) : FDriver(&driver), FMeter(meter) {}

    void Detach() {
        std::lock_guard lock(FMutex);
        FDriver = nullptr;
    }
    int32_t Transmit(const TCanFrame* frames, int32_t count) override {
        std::lock_guard lock(FMutex);
        const int32_t taken = FDriver ? FDriver->Transmit(frames, count) : 0;
        FMeter.Add(frames, taken); // only what went out
        return taken;
    }
    int32_t TransmitCyclic(uint32_t slot, const TCanFrame& frame, uint32_t intervalUs) override {
        std::lock_guard lock(FMutex);
        return FDriver ? FDriver->TransmitCyclic(slot, frame, intervalUs) : -1;
    }
    uint32_t Generation() const override {
        std::lock_guard lock(FMutex);
        return FDriver ? FDriver->Generation() : 0;
    }
    void Repeated(const TCanFrame* frames, int32_t count) override {
        std::lock_guard lock(FMutex);
        if (FDriver)
            FDriver->Repeated(frames, count);
        FMeter.Add(frames, count);
    }

private:
    mutable std::mutex FMutex;
    TTransmitPort* FDriver;
    TChannelBusLoads& FMeter;
};
