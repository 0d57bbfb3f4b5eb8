#include "cli/core/LogFormat.h"

#include "signals/core/SignalCodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {
void AppendHex(std::string& out, uint32_t value, int digits, bool upper) {
    const char* const hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int k = digits - 1; k >= 0; --k)
        out += hex[(value >> (4 * k)) & 0xF];
}

void AppendStamp(std::string& out, int64_t timeUs) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "(%lld.%06lld)", static_cast<long long>(timeUs / 1000000),
                                static_cast<long long>(timeUs % 1000000));
    out.append(text, std::size_t(n));
}

void AppendUtf8(std::string& out, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), std::size_t(bytes.size()));
}

void AppendRaw(std::string& out, const TSignal& signal, uint64_t raw) {
    char text[24];
    const auto r = signal.IsSigned() ? std::to_chars(text, text + sizeof text, int64_t(raw))
                                     : std::to_chars(text, text + sizeof text, raw);
    out.append(text, r.ptr);
}

bool Extended(const TLogFrame& frame) {
    return frame.Msg.Flags & CanMsgExtended;
}
bool Remote(const TLogFrame& frame) {
    return frame.Msg.Flags & CanMsgRemote;
}
int Dlc(const TLogFrame& frame) {
    return int(frame.Msg.Flags & CanMsgDlcMask);
}

int DecimalsOfNumber(double value) {
    value = std::fabs(value);
    for (int d = 0; d < 10; ++d) {
        if (std::fabs(value - std::round(value)) <= 1e-9 * std::max(1.0, value))
            return d;
        value *= 10;
    }
    return 10;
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
    const int decimals = std::max(DecimalsOf(signal), DecimalsOfNumber(signal.Offset));
    auto r = std::to_chars(text, text + sizeof text, phys, std::chars_format::fixed, decimals);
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
    for (const char c : bytes) {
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
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(c));
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

int TFrameFormatter::Decode(const TLogFrame& frame, const TMessage*& msg) {
    msg = FDatabases.Find(frame.Msg.Id, Extended(frame));
    if (!msg || Remote(frame))
        return 0;
    if (FValues.size() < msg->Signals.size())
        FValues.resize(msg->Signals.size());
    return DecodeFrame(*msg, frame.Msg.Data, Dlc(frame), FValues.data());
}

void TFrameFormatter::Human(const TLogFrame& frame, std::string& out) {
    const TMessage* msg = nullptr;
    const int n = Decode(frame, msg);
    if (frame.Timed) { // a receive-log row of the "ID Liste" view has no time
        AppendStamp(out, frame.TimeUs);
        out += ' ';
    }
    AppendHex(out, frame.Msg.Id, Extended(frame) ? 8 : 3, true);
    out += ' ';
    if (msg)
        AppendUtf8(out, msg->Name);
    else
        out += '?';
    if (Remote(frame)) {
        out += "  remote request";
    } else if (!msg) { // the bytes, for an identifier no database knows
        for (int k = 0; k < Dlc(frame) && k < 8; ++k) {
            out += ' ';
            AppendHex(out, frame.Msg.Data[k], 2, true);
        }
    }
    for (int k = 0; k < n; ++k) {
        const TSignalValue& v = FValues[std::size_t(k)];
        const TSignal& sig = msg->Signals[v.Signal];
        out += "  ";
        AppendUtf8(out, sig.Name);
        out += '=';
        out += HumanNumber(sig, v.Raw, v.Phys);
        if (!sig.Unit.isEmpty()) {
            out += ' ';
            AppendUtf8(out, sig.Unit);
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
    out += "{\"id\": ";
    out.append(text, std::to_chars(text, text + sizeof text, frame.Msg.Id).ptr);
    out += Extended(frame) ? ", \"extended\": true, \"dlc\": " : ", \"extended\": false, \"dlc\": ";
    out.append(text, std::to_chars(text, text + sizeof text, unsigned(Dlc(frame))).ptr);
    out += ", \"data\": \"";
    if (!Remote(frame))
        for (int k = 0; k < Dlc(frame) && k < 8; ++k)
            AppendHex(out, frame.Msg.Data[k], 2, false);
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
