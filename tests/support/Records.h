#pragma once
// Builders of the records tests feed in: a received message (the
// application's frame) and an adapter library's record. The length code is
// the count of data bytes unless given.

#include "app/core/Nachricht.h"
#include "brellapi/brellapi.h"
#include "frames/FrameArena.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

inline TNachricht Message(uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t timeMs = 0,
                          uint8_t flags = 0, int dlc = -1) {
    uint8_t bytes[64] = {};
    int i = 0;
    for (uint8_t b : data)
        bytes[i++] = b;
    const uint8_t code = static_cast<uint8_t>(dlc < 0 ? int(data.size()) : dlc);
    TNachricht m =
        (flags & MsgFlagFd)
            ? frames::FdFrame(id, flags & MsgFlagExtended, flags, data.size(), bytes)
            : frames::ClassicFrame(id, flags & MsgFlagExtended, flags & MsgFlagRemote, code, bytes);
    m.Flags = flags | (m.Flags & MsgFlagFd);
    m.TimeUs = int64_t(timeMs) * 1000;
    return m;
}

// extraFlags go beside the length in Flags (extended, remote).
inline TCanMsg Frame(uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t extraFlags = 0,
                     int dlc = -1) {
    TCanMsg m{};
    m.Id = id;
    m.Flags = static_cast<uint32_t>(dlc < 0 ? int(data.size()) : dlc) | extraFlags;
    int i = 0;
    for (uint8_t b : data)
        m.Data[i++] = b;
    return m;
}

// A log's frames one by one, and frames kept as a log keeps them.
inline std::vector<TCanFrame> AllFrames(const frames::TFrameArena& arena) {
    std::vector<TCanFrame> out;
    arena.ForEach([&out](const TCanFrame& f) { out.push_back(f); });
    return out;
}
inline frames::TFrameArena ArenaOf(const std::vector<TCanFrame>& frames) {
    frames::TFrameArena arena;
    for (const TCanFrame& f : frames)
        arena.Append(f);
    return arena;
}
