#pragma once
// The library's one frame record, TCanFdMsg, for classic and FD frames on
// every path (simulated bus, receive FIFO, real buses), and where it meets
// the classic TCanMsg of the 26 entry points.

#include "brellapi/brellapi.h"
#include "frames/BitTiming.h"
#include "frames/LengthCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brellsim {

constexpr uint32_t FdFlagBits = CanMsgFd | CanMsgBrs | CanMsgEsi;

inline bool IsFd(const TCanFdMsg& m) {
    return (m.Flags & CanMsgFd) != 0;
}

inline uint32_t IdMask(uint32_t flags) {
    return (flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu;
}

// A frame as it goes on the bus: identifier within its width; an FD frame
// with a length it can carry (padded with 0) and no remote form; a classic
// frame of at most 8 bytes without FD bits; the length code in bits 0..3;
// nothing past the length.
inline TCanFdMsg Normalized(const TCanFdMsg& in) {
    TCanFdMsg out{};
    const bool fd = IsFd(in);
    const bool remote = !fd && (in.Flags & CanMsgRemote);
    const uint8_t length = fd ? frames::FdLengthFor(in.Length) : std::min<uint8_t>(in.Length, 8);
    out.Id = in.Id & IdMask(in.Flags);
    out.Flags = (in.Flags & CanMsgExtended) | (remote ? CanMsgRemote : 0u) |
                (fd ? in.Flags & FdFlagBits : 0u) | frames::CodeOfLength(length);
    out.Length = length;
    if (!remote)
        std::memcpy(out.Data, in.Data, std::min(length, in.Length));
    out.TimeSec = in.TimeSec;
    out.TimeUSec = in.TimeUSec;
    return out;
}

// A classic record as the library's own: its length code 9..15 stays
// beside the 8 bytes it carries.
inline TCanFdMsg FromClassic(const TCanMsg& m) {
    TCanFdMsg out{};
    const uint8_t code = m.Flags & CanMsgDlcMask;
    const bool remote = m.Flags & CanMsgRemote;
    out.Id = m.Id;
    out.Flags = (m.Flags & (CanMsgRemote | CanMsgExtended)) | code;
    out.Length = frames::LengthOfCode(code, false);
    if (!remote)
        std::memcpy(out.Data, m.Data, out.Length);
    out.TimeSec = m.TimeSec;
    out.TimeUSec = m.TimeUSec;
    return out;
}

// False for an FD frame, which a TCanMsg cannot hold.
inline bool ToClassic(const TCanFdMsg& m, TCanMsg& out) {
    if (IsFd(m))
        return false;
    out.Id = m.Id;
    out.Flags = m.Flags & (CanMsgDlcMask | CanMsgRemote | CanMsgExtended);
    std::memcpy(out.Data, m.Data, sizeof out.Data);
    out.TimeSec = m.TimeSec;
    out.TimeUSec = m.TimeUSec;
    return true;
}

inline frames::TFrameShape ShapeOf(const TCanFdMsg& m) {
    return {(m.Flags & CanMsgExtended) != 0, (m.Flags & CanMsgRemote) != 0, IsFd(m),
            (m.Flags & CanMsgBrs) != 0, m.Length};
}

// Builds a received frame: length and code from length, data from data.
inline TCanFdMsg MakeFdFrame(uint32_t id, uint32_t flags, uint8_t length, const uint8_t* data = nullptr) {
    TCanFdMsg in{};
    in.Id = id;
    in.Flags = flags;
    in.Length = length;
    if (data)
        std::memcpy(in.Data, data, std::min<uint8_t>(length, 64));
    return Normalized(in);
}

inline void SetTime(TCanFdMsg& m, int64_t us) {
    m.TimeSec = static_cast<uint32_t>(us / 1'000'000);
    m.TimeUSec = static_cast<uint32_t>(us % 1'000'000);
}

} // namespace brellsim
