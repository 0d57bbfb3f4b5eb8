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

TLine Done(TCanFrame& frame, int64_t timeUs, bool sent) {
    frame.TimeUs = timeUs;
    if (sent)
        frame.Flags |= MsgFlagTx;
    return TLine::Frame;
}

// The one reader of a line, for classic and CAN FD frames.
TLine Parse(std::string_view line, TCanFrame& out, std::string_view& iface) {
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
    std::size_t ifaceStart = start;
    const std::size_t ifaceEnd = start == close + 1 ? start : lastWord(start, ifaceStart);
    if (start == close + 1 || ifaceEnd == ifaceStart)
        return TLine::NoFrame; // no interface name before the frame
    iface = line.substr(ifaceStart, ifaceEnd - ifaceStart);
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
        out = frames::FdFrame(id, extended,
                              uint8_t(((fdFlags & 1) ? MsgFlagBrs : 0) | ((fdFlags & 2) ? MsgFlagEsi : 0)),
                              count, bytes);
        return Done(out, t, sent);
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
        out = frames::ClassicFrame(id, extended, true, rawDlc ? rawDlc : length, nullptr);
        return Done(out, t, sent);
    }
    uint8_t bytes[8] = {};
    uint8_t count = 0;
    if (!ReadBytes(data, 8, bytes, count))
        return TLine::NoFrame;
    if (rawDlc && count != 8)
        return TLine::NoFrame;
    if (error)
        return TLine::ErrorFrame;
    out = frames::ClassicFrame(id, extended, false, rawDlc ? rawDlc : count, bytes);
    return Done(out, t, sent);
}

} // namespace

TLine ParseLine(std::string_view line, TCanFrame& frame) {
    std::string_view iface;
    return Parse(line, frame, iface);
}

TLine ParseLine(std::string_view line, TCanFrame& frame, std::string_view& iface) {
    return Parse(line, frame, iface);
}

std::size_t FormatLine(char* out, std::string_view iface, const TCanFrame& frame) {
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
    const int64_t timeUs = std::clamp<int64_t>(frame.TimeUs, 0, MaxSeconds * 1'000'000 + 999'999);
    const bool tx = frame.Flags & MsgFlagTx;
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
    const bool extended = frame.Extended();
    hex(frame.Id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended ? 8 : 3);
    *p++ = '#';
    if (frame.Fd()) {
        *p++ = '#';
        *p++ = Hex[((frame.Flags & MsgFlagBrs) ? 1 : 0) | ((frame.Flags & MsgFlagEsi) ? 2 : 0)];
        for (int k = 0; k < std::min<int>(frame.Length, 64); ++k) {
            *p++ = Hex[frame.Data[k] >> 4];
            *p++ = Hex[frame.Data[k] & 0xF];
        }
        if (tx) {
            *p++ = ' ';
            *p++ = 'T';
        }
        return std::size_t(p - out);
    }
    const uint8_t rawDlc = frame.Dlc & 0x0F;
    const uint8_t length = std::min<uint8_t>(frame.Length, 8);
    if (frame.Remote()) {
        *p++ = 'R';
        if (length)
            *p++ = char('0' + length);
    } else {
        for (int k = 0; k < length; ++k) {
            *p++ = Hex[frame.Data[k] >> 4];
            *p++ = Hex[frame.Data[k] & 0xF];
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
