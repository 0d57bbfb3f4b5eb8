#pragma once
// Records what a real bus reports, for tests; waits with a bound.

#include "brellapi/realbus/RealBus.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class TBusRecorder : public realbus::BusSink {
    template <typename F> void Locked(F f) {
        {
            std::lock_guard lock(FMutex);
            f();
        }
        FChanged.notify_all();
    }
    template <typename F> auto Get(F f) const {
        std::lock_guard lock(FMutex);
        return f();
    }

public:
    void Received(const TCanMsg* msgs, std::size_t count) override {
        Locked([&] { FFrames.insert(FFrames.end(), msgs, msgs + count); });
    }
    void CanState(uint8_t state) override {
        Locked([&] { FStates.push_back(state); });
    }
    void Lost(uint32_t frames) override {
        Locked([&] { FLost += frames; });
    }
    void Gone(const std::string& why) override {
        Locked([&] { FGone.push_back(why); });
    }
    void Notice(const std::string& line) override {
        Locked([&] { FNotices.push_back(line); });
    }

    std::vector<TCanMsg> Frames() const {
        return Get([&] { return FFrames; });
    }
    std::vector<uint8_t> States() const {
        return Get([&] { return FStates; });
    }
    uint32_t LostFrames() const {
        return Get([&] { return FLost; });
    }
    std::vector<std::string> GoneReasons() const {
        return Get([&] { return FGone; });
    }
    std::vector<std::string> Notices() const {
        return Get([&] { return FNotices; });
    }

    template <typename P> bool WaitFor(P pred, int ms = 3000) const {
        std::unique_lock lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
    bool WaitFrames(std::size_t n, int ms = 3000) const {
        return WaitFor([&] { return FFrames.size() >= n; }, ms);
    }
    // Read under the lock inside WaitFor's predicate.
    const std::vector<TCanMsg>& FramesLocked() const { return FFrames; }
    const std::vector<uint8_t>& StatesLocked() const { return FStates; }
    uint32_t LostLocked() const { return FLost; }
    std::size_t GoneLocked() const { return FGone.size(); }

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::vector<TCanMsg> FFrames;
    std::vector<uint8_t> FStates;
    uint32_t FLost = 0;
    std::vector<std::string> FGone;
    std::vector<std::string> FNotices;
};

inline bool SameFrame(const TCanMsg& a, const TCanMsg& b) {
    if (a.Id != b.Id || a.Flags != b.Flags)
        return false;
    const unsigned dlc = (a.Flags & CanMsgRemote) ? 0 : (a.Flags & CanMsgDlcMask);
    for (unsigned i = 0; i < dlc && i < 8; ++i)
        if (a.Data[i] != b.Data[i])
            return false;
    return true;
}

// Standard, extended and remote frames with every data length.
inline std::vector<TCanMsg> EveryFrameKind() {
    std::vector<TCanMsg> frames;
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint32_t dlc = 0; dlc <= 8; ++dlc) {
            TCanMsg m{};
            const bool ext = kind & 1, rtr = kind & 2;
            m.Id = ext ? 0x1ABCDE00u + dlc : 0x700u + dlc;
            m.Flags = dlc | (ext ? CanMsgExtended : 0u) | (rtr ? CanMsgRemote : 0u);
            for (uint32_t i = 0; i < dlc && !rtr; ++i)
                m.Data[i] = static_cast<uint8_t>(0xA0 + 16 * i + dlc);
            frames.push_back(m);
        }
    frames.push_back(TCanMsg{0x000, 0, {}, 0, 0});
    frames.push_back(TCanMsg{0x1FFFFFFF, 8 | CanMsgExtended, {0xFF, 0, 0xFF, 0, 1, 2, 3, 4}, 0, 0});
    return frames;
}
