#include "traffic/core/SignalRows.h"

#include "signals/core/SignalCodec.h"

#include <algorithm>

double StartPhysical(const TSignal& signal) {
    if (signal.StartValue)
        return PhysicalOf(signal, RawOfPhysical(signal, *signal.StartValue * signal.Factor + signal.Offset).Raw);
    if (!signal.HasRange())
        return 0.0;
    return std::clamp(0.0, std::min(signal.Minimum, signal.Maximum), std::max(signal.Minimum, signal.Maximum));
}

TSendeNachricht RowForMessage(const TMessage& message) {
    TSendeNachricht row;
    row.Id = message.Id;
    row.Dlc = std::min<uint8_t>(message.Dlc, 8);
    row.Interval = row.Countdown = uint32_t(std::max(message.CycleTimeMs, 0));
    std::vector<uint64_t> raws(message.Signals.size(), 0);
    // Multiplexors come first in this order, so a selection is known before
    // the signals it selects.
    for (uint16_t i : message.DecodeOrder) {
        const TSignal& s = message.Signals[i];
        if (s.MultiplexorIndex >= 0) {
            const uint64_t selector = raws[std::size_t(s.MultiplexorIndex)];
            const bool selected = std::any_of(s.MuxValues.begin(), s.MuxValues.end(), [&](const TMuxRange& r) {
                return selector >= r.Low && selector <= r.High;
            });
            if (!selected)
                continue;
        }
        const TEncodedRaw raw = RawOfPhysical(s, StartPhysical(s));
        raws[i] = raw.Raw;
        InsertRaw(s, raw.Raw, row.Data);
    }
    return row;
}

bool EncodeSignal(const TSignal& signal, double phys, uint8_t data[8]) {
    const TEncodedRaw raw = RawOfPhysical(signal, phys);
    InsertRaw(signal, raw.Raw, data);
    return raw.Limited;
}

TCounterField CounterFieldOf(const TSignal& signal) {
    return {signal.StartBit, signal.Length, signal.Order == TByteOrder::Motorola};
}
