#include "instruments/core/SignalBinding.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

int32_t ClampToInt32(double value) {
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(value < low ? low : value > high ? high : value);
}

} // namespace

int32_t NearestInt32(double value) {
    return ClampToInt32(std::nearbyint(value));
}

const char* const TermFallbackText = "der Berechnungs-Term gilt";
const char* const BitFallbackText = "die LED zeigt ihr Bit";

void TSignalBinding::SetName(const QString& name) {
    if (name == FName)
        return;
    FName = name;
    FSet = nullptr;
    FMessage = nullptr;
    FSignal = -1;
    FReported = false;
}

bool TSignalBinding::Resolve(const TDatabaseSet& set) {
    FSet = &set;
    FGeneration = set.Generation();
    FMessage = nullptr;
    FSignal = -1;
    if (!IsBound())
        return false;
    if (const TSignalRef ref = set.FindSignal(QStringView(FName))) {
        FMessage = ref.Message;
        FSignal = ref.Signal;
        FReported = false;
        return false;
    }
    const bool report = !FReported;
    FReported = true;
    return report;
}

QString SignalReference(const TMessage& message, const TSignal& signal) {
    return message.Name + u'.' + signal.Name;
}

TSignalDefaults SignalDefaultsOf(const TMessage& message, int signalIndex) {
    const TSignal& signal = message.Signals[static_cast<size_t>(signalIndex)];
    TSignalDefaults defaults;
    defaults.Reference = SignalReference(message, signal);
    defaults.Name = signal.Name;
    defaults.CanID = message.Id;
    defaults.Unit = signal.Unit;
    double low = 0, high = 0;
    DisplayRange(signal, low, high);
    if (low > high)
        std::swap(low, high);
    defaults.ScaleMin = ClampToInt32(std::floor(low));
    defaults.ScaleMax = ClampToInt32(std::ceil(high));
    // A gauge draws no needle on an empty scale.
    if (defaults.ScaleMax <= defaults.ScaleMin) {
        if (defaults.ScaleMin < std::numeric_limits<int32_t>::max())
            defaults.ScaleMax = defaults.ScaleMin + 1;
        else
            defaults.ScaleMin = defaults.ScaleMax - 1;
    }
    defaults.Decimals = DecimalsOf(signal);
    return defaults;
}

QString MissingSignalText(const QString& instrument, const QString& reference, const QString& fallback) {
    return QStringLiteral("%1: Signal \"%2\" fehlt in den geladenen Datenbanken, %3.")
        .arg(instrument, reference, fallback);
}
