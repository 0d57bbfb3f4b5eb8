#pragma once
// One LED of the bit indicator.

#include "app/core/Colors.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Captions are kept to this many characters.
constexpr int MaxLedCaptionLength = 40;

struct TLedDefinition {
    QString Bezeichnung;
    TColor Farbe = 0;
    uint8_t ByteNr = 0;
    uint8_t BitNr = 0;
    // Bound to a database signal ("Message.Signal"): while it resolves, the
    // LED is lit while the signal is not 0, or, with SignalValue, while it
    // equals that value-table entry (raw). Empty: ByteNr and BitNr decide.
    QString Signal{};
    std::optional<uint64_t> SignalValue{};
};

using TLedDefinitions = std::vector<TLedDefinition>;

// Bit BitNr of data byte ByteNr of a frame of length bytes (up to 64). A
// byte the frame does not carry, or a bit number above 7 (only possible from
// edited state lines), never lights the LED.
constexpr bool LedBitSet(const TLedDefinition& led, const uint8_t* data, int length) {
    return led.ByteNr < length && led.BitNr < 8 && ((data[led.ByteNr] >> led.BitNr) & 1u) != 0;
}

// A bound LED for the signal's raw value.
constexpr bool LedSignalLit(const TLedDefinition& led, uint64_t raw) {
    return led.SignalValue ? raw == *led.SignalValue : raw != 0;
}
