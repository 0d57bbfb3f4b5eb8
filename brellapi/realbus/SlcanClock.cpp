#include "brellapi/realbus/SlcanClock.h"

#include <algorithm>

namespace realbus::slcan {

namespace {
// A device stamp this far behind the arrival is no longer trusted: the
// device's clock drifted or wrapped more than once between two frames.
constexpr int64_t MaxLagNs = 1'000'000'000;
} // namespace

int64_t SlcanClock::Stamp(int64_t hostNs, bool hasDeviceTime, uint16_t deviceMs) {
    int64_t t = hostNs;
    if (hasDeviceTime) {
        if (deviceMs >= 60000)
            FWrapMs = 65536;
        if (FAnchored) {
            const uint32_t delta = (deviceMs + FWrapMs - FLastDeviceMs) % FWrapMs;
            const int64_t fromDevice = FLastNs + static_cast<int64_t>(delta) * 1'000'000;
            if (fromDevice >= hostNs - MaxLagNs)
                t = std::min(fromDevice, hostNs);
        }
        FAnchored = true;
        FLastDeviceMs = deviceMs;
    }
    t = std::max(t, FLastNs);
    FLastNs = t;
    return t;
}

} // namespace realbus::slcan
