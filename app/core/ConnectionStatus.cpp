/*
 * Compares the new driver state with the stored one before overwriting it, so a repeated report
 * raises neither reaction.
 */
#include "app/core/ConnectionStatus.h"

#include "brellapi/brellapi.h"

TStatusReaction TConnectionStatus::TakeStatus(uint8_t driverState, uint8_t canState) {
    TStatusReaction r;
    r.AdapterLost = DriverState >= BrellDrvOnline && driverState < BrellDrvOnline;
    r.Running = driverState != DriverState && driverState >= BrellDrvRunning;
    DriverState = driverState;
    CanState = canState;
    return r;
}
