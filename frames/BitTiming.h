#pragma once
// The time a frame occupies on the bus, in one place for the simulated bus,
// the bus load, the timing health and replay.
//
// Classic frames: 47 (standard) or 67 (extended) bits of frame and
// interframe space, 8 per data byte (none for remote frames), plus one
// stuff bit per 24 stuffable bits (34 or 54 bits plus the data), about what
// varied data gives.
//
// CAN FD frames (no remote frames; the length is rounded up to one an FD
// frame can carry): arbitration from the start of frame to the bit rate
// switch bit, 17 (standard) or 36 (extended) bits; then error state bit,
// DLC and data; a fixed stuff bit and the 4-bit stuff count; the CRC of 17
// bits (up to 16 data bytes) or 21 bits with its fixed stuff bits (one
// before every fourth bit of stuff count and CRC: 6 or 7 with the one before
// the stuff count); the CRC delimiter; acknowledge slot and delimiter, end
// of frame and interframe space, 12 bits. Stuff bits of the dynamically
// stuffed part (start of frame to the last data bit) are estimated as for
// classic frames, one per 24 bits. With bit rate switch the rate changes at
// the sample point of the BRS bit and back at that of the CRC delimiter:
// the BRS bit is counted at the nominal rate and the CRC delimiter at the
// data rate, one bit at each, as the two halves add up to; everything from
// the error state bit to the CRC delimiter goes at the data rate.

#include "frames/LengthCodes.h"

#include <cstdint>

namespace frames {

struct TFrameShape {
    bool Extended = false;
    bool Remote = false; // classic only
    bool Fd = false;
    bool Brs = false;   // FD only: the data phase at the data rate
    uint8_t Length = 0; // data bytes (a remote frame's is the length asked for and carries none)
};

// Bits at the nominal rate and at the data rate (0 without bit rate switch).
struct TFrameBits {
    uint32_t Nominal = 0;
    uint32_t Data = 0;
};

constexpr TFrameBits FrameBits(const TFrameShape& f) {
    if (!f.Fd) {
        const uint32_t length = f.Length > 8 ? 8 : f.Length;
        const uint32_t dataBits = f.Remote ? 0 : 8 * length;
        const uint32_t stuffable = (f.Extended ? 54 : 34) + dataBits;
        return {(f.Extended ? 67u : 47u) + dataBits + stuffable / 24, 0};
    }
    const uint32_t padded = FdLengthFor(f.Length);
    const uint32_t arbitration = f.Extended ? 36 : 17; // start of frame .. BRS
    const uint32_t dynamicData = 1 + 4 + 8 * padded;   // ESI, DLC, data
    const uint32_t stuff = (arbitration + dynamicData) / 24;
    const uint32_t arbitrationStuff = arbitration / 24;
    const bool longCrc = padded > 16;
    const uint32_t crcField =
        4 + (longCrc ? 21 : 17) + (longCrc ? 7 : 6) + 1;          // count, CRC, fixed stuff, delimiter
    const uint32_t nominal = arbitration + arbitrationStuff + 12; // ACK, EOF, interframe space
    const uint32_t data = dynamicData + (stuff - arbitrationStuff) + crcField;
    return f.Brs ? TFrameBits{nominal, data} : TFrameBits{nominal + data, 0};
}

// Nanoseconds the frame occupies the bus at these bit rates (bit/s; a data
// rate of 0 is the nominal one). Classic frames: bits * 10^9 / rate,
// rounded down.
int64_t FrameTimeNs(const TFrameShape& frame, uint32_t nominalBitRate, uint32_t dataBitRate);

} // namespace frames
