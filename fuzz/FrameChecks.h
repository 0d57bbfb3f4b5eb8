#pragma once
// What makes a frame record sound (the adapter library's and the
// application's), for the fuzz targets that check the frames a parser or
// the library hands out.

#include "brellapi/brellapi.h"
#include "frames/CanFrame.h"
#include "frames/LengthCodes.h"

#include <algorithm>

namespace fuzz {

// Identifier within its width; an FD frame with a length FD frames have, its
// code, no remote form; a classic frame of at most 8 bytes without FD bits;
// nothing past the length.
inline bool SoundRecord(const TCanFdMsg& m) {
    constexpr uint32_t Known =
        CanMsgDlcMask | CanMsgRemote | CanMsgExtended | CanMsgFd | CanMsgBrs | CanMsgEsi;
    const bool fd = m.Flags & CanMsgFd, remote = m.Flags & CanMsgRemote;
    const uint8_t code = m.Flags & CanMsgDlcMask;
    if ((m.Flags & ~Known) || m.Id > ((m.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu))
        return false;
    if (fd ? remote || !frames::IsFdLength(m.Length) || code != frames::CodeOfLength(m.Length)
           : (m.Flags & (CanMsgBrs | CanMsgEsi)) || m.Length != frames::LengthOfCode(code, false))
        return false;
    const uint8_t carried = remote ? 0 : m.Length;
    return std::all_of(m.Data + carried, m.Data + 64, [](uint8_t b) { return b == 0; });
}

// The same for the application's record: the length its code stands for
// (a remote frame's too), no FD bits on a classic frame, no remote FD
// frame, no data on a remote frame or past the length.
inline bool SoundFrame(const TCanFrame& f) {
    const bool fd = f.Fd(), remote = f.Remote();
    if (f.Id > (f.Extended() ? 0x1FFFFFFFu : 0x7FFu) || f.Dlc > 15 || (f.Flags & 0x08))
        return false;
    if (fd ? remote || f.Length != frames::LengthOfCode(f.Dlc, true)
           : (f.Flags & (MsgFlagBrs | MsgFlagEsi)) || f.Length != frames::LengthOfCode(f.Dlc, false))
        return false;
    const uint8_t carried = remote ? 0 : f.Length;
    return std::all_of(f.Data + carried, f.Data + 64, [](uint8_t b) { return b == 0; });
}

} // namespace fuzz
