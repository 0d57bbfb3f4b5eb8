#pragma once
// Decoding and encoding of a message's signals. Decoding allocates nothing
// and does no string work: it runs for every received frame.

#include "signals/core/SignalDatabase.h"

#include <array>
#include <cstdint>

struct TSignalValue {
    uint16_t Signal = 0; // index in TMessage::Signals
    uint64_t Raw = 0;    // sign-extended for signed signals, the bit pattern for float ones
    double Phys = 0.0;   // raw × factor + offset
};

// The most data bytes a frame has (CAN FD).
constexpr int MaxPayloadBytes = 64;

// Works out where the signal's bits lie (its Layout, all but the
// multiplexing slots) from start bit, length and byte order. False when it
// lies outside 64 bytes: it is then never decoded.
bool PlaceSignal(TSignal& signal);

// data holds at least the signal's bytes (Layout.BytesNeeded); no other byte
// is read. 0 for a signal that is never decoded.
uint64_t ExtractRaw(const TSignal& signal, const uint8_t* data);
double PhysicalOf(const TSignal& signal, uint64_t raw);

// The signals a frame of length bytes (0..64; data holds that many) carries:
// only those its multiplexor values select (nested and extended multiplexing
// included) and that fit into its bytes. out must hold msg.Signals.size()
// entries; returns how many were written, in the database's order.
int DecodeFrame(const TMessage& msg, const uint8_t* data, int length, TSignalValue* out);

// One signal with its multiplexing checked; false when the frame does not carry it.
bool DecodeSignal(const TMessage& msg, int signalIndex, const uint8_t* data, int length, TSignalValue& out);

// The value-table text of a raw value, null when there is none.
const QString* LabelOf(const TSignal& signal, uint64_t raw);

// Decimals the factor needs: 0.25 gives 2, 0.1 gives 1, 2 gives 0; a factor
// without a short decimal form (100/255) gives one digit below its step.
int DecimalsOf(const TSignal& signal);

// The physical range a display should show: the database's where it gives
// one, else what the bit length and type allow.
void DisplayRange(const TSignal& signal, double& low, double& high);

// Encoding, the inverse of decoding: raw = round((phys - offset) / factor),
// limited to what the bit length and signedness can hold.
struct TEncodedRaw {
    uint64_t Raw = 0;
    bool Limited = false; // the value did not fit and was limited
};
TEncodedRaw RawOfPhysical(const TSignal& signal, double phys);
// Writes the signal's bits into a payload that holds at least its bytes
// (Layout.BytesNeeded, at most 64); other bits stay, no other byte is written.
void InsertRaw(const TSignal& signal, uint64_t raw, uint8_t* data);

// The bits of a 64-byte payload the signal occupies: word k holds bytes 8k to
// 8k + 7, bit b of byte n as bit 8 (n % 8) + b of word n / 8.
using TPayloadBits = std::array<uint64_t, MaxPayloadBytes / 8>;
TPayloadBits PayloadBitsOf(const TSignal& signal);
