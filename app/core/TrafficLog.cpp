#include "app/core/TrafficLog.h"

#include "app/core/FileErrors.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t MaxStampSeconds = 0xFFFFFFFF;
// A line longer than this is no frame of either kind; it is skipped.
constexpr qsizetype MaxLineLength = 4096;
constexpr qint64 ChunkSize = 1 << 20;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView Trimmed(QByteArrayView s) {
    while (!s.isEmpty() && IsBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && IsBlank(s.back()))
        s.chop(1);
    return s;
}

void SetFrame(TCanMsg& msg, uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data) {
    msg = TCanMsg{};
    msg.Id = id;
    msg.Flags =
        uint8_t((dlc & CanMsgDlcMask) | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0));
    if (!remote && data)
        std::memcpy(msg.Data, data, std::min<uint8_t>(dlc, 8));
}

// "sec.frac": at most MaxStampSeconds whole seconds; the fraction's first
// six digits are the microseconds.
bool ParseStamp(QByteArrayView stamp, int64_t& timeUs) {
    const qsizetype dot = stamp.indexOf('.');
    if (dot <= 0 || dot + 1 == stamp.size())
        return false;
    for (qsizetype i = 0; i < stamp.size(); ++i)
        if (i != dot && !IsDigit(stamp[i]))
            return false;
    qsizetype lead = 0;
    while (lead + 1 < dot && stamp[lead] == '0')
        ++lead;
    if (dot - lead > 10)
        return false;
    int64_t sec = 0;
    for (qsizetype i = lead; i < dot; ++i)
        sec = sec * 10 + (stamp[i] - '0');
    if (sec > MaxStampSeconds)
        return false;
    int64_t usec = 0;
    for (qsizetype i = 0; i < 6; ++i) {
        const qsizetype at = dot + 1 + i;
        usec = usec * 10 + (at < stamp.size() ? stamp[at] - '0' : 0);
    }
    timeUs = sec * 1'000'000 + usec;
    return true;
}

// A decimal field "%u" up to max.
bool Decimal(QByteArrayView field, uint32_t max, uint32_t& value) {
    field = Trimmed(field);
    if (field.isEmpty() || field.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : field) {
        if (!IsDigit(c))
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max)
        return false;
    value = uint32_t(v);
    return true;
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

bool ParseCandumpLine(QByteArrayView line, int64_t& timeUs, TCanMsg& msg) {
    line = Trimmed(line);
    if (line.isEmpty() || line.front() != '(')
        return false;
    const qsizetype close = line.indexOf(')');
    if (close < 0)
        return false;
    int64_t t = 0;
    if (!ParseStamp(line.sliced(1, close - 1), t))
        return false;

    // The frame is the last word of the line, after the interface name.
    qsizetype start = line.size();
    while (start > close + 1 && !IsBlank(line[start - 1]))
        --start;
    if (start == close + 1)
        return false; // no interface name before the frame
    const QByteArrayView frame = line.sliced(start);
    const qsizetype hash = frame.indexOf('#');
    if (hash != 3 && hash != 8)
        return false;
    uint32_t id = 0;
    for (qsizetype k = 0; k < hash; ++k) {
        const int h = HexDigitValue(frame[k]);
        if (h < 0)
            return false;
        id = (id << 4) | uint32_t(h);
    }
    const bool extended = hash == 8;
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu))
        return false;
    const QByteArrayView data = frame.sliced(hash + 1);
    if (!data.isEmpty() && (data[0] == 'R' || data[0] == 'r')) {
        if (data.size() > 2 || (data.size() == 2 && (data[1] < '0' || data[1] > '8')))
            return false;
        SetFrame(msg, id, extended, true, data.size() == 2 ? uint8_t(data[1] - '0') : 0, nullptr);
        timeUs = t;
        return true;
    }
    uint8_t bytes[8] = {};
    uint8_t count = 0;
    for (qsizetype k = 0; k < data.size();) {
        if (count > 0 && data[k] == '.' && k + 1 < data.size())
            ++k;
        if (count == 8 || k + 1 >= data.size())
            return false;
        const int hi = HexDigitValue(data[k]), lo = HexDigitValue(data[k + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[count++] = uint8_t(hi << 4 | lo);
        k += 2;
    }
    SetFrame(msg, id, extended, false, count, bytes);
    timeUs = t;
    return true;
}

bool ParseRxLogLine(QByteArrayView line, int64_t& timeUs, bool& hasTime, TCanMsg& msg) {
    // ID;DLC;D0..D7;Rem.;Zeit;Interval[;;] - the fields after Zeit are not needed.
    QByteArrayView fields[12];
    int n = 0;
    line = Trimmed(line);
    while (n < 12) {
        const qsizetype semi = line.indexOf(';');
        fields[n++] = semi < 0 ? line : line.first(semi);
        if (semi < 0)
            break;
        line = line.sliced(semi + 1);
    }
    if (n < 11)
        return false;
    uint32_t id, dlc, remote;
    uint8_t data[8];
    if (!Decimal(fields[0], 0x1FFFFFFF, id) || !Decimal(fields[1], 15, dlc) ||
        !Decimal(fields[10], 1, remote))
        return false;
    for (int k = 0; k < 8; ++k) {
        uint32_t b;
        if (!Decimal(fields[2 + k], 255, b))
            return false;
        data[k] = uint8_t(b);
    }
    hasTime = n > 11 && !Trimmed(fields[11]).isEmpty();
    uint32_t ms = 0;
    if (hasTime && !Decimal(fields[11], 0xFFFFFFFF, ms))
        return false;
    timeUs = int64_t(ms) * 1000;
    SetFrame(msg, id, id > 0x7FF, remote != 0, uint8_t(dlc), data);
    return true;
}

QByteArray CandumpLineOf(uint32_t timeMs, uint32_t id, uint8_t flags, uint8_t dlc, const uint8_t* data) {
    const bool extended = (flags & 0x10) || id > 0x7FF;
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, extended ? "(%010u.%06u) can0 %08X#" : "(%010u.%06u) can0 %03X#",
                          timeMs / 1000, (timeMs % 1000) * 1000, id & (extended ? 0x1FFFFFFFu : 0x7FFu));
    if (flags & 0x20) {
        n += dlc ? std::snprintf(buf + n, sizeof buf - n, "R%u", unsigned(std::min<uint8_t>(dlc, 8)))
                 : std::snprintf(buf + n, sizeof buf - n, "R");
    } else {
        for (int k = 0; k < std::min<int>(dlc, 8); ++k)
            n += std::snprintf(buf + n, sizeof buf - n, "%02X", data[k]);
    }
    return QByteArray(buf, n);
}

namespace {

class TLogCollector {
public:
    explicit TLogCollector(TTrafficLog& log) : FLog(log) {}

    void Line(QByteArrayView line) {
        ++FLog.Lines;
        const QByteArrayView text = Trimmed(line);
        if (text.isEmpty())
            return;
        int64_t t = 0;
        bool hasTime = true;
        TCanMsg msg;
        bool ok;
        if (text.front() == '(') {
            ok = ParseCandumpLine(text, t, msg);
        } else {
            if (text.startsWith("ID;"))
                return; // the receive log's header
            ok = ParseRxLogLine(text, t, hasTime, msg);
        }
        if (!ok) {
            ++FLog.Skipped;
            return;
        }
        if (!FStarted) {
            FStarted = true;
            FFirstUs = t;
        }
        // Stamps count from the first frame and never go back.
        int64_t rel = hasTime ? t - FFirstUs : FLastUs;
        rel = std::max(rel, FLastUs);
        FLastUs = rel;
        msg.TimeSec = uint32_t(rel / 1'000'000);
        msg.TimeUSec = uint32_t(rel % 1'000'000);
        FLog.Frames.push_back(msg);
    }
    void Skip() {
        ++FLog.Lines;
        ++FLog.Skipped;
    }

private:
    TTrafficLog& FLog;
    bool FStarted = false;
    int64_t FFirstUs = 0;
    int64_t FLastUs = 0;
};

} // namespace

TTrafficLog ReadTrafficLog(const QString& path, const std::function<bool(int64_t, int64_t)>& progress) {
    TTrafficLog log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log.Error = FileErrorReason(file);
        return log;
    }
    const int64_t total = file.size();
    // A candump line is some 40 bytes; reserving avoids most regrowth.
    log.Frames.reserve(std::size_t(std::clamp<int64_t>(total / 40, 0, 50'000'000)));
    TLogCollector collect(log);
    QByteArray pending; // the start of a line that goes on in the next chunk
    bool overlong = false;
    int64_t done = 0;
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), ChunkSize);
        if (got < 0) {
            log.Error = FileErrorReason(file);
            break;
        }
        if (got == 0)
            break;
        done += got;
        QByteArrayView rest(chunk.constData(), got);
        for (qsizetype nl; (nl = rest.indexOf('\n')) >= 0; rest = rest.sliced(nl + 1)) {
            if (overlong) {
                overlong = false;
                collect.Skip();
            } else if (!pending.isEmpty()) {
                pending.append(rest.first(nl));
                if (pending.size() > MaxLineLength)
                    collect.Skip();
                else
                    collect.Line(pending);
                pending.clear();
            } else {
                collect.Line(rest.first(nl));
            }
        }
        if (!overlong) {
            pending.append(rest);
            if (pending.size() > MaxLineLength) {
                overlong = true;
                pending.clear();
            }
        }
        if (progress && !progress(done, total)) {
            log.Cancelled = true;
            return log;
        }
    }
    if (overlong)
        collect.Skip();
    else if (!pending.isEmpty())
        collect.Line(pending);
    log.Frames.shrink_to_fit();
    return log;
}
