#pragma once
// Builders of the records tests feed in: a received message and an adapter
// frame. The length is the count of data bytes unless given.

#include "app/core/Nachricht.h"
#include "brellapi/brellapi.h"

#include <cstdint>
#include <initializer_list>

inline TNachricht Message(uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t timeMs = 0,
                          uint8_t flags = 0, int dlc = -1) {
    TNachricht m{};
    m.Id = id;
    m.TimeMs = timeMs;
    m.Flags = flags;
    m.Dlc = static_cast<uint8_t>(dlc < 0 ? int(data.size()) : dlc);
    int i = 0;
    for (uint8_t b : data)
        m.Data[i++] = b;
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
