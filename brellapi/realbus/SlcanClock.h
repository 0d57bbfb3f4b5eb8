#pragma once
// Time stamps of received frames, counted from opening and never going
// back. Where the device stamps its frames (milliseconds, wrapping at 60 s,
// or at 65.536 s on some devices) the spacing comes from the device, which
// saw the frames arrive; the host's arrival time keeps the device's clock
// from running ahead or falling far behind.

#include <cstdint>

namespace realbus::slcan {

class SlcanClock {
public:
    void Reset() { *this = SlcanClock(); }

    // hostNs: arrival at the host, counted from opening.
    int64_t Stamp(int64_t hostNs, bool hasDeviceTime, uint16_t deviceMs);

private:
    bool FAnchored = false;
    uint32_t FWrapMs = 60000;
    uint16_t FLastDeviceMs = 0;
    int64_t FLastNs = 0;
};

} // namespace realbus::slcan
