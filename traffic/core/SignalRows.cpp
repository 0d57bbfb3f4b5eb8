#include "traffic/core/SignalRows.h"

#include "signals/core/SignalCodec.h"

#include <algorithm>

double StartPhysical(const TSignal& signal) {
    // A start value is raw: it goes through the same limits as a typed value.
    if (signal.StartValue)
        return PhysicalOf(signal,
                          RawOfPhysical(signal, *signal.StartValue * signal.Factor + signal.Offset).Raw);
    if (!signal.HasRange())
        return 0.0;
    // std::clamp needs its lower limit first, so swapped limits are put in order. A range of 5 to
    // 10 gives 5, one of -3 to 3 gives 0.
    return std::clamp(0.0, std::min(signal.Minimum, signal.Maximum),
                      std::max(signal.Minimum, signal.Maximum));
}

TSendeNachricht RowForMessage(const TMessage& message) {
    TSendeNachricht row;
    row.Id = message.Id;
    // A message longer than eight bytes is a CAN FD frame of the next
    // length FD has.
    if (message.Dlc > frames::MaxClassicLength) {
        row.FrameFlags = MsgFlagFd;
        row.Dlc = frames::CodeOfLength(std::min<uint32_t>(message.Dlc, frames::MaxFdLength));
    } else {
        row.Dlc = message.Dlc;
    }
    row.Interval = row.Countdown = uint32_t(std::clamp(message.CycleTimeMs, 0, 60000));
    // Multiplexors come first in this order: each one's start value is in the
    // bytes before the signals it selects are looked at.
    TSignalValue value;
    for (uint16_t i : message.DecodeOrder)
        if (DecodeSignal(message, i, row.Data, RowBytes(row), value))
            EncodeSignal(message.Signals[i], StartPhysical(message.Signals[i]), row.Data, RowBytes(row));
    return row;
}

std::vector<int> SelectedSignals(const TMessage& message, const uint8_t* data, int length) {
    std::vector<int> selected;
    TSignalValue value;
    for (uint16_t i : message.DecodeOrder)
        if (DecodeSignal(message, i, data, length, value))
            selected.push_back(i);
    return selected;
}

double PhysicalIn(const TSignal& signal, const uint8_t* data, int length) {
    return PhysicalOf(signal, signal.Layout.BytesNeeded <= length ? ExtractRaw(signal, data) : 0);
}

bool EncodeSignal(const TSignal& signal, double phys, uint8_t* data, int length) {
    if (signal.Layout.BytesNeeded > length)
        return false;
    const TEncodedRaw raw = RawOfPhysical(signal, phys);
    InsertRaw(signal, raw.Raw, data);
    return raw.Limited;
}

TSignalEditResult EncodeSignals(const TMessage& message, const std::vector<TSignalEdit>& edits, uint8_t* data,
                                int length) {
    TSignalEditResult result;
    TSignalValue value;
    for (uint16_t i : message.DecodeOrder) {
        if (!DecodeSignal(message, i, data, length, value))
            continue;
        result.Carried.push_back(i);
        for (const TSignalEdit& e : edits)
            if (e.Signal == i && EncodeSignal(message.Signals[i], e.Phys, data, length))
                result.Limited.push_back(i);
    }
    return result;
}

bool CanCount(const TSignal& signal, int length) {
    // A float's bit pattern does not count; the counter lies in the row's bytes.
    return !signal.IsFloat() && signal.Layout.Valid && signal.Layout.BytesNeeded <= length;
}

TCounterField CounterFieldOf(const TSignal& signal) {
    return {signal.StartBit, signal.Length, signal.Order == TByteOrder::Motorola};
}

bool operator==(const TCounterField& a, const TCounterField& b) {
    return a.StartBit == b.StartBit && a.Length == b.Length && a.BigEndian == b.BigEndian;
}
