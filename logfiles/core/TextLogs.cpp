#include "logfiles/core/TextLogs.h"

#include "candump/CandumpLine.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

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

// A number in base 16 or 10 up to max.
bool Number(QByteArrayView s, bool decimal, uint32_t max, uint32_t& value) {
    if (s.isEmpty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        const int d = decimal ? (IsDigit(c) ? c - '0' : -1) : candump::HexDigitValue(c);
        if (d < 0)
            return false;
        v = v * (decimal ? 10 : 16) + uint64_t(d);
    }
    if (v > max)
        return false;
    value = uint32_t(v);
    return true;
}

// Splits off the next blank-separated word.
QByteArrayView Word(QByteArrayView& s) {
    qsizetype i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    qsizetype j = i;
    while (j < s.size() && !IsBlank(s[j]))
        ++j;
    const QByteArrayView w = s.sliced(i, j - i);
    s = s.sliced(j);
    return w;
}

// Seconds with up to nine decimals; the first six are the microseconds.
bool Seconds(QByteArrayView s, int64_t& us) {
    return FixedPoint(s, 10, 6, us);
}

bool StartsWith(QByteArrayView s, const char* word) {
    return s.startsWith(QByteArrayView(word));
}

} // namespace

bool ParseRxLogLine(QByteArrayView line, bool& hasTime, TCanFrame& frame) {
    // ID;DLC;D0..D7;Rem.;Zeit;Interval;;[;Kanal;Art;Daten] - Interval and the
    // two fields after it are not needed.
    constexpr int MaxFields = 18;
    QByteArrayView fields[MaxFields];
    int n = 0;
    line = Trimmed(line);
    while (n < MaxFields) {
        const qsizetype semi = line.indexOf(';');
        fields[n++] = semi < 0 ? line : line.first(semi);
        if (semi < 0)
            break;
        line = line.sliced(semi + 1);
    }
    if (n < 11)
        return false;
    uint32_t id, dlc, remote;
    uint8_t data[64] = {};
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
    // A channel beyond the first, the kind of frame (CAN FD frames with all
    // their bytes).
    uint32_t channel = 1, flags = 0;
    if ((n > 15 && !Trimmed(fields[15]).isEmpty() && !Decimal(fields[15], 256, channel)) || channel == 0 ||
        (n > 16 && !Trimmed(fields[16]).isEmpty() && !Decimal(fields[16], 15, flags)))
        return false;
    const bool isFd = flags & 4, extended = (flags & 8) || id > 0x7FF;
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu) || (isFd && remote) || (!isFd && (flags & 3)))
        return false;
    if (isFd) {
        const QByteArrayView hex = n > 17 ? Trimmed(fields[17]) : QByteArrayView();
        if (hex.size() % 2 != 0 || hex.size() / 2 > frames::LengthOfCode(uint8_t(dlc), true))
            return false;
        std::memset(data, 0, sizeof data);
        for (qsizetype k = 0; k < hex.size(); k += 2) {
            const int hi = candump::HexDigitValue(hex[k]), lo = candump::HexDigitValue(hex[k + 1]);
            if (hi < 0 || lo < 0)
                return false;
            data[k / 2] = uint8_t(hi << 4 | lo);
        }
        frame = frames::FdFrame(id, extended,
                                uint8_t(((flags & 1) ? MsgFlagBrs : 0) | ((flags & 2) ? MsgFlagEsi : 0)),
                                frames::LengthOfCode(uint8_t(dlc), true), data);
    } else {
        frame = frames::ClassicFrame(id, extended, remote != 0, uint8_t(dlc), data);
    }
    frame.Channel = uint8_t(channel - 1);
    frame.TimeUs = int64_t(ms) * 1000;
    return true;
}

QByteArray RxLogExtra(const TCanFrame& frame) {
    if (!frame.Fd() && frame.Channel == 0)
        return {};
    const unsigned flags = (frame.Fd() ? 4u : 0u) | ((frame.Flags & MsgFlagBrs) ? 1u : 0u) |
                           ((frame.Flags & MsgFlagEsi) ? 2u : 0u) | (frame.Extended() ? 8u : 0u);
    char buf[160];
    int n = flags ? std::snprintf(buf, sizeof buf, ";%u;%u;", unsigned(frame.Channel) + 1, flags)
                  : std::snprintf(buf, sizeof buf, ";%u;;", unsigned(frame.Channel) + 1);
    static const char Hex[] = "0123456789ABCDEF";
    for (unsigned k = 0; frame.Fd() && k < std::min<unsigned>(frame.Length, 64); ++k) {
        buf[n++] = Hex[frame.Data[k] >> 4];
        buf[n++] = Hex[frame.Data[k] & 0xF];
    }
    return QByteArray(buf, n);
}

QByteArray RxLogRow(uint32_t timeMs, const TCanFrame& frame, bool exchange) {
    // As the receive list writes its "Protokoll" rows.
    // The DLC as it came (the list shows it so), the bytes up to eight.
    const bool remote = frame.Remote();
    const unsigned dlc = frame.Dlc;
    uint8_t d[8] = {};
    for (unsigned k = 0; k < frame.Length && k < 8; ++k)
        d[k] = frame.Data[k];
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, "%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;;;", frame.Id, dlc,
                                d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], remote ? 1u : 0u, timeMs);
    const QByteArray extra = RxLogExtra(frame);
    if (!extra.isEmpty())
        return QByteArray(buf, n) + extra;
    // Exchanged: exactly the header's thirteen fields.
    return QByteArray(buf, exchange ? n - 2 : n);
}

namespace {

// A line that does not begin with a stamp.
TAscLine AscHeaderLine(QByteArrayView rest, TAscState& state) {
    if (StartsWith(rest, "date ") || StartsWith(rest, "Begin Triggerblock")) {
        const bool trigger = rest[0] == 'B';
        int64_t start;
        if (!state.Started && (trigger || !state.TriggerDated) &&
            ParseAscDate(rest.sliced(trigger ? 18 : 5), start)) {
            state.OriginUs = start;
            state.TriggerDated = trigger;
        }
        return TAscLine::Header;
    }
    if (rest.isEmpty() || StartsWith(rest, "//") || StartsWith(rest, "End TriggerBlock") ||
        StartsWith(rest, "End Triggerblock") || rest == "internal events logged" ||
        rest == "no internal events logged")
        return TAscLine::Header;
    if (StartsWith(rest, "base ")) {
        QByteArrayView words = rest;
        Word(words);
        const QByteArrayView base = Word(words);
        if (base != "hex" && base != "dec")
            return TAscLine::Unknown;
        state.Decimal = base == "dec";
        if (Word(words) == "timestamps")
            state.Relative = Word(words) == "relative";
        return TAscLine::Header;
    }
    return TAscLine::Unknown;
}

} // namespace

namespace {

// An identifier word, "x" at the end for an extended one.
bool AscIdentifier(QByteArrayView word, bool decimal, uint32_t& id, bool& extended) {
    extended = word.endsWith('x');
    if (extended)
        word.chop(1);
    return Number(word, decimal, extended ? 0x1FFFFFFF : 0x7FF, id);
}

// count bytes in the trace's base.
bool AscBytes(QByteArrayView& rest, bool decimal, uint32_t count, uint8_t* bytes) {
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t b;
        if (!Number(Word(rest), decimal, 255, b))
            return false;
        bytes[k] = uint8_t(b);
    }
    return true;
}

// "BRS ESI DLC length": 0 or 1 twice, the code in the trace's base, the
// length in decimal.
bool AscFdFields(QByteArrayView& rest, bool decimal, uint32_t& brs, uint32_t& esi, uint32_t& dlc,
                 uint32_t& length) {
    QByteArrayView r = rest;
    if (!Decimal(Word(r), 1, brs) || !Decimal(Word(r), 1, esi) || !Number(Word(r), decimal, 15, dlc) ||
        !Decimal(Word(r), 64, length))
        return false;
    rest = r;
    return true;
}

// The rest of a "CANFD" line after its stamp: channel, Rx or Tx,
// identifier, an optional symbolic name, BRS, ESI, DLC, length, the bytes,
// then message duration, length in bits and the flags (hex: 0x1000 an FD
// frame, 0x10 a remote frame; without them an FD frame) and fields that
// are not needed. A line without the FD flag is a classic frame on an FD
// channel.
TAscLine AscFdLine(QByteArrayView rest, const TAscState& state, int64_t t, TLogFrame& frame) {
    uint32_t channelNumber, id;
    bool extended;
    if (!Number(Word(rest), true, 0xFFFF, channelNumber))
        return TAscLine::Unknown;
    const QByteArrayView dir = Word(rest);
    const QByteArrayView idWord = Word(rest);
    if (dir == "ErrorFrame" || idWord == "ErrorFrame")
        return TAscLine::ErrorFrame;
    if ((dir != "Rx" && dir != "Tx") || !AscIdentifier(idWord, state.Decimal, id, extended))
        return TAscLine::Unknown;
    uint32_t brs, esi, dlc, length;
    if (!AscFdFields(rest, state.Decimal, brs, esi, dlc, length)) {
        Word(rest); // a symbolic name
        if (!AscFdFields(rest, state.Decimal, brs, esi, dlc, length))
            return TAscLine::Unknown;
    }
    uint8_t bytes[64] = {};
    if (!AscBytes(rest, state.Decimal, length, bytes))
        return TAscLine::Unknown;
    uint32_t flags = 0x1000; // without the fields: an FD frame
    uint32_t duration, bits, given;
    if (Decimal(Word(rest), 0xFFFFFFFF, duration) && Decimal(Word(rest), 0xFFFFFFFF, bits) &&
        Number(Word(rest), false, 0xFFFFFFFF, given))
        flags = given;
    if (state.OriginUs + t > MaxLogTimeUs)
        return TAscLine::Unknown;
    frame = TLogFrame{};
    if (flags & 0x1000) {
        if (length > frames::LengthOfCode(uint8_t(dlc), true))
            return TAscLine::Unknown;
        frame.Frame = frames::FdFrame(id, extended, uint8_t((brs ? MsgFlagBrs : 0) | (esi ? MsgFlagEsi : 0)),
                                      frames::LengthOfCode(uint8_t(dlc), true), bytes);
    } else {
        const bool remote = flags & 0x10;
        if (length != (remote ? 0u : frames::LengthOfCode(uint8_t(dlc), false)))
            return TAscLine::Unknown;
        frame.Frame = frames::ClassicFrame(id, extended, remote, uint8_t(dlc), bytes);
    }
    frame.Frame.TimeUs = state.OriginUs + t;
    frame.Frame.Channel = uint8_t(std::clamp<uint32_t>(channelNumber, 1, 256) - 1); // counted from 1
    if (dir == "Tx")
        frame.Frame.Flags |= MsgFlagTx;
    return TAscLine::Frame;
}

} // namespace

TAscLine ParseAscLine(QByteArrayView line, TAscState& state, TLogFrame& frame) {
    QByteArrayView rest = Trimmed(line);
    if (rest.isEmpty() || !IsDigit(rest[0])) // no stamp: a header line or none
        return AscHeaderLine(rest, state);
    int64_t t = 0;
    if (!Seconds(Word(rest), t))
        return TAscLine::Unknown;
    if (state.Relative) // stays far from overflow, and beyond any time a frame may have
        t = std::min(t + state.StampUs, MaxLogTimeUs + 1);
    state.StampUs = t;
    if (Trimmed(rest) == "Start of measurement")
        return TAscLine::Header;
    const QByteArrayView channel = Word(rest);
    if (channel == "CANFD") {
        const TAscLine kind = AscFdLine(rest, state, t, frame);
        state.Started = state.Started || kind == TAscLine::Frame;
        return kind;
    }
    uint32_t channelNumber;
    if (!Number(channel, true, 0xFFFF, channelNumber))
        return TAscLine::Unknown; // statistics, other buses
    QByteArrayView idWord = Word(rest);
    if (idWord == "ErrorFrame")
        return TAscLine::ErrorFrame;
    uint32_t id;
    bool extended;
    if (!AscIdentifier(idWord, state.Decimal, id, extended))
        return TAscLine::Unknown;
    const QByteArrayView dir = Word(rest);
    if (dir != "Rx" && dir != "Tx")
        return TAscLine::Unknown;
    const QByteArrayView kind = Word(rest);
    uint32_t dlc = 0;
    uint8_t bytes[8] = {};
    if (kind == "r") {
        // An optional DLC; what follows ("Length = .. BitCount = ..") is not needed.
        QByteArrayView after = rest;
        if (Number(Word(after), state.Decimal, 15, dlc))
            rest = after;
    } else if (kind == "d") {
        if (!Number(Word(rest), state.Decimal, 15, dlc) ||
            !AscBytes(rest, state.Decimal, std::min<uint32_t>(dlc, 8), bytes))
            return TAscLine::Unknown;
    } else {
        return TAscLine::Unknown;
    }
    if (state.OriginUs + t > MaxLogTimeUs)
        return TAscLine::Unknown;
    state.Started = true;
    frame = TLogFrame{};
    frame.Frame = frames::ClassicFrame(id, extended, kind == "r", uint8_t(dlc), bytes);
    frame.Frame.TimeUs = state.OriginUs + t;
    frame.Frame.Channel = uint8_t(std::clamp<uint32_t>(channelNumber, 1, 256) - 1); // counted from 1
    if (dir == "Tx")
        frame.Frame.Flags |= MsgFlagTx;
    return TAscLine::Frame;
}

namespace {

const char* const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int MonthOf(QByteArrayView word) {
    for (int m = 0; m < 12; ++m)
        if (word.compare(QByteArrayView(Months[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    // German names where they differ, as a German measurement tool writes them.
    static const struct {
        const char* Name;
        int Month;
    } german[] = {{"M\xc3\xa4r", 3}, {"M\xe4r", 3}, {"Mrz", 3}, {"Mai", 5}, {"Okt", 10}, {"Dez", 12}};
    for (const auto& g : german)
        if (word.compare(QByteArrayView(g.Name), Qt::CaseInsensitive) == 0)
            return g.Month;
    return 0;
}

// "h:m:s" or "h:m:s.fraction"; the fraction's first six digits are the microseconds.
bool ClockTime(QByteArrayView word, int& h, int& m, int& s, int64_t& us) {
    int parts[3] = {};
    int part = 0, digits = 0;
    qsizetype i = 0;
    for (; i < word.size() && word[i] != '.'; ++i) {
        if (word[i] == ':') {
            if (digits == 0 || ++part > 2)
                return false;
            digits = 0;
        } else if (IsDigit(word[i]) && digits < 2) {
            parts[part] = parts[part] * 10 + (word[i] - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (part != 2 || digits == 0)
        return false;
    us = 0;
    if (i < word.size()) {
        const QByteArrayView f = word.sliced(i + 1);
        if (f.isEmpty() || f.size() > 9)
            return false;
        for (qsizetype k = 0; k < 6; ++k) {
            if (k < f.size() && !IsDigit(f[k]))
                return false;
            us = us * 10 + (k < f.size() ? f[k] - '0' : 0);
        }
        for (qsizetype k = 6; k < f.size(); ++k)
            if (!IsDigit(f[k]))
                return false;
    }
    h = parts[0], m = parts[1], s = parts[2];
    return true;
}

} // namespace

int64_t LocalMs(const QDate& date, const QTime& time) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // A time the clocks skipped when they went forward: with the offset of the day before.
    const int64_t naive = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return naive - int64_t(QDateTime::fromMSecsSinceEpoch(naive - 86'400'000).offsetFromUtc()) * 1000;
}

bool ParseAscDate(QByteArrayView text, int64_t& epochUs) {
    QByteArrayView rest = text;
    QByteArrayView word = Word(rest);
    int month = MonthOf(word);
    if (month == 0) { // the weekday
        word = Word(rest);
        month = MonthOf(word);
        if (month == 0)
            return false;
    }
    uint32_t day = 0, year = 0;
    if (!Decimal(Word(rest), 31, day))
        return false;
    int h, m, s;
    int64_t us;
    if (!ClockTime(Word(rest), h, m, s, us))
        return false;
    word = Word(rest);
    const bool am = word.compare(QByteArrayView("AM"), Qt::CaseInsensitive) == 0;
    const bool pm = word.compare(QByteArrayView("PM"), Qt::CaseInsensitive) == 0;
    if (am || pm) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (pm ? 12 : 0);
        word = Word(rest);
    }
    if (!Decimal(word, 9999, year) || !Trimmed(rest).isEmpty())
        return false;
    const QDate date(int(year), month, int(day));
    const QTime time(h, m, s);
    if (!date.isValid() || !time.isValid())
        return false;
    epochUs = std::max<int64_t>(LocalMs(date, time), 0) * 1000 + us;
    return true;
}

QByteArray AscDate(int64_t epochMs) {
    // English names whatever the locale: the tools that read traces expect them.
    return QLocale::c()
        .toString(QDateTime::fromMSecsSinceEpoch(epochMs), QStringLiteral("ddd MMM dd hh:mm:ss.zzz AP yyyy"))
        .toLatin1();
}

int64_t AscStartMs(int64_t firstUs) {
    int64_t ms = firstUs / 1000;
    for (int k = 0; k < 3; ++k, ms -= 3'600'000) {
        int64_t back;
        if (ParseAscDate(AscDate(ms), back) && back == ms * 1000)
            break;
    }
    return std::max<int64_t>(ms, 0);
}

QByteArray AscHeader(int64_t startMs) {
    const QByteArray d = AscDate(startMs);
    return "date " + d + "\nbase hex  timestamps absolute\nno internal events logged\nBegin Triggerblock " +
           d + "\n   0.000000 Start of measurement\n";
}

QByteArray AscFooter() {
    return "End TriggerBlock\n";
}

QByteArray AscFrameLine(int64_t stampUs, const TCanFrame& frame) {
    static const char Hex[] = "0123456789ABCDEF";
    char buf[512];
    const bool extended = frame.Extended();
    const bool remote = frame.Remote();
    const bool tx = frame.Flags & MsgFlagTx;
    const unsigned dlc = frame.Dlc & 0x0Fu;
    stampUs = std::clamp<int64_t>(stampUs, 0, MaxLogTimeUs);
    char id[16];
    std::snprintf(id, sizeof id, extended ? "%Xx" : "%X", frame.Id & (extended ? 0x1FFFFFFFu : 0x7FFu));
    const auto bytes = [&](int n, unsigned count) {
        for (unsigned k = 0; k < count; ++k) {
            buf[n++] = ' ';
            buf[n++] = Hex[frame.Data[k] >> 4];
            buf[n++] = Hex[frame.Data[k] & 0xF];
        }
        return n;
    };
    if (frame.Fd()) {
        // As the tools that write FD traces lay the line out: an empty
        // symbolic name, duration and bit count unknown (0), the flags.
        const bool brs = frame.Flags & MsgFlagBrs, esi = frame.Flags & MsgFlagEsi;
        const unsigned length = std::min<unsigned>(frame.Length, 64);
        int n = std::snprintf(buf, sizeof buf, "%4lld.%06lld CANFD %3u %-4s %8s  %32s %u %u %x %2u",
                              (long long)(stampUs / 1'000'000), (long long)(stampUs % 1'000'000),
                              unsigned(frame.Channel) + 1, tx ? "Tx" : "Rx", id, "", brs ? 1u : 0u,
                              esi ? 1u : 0u, dlc, length);
        n = bytes(n, length);
        const unsigned flags = 0x1000u | (brs ? 0x2000u : 0) | (esi ? 0x4000u : 0);
        n += std::snprintf(buf + n, sizeof buf - std::size_t(n), " %8u %4u %8X %8u %8u %8u %8u %8u", 0u, 0u,
                           flags, 0u, 0u, 0u, 0u, 0u);
        return QByteArray(buf, n);
    }
    int n = std::snprintf(buf, sizeof buf, "%4lld.%06lld %u  %-15s %s   %c %X",
                          (long long)(stampUs / 1'000'000), (long long)(stampUs % 1'000'000),
                          unsigned(frame.Channel) + 1, id, tx ? "Tx" : "Rx", remote ? 'r' : 'd', dlc);
    if (!remote)
        n = bytes(n, std::min<unsigned>(frame.Length, 8u));
    return QByteArray(buf, n);
}

bool FixedPoint(QByteArrayView text, int maxWholeDigits, int keptDecimals, int64_t& value) {
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    if (whole.isEmpty() || whole.size() > maxWholeDigits)
        return false;
    int64_t units = 0;
    for (char c : whole) {
        if (c < '0' || c > '9')
            return false;
        units = units * 10 + (c - '0');
    }
    int64_t frac = 0;
    const QByteArrayView f = dot < 0 ? QByteArrayView() : text.sliced(dot + 1);
    if (dot >= 0 && (f.isEmpty() || f.size() > 9))
        return false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        if (f[i] < '0' || f[i] > '9')
            return false;
        if (i < keptDecimals)
            frac = frac * 10 + (f[i] - '0');
    }
    for (qsizetype i = f.size(); i < keptDecimals; ++i)
        frac *= 10;
    for (int i = 0; i < keptDecimals; ++i)
        units *= 10;
    value = units + frac;
    return true;
}
