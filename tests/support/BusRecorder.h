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
    void Received(const TCanFdMsg* msgs, std::size_t count) override {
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

    std::vector<TCanFdMsg> Frames() const {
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
    const std::vector<TCanFdMsg>& FramesLocked() const { return FFrames; }
    const std::vector<uint8_t>& StatesLocked() const { return FStates; }
    uint32_t LostLocked() const { return FLost; }
    std::size_t GoneLocked() const { return FGone.size(); }

    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::vector<TCanFdMsg> FFrames;
    std::vector<uint8_t> FStates;
    uint32_t FLost = 0;
    std::vector<std::string> FGone;
    std::vector<std::string> FNotices;
};

inline bool SameFrame(const TCanFdMsg& a, const TCanFdMsg& b) {
    if (a.Id != b.Id || a.Flags != b.Flags || a.Length != b.Length)
        return false;
    const unsigned length = (a.Flags & CanMsgRemote) ? 0 : a.Length;
    for (unsigned i = 0; i < length && i < 64; ++i)
        if (a.Data[i] != b.Data[i])
            return false;
    return true;
}

// A frame as the library carries it: the length is the count of data bytes
// unless given (a remote frame's: the length it asks for); flags beside it
// (extended, remote, FD, BRS, ESI); the length code is filled in.
inline TCanFdMsg BusFrame(uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t flags = 0,
                          int length = -1) {
    TCanFdMsg m{};
    m.Id = id;
    m.Flags = flags;
    m.Length = static_cast<uint8_t>(length < 0 ? int(data.size()) : length);
    int i = 0;
    for (uint8_t b : data)
        m.Data[i++] = b;
    return brellsim::Normalized(m);
}

// Standard, extended and remote frames with every data length, and FD
// frames of every length with and without bit rate switch.
inline std::vector<TCanFdMsg> EveryFrameKind(bool withFd = false) {
    std::vector<TCanFdMsg> list;
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint8_t dlc = 0; dlc <= 8; ++dlc) {
            const bool ext = kind & 1, rtr = kind & 2;
            TCanFdMsg m{};
            m.Id = ext ? 0x1ABCDE00u + dlc : 0x700u + dlc;
            m.Flags = (ext ? CanMsgExtended : 0u) | (rtr ? CanMsgRemote : 0u);
            m.Length = dlc;
            for (uint32_t i = 0; i < dlc && !rtr; ++i)
                m.Data[i] = static_cast<uint8_t>(0xA0 + 16 * i + dlc);
            list.push_back(brellsim::Normalized(m));
        }
    list.push_back(BusFrame(0x000));
    list.push_back(BusFrame(0x1FFFFFFF, {0xFF, 0, 0xFF, 0, 1, 2, 3, 4}, CanMsgExtended));
    if (!withFd)
        return list;
    for (uint32_t kind = 0; kind < 4; ++kind)
        for (uint8_t code = 0; code < 16; ++code) {
            const bool ext = kind & 1, brs = kind & 2;
            TCanFdMsg m{};
            m.Id = ext ? 0x1BCDEF00u + code : 0x600u + code;
            m.Flags = CanMsgFd | (ext ? CanMsgExtended : 0u) | (brs ? CanMsgBrs : 0u) |
                      (code == 5 ? CanMsgEsi : 0u);
            m.Length = frames::LengthOfCode(code, true);
            for (uint32_t i = 0; i < m.Length; ++i)
                m.Data[i] = static_cast<uint8_t>(0x11 * code + i);
            list.push_back(brellsim::Normalized(m));
        }
    return list;
}
