#pragma once
// The ASCII serial-line CAN protocol: commands to the device, frames in both
// directions, and the device's replies, split into lines and parsed.

#include "brellapi/brellapi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace realbus::slcan {

// Index of the "S<n>" command for a bit rate (10, 20, 50, 100, 125, 250,
// 500, 800, 1000 kbit/s are 0..8); -1 for a bit rate the protocol lacks.
int SpeedIndex(uint16_t kbits);

// Index of the "Y<n>" command for a CAN FD data bit rate (500, 1000, 2000,
// 4000, 5000, 8000 kbit/s are 0, 1, 2, 4, 5, 8); -1 for others.
int DataSpeedIndex(uint32_t kbits);

// "t12320102\r", "T1234567811F\r", "r1230\r", "R123456780\r"; CAN FD
// frames "d" (standard), "D" (extended), with bit rate switch "b", "B", the
// length code as one hexadecimal digit ("9".."F": 12..64 bytes), then the
// data. A classic data length above 8 is sent as 8; the identifier is cut to
// 11 or 29 bits. The protocol has no error state indicator: it is not sent.
std::string EncodeFrame(const TCanFdMsg& msg);

enum class LineKind : uint8_t {
    Frame,     // a received frame, classic or CAN FD
    Ok,        // bare carriage return
    Error,     // bell
    TxAck,     // "z" or "Z": a transmitted frame was taken
    Status,    // "Fxx": status flags
    Info,      // version or serial number ("V...", "v...", "N...")
    Malformed, // anything else
};

struct Line {
    alignas(8) TCanFdMsg Msg{}; // Frame; no time stamp yet (aligned: the record itself is packed)
    LineKind Kind = LineKind::Malformed;
    bool HasDeviceTime = false; // Frame: the device added its millisecond stamp
    uint16_t DeviceMs = 0;
    uint8_t Flags = 0; // Status
};

// One line without its terminator.
Line ParseLine(std::string_view text);

// Status flags of an "F" reply.
constexpr uint8_t FlagRxFifoFull = 0x01;
constexpr uint8_t FlagErrorWarning = 0x04;
constexpr uint8_t FlagDataOverrun = 0x08;
constexpr uint8_t FlagErrorPassive = 0x20;
constexpr uint8_t FlagBusError = 0x80;

// The CAN state the flags stand for.
uint8_t CanStateOfFlags(uint8_t flags);
// Whether the flags say that frames were lost.
bool FramesLostInFlags(uint8_t flags);

// Splits the device's byte stream into lines: a carriage return ends a line
// (a line feed too, and is otherwise ignored), a bell is a line of its own.
// Lines longer than any valid one are dropped as one malformed line.
class LineReader {
public:
    static constexpr std::size_t MaxLine = 150; // "B", 8 digits of identifier, code, 64 bytes, time stamp

    template <typename F> void Feed(const char* data, std::size_t size, F&& onLine) {
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\r' || c == '\n') {
                if (c == '\n' && FBuffer.empty() && !FOverlong)
                    continue;
                onLine(FOverlong ? Line{} : ParseLine(FBuffer));
                FBuffer.clear();
                FOverlong = false;
            } else if (c == '\a') {
                if (!FBuffer.empty() || FOverlong)
                    onLine(Line{});
                FBuffer.clear();
                FOverlong = false;
                Line bell;
                bell.Kind = LineKind::Error;
                onLine(bell);
            } else if (!FOverlong) {
                if (FBuffer.size() >= MaxLine) {
                    FOverlong = true;
                    FBuffer.clear();
                } else {
                    FBuffer.push_back(c);
                }
            }
        }
    }
    void Clear() {
        FBuffer.clear();
        FOverlong = false;
    }

private:
    std::string FBuffer;
    bool FOverlong = false;
};

} // namespace realbus::slcan
