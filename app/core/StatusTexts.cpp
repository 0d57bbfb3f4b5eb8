#include "app/core/StatusTexts.h"

#include <QCoreApplication>
#include <array>

namespace {

template <std::size_t N> QString Lookup(const std::array<const char*, N>& table, int index) {
    if (index < 0 || index >= int(N))
        return QString();
    return QCoreApplication::translate("StatusTexts", table[index]);
}

constexpr std::array<const char*, 9> DriverTexts = {
    QT_TRANSLATE_NOOP("StatusTexts", "Treiber DLL nicht geladen"),
    QT_TRANSLATE_NOOP("StatusTexts", "Treiber nicht Initialisiert "),
    QT_TRANSLATE_NOOP("StatusTexts", "Treiber DLL geladen"),
    QT_TRANSLATE_NOOP("StatusTexts", "Port kann nicht geöffnet werden"),
    QT_TRANSLATE_NOOP("StatusTexts", "System wird Initialisiert ..."),
    QT_TRANSLATE_NOOP("StatusTexts", "System wird Initialisiert ..."),
    QT_TRANSLATE_NOOP("StatusTexts", "System Online"),
    QT_TRANSLATE_NOOP("StatusTexts", "System Online"),
    QT_TRANSLATE_NOOP("StatusTexts", "System Online")};

constexpr std::array<const char*, 6> CanTexts = {QT_TRANSLATE_NOOP("StatusTexts", "CAN: Ok"),
                                                 QT_TRANSLATE_NOOP("StatusTexts", "CAN: Error"),
                                                 QT_TRANSLATE_NOOP("StatusTexts", "CAN: Error warning"),
                                                 QT_TRANSLATE_NOOP("StatusTexts", "CAN: Error passiv"),
                                                 QT_TRANSLATE_NOOP("StatusTexts", "CAN: Bus Off"),
                                                 QT_TRANSLATE_NOOP("StatusTexts", "CAN: Unbek. Fehler")};

} // namespace

QString BaudRateName(int baudIndex) {
    if (baudIndex < 0 || baudIndex >= BaudRateCount)
        return QString();
    const int kbits = CanSpeedKBits(static_cast<TCanSpeed>(baudIndex));
    // Right-aligned in three places: " 10 kBit/s", "  1 MBit/s".
    return kbits >= 1000 ? QStringLiteral("%1 MBit/s").arg(kbits / 1000, 3)
                         : QStringLiteral("%1 kBit/s").arg(kbits, 3);
}
QString DriverStateText(int driverState) {
    return Lookup(DriverTexts, driverState);
}
QString CanStateText(int canState) {
    return Lookup(CanTexts, canState);
}
QString RxCountText(int count) {
    return QStringLiteral("RxMsg: %1").arg(count);
}
QString TxCountText(int count) {
    return QStringLiteral("TxMsg: %1").arg(count);
}
