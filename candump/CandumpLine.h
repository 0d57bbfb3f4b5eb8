#pragma once
// One candump log line "(sec.usec) iface ID#DATA", read and written the same
// way by the adapter library's replay and the application's playback, so a
// line is either played by both or skipped by both. Plain C++, no Qt.

#include "brellapi/brellapi.h"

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

enum class TLine { Frame, NoFrame, BadTime, ErrorFrame, CanFd };

// An identifier of exactly 3 (standard, up to 7FF) or 8 (extended, up to
// 1FFFFFFF) hexadecimal digits, then up to eight bytes as digit pairs ("."
// allowed between bytes), or "R" and an optional length 0..8. Eight bytes
// (or "R8") may be followed by "_" and a DLC of 9..F, which the frame keeps
// (its DLC nibble; the bytes stay eight). The interface name is required;
// a last word "R" or "T" after the frame gives its direction (*tx: sent by
// the logging node). BadTime: more than MaxSeconds whole seconds.
// ErrorFrame: an identifier with the error flag 20000000. Anything else is
// NoFrame.
// CAN FD frames: "ID##", one hexadecimal digit of flags (1 bit rate switch,
// 2 error state indicator, others ignored) and up to 64 bytes as digit pairs
// ("." allowed between bytes). A frame of a length FD frames do not have
// (13 bytes) is padded with 0 to the next one (16), as the kernel sends it.
// Into a TCanFdMsg (Length, the DLC code in bits 0..3 of Flags, as the
// adapter library fills it) every frame reads; into a TCanMsg an FD frame
// does not, and reads as CanFd.
TLine ParseLine(std::string_view line, int64_t& timeUs, TCanFdMsg& msg, bool* tx = nullptr);
TLine ParseLine(std::string_view line, int64_t& timeUs, TCanMsg& msg, bool* tx = nullptr);

// The line candump writes for msg, without line end; a remote frame as "R"
// followed by its length when that is not 0, a DLC above 8 as "_" and its
// digit after the eight bytes, a sent frame (tx) with " T" at the end.
// Returns the length written into out (at least MaxFormattedLength bytes,
// iface at most 16 characters).
std::size_t FormatLine(char* out, int64_t timeUs, std::string_view iface, const TCanMsg& msg,
                       bool tx = false);
// The same for either kind of frame; an FD frame as "ID##", its flags digit
// and its Length bytes.
std::size_t FormatLine(char* out, int64_t timeUs, std::string_view iface, const TCanFdMsg& msg,
                       bool tx = false);

int HexDigitValue(char c);

} // namespace candump
