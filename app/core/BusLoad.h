#pragma once
// Bus load from the frames received and sent: bits on the bus per second in
// percent of the bit rate. The frame length is the simulated bus's
// (frames/BitTiming.h), so a bus the simulation keeps full reads about 100 %.

#include "frames/BitTiming.h"
#include "frames/CanFrame.h"

#include <QString>
#include <atomic>
#include <cstdint>

// Bits one classic frame occupies: 47 (standard) or 67 (extended) bits of
// frame and interframe space, 8 per data byte (none for remote frames), plus
// one stuff bit per 24 stuffable bits (34 or 54 bits plus the data bits).
constexpr uint32_t CanFrameBits(bool extended, bool remote, unsigned dlc) {
    return frames::FrameBits({extended, remote, false, false, uint8_t(dlc > 8 ? 8 : dlc)}).Nominal;
}

// Bit rate in bit/s by bit-rate index 0..8; 0 outside.
uint32_t BitRateOf(int baudIndex);

struct TBusLoadReading {
    double Percent = 0; // of the bit rate; 0 when the bit rate is unknown
    double FramesPerSec = 0;
    double BitsPerSec = 0;
    // More traffic than the bit rate carries (a log recorded at a higher bit
    // rate, or played with no time between its frames): no percentage then.
    bool Overload = false;
};

// Frames may be added from any thread (automatic sending has its own).
class TBusLoadMeter {
public:
    void Add(const TCanFrame& frame) { Add(&frame, 1); }
    void Add(const TCanFrame* frames, int32_t count) {
        uint64_t nominal = 0, data = 0;
        for (int32_t i = 0; i < count; ++i) {
            const frames::TFrameBits bits = frames::FrameBits(frames::ShapeOf(frames[i]));
            nominal += bits.Nominal;
            data += bits.Data;
        }
        FBits.fetch_add(nominal, std::memory_order_relaxed);
        if (data)
            FDataBits.fetch_add(data, std::memory_order_relaxed);
        FFrames.fetch_add(uint64_t(count > 0 ? count : 0), std::memory_order_relaxed);
    }
    // Frames of a log playback: they count per second of the log's own
    // time, whatever the speed of the playback.
    void AddPlayed(const TCanFrame* frames, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const frames::TFrameBits bits = frames::FrameBits(frames::ShapeOf(frames[i]));
            FPlayedBits += bits.Nominal;
            FPlayedDataBits += bits.Data;
        }
        FPlayedFrames += uint64_t(count > 0 ? count : 0);
    }
    // The figures since the last Take over elapsedMs of wall time, or, when
    // frames were played, over the log time the playback advanced (log
    // position now, from the playback; it goes back when a log starts again).
    // The bits of CAN FD data phases count at dataBitRate (0: at the
    // nominal rate), as the share of the nominal rate's time they take.
    // Starts a new period.
    TBusLoadReading Take(uint32_t bitRate, int64_t elapsedMs, int64_t logPositionUs = -1,
                         uint32_t dataBitRate = 0);

private:
    // Added from any thread.
    std::atomic<uint64_t> FBits{0};     // at the nominal rate
    std::atomic<uint64_t> FDataBits{0}; // of FD data phases, at the data rate
    std::atomic<uint64_t> FFrames{0};
    // The GUI thread's only.
    uint64_t FPlayedBits = 0, FPlayedDataBits = 0;
    uint64_t FPlayedFrames = 0;
    int64_t FLogPositionUs = 0; // at the last Take
};

// "Buslast 12,3 %"; traffic the bit rate cannot carry reads "Buslast > 100 %".
QString BusLoadText(const TBusLoadReading& reading);
// The panel's tooltip: the figures (frames per second, the bit rate the
// traffic needs when the chosen one cannot carry it).
QString BusLoadToolTip(const TBusLoadReading& reading, uint32_t bitRate);
