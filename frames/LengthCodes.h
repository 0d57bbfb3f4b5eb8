#pragma once
// Data length codes (DLC) and the data lengths they stand for. A classic
// frame carries 0..8 bytes (codes 9..15 also mean 8); a CAN FD frame carries
// 0..8, 12, 16, 20, 24, 32, 48 or 64 bytes for the codes 0..15.

#include <cstdint>

namespace frames {

constexpr uint8_t MaxClassicLength = 8;
constexpr uint8_t MaxFdLength = 64;

// Bytes a frame with this code carries (codes above 15: as 15).
constexpr uint8_t LengthOfCode(uint8_t code, bool fd) {
    constexpr uint8_t FdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    if (code > 15)
        code = 15;
    return fd ? FdLengths[code] : (code > 8 ? 8 : code);
}

// The smallest code whose FD length holds length bytes (beyond 64: 15).
constexpr uint8_t CodeOfLength(uint32_t length) {
    if (length <= 8)
        return uint8_t(length);
    if (length <= 24)
        return uint8_t(8 + (length - 8 + 3) / 4); // 12, 16, 20, 24: codes 9..12
    return length <= 32 ? 13 : length <= 48 ? 14 : 15;
}

// Whether an FD frame can carry exactly this many bytes.
constexpr bool IsFdLength(uint32_t length) {
    return length <= MaxFdLength && LengthOfCode(CodeOfLength(length), true) == length;
}

// The length an FD frame needs for length bytes: rounded up to the next
// length it can carry (the rest is padding), at most 64.
constexpr uint8_t FdLengthFor(uint32_t length) {
    return LengthOfCode(CodeOfLength(length), true);
}

} // namespace frames
