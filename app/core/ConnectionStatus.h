#pragma once
// Connection state of the main window and how it follows the adapter's
// status reports.

#include <cstdint>

enum class TConnectionImage : int { Disconnected = 0, Connected = 1, Running = 2 };

// What the main window has to do after a status report, in this order.
struct TStatusReaction {
    bool AdapterLost = false; // disconnect first
    bool Running = false;     // then show the running picture
};

class TConnectionStatus {
public:
    bool Connected = false;
    TConnectionImage Image = TConnectionImage::Disconnected;
    uint8_t DriverState = 0;
    uint8_t CanState = 0;

    // Takes a new device status and stores it. A driver state falling from
    // online (BrellDrvOnline) or more to below it means the adapter is gone;
    // a new state of BrellDrvRunning or more means it runs.
    TStatusReaction TakeStatus(uint8_t driverState, uint8_t canState);
};
