#pragma once
// Texts of decoded signal values as the windows show them: the decimal
// comma or point of the application's language, as many decimals as the
// factor needs, the unit after a blank.

#include "signals/core/SignalCodec.h"

#include <QString>

// "2780 rpm", "12,75 km/h" ("12.75 km/h" in English); an integer signal with factor 1 and offset 0
// shows its raw value exactly, also beyond what a double holds.
QString PhysicalText(const TSignal& signal, double phys, uint64_t raw);
// The value-table text of the value where there is one, else PhysicalText.
QString ValueText(const TSignal& signal, const TSignalValue& value);
// Signed or unsigned decimal; the bit pattern in hexadecimal for float signals.
QString RawText(const TSignal& signal, uint64_t raw);
