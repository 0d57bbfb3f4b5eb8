#include "logfiles/core/TrcLog.h"

#include "candump/CandumpLine.h"
#include "logfiles/core/TextLogs.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Days from 1899-12-30, where $STARTTIME counts from, to 1970-01-01.
constexpr int64_t DaysTo1970 = 25569;
// Before 2000 a start is taken for none: the offsets are the times.
constexpr int64_t DaysTo2000 = 36526;
constexpr int64_t DayUs = 86'400'000'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of a line; words beyond those that fit are not looked at (no
// line of a frame has that many).
struct TWords {
    static constexpr int Max = 80; // a 64-byte frame needs 73
    QByteArrayView W[Max];
    int Count = 0;

    explicit TWords(QByteArrayView s) {
        qsizetype i = 0;
        while (Count < Max) {
            while (i < s.size() && IsBlank(s[i]))
                ++i;
            if (i == s.size())
                break;
            const qsizetype b = i;
            while (i < s.size() && !IsBlank(s[i]))
                ++i;
            W[Count++] = s.sliced(b, i - b);
        }
    }
};

bool Decimal(QByteArrayView w, uint32_t max, uint32_t& value) {
    if (w.isEmpty() || w.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : w) {
        if (!IsDigit(c))
            return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max)
        return false;
    value = uint32_t(v);
    return true;
}

bool Hex(QByteArrayView w, uint32_t max, uint32_t& value) {
    if (w.isEmpty() || w.size() > 8)
        return false;
    uint64_t v = 0;
    for (char c : w) {
        const int d = candump::HexDigitValue(c);
        if (d < 0)
            return false;
        v = v * 16 + uint64_t(d);
    }
    if (v > max)
        return false;
    value = uint32_t(v);
    return true;
}

// Milliseconds with up to three decimals that count (more are ignored).
bool Offset(QByteArrayView w, int64_t& us) {
    return FixedPoint(w, 13, 3, us);
}

// The identifier: up to four digits standard, more extended.
bool Identifier(QByteArrayView w, uint32_t& id, bool& extended) {
    extended = w.size() > 4;
    return Hex(w, extended ? 0x1FFFFFFF : 0x7FF, id);
}

bool Bytes(const TWords& words, int from, int count, uint8_t* out) {
    if (from + count > words.Count)
        return false;
    for (int k = 0; k < count; ++k) {
        const QByteArrayView w = words.W[from + k];
        uint32_t b;
        if (w.size() != 2 || !Hex(w, 255, b))
            return false;
        out[k] = uint8_t(b);
    }
    return true;
}

bool Bus(QByteArrayView w, uint8_t& channel) {
    uint32_t bus;
    if (!Decimal(w, 256, bus) || bus == 0)
        return false;
    channel = uint8_t(bus - 1);
    return true;
}

TTrcLine Timed(TLogFrame& frame, const TTrcState& state, int64_t offsetUs) {
    if (state.StartUs + offsetUs > MaxLogTimeUs)
        return TTrcLine::Unknown;
    frame.Frame.TimeUs = state.StartUs + offsetUs;
    frame.Timed = true;
    return TTrcLine::Frame;
}

void HeaderLine(QByteArrayView line, TTrcState& state) {
    if (state.Started)
        return; // the header is the lines before the first message
    const auto value = [&](const char* key) -> QByteArrayView {
        const QByteArrayView k(key);
        return line.startsWith(k) ? line.sliced(k.size()).trimmed() : QByteArrayView();
    };
    if (const QByteArrayView v = value(";$FILEVERSION="); !v.isEmpty()) {
        static const struct {
            const char* Text;
            int Version;
            const char* Columns;
        } versions[] = {{"1.0", 10, ""}, {"1.1", 11, ""},        {"1.2", 12, ""},
                        {"1.3", 13, ""}, {"2.0", 20, "NOTIdlD"}, {"2.1", 21, "NOTBIdRLD"}};
        for (const auto& known : versions)
            if (v == QByteArrayView(known.Text)) {
                state.Version = known.Version;
                if (state.Columns[0] == 0)
                    std::strcpy(state.Columns, known.Columns);
            }
    } else if (const QByteArrayView v = value(";$STARTTIME="); !v.isEmpty()) {
        int64_t start;
        if (ParseTrcStart(v, start))
            state.StartUs = start;
    } else if (const QByteArrayView v = value(";$COLUMNS="); !v.isEmpty()) {
        // Letters separated by commas; one that repeats or is unknown
        // leaves the version's own columns.
        char columns[sizeof state.Columns] = {};
        int n = 0;
        for (qsizetype i = 0; i < v.size(); ++i) {
            const char c = v[i];
            if (c == ',' || IsBlank(c))
                continue;
            if (n + 1 >= int(sizeof columns) || !std::strchr("NOTBIdRLlD", c) || std::strchr(columns, c))
                return;
            columns[n++] = c;
        }
        if (std::strchr(columns, 'O') && std::strchr(columns, 'T') && std::strchr(columns, 'I') &&
            std::strchr(columns, 'd') && std::strchr(columns, 'D') &&
            (std::strchr(columns, 'L') != nullptr) != (std::strchr(columns, 'l') != nullptr))
            std::memcpy(state.Columns, columns, sizeof columns);
    }
}

bool IsDirection(QByteArrayView w) {
    return w == "Rx" || w == "Tx";
}

// A type word of version 1.1 on: Rx, Tx, Warng, Error and others that are
// no hexadecimal number (an identifier).
bool IsTypeWord(QByteArrayView w) {
    uint32_t ignored;
    return IsDirection(w) || !Hex(w, 0xFFFFFFFF, ignored);
}

// Versions 1.0 to 1.3, told apart by their words: "N)", the offset, then the
// bus (1.2 on) and the type (1.1 on), the identifier, "-" (1.3), the DLC and
// "RTR", "ERROR" or the bytes.
TTrcLine ParseVersion1(const TWords& words, const TTrcState& state, TLogFrame& frame) {
    if (words.Count < 4 || !words.W[0].endsWith(')'))
        return TTrcLine::Unknown;
    int64_t offsetUs;
    if (!Offset(words.W[1], offsetUs))
        return TTrcLine::Unknown;
    int at = 2;
    uint8_t channel = 0;
    QByteArrayView type = "Rx"; // 1.0 has no direction
    if (IsTypeWord(words.W[2])) {
        type = words.W[at++];
    } else if (words.Count > 4 && IsTypeWord(words.W[3]) && Bus(words.W[2], channel)) {
        at = 3;
        type = words.W[at++];
    }
    if (at + 2 > words.Count)
        return TTrcLine::Unknown;
    const QByteArrayView idWord = words.W[at++];
    if (type == "Warng" || idWord == "FFFFFFFF")
        return TTrcLine::Status;
    if (type == "Error")
        return TTrcLine::ErrorFrame;
    if (!IsDirection(type))
        return TTrcLine::Unknown;
    if (words.W[at] == "-" && state.Version != 10)
        ++at; // the reserved column
    uint32_t id, dlc;
    bool extended;
    if (at >= words.Count || !Identifier(idWord, id, extended) || !Decimal(words.W[at++], 15, dlc))
        return TTrcLine::Unknown;
    const QByteArrayView next = at < words.Count ? words.W[at] : QByteArrayView();
    if (next == "ERROR")
        return TTrcLine::ErrorFrame;
    const bool remote = next == "RTR";
    uint8_t data[8] = {};
    if (!remote && !Bytes(words, at, int(std::min<uint32_t>(dlc, 8)), data))
        return TTrcLine::Unknown;
    frame = TLogFrame{};
    frame.Frame = frames::ClassicFrame(id, extended, remote, uint8_t(dlc), data);
    frame.Frame.Channel = channel;
    if (type == "Tx")
        frame.Frame.Flags |= MsgFlagTx;
    return Timed(frame, state, offsetUs);
}

// Versions 2.0 and 2.1: the columns as the header names them; the data
// column takes the words between those before and those after it.
TTrcLine ParseVersion2(const TWords& words, const TTrcState& state, TLogFrame& frame) {
    const char* const columns = state.Columns;
    const int count = int(std::strlen(columns));
    const int dataAt = int(std::strchr(columns, 'D') - columns);
    const int typeAt = int(std::strchr(columns, 'T') - columns);
    if (typeAt >= words.Count)
        return TTrcLine::Unknown;
    const QByteArrayView type = words.W[typeAt];
    if (type == "ER")
        return TTrcLine::ErrorFrame;
    if (type == "ST" || type == "EC" || type == "EV")
        return TTrcLine::Status;
    static const struct {
        const char* Type;
        uint8_t Flags; // MsgFlagFd and the FD flags, or MsgFlagRemote
    } kinds[] = {{"DT", 0},
                 {"RR", MsgFlagRemote},
                 {"FD", MsgFlagFd},
                 {"FB", MsgFlagFd | MsgFlagBrs},
                 {"FE", MsgFlagFd | MsgFlagEsi},
                 {"BI", MsgFlagFd | MsgFlagBrs | MsgFlagEsi}};
    int kind = -1;
    for (int k = 0; k < 6; ++k)
        if (type == QByteArrayView(kinds[k].Type))
            kind = k;
    const int after = count - dataAt - 1;
    if (kind < 0 || words.Count < count - 1)
        return TTrcLine::Unknown;
    const uint8_t flags = kinds[kind].Flags;
    const bool fd = flags & MsgFlagFd, remote = flags & MsgFlagRemote;
    const int dataWords = words.Count - dataAt - after;
    int64_t offsetUs = 0;
    uint32_t id = 0, size = 0;
    bool extended = false, tx = false, timed = false, identified = false, sized = false;
    uint8_t channel = 0;
    for (int c = 0; c < count; ++c) {
        if (c == dataAt)
            continue;
        const QByteArrayView w = words.W[c < dataAt ? c : words.Count - (count - c)];
        switch (columns[c]) {
        case 'O':
            timed = Offset(w, offsetUs);
            break;
        case 'B':
            if (!Bus(w, channel))
                return TTrcLine::Unknown;
            break;
        case 'I':
            identified = Identifier(w, id, extended);
            break;
        case 'd':
            if (!IsDirection(w))
                return TTrcLine::Unknown;
            tx = w == "Tx";
            break;
        case 'L': // the DLC
            sized = Decimal(w, 15, size);
            break;
        case 'l': // the length in bytes
            sized = Decimal(w, 64, size) && (fd ? frames::IsFdLength(size) : size <= 8);
            if (sized && fd)
                size = frames::CodeOfLength(size);
            break;
        default: // the number, the reserved column
            break;
        }
    }
    if (!timed || !identified || !sized)
        return TTrcLine::Unknown;
    const int bytes = remote ? 0 : frames::LengthOfCode(uint8_t(size), fd);
    uint8_t data[frames::MaxFdLength] = {};
    if (dataWords != bytes || !Bytes(words, dataAt, bytes, data))
        return TTrcLine::Unknown;
    frame = TLogFrame{};
    frame.Frame = fd ? frames::FdFrame(id, extended, flags, uint32_t(bytes), data)
                     : frames::ClassicFrame(id, extended, remote, uint8_t(size), data);
    frame.Frame.Channel = channel;
    if (tx)
        frame.Frame.Flags |= MsgFlagTx;
    return Timed(frame, state, offsetUs);
}

} // namespace

TTrcLine ParseTrcLine(QByteArrayView line, TTrcState& state, TLogFrame& frame) {
    line = line.trimmed();
    if (line.isEmpty())
        return TTrcLine::Header;
    if (line[0] == ';') {
        HeaderLine(line, state);
        return TTrcLine::Header;
    }
    state.Started = true;
    const TWords words(line);
    // Named columns make a trace of version 2, whatever else it says.
    return state.Columns[0] != 0 ? ParseVersion2(words, state, frame) : ParseVersion1(words, state, frame);
}

bool ParseTrcStart(QByteArrayView value, int64_t& epochUs) {
    const qsizetype dot = value.indexOf('.');
    const QByteArrayView whole = dot < 0 ? value : value.first(dot);
    const QByteArrayView fraction = dot < 0 ? QByteArrayView() : value.sliced(dot + 1);
    uint32_t days;
    if (!Decimal(whole, 2'958'465, days)) // up to 9999-12-31
        return false;
    // Fifteen digits are exact in a double; further ones are far below a microsecond.
    double f = 0, scale = 1;
    for (qsizetype i = 0; i < fraction.size(); ++i) {
        if (!IsDigit(fraction[i]))
            return false;
        if (i < 15) {
            f = f * 10 + (fraction[i] - '0');
            scale *= 10;
        }
    }
    int64_t dayUs = int64_t(f / scale * double(DayUs) + 0.5);
    int64_t day = days;
    if (dayUs >= DayUs) {
        dayUs -= DayUs;
        ++day;
    }
    if (day < DaysTo2000) {
        epochUs = 0;
        return true;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    const int64_t ms = LocalMs(date, QTime::fromMSecsSinceStartOfDay(int(dayUs / 1000)));
    epochUs = std::clamp<int64_t>(ms * 1000 + dayUs % 1000, 0, MaxLogTimeUs);
    return true;
}

namespace {

// $STARTTIME for a start at epochMs: the local day and its fraction to
// twelve decimals, within 0.05 us of the millisecond.
QByteArray StartValue(int64_t epochMs) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs);
    const int64_t day = QDate(1899, 12, 30).daysTo(local.date());
    const int64_t ms = local.time().msecsSinceStartOfDay();
    const int64_t frac = (ms * 20'000'000 + 864) / 1728; // ms / 86,400,000 in units of 1e-12
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%012lld", static_cast<long long>(day),
                  static_cast<long long>(frac));
    return text;
}

} // namespace

int64_t TrcStartMs(int64_t firstUs) {
    int64_t ms = firstUs / 1000;
    for (int k = 0; k < 3; ++k, ms -= 3'600'000) {
        int64_t back;
        if (ParseTrcStart(StartValue(ms), back) && back == ms * 1000)
            break;
    }
    return std::max<int64_t>(ms, 0);
}

QByteArray TrcHeader(int64_t startMs) {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(startMs);
    const QByteArray when = start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")).toLatin1();
    return ";$FILEVERSION=2.1\r\n;$STARTTIME=" + StartValue(startMs) +
           "\r\n;$COLUMNS=N,O,T,B,I,d,R,L,D\r\n;\r\n;   Start time: " + when +
           ".0\r\n;   Generated by CAN-Quarvel\r\n"
           ";-------------------------------------------------------------------------------\r\n"
           ";   Message   Time    Type    ID     Rx/Tx\r\n"
           ";   Number    Offset  |  Bus  [hex]  |  Reserved\r\n"
           ";   |         [ms]    |  |    |      |  |  Data Length Code\r\n"
           ";   |         |       |  |    |      |  |  |    Data [hex] ...\r\n"
           ";   |         |       |  |    |      |  |  |    |\r\n"
           ";---+-- ------+------ +- +- --+----- +- +- +--- +- -- -- -- -- -- -- --\r\n";
}

QByteArray TrcFrameLine(uint64_t number, int64_t offsetUs, const TCanFrame& frame) {
    static const char Hex[] = "0123456789ABCDEF";
    const uint8_t fdFlags = frame.Flags & (MsgFlagBrs | MsgFlagEsi);
    const char* type = frame.Remote()          ? "RR"
                       : !frame.Fd()           ? "DT"
                       : fdFlags == MsgFlagBrs ? "FB"
                       : fdFlags == MsgFlagEsi ? "FE"
                       : fdFlags != 0          ? "BI"
                                               : "FD";
    offsetUs = std::clamp<int64_t>(offsetUs, 0, MaxLogTimeUs);
    char time[32], id[16];
    std::snprintf(time, sizeof time, "%lld.%03lld", static_cast<long long>(offsetUs / 1000),
                  static_cast<long long>(offsetUs % 1000));
    std::snprintf(id, sizeof id, frame.Extended() ? "%08X" : "%04X",
                  frame.Id & (frame.Extended() ? 0x1FFFFFFFu : 0x7FFu));
    char buf[320];
    const int length = frame.Remote() ? 0 : std::min<int>(frame.Length, frames::MaxFdLength);
    int n = std::snprintf(buf, 64,
                          length > 0 ? "%7llu %13s %s %-2u %8s %s - %-4u" : "%7llu %13s %s %-2u %8s %s - %u",
                          static_cast<unsigned long long>(number), time, type, unsigned(frame.Channel) + 1,
                          id, frame.Flags & MsgFlagTx ? "Tx" : "Rx", unsigned(frame.Dlc & 0x0F));
    n = std::min(n, 63);
    for (int k = 0; k < length; ++k) {
        buf[n++] = ' ';
        buf[n++] = Hex[frame.Data[k] >> 4];
        buf[n++] = Hex[frame.Data[k] & 0xF];
    }
    return QByteArray(buf, n);
}
