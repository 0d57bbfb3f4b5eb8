#pragma once
// Traffic sources of the simulated bus and the bus timing.

#include "brellapi/brellapi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brellsim {

// A frame that wants onto the bus at a time (ns since the bus started).
struct TimedFrame {
    int64_t readyNs = 0;
    TCanMsg msg{};
};

// Bits a frame occupies on the bus: 47 (standard) or 67 (extended) bits of
// frame and interframe space, 8 per data byte (remote frames carry none),
// plus one stuff bit per 24 stuffable bits (34 or 54 bits plus the data),
// about what varied data gives.
uint32_t FrameBits(const TCanMsg& msg);

TCanMsg MakeFrame(uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data = nullptr);

class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // Appends the frames that become ready up to nowNs.
    virtual void Due(int64_t nowNs, std::vector<TimedFrame>& out) = 0;
    // A frame the application transmitted has been on the bus (ends at endNs);
    // a source may answer it.
    virtual void Transmitted(const TCanMsg& msg, int64_t endNs, std::vector<TimedFrame>& out) {
        (void)msg, (void)endNs, (void)out;
    }
    // A source that keeps the bus full: the next frame to send back to back.
    virtual bool FillsBus() const { return false; }
    virtual TCanMsg NextFill() { return {}; }
};

// The simulated vehicle: engine, speed, pedal, coolant, indicators, doors,
// a rolling counter and an odometer, and answers to OBD-II requests.
std::unique_ptr<TrafficSource> MakeVehicleSource();
// Replays a candump log in a loop with its recorded spacing. Null if the
// file cannot be read or holds no frame.
std::unique_ptr<TrafficSource> MakeReplaySource(const std::string& path);
// Fills the bus with one frame kind; the data bytes count up.
std::unique_ptr<TrafficSource> MakeLoadSource(uint32_t id, bool extended, uint8_t dlc);

// Parses one candump line "(sec.usec) iface ID#DATA"; false if it is none.
bool ParseCandumpLine(const std::string& line, int64_t& timeUs, TCanMsg& msg);

// The vehicle's signal values at a time (seconds since the bus started).
struct VehicleValues {
    uint32_t engineRpm;
    uint32_t speedCentiKmh; // 0.01 km/h
    uint8_t pedalPercent;
    int32_t coolantC;
    uint8_t indicatorBits; // bit 0 left, bit 1 right
    uint8_t doorBits;      // bit 0 driver, 1 passenger, 2 rear left, 3 rear right, 4 boot
};
VehicleValues VehicleAt(double seconds);

} // namespace brellsim
