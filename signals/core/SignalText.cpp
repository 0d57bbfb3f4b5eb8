#include "signals/core/SignalText.h"

#include <QLocale>

namespace {

// The application's language (decimal comma or point), never grouped.
QLocale Shown() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QString NumberText(const TSignal& signal, double phys, uint64_t raw) {
    if (!signal.IsFloat() && signal.Factor == 1.0 && signal.Offset == 0.0)
        return signal.IsSigned() ? QString::number(qint64(raw)) : QString::number(quint64(raw));
    if (signal.IsFloat())
        return Shown().toString(phys, 'g', signal.Type == TSignalValueType::Float32 ? 7 : 15);
    return Shown().toString(phys, 'f', DecimalsOf(signal));
}

} // namespace

QString PhysicalText(const TSignal& signal, double phys, uint64_t raw) {
    const QString number = NumberText(signal, phys, raw);
    return signal.Unit.isEmpty() ? number : number + QLatin1Char(' ') + signal.Unit;
}

QString ValueText(const TSignal& signal, const TSignalValue& value) {
    if (const QString* label = LabelOf(signal, value.Raw))
        return *label;
    return PhysicalText(signal, value.Phys, value.Raw);
}

QString RawText(const TSignal& signal, uint64_t raw) {
    if (signal.IsFloat())
        return QStringLiteral("0x") +
               QString::number(raw, 16).toUpper().rightJustified(signal.Length / 4, QLatin1Char('0'));
    return signal.IsSigned() ? QString::number(qint64(raw)) : QString::number(quint64(raw));
}
