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
    const qsizetype dot = s.indexOf('.');
    const QByteArrayView whole = dot < 0 ? s : s.first(dot);
    if (whole.isEmpty() || whole.size() > 10)
        return false;
    int64_t sec = 0;
    for (char c : whole) {
        if (!IsDigit(c))
            return false;
        sec = sec * 10 + (c - '0');
    }
    int64_t frac = 0;
    if (dot >= 0) {
        const QByteArrayView f = s.sliced(dot + 1);
        if (f.isEmpty() || f.size() > 9)
            return false;
        for (qsizetype i = 0; i < f.size(); ++i) {
            if (!IsDigit(f[i]))
                return false;
            if (i < 6)
                frac = frac * 10 + (f[i] - '0');
        }
        for (qsizetype i = f.size(); i < 6; ++i)
            frac *= 10;
    }
    us = sec * 1'000'000 + frac;
    return true;
}

bool StartsWith(QByteArrayView s, const char* word) {
    return s.startsWith(QByteArrayView(word));
}

} // namespace

bool ParseRxLogLine(QByteArrayView line, bool& hasTime, TCanFrame& frame) {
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
    frame = frames::ClassicFrame(id, id > 0x7FF, remote != 0, uint8_t(dlc), data);
    frame.TimeUs = int64_t(ms) * 1000;
    return true;
}

QByteArray RxLogRow(uint32_t timeMs, const TCanFrame& frame) {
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
    return QByteArray(buf, n);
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
    if (channel == "CANFD")
        return TAscLine::CanFd;
    uint32_t channelNumber;
    if (!Number(channel, true, 0xFFFF, channelNumber))
        return TAscLine::Unknown; // statistics, other buses
    QByteArrayView idWord = Word(rest);
    if (idWord == "ErrorFrame")
        return TAscLine::ErrorFrame;
    const bool extended = idWord.endsWith('x');
    if (extended)
        idWord.chop(1);
    uint32_t id;
    if (!Number(idWord, state.Decimal, extended ? 0x1FFFFFFF : 0x7FF, id))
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
        if (!Number(Word(rest), state.Decimal, 15, dlc))
            return TAscLine::Unknown;
        for (uint32_t k = 0; k < std::min<uint32_t>(dlc, 8); ++k) {
            uint32_t b;
            if (!Number(Word(rest), state.Decimal, 255, b))
                return TAscLine::Unknown;
            bytes[k] = uint8_t(b);
        }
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

int64_t LocalMs(const QDate& date, const QTime& time) {
    const QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // A time the clocks skipped when they went forward: with the offset of the day before.
    const int64_t naive = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    return naive - int64_t(QDateTime::fromMSecsSinceEpoch(naive - 86'400'000).offsetFromUtc()) * 1000;
}

} // namespace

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
    char buf[128];
    const bool extended = frame.Extended();
    const bool remote = frame.Remote();
    const bool tx = frame.Flags & MsgFlagTx;
    const unsigned dlc = frame.Dlc & 0x0Fu;
    stampUs = std::clamp<int64_t>(stampUs, 0, MaxLogTimeUs);
    char id[16];
    std::snprintf(id, sizeof id, extended ? "%Xx" : "%X", frame.Id & (extended ? 0x1FFFFFFFu : 0x7FFu));
    int n = std::snprintf(buf, sizeof buf, "%4lld.%06lld %u  %-15s %s   %c %X",
                          (long long)(stampUs / 1'000'000), (long long)(stampUs % 1'000'000),
                          unsigned(frame.Channel) + 1, id, tx ? "Tx" : "Rx", remote ? 'r' : 'd', dlc);
    if (!remote)
        for (unsigned k = 0; k < std::min<unsigned>(frame.Length, 8u); ++k) {
            buf[n++] = ' ';
            buf[n++] = Hex[frame.Data[k] >> 4];
            buf[n++] = Hex[frame.Data[k] & 0xF];
        }
    return QByteArray(buf, n);
}
