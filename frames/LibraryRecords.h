#pragma once
// Where the adapter library's records meet the application's frame: each
// direction converted here and nowhere else.

#include "brellapi/brellapi.h"
#include "frames/CanFrame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace frames {

inline int64_t LibraryTimeUs(uint32_t sec, uint32_t usec) {
    return int64_t(sec) * 1'000'000 + usec;
}

// A classic record (its code 9..15 stays beside the 8 bytes it carries).
// timeOffsetUs moves the adapter's stamp onto the connection's one clock.
inline TCanFrame FrameFromCanMsg(const TCanMsg& m, uint8_t channel, int64_t timeOffsetUs = 0) {
    TCanFrame f = ClassicFrame(m.Id, m.Flags & CanMsgExtended, m.Flags & CanMsgRemote,
                               uint8_t(m.Flags & CanMsgDlcMask), m.Data);
    f.Channel = channel;
    f.TimeUs = LibraryTimeUs(m.TimeSec, m.TimeUSec) + timeOffsetUs;
    return f;
}

// A record of either kind. The code comes from the record's Length (an FD
// length it cannot carry is rounded up); a classic code 9..15 in bits 0..3
// is kept.
inline TCanFrame FrameFromFdMsg(const TCanFdMsg& m, uint8_t channel, int64_t timeOffsetUs = 0) {
    TCanFrame f;
    const bool extended = m.Flags & CanMsgExtended;
    if (m.Flags & CanMsgFd) {
        f = FdFrame(
            m.Id, extended,
            uint8_t(((m.Flags & CanMsgBrs) ? MsgFlagBrs : 0) | ((m.Flags & CanMsgEsi) ? MsgFlagEsi : 0)),
            std::min<uint8_t>(m.Length, MaxFdLength), m.Data);
    } else {
        const uint8_t code = uint8_t(m.Flags & CanMsgDlcMask);
        const uint8_t length = std::min<uint8_t>(m.Length, MaxClassicLength);
        f = ClassicFrame(m.Id, extended, m.Flags & CanMsgRemote, code > 8 && length == 8 ? code : length,
                         m.Data);
    }
    f.Channel = channel;
    f.TimeUs = LibraryTimeUs(m.TimeSec, m.TimeUSec) + timeOffsetUs;
    return f;
}

inline void SetLibraryTime(int64_t us, uint32_t& sec, uint32_t& usec) {
    us = std::max<int64_t>(us, 0);
    sec = uint32_t(us / 1'000'000);
    usec = uint32_t(us % 1'000'000);
}

// The classic record of a classic frame (an FD frame has none: the caller
// sends those through the FD entry points).
inline TCanMsg ToCanMsg(const TCanFrame& f) {
    TCanMsg m{};
    m.Id = f.Id;
    m.Flags = uint32_t((f.Dlc & CanMsgDlcMask) | (f.Remote() ? CanMsgRemote : 0) |
                       (f.Extended() ? CanMsgExtended : 0));
    if (!f.Remote())
        std::memcpy(m.Data, f.Data, std::min<uint8_t>(f.Length, MaxClassicLength));
    SetLibraryTime(f.TimeUs, m.TimeSec, m.TimeUSec);
    return m;
}

inline TCanFdMsg ToCanFdMsg(const TCanFrame& f) {
    TCanFdMsg m{};
    m.Id = f.Id;
    m.Flags = uint32_t((f.Dlc & CanMsgDlcMask) | (f.Extended() ? CanMsgExtended : 0));
    if (f.Fd())
        m.Flags |=
            CanMsgFd | ((f.Flags & MsgFlagBrs) ? CanMsgBrs : 0u) | ((f.Flags & MsgFlagEsi) ? CanMsgEsi : 0u);
    else if (f.Remote())
        m.Flags |= CanMsgRemote;
    m.Length = std::min<uint8_t>(f.Length, MaxFdLength);
    if (!f.Remote())
        std::memcpy(m.Data, f.Data, m.Length);
    SetLibraryTime(f.TimeUs, m.TimeSec, m.TimeUSec);
    return m;
}

} // namespace frames
