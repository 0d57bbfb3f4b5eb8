#include "candump/CandumpLine.h"

#include "frames/LengthCodes.h"

#include <algorithm>
#include <cstring>

namespace candump {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "sec.frac": the fraction's first six digits are the microseconds.
TLine ParseStamp(std::string_view stamp, int64_t& timeUs) {
    const std::size_t dot = stamp.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == stamp.size())
        return TLine::NoFrame;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i != dot && !IsDigit(stamp[i]))
            return TLine::NoFrame;
    std::size_t lead = 0;
    while (lead + 1 < dot && stamp[lead] == '0')
        ++lead;
    if (dot - lead > 10)
        return TLine::BadTime;
    int64_t sec = 0;
    for (std::size_t i = lead; i < dot; ++i)
        sec = sec * 10 + (stamp[i] - '0');
    if (sec > MaxSeconds)
        return TLine::BadTime;
    int64_t usec = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = dot + 1 + i;
        usec = usec * 10 + (at < stamp.size() ? stamp[at] - '0' : 0);
    }
    timeUs = sec * 1'000'000 + usec;
    return TLine::Frame;
}

// A classic frame: dlc 0..15 (above 8: eight bytes).
void SetFrame(TCanFdMsg& msg, uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    msg = TCanFdMsg{};
    msg.Id = id;
    msg.Flags = uint32_t(dlc | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0));
    msg.Length = frames::LengthOfCode(dlc, false);
    if (!remote)
        std::memcpy(msg.Data, data, msg.Length);
}

// An FD frame of count bytes, which goes on the bus padded to the next
// length an FD frame has (as the kernel sends it).
void SetFdFrame(TCanFdMsg& msg, uint32_t id, bool extended, int fdFlags, uint8_t count, const uint8_t* data) {
    msg = TCanFdMsg{};
    msg.Id = id;
    msg.Length = frames::FdLengthFor(count);
    msg.Flags = CanMsgFd | (extended ? CanMsgExtended : 0u) | ((fdFlags & 1) ? CanMsgBrs : 0u) |
                ((fdFlags & 2) ? CanMsgEsi : 0u) | frames::CodeOfLength(msg.Length);
    std::memcpy(msg.Data, data, count);
}

} // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Digit pairs, "." allowed between bytes, at most max bytes.
bool ReadBytes(std::string_view data, uint8_t max, uint8_t* bytes, uint8_t& count) {
    count = 0;
    for (std::size_t k = 0; k < data.size();) {
        if (count > 0 && data[k] == '.' && k + 1 < data.size())
            ++k;
        if (count == max || k + 1 >= data.size())
            return false;
        const int hi = HexDigitValue(data[k]), lo = HexDigitValue(data[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[count++] = uint8_t(hi << 4 | lo);
        k += 2;
    }
    return true;
}

} // namespace

namespace {

// The one reader of a line, for classic and CAN FD frames.
TLine Parse(std::string_view line, int64_t& timeUs, TCanFdMsg& msg, bool* tx) {
    if (line.size() > MaxLineLength)
        return TLine::NoFrame;
    std::size_t begin = 0, end = line.size();
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    if (begin == end || line[begin] != '(')
        return TLine::NoFrame;
    const std::size_t close = line.find(')', begin);
    if (close == std::string_view::npos || close >= end)
        return TLine::NoFrame;
    int64_t t = 0;
    const TLine stamp = ParseStamp(line.substr(begin + 1, close - begin - 1), t);
    if (stamp != TLine::Frame)
        return stamp;

    // The words after the stamp, from the end: an optional direction, the
    // frame, the interface name.
    const auto lastWord = [&](std::size_t to, std::size_t& from) {
        while (to > close + 1 && IsBlank(line[to - 1]))
            --to;
        from = to;
        while (from > close + 1 && !IsBlank(line[from - 1]))
            --from;
        return to;
    };
    std::size_t start;
    std::size_t frameEnd = lastWord(end, start);
    bool sent = false;
    if (frameEnd - start == 1 &&
        (line[start] == 'R' || line[start] == 'T' || line[start] == 'r' || line[start] == 't')) {
        sent = line[start] == 'T' || line[start] == 't';
        frameEnd = lastWord(start, start);
    }
    std::size_t ifaceStart;
    if (start == close + 1 || lastWord(start, ifaceStart) == ifaceStart)
        return TLine::NoFrame; // no interface name before the frame
    const std::string_view frame = line.substr(start, frameEnd - start);
    const std::size_t hash = frame.find('#');
    if (hash != 3 && hash != 8)
        return TLine::NoFrame; // no identifier of 3 or 8 digits
    uint32_t id = 0;
    for (std::size_t k = 0; k < hash; ++k) {
        const int h = HexDigitValue(frame[k]);
        if (h < 0)
            return TLine::NoFrame;
        id = (id << 4) | uint32_t(h);
    }
    const bool extended = hash == 8;
    std::string_view data = frame.substr(hash + 1);
    if (!data.empty() && data[0] == '#') {
        // CAN FD: "##", a digit of flags (1 bit rate switch, 2 error state
        // indicator), up to 64 bytes.
        const int fdFlags = data.size() >= 2 ? HexDigitValue(data[1]) : -1;
        if (fdFlags < 0 || id > (extended ? 0x1FFFFFFFu : 0x7FFu))
            return TLine::NoFrame;
        uint8_t bytes[64] = {};
        uint8_t count = 0;
        if (!ReadBytes(data.substr(2), 64, bytes, count))
            return TLine::NoFrame;
        SetFdFrame(msg, id, extended, fdFlags, count, bytes);
        timeUs = t;
        if (tx)
            *tx = sent;
        return TLine::Frame;
    }
    bool error = false;
    if (extended && (id & ~0x1FFFFFFFu) == 0x20000000u) {
        error = true; // candump writes an error frame with this flag
        id &= 0x1FFFFFFFu;
    }
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu))
        return TLine::NoFrame; // an identifier beyond its width is not this log's
    // A DLC of 9..F after eight bytes: "_" and its digit.
    uint8_t rawDlc = 0;
    if (data.size() >= 2 && data[data.size() - 2] == '_') {
        const int d = HexDigitValue(data.back());
        if (d <= 8)
            return TLine::NoFrame;
        rawDlc = uint8_t(d);
        data.remove_suffix(2);
    }
    if (!data.empty() && (data[0] == 'R' || data[0] == 'r')) {
        if (data.size() > 2 || (data.size() == 2 && (data[1] < '0' || data[1] > '8')))
            return TLine::NoFrame;
        const uint8_t length = data.size() == 2 ? uint8_t(data[1] - '0') : 0;
        if (rawDlc && length != 8)
            return TLine::NoFrame;
        if (error)
            return TLine::ErrorFrame;
        SetFrame(msg, id, extended, true, rawDlc ? rawDlc : length, nullptr);
        timeUs = t;
        if (tx)
            *tx = sent;
        return TLine::Frame;
    }
    uint8_t bytes[8] = {};
    uint8_t count = 0;
    if (!ReadBytes(data, 8, bytes, count))
        return TLine::NoFrame;
    if (rawDlc && count != 8)
        return TLine::NoFrame;
    if (error)
        return TLine::ErrorFrame;
    SetFrame(msg, id, extended, false, rawDlc ? rawDlc : count, bytes);
    timeUs = t;
    if (tx)
        *tx = sent;
    return TLine::Frame;
}

} // namespace

TLine ParseLine(std::string_view line, int64_t& timeUs, TCanFdMsg& msg, bool* tx) {
    return Parse(line, timeUs, msg, tx);
}

TLine ParseLine(std::string_view line, int64_t& timeUs, TCanMsg& msg, bool* tx) {
    TCanFdMsg m;
    bool sent = false;
    int64_t t = 0;
    const TLine kind = Parse(line, t, m, &sent);
    if (kind != TLine::Frame)
        return kind;
    if (m.Flags & CanMsgFd)
        return TLine::CanFd;
    msg = TCanMsg{};
    msg.Id = m.Id;
    msg.Flags = m.Flags & (CanMsgDlcMask | CanMsgRemote | CanMsgExtended);
    std::memcpy(msg.Data, m.Data, sizeof msg.Data);
    timeUs = t;
    if (tx)
        *tx = sent;
    return TLine::Frame;
}

std::size_t FormatLine(char* out, int64_t timeUs, std::string_view iface, const TCanMsg& msg, bool tx) {
    TCanFdMsg m{};
    m.Id = msg.Id;
    m.Flags = msg.Flags & (CanMsgDlcMask | CanMsgRemote | CanMsgExtended);
    m.Length = std::min<uint8_t>(msg.Flags & CanMsgDlcMask, 8);
    std::memcpy(m.Data, msg.Data, sizeof msg.Data);
    return FormatLine(out, timeUs, iface, m, tx);
}

std::size_t FormatLine(char* out, int64_t timeUs, std::string_view iface, const TCanFdMsg& msg, bool tx) {
    static const char Hex[] = "0123456789ABCDEF";
    char* p = out;
    const auto number = [&p](uint64_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v /= 10)
            p[i] = char('0' + v % 10);
        p += digits;
    };
    const auto hex = [&p](uint32_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v >>= 4)
            p[i] = Hex[v & 0xF];
        p += digits;
    };
    timeUs = std::clamp<int64_t>(timeUs, 0, MaxSeconds * 1'000'000 + 999'999);
    *p++ = '(';
    number(uint64_t(timeUs / 1'000'000), 10);
    *p++ = '.';
    number(uint64_t(timeUs % 1'000'000), 6);
    *p++ = ')';
    *p++ = ' ';
    iface = iface.substr(0, 16);
    std::memcpy(p, iface.data(), iface.size());
    p += iface.size();
    *p++ = ' ';
    const bool extended = msg.Flags & CanMsgExtended;
    hex(msg.Id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended ? 8 : 3);
    *p++ = '#';
    if (msg.Flags & CanMsgFd) {
        *p++ = '#';
        *p++ = Hex[((msg.Flags & CanMsgBrs) ? 1 : 0) | ((msg.Flags & CanMsgEsi) ? 2 : 0)];
        for (int k = 0; k < std::min<int>(msg.Length, 64); ++k) {
            *p++ = Hex[msg.Data[k] >> 4];
            *p++ = Hex[msg.Data[k] & 0xF];
        }
        if (tx) {
            *p++ = ' ';
            *p++ = 'T';
        }
        return std::size_t(p - out);
    }
    const uint8_t rawDlc = msg.Flags & CanMsgDlcMask;
    const uint8_t dlc = std::min<uint8_t>(rawDlc, 8);
    if (msg.Flags & CanMsgRemote) {
        *p++ = 'R';
        if (dlc)
            *p++ = char('0' + dlc);
    } else {
        for (int k = 0; k < dlc; ++k) {
            *p++ = Hex[msg.Data[k] >> 4];
            *p++ = Hex[msg.Data[k] & 0xF];
        }
    }
    if (rawDlc > 8) {
        *p++ = '_';
        *p++ = Hex[rawDlc];
    }
    if (tx) {
        *p++ = ' ';
        *p++ = 'T';
    }
    return std::size_t(p - out);
}

} // namespace candump
