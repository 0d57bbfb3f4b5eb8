#include "candump/CandumpLine.h"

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

void SetFrame(TCanMsg& msg, uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    msg = TCanMsg{};
    msg.Id = id;
    msg.Flags = uint8_t(dlc | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0));
    if (!remote)
        std::memcpy(msg.Data, data, dlc);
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

TLine ParseLine(std::string_view line, int64_t& timeUs, TCanMsg& msg) {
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

    // The frame is the last word, after the interface name.
    std::size_t start = end;
    while (start > close + 1 && !IsBlank(line[start - 1]))
        --start;
    std::size_t ifaceEnd = start;
    while (ifaceEnd > close + 1 && IsBlank(line[ifaceEnd - 1]))
        --ifaceEnd;
    if (ifaceEnd == close + 1 || start == close + 1)
        return TLine::NoFrame; // no interface name before the frame
    const std::string_view frame = line.substr(start, end - start);
    const std::size_t hash = frame.find('#');
    if (hash != 3 && hash != 8)
        return TLine::NoFrame; // no identifier of 3 or 8 digits (or a CAN FD frame's "##")
    uint32_t id = 0;
    for (std::size_t k = 0; k < hash; ++k) {
        const int h = HexDigitValue(frame[k]);
        if (h < 0)
            return TLine::NoFrame;
        id = (id << 4) | uint32_t(h);
    }
    const bool extended = hash == 8;
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu))
        return TLine::NoFrame; // an identifier beyond its width is not this log's
    const std::string_view data = frame.substr(hash + 1);
    if (!data.empty() && (data[0] == 'R' || data[0] == 'r')) {
        if (data.size() > 2 || (data.size() == 2 && (data[1] < '0' || data[1] > '8')))
            return TLine::NoFrame;
        SetFrame(msg, id, extended, true, data.size() == 2 ? uint8_t(data[1] - '0') : 0, nullptr);
        timeUs = t;
        return TLine::Frame;
    }
    uint8_t bytes[8] = {};
    uint8_t count = 0;
    for (std::size_t k = 0; k < data.size();) {
        if (count > 0 && data[k] == '.' && k + 1 < data.size())
            ++k;
        if (count == 8 || k + 1 >= data.size())
            return TLine::NoFrame;
        const int hi = HexDigitValue(data[k]), lo = HexDigitValue(data[k + 1]);
        if (hi < 0 || lo < 0)
            return TLine::NoFrame;
        bytes[count++] = uint8_t(hi << 4 | lo);
        k += 2;
    }
    SetFrame(msg, id, extended, false, count, bytes);
    timeUs = t;
    return TLine::Frame;
}

std::size_t FormatLine(char* out, int64_t timeUs, std::string_view iface, const TCanMsg& msg) {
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
    const uint8_t dlc = std::min<uint8_t>(msg.Flags & CanMsgDlcMask, 8);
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
    return std::size_t(p - out);
}

} // namespace candump
