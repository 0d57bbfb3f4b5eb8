#include "app/core/StatusTexts.h"

#include <array>

namespace {

template <std::size_t N> QString Lookup(const std::array<const char*, N>& table, int index) {
    if (index < 0 || index >= int(N))
        return QString();
    return QString::fromUtf8(table[index]);
}

constexpr std::array<const char*, 9> BaudNames = {" 10 kBit/s", " 20 kBit/s", " 50 kBit/s",
                                                  "100 kBit/s", "125 kBit/s", "250 kBit/s",
                                                  "500 kBit/s", "800 kBit/s", "  1 MBit/s"};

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
    return Lookup(BaudNames, baudIndex);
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
