#include "cli/core/LogFormat.h"

#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
void AppendHex(std::string& out, uint32_t value, int digits, bool upper) {
    const char* const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int k = digits - 1; k >= 0; --k)
        out += hex[(value >> (4 * k)) & 0xF];
}

// Seconds with all six decimals: "12.345678".
void AppendSeconds(std::string& out, int64_t timeUs) {
    const uint64_t magnitude = timeUs < 0 ? 0 - uint64_t(timeUs) : uint64_t(timeUs);
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%s%llu.%06llu", timeUs < 0 ? "-" : "",
                                static_cast<unsigned long long>(magnitude / 1000000),
                                static_cast<unsigned long long>(magnitude % 1000000));
    out.append(text, std::size_t(n));
}

// C1 controls (U+0080..U+009F, 0xC2 0x80..0x9F in UTF-8): some terminals
// take them as escape sequences.
bool IsC1(const QByteArray& utf8, qsizetype i) {
    return static_cast<unsigned char>(utf8[i]) == 0xC2 && i + 1 < utf8.size() &&
           static_cast<unsigned char>(utf8[i + 1]) >= 0x80 && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
}

// A database's text where output lines are made of it: a line end or a
// terminal control sequence in a unit must not reach the terminal as such.
void AppendPrintable(std::string& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        char esc[8];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(esc, sizeof esc, "\\x%02x", unsigned(c));
            out += esc;
        } else if (IsC1(bytes, i)) {
            std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(static_cast<unsigned char>(bytes[++i])));
            out += esc;
        } else {
            out += char(c);
        }
    }
}

void AppendRaw(std::string& out, const TSignal& signal, uint64_t raw) {
    char text[24];
    const auto r = signal.IsSigned() ? std::to_chars(text, text + sizeof text, int64_t(raw))
                                     : std::to_chars(text, text + sizeof text, raw);
    out.append(text, r.ptr);
}

bool Extended(const TLogFrame& frame) {
    return frame.Frame.Extended();
}
bool Remote(const TLogFrame& frame) {
    return frame.Frame.Remote();
}
// The code of a classic frame (9..15 as the log gives it), the number of
// bytes of an FD frame.
int Dlc(const TLogFrame& frame) {
    return frame.Frame.Fd() ? frame.Frame.Length : frame.Frame.Dlc;
}

// Decimals that show a number to nine significant digits, or fewer where
// it ends sooner: 0.25 two, 1e-12 twelve.
int DecimalsOfNumber(double value) {
    value = std::fabs(value);
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    int d = 0; // ends by the time the scaled value passes 5e8
    while (std::round(value) == 0 || std::fabs(value - std::round(value)) > 1e-9 * value) {
        value *= 10;
        ++d;
    }
    return d;
}

// The decimals a factor's steps need. DecimalsOf serves a display with room
// for ten and takes factors below 1e-8 for whole numbers; beyond that, the
// exact decimals where the factor has a short form, else one digit below
// its first significant one.
int FactorDecimals(const TSignal& signal) {
    const double f = std::fabs(signal.Factor);
    const int display = DecimalsOf(signal);
    if (!(f > 0) || !std::isfinite(f) || (display < 10 && f >= 1e-8))
        return display;
    const int exact = DecimalsOfNumber(f);
    const int significant = exact + int(std::floor(std::log10(f))) + 1;
    return significant <= 6 ? exact : int(std::ceil(-std::log10(f))) + 1;
}
} // namespace

std::string HumanNumber(const TSignal& signal, uint64_t raw, double phys) {
    if (!std::isfinite(phys))
        return std::isnan(phys) ? "nan" : (phys < 0 ? "-inf" : "inf");
    char text[512]; // room for any double in fixed notation
    if (!signal.IsFloat() && signal.Factor == 1 && signal.Offset == 0) { // exact, also beyond 2^53
        const auto r = signal.IsSigned() ? std::to_chars(text, text + sizeof text, int64_t(raw))
                                         : std::to_chars(text, text + sizeof text, raw);
        return std::string(text, r.ptr);
    }
    if (signal.IsFloat()) {
        const auto r = signal.Type == TSignalValueType::Float32 && signal.Factor == 1 && signal.Offset == 0
                           ? std::to_chars(text, text + sizeof text, float(phys))
                           : std::to_chars(text, text + sizeof text, phys);
        return std::string(text, r.ptr);
    }
    const int decimals = std::max(FactorDecimals(signal), DecimalsOfNumber(signal.Offset));
    if (phys == 0)
        return "0";
    std::to_chars_result r;
    if (decimals > 10) {
        // Tiny steps: as many significant digits as those decimals hold at
        // this value's magnitude, in exponent form (5e-12, 1.234e-09).
        const int magnitude = int(std::floor(std::log10(std::fabs(phys))));
        const int digits = std::clamp(decimals + magnitude + 1, 1, 17);
        r = std::to_chars(text, text + sizeof text, phys, std::chars_format::general, digits);
        return std::string(text, r.ptr);
    }
    r = std::to_chars(text, text + sizeof text, phys, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        r = std::to_chars(text, text + sizeof text, phys);
    std::string s(text, r.ptr);
    if (s.find('.') != std::string::npos) { // 2780.00 -> 2780, 0.50 -> 0.5
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

std::string JsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    if (value == 0)
        value = 0; // -0.0 is 0.0
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    std::string s(text, r.ptr);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

void AppendJsonString(std::string& out, const QString& text) {
    out += '"';
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
                out += esc;
            } else if (IsC1(bytes, i)) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(static_cast<unsigned char>(bytes[++i])));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

TFrameFormatter::TFrameFormatter(const TDatabaseSet& databases,
                                 const std::map<QByteArray, TDatabaseSet>* byChannel)
    : FDatabases(databases), FByChannel(byChannel && !byChannel->empty() ? byChannel : nullptr) {}

void TFrameFormatter::SetChannels(const TLogChannels* channels) {
    FChannels = channels;
    std::fill(std::begin(FChannelSets), std::end(FChannelSets), nullptr);
}

const TLogChannel* TFrameFormatter::Channel(uint8_t index) const {
    const TLogChannel* c = FChannels ? FChannels->Find(index) : nullptr;
    return c && !c->Name.isEmpty() ? c : nullptr;
}

const TDatabaseSet& TFrameFormatter::DatabasesOf(uint8_t channel) {
    if (!FByChannel)
        return FDatabases;
    const TDatabaseSet*& set = FChannelSets[channel];
    if (!set) {
        const TLogChannel* c = Channel(channel);
        const auto it = FByChannel->find(c ? c->Name : QByteArray::number(channel + 1));
        set = it == FByChannel->end() ? &FDatabases : &it->second;
    }
    return *set;
}

int TFrameFormatter::Decode(const TLogFrame& frame, const TMessage*& msg) {
    msg = DatabasesOf(frame.Frame.Channel).Find(frame.Frame.Channel, frame.Frame.Id, Extended(frame));
    if (!msg || Remote(frame))
        return 0;
    if (FValues.size() < msg->Signals.size())
        FValues.resize(msg->Signals.size());
    return DecodeFrame(*msg, frame.Frame.Data, frame.Frame.Length, FValues.data());
}

void TFrameFormatter::Human(const TLogFrame& frame, std::string& out) {
    const TMessage* msg = nullptr;
    const int n = Decode(frame, msg);
    if (frame.Timed) { // a receive-log row of the "ID Liste" view has no time
        out += '(';
        AppendSeconds(out, frame.Frame.TimeUs);
        out += ") ";
    }
    AppendHex(out, frame.Frame.Id, Extended(frame) ? 8 : 3, true);
    out += ' ';
    if (msg)
        AppendPrintable(out, msg->Name);
    else
        out += '?';
    if (Remote(frame)) {
        out += "  remote request";
    } else if (!msg) { // the bytes, for an identifier no database knows
        for (int k = 0; k < frame.Frame.Length; ++k) {
            out += ' ';
            AppendHex(out, frame.Frame.Data[k], 2, true);
        }
    }
    for (int k = 0; k < n; ++k) {
        const TSignalValue& v = FValues[std::size_t(k)];
        const TSignal& sig = msg->Signals[v.Signal];
        out += "  ";
        AppendPrintable(out, sig.Name);
        out += '=';
        out += HumanNumber(sig, v.Raw, v.Phys);
        if (!sig.Unit.isEmpty()) {
            out += ' ';
            AppendPrintable(out, sig.Unit);
        }
        if (const QString* label = LabelOf(sig, v.Raw)) {
            out += ' ';
            AppendJsonString(out, *label);
        }
    }
    out += '\n';
}

void TFrameFormatter::Json(const TLogFrame& frame, std::string& out) {
    const TMessage* msg = nullptr;
    const int n = Decode(frame, msg);
    char text[32];
    // The time as text with all its digits: a double would round the last
    // microseconds of a time since 1970.
    out += "{\"time\": ";
    if (frame.Timed)
        AppendSeconds(out, frame.Frame.TimeUs);
    else
        out += "null";
    out += ", \"channel\": ";
    if (const TLogChannel* c = Channel(frame.Frame.Channel))
        AppendJsonString(out, QString::fromUtf8(c->Name));
    else
        out.append(text, std::to_chars(text, text + sizeof text, unsigned(frame.Frame.Channel) + 1).ptr);
    out += ", \"id\": ";
    out.append(text, std::to_chars(text, text + sizeof text, frame.Frame.Id).ptr);
    out += Extended(frame) ? ", \"extended\": true" : ", \"extended\": false";
    out += Remote(frame) ? ", \"remote\": true" : ", \"remote\": false";
    if (frame.Frame.Fd()) {
        out += ", \"fd\": true";
        out += (frame.Frame.Flags & MsgFlagBrs) ? ", \"brs\": true" : ", \"brs\": false";
        out += (frame.Frame.Flags & MsgFlagEsi) ? ", \"esi\": true" : ", \"esi\": false";
    } else {
        out += ", \"fd\": false";
    }
    out += ", \"dlc\": ";
    out.append(text, std::to_chars(text, text + sizeof text, unsigned(Dlc(frame))).ptr);
    out += ", \"data\": \"";
    if (!Remote(frame))
        for (int k = 0; k < frame.Frame.Length; ++k)
            AppendHex(out, frame.Frame.Data[k], 2, false);
    out += "\", \"message\": ";
    if (msg)
        AppendJsonString(out, msg->Name);
    else
        out += "null";
    out += ", \"signals\": {";
    for (int k = 0; k < n; ++k) {
        const TSignalValue& v = FValues[std::size_t(k)];
        const TSignal& sig = msg->Signals[v.Signal];
        if (k > 0)
            out += ", ";
        AppendJsonString(out, sig.Name);
        out += ": {\"raw\": ";
        AppendRaw(out, sig, v.Raw);
        out += ", \"phys\": ";
        out += JsonNumber(v.Phys);
        out += ", \"unit\": ";
        AppendJsonString(out, sig.Unit);
        out += ", \"label\": ";
        if (const QString* label = LabelOf(sig, v.Raw))
            AppendJsonString(out, *label);
        else
            out += "null";
        out += '}';
    }
    out += "}}\n";
}

std::string DatabaseSummary(const TDatabase& database) {
    std::size_t signalCount = 0, multiplexed = 0;
    for (const TMessage& msg : database.Messages) {
        signalCount += msg.Signals.size();
        multiplexed += msg.Multiplexed ? 1 : 0;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%zu messages, %zu signals, %zu multiplexed messages",
                  database.Messages.size(), signalCount, multiplexed);
    return text;
}
