#pragma once
// The application's one frame record, for classic and CAN FD frames on every
// channel: from the adapter driver through the queue, the distribution, the
// windows, the stores, the logs and the sending path. Fixed size and
// trivially copyable, so batches copy it whole and nothing points into it.
// Plain C++, no Qt.

#include "frames/BitTiming.h"
#include "frames/LengthCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Bits of TCanFrame::Flags. Extended and remote keep the values the receive
// windows have always used.
constexpr uint8_t MsgFlagFd = 0x01;  // a CAN FD frame
constexpr uint8_t MsgFlagBrs = 0x02; // FD: the data phase at the data bit rate
constexpr uint8_t MsgFlagEsi = 0x04; // FD: the sender was error passive
constexpr uint8_t MsgFlagExtended = 0x10;
constexpr uint8_t MsgFlagRemote = 0x20; // classic only
constexpr uint8_t MsgFlagTx = 0x40;     // sent by us, or "Tx" in a log
constexpr uint8_t MsgFlagError = 0x80;  // an error frame (logs)

struct TCanFrame {
    uint32_t Id = 0;   // 11 or 29 bits, no flag bits
    uint8_t Flags = 0; // MsgFlag*; 0x08 is free
    uint8_t Dlc = 0;   // the length code as on the bus, 0..15 (classic: 9..15 carry 8 bytes)
    uint8_t Length =
        0; // bytes the code stands for (LengthOfCode); a remote frame's is the length it asks for
    uint8_t Channel = 0;   // index into the channel table; 0 is the first channel
    int64_t TimeUs = 0;    // live: µs on the connection's one clock; logs: as the file has it
    uint8_t Data[64] = {}; // bytes past Length, and every byte of a remote frame, are 0

    // The milliseconds the receive windows have always shown; wraps after 49.7 days.
    uint32_t TimeMs() const { return uint32_t(uint64_t(TimeUs) / 1000u); }
    bool Fd() const { return Flags & MsgFlagFd; }
    bool Extended() const { return Flags & MsgFlagExtended; }
    bool Remote() const { return Flags & MsgFlagRemote; }
};
static_assert(sizeof(TCanFrame) == 80, "a frame is a fixed 80-byte record");

namespace frames {

// A classic frame with length code dlc (0..15; 9..15 carry 8 bytes) and the
// bytes it carries from data (none for a remote frame; data may be null).
inline TCanFrame ClassicFrame(uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    TCanFrame f;
    f.Id = id;
    f.Flags = uint8_t((extended ? MsgFlagExtended : 0) | (remote ? MsgFlagRemote : 0));
    f.Dlc = uint8_t(dlc & 0x0F);
    f.Length = LengthOfCode(f.Dlc, false);
    if (!remote && data)
        std::memcpy(f.Data, data, f.Length);
    return f;
}

// A CAN FD frame of count bytes from data, padded with 0 to the next length
// an FD frame carries (at most 64 bytes are taken). fdFlags: MsgFlagBrs,
// MsgFlagEsi.
inline TCanFrame FdFrame(uint32_t id, bool extended, uint8_t fdFlags, uint32_t count, const uint8_t* data) {
    TCanFrame f;
    f.Id = id;
    f.Flags = uint8_t(MsgFlagFd | (extended ? MsgFlagExtended : 0) | (fdFlags & (MsgFlagBrs | MsgFlagEsi)));
    f.Length = FdLengthFor(count);
    f.Dlc = CodeOfLength(f.Length);
    if (data)
        std::memcpy(f.Data, data, std::min<uint32_t>(count, MaxFdLength));
    return f;
}

inline TFrameShape ShapeOf(const TCanFrame& f) {
    return {f.Extended(), f.Remote(), f.Fd(), (f.Flags & MsgFlagBrs) != 0, f.Length};
}

// The same frame on the bus: identifier, flags, code, channel and bytes
// (time stamps aside).
inline bool SameFrame(const TCanFrame& a, const TCanFrame& b) {
    return a.Id == b.Id && a.Flags == b.Flags && a.Dlc == b.Dlc && a.Length == b.Length &&
           a.Channel == b.Channel && std::memcmp(a.Data, b.Data, a.Length) == 0;
}

} // namespace frames
