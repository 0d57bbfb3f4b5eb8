/*
 * Converts between frame bytes and signal values in both directions. Decoding loads the payload
 * once into two 64-bit words, one per byte order, then cuts each signal out by its precomputed
 * shift and mask and scales it to a physical value. A multiplexed signal counts only if its chain
 * of selectors is active, which is worked out up front for a whole frame or by climbing the
 * parents for a single signal. Encoding rounds and limits a physical value to a raw one, then
 * merges that into the payload. The layout and decode order of the message must be filled in
 * beforehand.
 */
#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
struct TPayload {
    uint64_t Little = 0; // byte 0 least significant
    uint64_t Big = 0;    // byte 0 most significant
};

// Bytes beyond dlc read as zero and those beyond the eighth are ignored; with dlc 0 data is not
// touched. Bytes 12 34 (hex) with dlc 2 give Little 0x3412 and Big 0x1234000000000000.
TPayload Load(const uint8_t* data, int dlc) {
    uint8_t bytes[8] = {};
    if (dlc > 0)
        std::memcpy(bytes, data, std::size_t(std::min(dlc, 8)));
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return {value, __builtin_bswap64(value)};
}

// Needs a valid layout. Signed values are sign-extended to 64 bits: a 4-bit raw of 0xC has bit 3
// set and becomes 0xFFFFFFFFFFFFFFFC, which is -4. At 64 bits there is nothing left to extend.
inline uint64_t Extract(const TSignal& s, const TPayload& p) {
    const uint64_t word = s.Order == TByteOrder::Intel ? p.Little : p.Big;
    uint64_t raw = (word >> s.Layout.Shift) & s.Layout.Mask;
    if (s.Type == TSignalValueType::Signed && s.Length < 64 && (raw >> (s.Length - 1)) & 1)
        raw |= ~s.Layout.Mask;
    return raw;
}

// A signal reaching past the received bytes is left out instead of being decoded from the zeros
// that Load fills in.
inline bool Fits(const TSignal& s, int dlc) {
    return s.Layout.Valid && s.Layout.BytesNeeded <= dlc;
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

// Reads up to BytesNeeded bytes from data, so the caller must supply that many. Multiplexing is
// not looked at, and an invalid layout gives 0.
uint64_t ExtractRaw(const TSignal& signal, const uint8_t* data) {
    if (!signal.Layout.Valid)
        return 0;
    return Extract(signal, Load(data, signal.Layout.BytesNeeded));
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

// Writes the active signals to out in message order and returns how many. out needs room for as
// many entries as the message has signals.
int DecodeFrame(const TMessage& msg, const uint8_t* data, int dlc, TSignalValue* out) {
    const TPayload payload = Load(data, dlc);
    const TSignal* sigs = msg.Signals.data();
    // Multiplexor values of this frame, by slot; parents come first, so a
    // slot is always written before a child reads it.
    uint64_t muxValue[MaxMuxSlots];
    bool muxActive[MaxMuxSlots];
    // The first MuxCount entries of DecodeOrder are the multiplexors, and the position k in it is
    // the slot that SelectorSlot refers to. A negative slot means the signal depends on no
    // multiplexor.
    for (int k = 0; k < msg.MuxCount; ++k) {
        const TSignal& s = sigs[msg.DecodeOrder[std::size_t(k)]];
        const int sel = s.Layout.SelectorSlot;
        bool active = Fits(s, dlc) && (sel < 0 || (muxActive[sel] && Selects(s, muxValue[sel])));
        muxActive[k] = active;
        // The 0 of an inactive multiplexor is only a filler. Readers test muxActive first,
        // otherwise a child selected by value 0 would show up under a parent that is absent.
        muxValue[k] = active ? Extract(s, payload) : 0;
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
        const uint64_t raw = Extract(s, payload);
        out[n].Signal = uint16_t(i);
        out[n].Raw = raw;
        out[n].Phys = PhysicalOf(s, raw);
        ++n;
    }
    return n;
}

namespace {
// Climbs from the signal to its root multiplexor; each level must fit the frame and be selected by
// its parent. The parent is checked before its value is extracted, and the depth limit ends the
// climb if selectors form a loop.
bool Active(const TMessage& msg, int index, const TPayload& payload, int dlc, int depth) {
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

// Applies the same rules as DecodeFrame to one signal. On false, out is left unchanged.
bool DecodeSignal(const TMessage& msg, int signalIndex, const uint8_t* data, int dlc, TSignalValue& out) {
    if (signalIndex < 0 || std::size_t(signalIndex) >= msg.Signals.size())
        return false;
    const TPayload payload = Load(data, dlc);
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
    const double f = std::fabs(signal.Factor);
    if (!(f > 0) || !std::isfinite(f))
        return 0;
    double scaled = f;
    int exact = 10;
    for (int d = 0; d < 10; ++d) {
        // Repeated multiplication by 10 picks up rounding errors, hence the tolerance. A factor of
        // 0.25 goes 0.25, 2.5, 25 and gives 2 decimals.
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, scaled)) {
            exact = d;
            break;
        }
        scaled *= 10;
    }
    // A factor such as 100/255 has no short decimal form: one digit below the
    // step's first significant digit shows every step apart without a tail of
    // meaningless digits.
    const int resolving = std::max(0, int(std::ceil(-std::log10(f)))) + 1;
    // For 100/255 the search ends above 6 digits, while resolving is ceil(0.41) + 1 = 2, so 2
    // decimals are shown.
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

// Reads and writes all 8 bytes of data whatever the frame length, so the buffer must be that
// large. An invalid layout leaves it unchanged.
void InsertRaw(const TSignal& signal, uint64_t raw, uint8_t* data) {
    if (!signal.Layout.Valid)
        return;
    uint64_t word;
    std::memcpy(&word, data, 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    const bool motorola = signal.Order == TByteOrder::Motorola;
    if (motorola)
        word = __builtin_bswap64(word);
    const uint64_t mask = signal.Layout.Mask << signal.Layout.Shift;
    // Bits of other signals stay, and raw bits beyond the signal's length are cut off, which is
    // what lets a sign-extended negative fit. With shift 4 and mask 0xF, writing -3 into 0xAB
    // gives 0xDB.
    word = (word & ~mask) | ((raw << signal.Layout.Shift) & mask);
    if (motorola)
        word = __builtin_bswap64(word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(data, &word, 8);
}
