#pragma once
// Send-list rows and database messages: a new row for a message, signal
// values written into a row's bytes, and a signal as a counter field.

#include "signals/core/SignalDatabase.h"
#include "traffic/core/SendeNachricht.h"
#include "traffic/core/TimerThread.h"

// The physical value a new row gives a signal: its start value
// (GenSigStartValue, a raw value), else 0 brought into its range.
double StartPhysical(const TSignal& signal);

// Identifier, DLC, the data the signals' start values give (a multiplexed
// message: the signals its multiplexors' start values select) and the cycle
// time as interval.
TSendeNachricht RowForMessage(const TMessage& message);

// Writes phys into the signal's bits of data; the other bits stay. True
// when the value did not fit the bit length and was limited.
bool EncodeSignal(const TSignal& signal, double phys, uint8_t data[8]);

// The signal's bits as a field that counts up with each automatic send.
TCounterField CounterFieldOf(const TSignal& signal);
