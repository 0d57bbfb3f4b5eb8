#pragma once
// Texts of the status bar: bit-rate names, driver and CAN states.

#include "can/BrellCanTypes.h"

#include <QString>

// " 10 kBit/s" .. "  1 MBit/s" by bit-rate index 0..8; empty outside.
QString BaudRateName(int baudIndex);
constexpr int BaudRateCount = CanSpeedCount;
// Driver state text by code 0..8; empty outside.
QString DriverStateText(int driverState);
// "CAN: Ok" .. "CAN: Unbek. Fehler" by code 0..5; empty outside.
QString CanStateText(int canState);

QString RxCountText(int count); // "RxMsg: %d"
QString TxCountText(int count); // "TxMsg: %d"
