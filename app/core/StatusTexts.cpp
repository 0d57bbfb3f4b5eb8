#include "app/core/StatusTexts.h"

#include <array>

namespace {

template <std::size_t N> QString Lookup(const std::array<const char*, N>& table, int index) {
    if (index < 0 || index >= int(N))
        return QString();
    return QString::fromUtf8(table[index]);
}

constexpr std::array<const char*, 9> DriverTexts = {"Treiber DLL nicht geladen",
                                                    "Treiber nicht Initialisiert ",
                                                    "Treiber DLL geladen",
                                                    "Port kann nicht geöffnet werden",
                                                    "System wird Initialisiert ...",
                                                    "System wird Initialisiert ...",
                                                    "System Online",
                                                    "System Online",
                                                    "System Online"};

constexpr std::array<const char*, 6> CanTexts = {"CAN: Ok",           "CAN: Error",   "CAN: Error warning",
                                                 "CAN: Error passiv", "CAN: Bus Off", "CAN: Unbek. Fehler"};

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
