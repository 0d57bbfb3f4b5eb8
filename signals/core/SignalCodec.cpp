#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Bytes 0..7 at p as one integer, byte 0 least significant.
inline uint64_t Little64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

inline void StoreLittle64(uint8_t* p, uint64_t value) {
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    std::memcpy(p, &value, 8);
}

// What a decode reads from: a frame's own bytes, or one shorter than eight
// bytes zero-filled to eight, so that every window of a signal it carries
// lies inside (windows end at their signal's last byte).
inline const uint8_t* Readable(const uint8_t* data, int length, uint8_t (&padded)[8]) {
    if (length >= 8)
        return data;
    std::memset(padded, 0, sizeof padded);
    if (length > 0)
        std::memcpy(padded, data, std::size_t(length));
    return padded;
}

inline int Clamped(int length) {
    return std::clamp(length, 0, MaxPayloadBytes);
}

// A signal on nine bytes: its bits above the window (Intel) or below it
// (Motorola) come from the byte after it. Rare; kept out of the hot loop.
[[gnu::noinline]] uint64_t ExtractNinth(const TSignal& s, const uint8_t* p) {
    const TSignalLayout& l = s.Layout;
    const uint64_t w = Little64(p + l.Byte);
    const uint64_t next = p[l.Byte + 8];
    if (s.Order == TByteOrder::Intel)
        return (w >> l.Shift) | (next << (64 - l.Shift));
    return (__builtin_bswap64(w) << (8 - l.Shift)) | (next >> l.Shift);
}

inline uint64_t Finish(const TSignal& s, uint64_t shifted) {
    uint64_t raw = shifted & s.Layout.Mask;
    if (s.Type == TSignalValueType::Signed && s.Length < 64 && (raw >> (s.Length - 1)) & 1)
        raw |= ~s.Layout.Mask;
    return raw;
}

inline uint64_t Extract(const TSignal& s, const uint8_t* p) {
    const TSignalLayout& l = s.Layout;
    if (l.Ninth) [[unlikely]]
        return Finish(s, ExtractNinth(s, p));
    const uint64_t w = Little64(p + l.Byte);
    return Finish(s, (s.Order == TByteOrder::Intel ? w : __builtin_bswap64(w)) >> l.Shift);
}

// The payloads a frame decode reads from. A frame of at most eight bytes
// carries only signals whose window is its first eight bytes: read as one
// integer of each byte order, once per frame.
struct TShortPayload {
    uint64_t Little, Big;
    TShortPayload(const uint8_t* data, int length) {
        uint8_t padded[8];
        Little = Little64(Readable(data, length, padded));
        Big = __builtin_bswap64(Little);
    }
    uint64_t operator()(const TSignal& s) const {
        return Finish(s, (s.Order == TByteOrder::Intel ? Little : Big) >> s.Layout.Shift);
    }
};

struct TLongPayload {
    const uint8_t* Data;
    uint64_t operator()(const TSignal& s) const { return Extract(s, Data); }
};

inline bool Fits(const TSignal& s, int length) {
    return s.Layout.Valid && s.Layout.BytesNeeded <= length;
}

// Both ends of a range are included; a signal without ranges is selected by no value.
inline bool Selects(const TSignal& s, uint64_t muxValue) {
    for (const TMuxRange& r : s.MuxValues)
        if (muxValue >= r.Low && muxValue <= r.High)
            return true;
    return false;
}

// A message has at most this many multiplexors (the reader enforces it).
constexpr int MaxMuxSlots = 256;
} // namespace

bool PlaceSignal(TSignal& signal) {
    TSignalLayout& l = signal.Layout;
    const int length = signal.Length;
    l.Mask = length >= 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1;
    l.Valid = false;
    l.BytesNeeded = l.Byte = l.Shift = 0;
    l.Ninth = false;
    if (length < 1 || length > 64)
        return false;
    const int first = signal.StartBit / 8;
    if (signal.Order == TByteOrder::Intel) {
        // Bit n is bit n % 8 of byte n / 8; the start bit is the least significant.
        const int lsb = signal.StartBit;
        const int msb = lsb + length - 1;
        if (msb >= 8 * MaxPayloadBytes)
            return false;
        const int last = msb / 8;
        l.Ninth = last - first == 8;
        l.Byte = uint8_t(l.Ninth ? first : std::max(0, last - 7));
        l.Shift = uint8_t(lsb - 8 * l.Byte);
        l.BytesNeeded = uint8_t(last + 1);
    } else {
        // The start bit is the most significant; counted from the top of the
        // payload (0: bit 7 of byte 0, 8: bit 7 of byte 1) the signal runs
        // down through its bits one by one.
        const int top = 8 * first + 7 - signal.StartBit % 8;
        const int bottom = top + length - 1;
        if (bottom >= 8 * MaxPayloadBytes)
            return false;
        const int last = bottom / 8;
        l.Ninth = last - first == 8;
        l.Byte = uint8_t(l.Ninth ? first : std::max(0, last - 7));
        // Read big-endian, the window's first byte holds its top bits.
        l.Shift = uint8_t(l.Ninth ? 7 - bottom % 8 : 63 - (bottom - 8 * l.Byte));
        l.BytesNeeded = uint8_t(last + 1);
    }
    l.Valid = true;
    return true;
}

uint64_t ExtractRaw(const TSignal& signal, const uint8_t* data) {
    if (!signal.Layout.Valid)
        return 0;
    uint8_t padded[8];
    return Extract(signal, Readable(data, signal.Layout.BytesNeeded, padded));
}

// Expects raw as Extract returns it: the Signed case relies on the sign extension, and Float32
// uses the low 32 bits.
double PhysicalOf(const TSignal& signal, uint64_t raw) {
    double value;
    switch (signal.Type) {
    case TSignalValueType::Signed:
        value = double(int64_t(raw));
        break;
    case TSignalValueType::Float32:
        value = double(std::bit_cast<float>(uint32_t(raw)));
        break;
    case TSignalValueType::Float64:
        value = std::bit_cast<double>(raw);
        break;
    default:
        value = double(raw);
    }
    return value * signal.Factor + signal.Offset;
}

namespace {
template <typename TPayload>
int DecodeWith(const TMessage& msg, const TPayload payload, int dlc, TSignalValue* out) {
    const TSignal* sigs = msg.Signals.data();
    // Multiplexor values of this frame, by slot; parents come first, so a
    // slot is always written before a child reads it.
    uint64_t muxValue[MaxMuxSlots];
    bool muxActive[MaxMuxSlots];
    for (int k = 0; k < msg.MuxCount; ++k) {
        const TSignal& s = sigs[msg.DecodeOrder[std::size_t(k)]];
        const int sel = s.Layout.SelectorSlot;
        bool active = Fits(s, dlc) && (sel < 0 || (muxActive[sel] && Selects(s, muxValue[sel])));
        muxActive[k] = active;
        muxValue[k] = active ? payload(s) : 0;
    }
    int n = 0;
    const int count = int(msg.Signals.size());
    for (int i = 0; i < count; ++i) {
        const TSignal& s = sigs[i];
        if (!Fits(s, dlc))
            continue;
        const int sel = s.Layout.SelectorSlot;
        if (sel >= 0 && !(muxActive[sel] && Selects(s, muxValue[sel])))
            continue;
        const uint64_t raw = payload(s);
        out[n].Signal = uint16_t(i);
        out[n].Raw = raw;
        out[n].Phys = PhysicalOf(s, raw);
        ++n;
    }
    return n;
}
} // namespace

int DecodeFrame(const TMessage& msg, const uint8_t* data, int length, TSignalValue* out) {
    const int dlc = Clamped(length);
    if (dlc <= 8)
        return DecodeWith(msg, TShortPayload(data, dlc), dlc, out);
    return DecodeWith(msg, TLongPayload{data}, dlc, out);
}

namespace {
bool Active(const TMessage& msg, int index, const uint8_t* payload, int dlc, int depth) {
    const TSignal& s = msg.Signals[std::size_t(index)];
    if (!Fits(s, dlc) || depth > MaxMuxSlots)
        return false;
    if (s.Layout.SelectorSlot < 0)
        return true;
    const int parent = msg.DecodeOrder[std::size_t(s.Layout.SelectorSlot)];
    return Active(msg, parent, payload, dlc, depth + 1) &&
           Selects(s, Extract(msg.Signals[std::size_t(parent)], payload));
}
} // namespace

bool DecodeSignal(const TMessage& msg, int signalIndex, const uint8_t* data, int length, TSignalValue& out) {
    if (signalIndex < 0 || std::size_t(signalIndex) >= msg.Signals.size())
        return false;
    const int dlc = Clamped(length);
    uint8_t padded[8];
    const uint8_t* payload = Readable(data, dlc, padded);
    if (!Active(msg, signalIndex, payload, dlc, 0))
        return false;
    const TSignal& s = msg.Signals[std::size_t(signalIndex)];
    out.Signal = uint16_t(signalIndex);
    out.Raw = Extract(s, payload);
    out.Phys = PhysicalOf(s, out.Raw);
    return true;
}

// Needs Labels sorted by Raw as unsigned numbers, so a label for -1 is stored as 2^64 - 1 and
// sorts after the positive ones. The pointer returned refers into the signal and lasts only as
// long as its label list is unchanged.
const QString* LabelOf(const TSignal& signal, uint64_t raw) {
    const auto it = std::lower_bound(signal.Labels.begin(), signal.Labels.end(), raw,
                                     [](const TValueLabel& l, uint64_t r) { return l.Raw < r; });
    if (it == signal.Labels.end() || it->Raw != raw)
        return nullptr;
    return &it->Text;
}

int DecimalsOf(const TSignal& signal) {
    constexpr int MaxDecimals = 17;
    const double f = std::fabs(signal.Factor);
    if (!(f > 0) || !std::isfinite(f))
        return 0;
    // A step below one counts only once it has reached a whole digit, so a
    // tiny factor (1e-12) is not taken for a whole number.
    double scaled = f;
    int exact = MaxDecimals;
    for (int d = 0; d < MaxDecimals; ++d) {
        if (scaled >= 0.5 && std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) {
            exact = d;
            break;
        }
        scaled *= 10;
    }
    // A factor such as 100/255 has no short decimal form: one digit below the
    // step's first significant digit shows every step apart without a tail of
    // meaningless digits.
    const int resolving = std::max(0, int(std::ceil(-std::log10(f)))) + 1;
    return exact > 6 ? std::min(exact, resolving) : exact;
}

namespace {
// The raw values an integer signal can hold, as doubles.
void RawLimits(const TSignal& s, double& low, double& high) {
    // 8 bits give -128 to 127 when signed and 0 to 255 otherwise. ldexp also works for 64 bits,
    // where an integer shift would be undefined.
    if (s.IsSigned()) {
        low = -std::ldexp(1.0, s.Length - 1);
        high = std::ldexp(1.0, s.Length - 1) - 1;
    } else {
        low = 0;
        high = std::ldexp(1.0, s.Length) - 1;
    }
}
} // namespace

void DisplayRange(const TSignal& signal, double& low, double& high) {
    if (signal.HasRange()) {
        low = std::min(signal.Minimum, signal.Maximum);
        high = std::max(signal.Minimum, signal.Maximum);
        return;
    }
    double rawLow, rawHigh;
    if (signal.Type == TSignalValueType::Float32) {
        rawLow = -double(std::numeric_limits<float>::max());
        rawHigh = double(std::numeric_limits<float>::max());
    } else if (signal.Type == TSignalValueType::Float64) {
        rawLow = -std::numeric_limits<double>::max();
        rawHigh = std::numeric_limits<double>::max();
    } else {
        RawLimits(signal, rawLow, rawHigh);
    }
    const double a = rawLow * signal.Factor + signal.Offset;
    const double b = rawHigh * signal.Factor + signal.Offset;
    // A negative factor swaps the ends: unsigned 8 bits with factor -0.5 and offset 10 give 10 and
    // -117.5.
    low = std::min(a, b);
    high = std::max(a, b);
}

TEncodedRaw RawOfPhysical(const TSignal& signal, double phys) {
    TEncodedRaw result;
    const double factor = signal.Factor != 0 ? signal.Factor : 1.0;
    const double value = (phys - signal.Offset) / factor;
    if (signal.Type == TSignalValueType::Float32) {
        const double limit = double(std::numeric_limits<float>::max());
        // Clamped before the conversion, because narrowing a double outside the float range is
        // undefined.
        float f = float(std::clamp(value, -limit, limit));
        if (std::isnan(value))
            f = std::numeric_limits<float>::quiet_NaN();
        result.Limited = std::fabs(value) > limit && std::isfinite(value);
        result.Raw = std::bit_cast<uint32_t>(f);
        return result;
    }
    if (signal.Type == TSignalValueType::Float64) {
        result.Raw = std::bit_cast<uint64_t>(value);
        return result;
    }
    double low, high;
    RawLimits(signal, low, high);
    // NaN passes both range comparisons below as false and must not reach the integer cast, so it
    // leaves here with Raw as initialised.
    if (std::isnan(value)) {
        result.Limited = true;
        return result;
    }
    double r = std::round(value);
    if (r < low) {
        r = low;
        result.Limited = true;
    } else if (r > high) {
        r = high;
        result.Limited = true;
    }
    // high is 2^n - 1 rounded to a double; at 64 bits that is 2^64 (or 2^63
    // when signed), one past what the integer holds.
    if (signal.IsSigned()) {
        if (r >= 9223372036854775808.0)
            result.Raw = uint64_t(std::numeric_limits<int64_t>::max());
        else
            result.Raw = uint64_t(int64_t(r));
    } else {
        if (r >= 18446744073709551616.0)
            result.Raw = std::numeric_limits<uint64_t>::max();
        else
            result.Raw = uint64_t(r);
        // From 54 to 63 bits high rounds up to 2^n, one more than fits; the mask brings it back to
        // 2^n - 1.
        if (signal.Length < 64)
            result.Raw = std::min(result.Raw, signal.Layout.Mask);
    }
    return result;
}

void InsertRaw(const TSignal& signal, uint64_t raw, uint8_t* data) {
    const TSignalLayout& l = signal.Layout;
    if (!l.Valid)
        return;
    // The window's bytes that the payload holds; the signal's are among them.
    const int n = std::min(l.Ninth ? 9 : 8, l.BytesNeeded - l.Byte);
    uint8_t window[9] = {};
    std::memcpy(window, data + l.Byte, std::size_t(n));
    uint64_t w = Little64(window);
    uint64_t next = window[8];
    const uint64_t value = raw & l.Mask;
    const bool motorola = signal.Order == TByteOrder::Motorola;
    if (motorola)
        w = __builtin_bswap64(w);
    if (!l.Ninth) {
        const uint64_t mask = l.Mask << l.Shift;
        w = (w & ~mask) | (value << l.Shift);
    } else if (!motorola) {
        // The bits from 64 - Shift on go into the next byte's low bits.
        const unsigned high = 64u - l.Shift;
        w = (w & ~(l.Mask << l.Shift)) | (value << l.Shift);
        next = (next & ~(l.Mask >> high)) | (value >> high);
    } else {
        // The lowest 8 - Shift bits go into the next byte's high bits.
        const unsigned low = 8u - l.Shift;
        w = (w & ~(l.Mask >> low)) | (value >> low);
        next = (next & ~((l.Mask << l.Shift) & 0xFF)) | ((value << l.Shift) & 0xFF);
    }
    if (motorola)
        w = __builtin_bswap64(w);
    StoreLittle64(window, w);
    window[8] = uint8_t(next);
    std::memcpy(data + l.Byte, window, std::size_t(n));
}

TPayloadBits PayloadBitsOf(const TSignal& signal) {
    uint8_t bytes[MaxPayloadBytes] = {};
    InsertRaw(signal, ~uint64_t(0), bytes);
    TPayloadBits bits;
    for (std::size_t k = 0; k < bits.size(); ++k)
        bits[k] = Little64(bytes + 8 * k);
    return bits;
}
