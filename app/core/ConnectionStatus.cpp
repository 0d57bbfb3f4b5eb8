#include "app/core/ConnectionStatus.h"

TStatusReaction TConnectionStatus::TakeStatus(uint8_t driverState, uint8_t canState) {
    TStatusReaction r;
    r.AdapterLost = DriverState >= 6 && driverState < 6;
    r.Running = driverState != DriverState && driverState >= 8;
    DriverState = driverState;
    CanState = canState;
    return r;
}
