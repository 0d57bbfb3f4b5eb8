#pragma once
// Traffic sources of the simulated bus and the bus timing.

#include "brellapi/FrameRecord.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace brellsim {

// A frame that wants onto the bus at a time (ns since the bus started).
struct TimedFrame {
    int64_t ReadyNs = 0;
    TCanFdMsg Msg{};
};

// A classic frame of a source (bus timing: frames/BitTiming.h).
TCanFdMsg MakeFrame(uint32_t id, bool extended, bool remote, uint8_t dlc, const uint8_t* data = nullptr);

class TrafficSource {
public:
    virtual ~TrafficSource() = default;
    // Appends the frames that become ready up to nowNs.
    virtual void Due(int64_t nowNs, std::vector<TimedFrame>& out) = 0;
    // A frame the application transmitted has been on the bus (ends at endNs);
    // a source may answer it.
    virtual void Transmitted(const TCanFdMsg& msg, int64_t endNs, std::vector<TimedFrame>& out) {
        (void)msg, (void)endNs, (void)out;
    }
    // A source that keeps the bus full: PeekFill is the frame it sends next,
    // back to back; TakeFill drops it once it has been on the bus, so a frame
    // that did not fit before "now" is still the next one later.
    virtual bool FillsBus() const { return false; }
    virtual const TCanFdMsg& PeekFill() { return FNoFrame; }
    virtual void TakeFill() {}

private:
    TCanFdMsg FNoFrame{};
};

// The simulated vehicle: engine, speed, pedal, coolant, indicators, doors,
// a rolling counter and an odometer, and answers to OBD-II requests; on a
// CAN FD bus (fd) also wheel speeds, battery, cell voltages, identity and a
// status block in FD frames of 12 to 64 bytes.
std::unique_ptr<TrafficSource> MakeVehicleSource(bool fd = false);
// Replays a candump log (candump/CandumpLine.h) in a loop with its recorded spacing. Null if the
// file cannot be read or holds no frame. Lines that are no frame or carry
// an impossible time stamp are skipped, pauses longer than
// MaxReplayPauseNs shortened; each kind adds one sentence to problems. CAN
// FD frames are played on an FD bus (fdBus) and skipped on a classic one
// (counted in fdSkipped).
std::unique_ptr<TrafficSource> MakeReplaySource(const std::string& path,
                                                std::vector<std::string>* problems = nullptr,
                                                bool fdBus = true, std::size_t* fdSkipped = nullptr);
std::unique_ptr<TrafficSource> ReadReplayLog(std::istream& in, const std::string& name,
                                             std::vector<std::string>* problems = nullptr, bool fdBus = true,
                                             std::size_t* fdSkipped = nullptr);
constexpr int64_t MaxReplayPauseNs = 10'000'000'000;        // 10 s
constexpr int64_t MaxReplaySpanNs = 10'000'000'000'000'000; // about 116 days
constexpr int64_t MinReplayLoopNs = 1'000'000;              // 1 ms
// A replay call hands out at most this many frames; beyond, the overdue rest
// is skipped (the bus could not carry it anyway).
constexpr std::size_t MaxReplayFramesPerCall = 1024;
// Fills the bus with one frame kind; the data bytes count up. dlc is the
// data length code (classic: 0..8; FD: 0..15 for up to 64 bytes).
std::unique_ptr<TrafficSource> MakeLoadSource(uint32_t id, bool extended, uint8_t dlc, bool fd = false,
                                              bool brs = false);

// The vehicle's signal values at a time (seconds since the bus started).
struct VehicleValues {
    uint32_t EngineRpm;
    uint32_t SpeedCentiKmh; // 0.01 km/h
    uint8_t PedalPercent;
    int32_t CoolantC;
    uint8_t IndicatorBits; // bit 0 left, bit 1 right
    uint8_t DoorBits;      // bit 0 driver, 1 passenger, 2 rear left, 3 rear right, 4 boot
};
VehicleValues VehicleAt(double seconds);

} // namespace brellsim
