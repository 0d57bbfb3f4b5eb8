#include "brellapi/realbus/SlcanCodec.h"

#include "brellapi/realbus/RealBus.h"
#include "frames/LengthCodes.h"

#include <algorithm>

namespace realbus::slcan {

namespace {

constexpr uint16_t SpeedTable[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
constexpr char HexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false if any is not one.
bool ReadHex(std::string_view text, std::size_t pos, std::size_t digits, uint32_t& value) {
    if (pos + digits > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + i]);
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

void AppendHex(std::string& out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i)
        out.push_back(HexDigits[(value >> (4 * i)) & 0xF]);
}

Line ParseFrame(std::string_view text) {
    Line line;
    const char kind = text[0];
    const bool extended = kind == 'T' || kind == 'R' || kind == 'D' || kind == 'B';
    const bool remote = kind == 'r' || kind == 'R';
    const bool fd = kind == 'd' || kind == 'D' || kind == 'b' || kind == 'B';
    const bool brs = kind == 'b' || kind == 'B';
    const std::size_t idDigits = extended ? 8 : 3;
    uint32_t id = 0;
    if (!ReadHex(text, 1, idDigits, id) || id > (extended ? 0x1FFFFFFFu : 0x7FFu))
        return line;
    const std::size_t dlcPos = 1 + idDigits;
    uint32_t dlc = 0;
    if (!ReadHex(text, dlcPos, 1, dlc) || (!fd && dlc > 8))
        return line;
    const uint32_t length = frames::LengthOfCode(static_cast<uint8_t>(dlc), fd);
    const std::size_t dataPos = dlcPos + 1;
    const std::size_t dataDigits = remote ? 0 : 2 * length;
    const std::size_t rest = text.size() - dataPos;
    if (rest != dataDigits && rest != dataDigits + 4)
        return line;
    for (uint32_t i = 0; i < dataDigits / 2; ++i) {
        uint32_t byte = 0;
        if (!ReadHex(text, dataPos + 2 * i, 2, byte))
            return line;
        line.Msg.Data[i] = static_cast<uint8_t>(byte);
    }
    if (rest == dataDigits + 4) {
        uint32_t ms = 0;
        if (!ReadHex(text, dataPos + dataDigits, 4, ms))
            return line;
        line.HasDeviceTime = true;
        line.DeviceMs = static_cast<uint16_t>(ms);
    }
    line.Msg.Id = id;
    line.Msg.Flags = dlc | (remote ? CanMsgRemote : 0u) | (extended ? CanMsgExtended : 0u) |
                     (fd ? CanMsgFd : 0u) | (brs ? CanMsgBrs : 0u);
    line.Msg.Length = static_cast<uint8_t>(length);
    line.Kind = LineKind::Frame;
    return line;
}

bool Printable(std::string_view text) {
    for (char c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

} // namespace

int SpeedIndex(uint16_t kbits) {
    for (int i = 0; i < 9; ++i)
        if (SpeedTable[i] == kbits)
            return i;
    return -1;
}

int DataSpeedIndex(uint32_t kbits) {
    switch (kbits) {
    case 500:
        return 0;
    case 1000:
        return 1;
    case 2000:
        return 2;
    case 4000:
        return 4;
    case 5000:
        return 5;
    case 8000:
        return 8;
    default:
        return -1;
    }
}

std::string EncodeFrame(const TCanFdMsg& msg) {
    const bool extended = msg.Flags & CanMsgExtended;
    const bool fd = msg.Flags & CanMsgFd;
    const bool brs = fd && (msg.Flags & CanMsgBrs);
    const bool remote = !fd && (msg.Flags & CanMsgRemote);
    const uint32_t code = fd ? frames::CodeOfLength(msg.Length) : std::min<uint32_t>(msg.Length, 8);
    const uint32_t length = frames::LengthOfCode(static_cast<uint8_t>(code), fd);
    std::string out;
    out.reserve(16 + 2 * length);
    out.push_back(fd       ? (brs ? (extended ? 'B' : 'b') : (extended ? 'D' : 'd'))
                  : remote ? (extended ? 'R' : 'r')
                           : (extended ? 'T' : 't'));
    AppendHex(out, msg.Id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended ? 8 : 3);
    out.push_back(HexDigits[code]);
    if (!remote)
        for (uint32_t i = 0; i < length; ++i)
            AppendHex(out, i < msg.Length ? msg.Data[i] : 0, 2);
    out.push_back('\r');
    return out;
}

Line ParseLine(std::string_view text) {
    Line line;
    if (text.empty()) {
        line.Kind = LineKind::Ok;
        return line;
    }
    switch (text[0]) {
    case 't':
    case 'T':
    case 'r':
    case 'R':
    case 'd':
    case 'D':
    case 'b':
    case 'B':
        return ParseFrame(text);
    case 'z':
    case 'Z':
        if (text.size() == 1)
            line.Kind = LineKind::TxAck;
        return line;
    case 'F': {
        uint32_t flags = 0;
        if (text.size() == 3 && ReadHex(text, 1, 2, flags)) {
            line.Kind = LineKind::Status;
            line.Flags = static_cast<uint8_t>(flags);
        }
        return line;
    }
    case 'V':
    case 'v':
    case 'N':
        if (text.size() <= 17 && Printable(text))
            line.Kind = LineKind::Info;
        return line;
    default:
        return line;
    }
}

uint8_t CanStateOfFlags(uint8_t flags) {
    if (flags & FlagBusError)
        return CanStateBusOff;
    if (flags & FlagErrorPassive)
        return CanStatePassive;
    if (flags & FlagErrorWarning)
        return CanStateWarning;
    return CanStateOk;
}

bool FramesLostInFlags(uint8_t flags) {
    return flags & (FlagRxFifoFull | FlagDataOverrun);
}

} // namespace realbus::slcan
