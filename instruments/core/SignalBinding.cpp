#include "instruments/core/SignalBinding.h"

#include <QCoreApplication>

#include <algorithm>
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

const char* const TermFallbackText = QT_TRANSLATE_NOOP("SignalBinding", "der Berechnungs-Term gilt");
const char* const BitFallbackText = QT_TRANSLATE_NOOP("SignalBinding", "die LED zeigt ihr Bit");

void TSignalBinding::SetName(const QString& name) {
    if (name == FName)
        return;
    FName = name;
    FSet = nullptr;
    FMessage = nullptr;
    FSignal = -1;
    FReported = false;
}

bool TSignalBinding::Resolve(const TDatabaseSet& set, const TChannelChoice& channel) {
    FSet = &set;
    FGeneration = set.Generation();
    FMessage = nullptr;
    FSignal = -1;
    FChannels = 0;
    if (!IsBound() || channel.Missing())
        return false;
    if (const TSignalRef ref = set.FindSignal(QStringView(FName), channel.Mask())) {
        FMessage = ref.Message;
        FSignal = ref.Signal;
        FChannels = set.InUseOn(*ref.Message) & channel.Mask();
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
    const TRoundScale scale = RoundScale(low, high);
    defaults.ScaleMin = scale.Min;
    defaults.ScaleMax = scale.Max;
    defaults.Divisions = scale.Divisions;
    defaults.SubDivisions = scale.SubDivisions;
    defaults.Decimals = DecimalsOf(signal);
    return defaults;
}

TRoundScale RoundScale(double low, double high) {
    constexpr int MaxDivisions = 10;
    constexpr double Low32 = std::numeric_limits<int32_t>::min();
    constexpr double High32 = std::numeric_limits<int32_t>::max();
    if (std::isnan(low) || std::isnan(high))
        low = high = 0;
    if (low > high)
        std::swap(low, high);
    low = std::clamp(low, Low32, High32);
    high = std::clamp(high, Low32, High32);
    TRoundScale scale;
    // Steps grow through 1, 2, 2.5, 5, 10, 20, ...; 2.5 only where it is whole.
    const double span = std::max(high - low, 1.0);
    for (double decade = std::pow(10.0, std::max(0.0, std::floor(std::log10(span / MaxDivisions))));
         decade <= 1e10; decade *= 10) {
        for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
            const double step = mantissa * decade;
            if (step != std::floor(step))
                continue;
            // Outward to the step, but never past what 32 bits hold.
            double from = std::floor(low / step) * step;
            double to = std::ceil(high / step) * step;
            if (to <= from)
                to = from + step;
            if (to > High32) {
                to = std::floor(High32 / step) * step;
                from = std::min(from, to - step);
            }
            if (from < Low32) {
                from = std::ceil(Low32 / step) * step;
                to = std::max(to, from + step);
            }
            const double divisions = std::round((to - from) / step);
            if (from < Low32 || to > High32 || divisions < 1 || divisions > MaxDivisions)
                continue;
            scale.Min = int32_t(from);
            scale.Max = int32_t(to);
            scale.Divisions = int32_t(divisions);
            // Sub-ticks on round values too: 10 in fifths, 20 in quarters, 25 and 50 in fifths.
            scale.SubDivisions = mantissa == 2.0 ? 4 : 5;
            return scale;
        }
    }
    // Not reached for finite 32-bit bounds; a scale of one step all the same.
    scale.Min = ClampToInt32(std::floor(low));
    scale.Max = scale.Min < std::numeric_limits<int32_t>::max() ? scale.Min + 1 : scale.Min;
    if (scale.Max == scale.Min)
        --scale.Min;
    return scale;
}

QString MissingSignalText(const QString& instrument, const QString& reference, const QString& fallback) {
    return QCoreApplication::translate("SignalBinding",
                                       "%1: Signal \"%2\" fehlt in den geladenen Datenbanken, %3.")
        .arg(instrument, reference, fallback);
}

QString MissingChannelText(const QString& instrument, const QString& channel) {
    return QCoreApplication::translate(
               "SignalBinding", "%1: Kanal \"%2\" ist nicht eingerichtet, das Instrument zeigt nichts.")
        .arg(instrument, channel);
}
