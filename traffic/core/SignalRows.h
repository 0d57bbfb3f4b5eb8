#pragma once
// Send-list rows and database messages: a new row for a message, signal
// values written into a row's bytes, and a signal as a counter field.

#include "signals/core/SignalDatabase.h"
#include "traffic/core/SendeNachricht.h"
#include "traffic/core/TimerThread.h"

#include <vector>

// The physical value a new row gives a signal: its start value
// (GenSigStartValue, a raw value), else 0 brought into its range.
double StartPhysical(const TSignal& signal);

// Identifier, DLC (a message of more than eight bytes: a CAN FD row of its
// length), the data the signals' start values give (a multiplexed
// message: the signals its multiplexors' start values select) and the cycle
// time as interval.
TSendeNachricht RowForMessage(const TMessage& message);

// The signals the length bytes of data carry, multiplexors before the
// signals they select (TMessage::DecodeOrder), as indices into message.Signals.
std::vector<int> SelectedSignals(const TMessage& message, const uint8_t* data, int length);

// The physical value the signal's bits in data hold; 0 when its bits lie
// beyond length.
double PhysicalIn(const TSignal& signal, const uint8_t* data, int length);

// Writes phys into the signal's bits of data; the other bits stay, a signal
// beyond length is not written. True when the value did not fit the bit
// length and was limited.
bool EncodeSignal(const TSignal& signal, double phys, uint8_t* data, int length);

struct TSignalEdit {
    int Signal = -1; // index into TMessage::Signals
    double Phys = 0.0;
};
struct TSignalEditResult {
    std::vector<int> Carried; // what data carries afterwards, in decode order
    std::vector<int> Limited; // edited signals whose values did not fit
};
// Writes the edited values of the signals the length bytes of data carry, in
// decode order: an edited multiplexor decides which signals follow; edits of
// signals it does not select are left out. Bits of no written signal stay.
TSignalEditResult EncodeSignals(const TMessage& message, const std::vector<TSignalEdit>& edits, uint8_t* data,
                                int length);

// Whether a signal can count: integer signals within the length bytes of
// a row (a float's bit pattern does not count).
bool CanCount(const TSignal& signal, int length);
// The signal's bits as a field that counts up with each automatic send.
TCounterField CounterFieldOf(const TSignal& signal);
bool operator==(const TCounterField& a, const TCounterField& b);
