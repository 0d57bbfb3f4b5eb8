#pragma once
// A transmit port that keeps what reaches it, for tests on any thread.

#include "can/TransmitPort.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

class TFakeTransmitPort : public TTransmitPort {
public:
    struct TCyclicCall {
        uint32_t Slot;
        TCanFrame Msg;
        uint32_t IntervalUs;
    };

    int32_t Transmit(const TCanFrame* msgs, int32_t count) override {
        std::lock_guard lock(FMutex);
        int32_t taken = FTakes < 0 ? count : std::min(count, FTakes);
        // The driver stops at the first frame an adapter refuses.
        for (int32_t i = 0; i < taken; ++i)
            if (msgs[i].Channel == FRefusedChannel) {
                taken = i;
                break;
            }
        FFrames.insert(FFrames.end(), msgs, msgs + taken);
        FCalls.push_back(count);
        return taken;
    }
    // How many frames of each call it takes (-1: all), as an adapter with a
    // full queue, or none at all, would.
    void SetTakes(int32_t frames) {
        std::lock_guard lock(FMutex);
        FTakes = frames;
    }
    // Frames on this channel are refused (-1: none), as by an adapter whose
    // queue is full.
    void SetRefusedChannel(int channel) {
        std::lock_guard lock(FMutex);
        FRefusedChannel = channel;
    }
    int32_t TransmitCyclic(uint32_t slot, const TCanFrame& msg, uint32_t intervalUs) override {
        std::lock_guard lock(FMutex);
        if (!FCyclicAccepted)
            return -1;
        FCyclic.push_back({slot, msg, intervalUs});
        return 0;
    }
    uint32_t Generation() const override {
        std::lock_guard lock(FMutex);
        return FGeneration;
    }
    void Repeated(const TCanFrame* msgs, int32_t count) override {
        std::lock_guard lock(FMutex);
        FRepeated += uint64_t(count);
        (void)msgs;
    }

    void SetCyclicAccepted(bool accepted) {
        std::lock_guard lock(FMutex);
        FCyclicAccepted = accepted;
    }
    void Reopened() {
        std::lock_guard lock(FMutex);
        ++FGeneration;
    }
    std::vector<TCanFrame> Frames() const {
        std::lock_guard lock(FMutex);
        return FFrames;
    }
    // Frames per Transmit call, in order.
    std::vector<int32_t> Calls() const {
        std::lock_guard lock(FMutex);
        return FCalls;
    }
    std::vector<TCyclicCall> CyclicCalls() const {
        std::lock_guard lock(FMutex);
        return FCyclic;
    }
    uint64_t RepeatedFrames() const {
        std::lock_guard lock(FMutex);
        return FRepeated;
    }

private:
    mutable std::mutex FMutex;
    std::vector<TCanFrame> FFrames;
    std::vector<int32_t> FCalls;
    std::vector<TCyclicCall> FCyclic;
    uint64_t FRepeated = 0;
    bool FCyclicAccepted = false;
    uint32_t FGeneration = 0;
    int32_t FTakes = -1;
    int FRefusedChannel = -1;
};
