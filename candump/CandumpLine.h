#pragma once
// One candump log line "(sec.usec) iface ID#DATA", read and written the same
// way by the adapter library's replay and the application's playback, so a
// line is either played by both or skipped by both. Plain C++, no Qt.

#include "frames/CanFrame.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace candump {

// A longer line (without its line end) is no frame, wherever it falls.
constexpr std::size_t MaxLineLength = 4096;
constexpr int64_t MaxSeconds = 0xFFFFFFFF;
// Room for the longest line FormatLine writes with a short interface name
// (a 64-byte CAN FD frame).
constexpr std::size_t MaxFormattedLength = 200;

enum class TLine { Frame, NoFrame, BadTime, ErrorFrame };

// An identifier of exactly 3 (standard, up to 7FF) or 8 (extended, up to
// 1FFFFFFF) hexadecimal digits, then up to eight bytes as digit pairs ("."
// allowed between bytes), or "R" and an optional length 0..8. Eight bytes
// (or "R8") may be followed by "_" and a DLC of 9..F, which the frame keeps
// (its Dlc; the bytes stay eight). The interface name is required; a last
// word "R" or "T" after the frame gives its direction (T: MsgFlagTx, sent by
// the logging node). BadTime: more than MaxSeconds whole seconds.
// ErrorFrame: an identifier with the error flag 20000000. Anything else is
// NoFrame.
// CAN FD frames: "ID##", one hexadecimal digit of flags (1 bit rate switch,
// 2 error state indicator, others ignored) and up to 64 bytes as digit pairs
// ("." allowed between bytes). A frame of a length FD frames do not have
// (13 bytes) is padded with 0 to the next one (16), as the kernel sends it.
// The frame's time is the stamp; its channel is 0: iface, where given, gets
// the interface name (a view into line) for the caller to number.
TLine ParseLine(std::string_view line, TCanFrame& frame);
TLine ParseLine(std::string_view line, TCanFrame& frame, std::string_view& iface);

// The line candump writes for the frame at its TimeUs, without line end: a
// remote frame as "R" followed by its length when that is not 0, a classic
// DLC above 8 as "_" and its digit after the eight bytes, an FD frame as
// "ID##", its flags digit and its Length bytes, a sent frame (MsgFlagTx)
// with " T" at the end. Returns the length written into out (at least
// MaxFormattedLength bytes, iface at most 16 characters).
std::size_t FormatLine(char* out, std::string_view iface, const TCanFrame& frame);

int HexDigitValue(char c);

} // namespace candump
