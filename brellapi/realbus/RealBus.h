#pragma once
// A real CAN bus behind the adapter library: what the library asks of it and
// what it reports back. Plain C++, no Qt, as the library itself.

#include "brellapi/FrameRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace realbus {

// CAN states as the library's status record carries them.
constexpr uint8_t CanStateOk = BrellCanOk;
constexpr uint8_t CanStateWarning = BrellCanErrorWarning;
constexpr uint8_t CanStatePassive = BrellCanErrorPassive;
constexpr uint8_t CanStateBusOff = BrellCanBusOff;

// Results of RealBus::Transmit, as CanTransmit returns them.
constexpr int TxQueued = 0;
constexpr int TxQueueFull = -2;
constexpr int TxNotSending = -3;
constexpr int TxNoFd = -4; // an FD frame on a bus of classic frames

// What a bus reports. Called from the bus's own reader thread (and from
// Open/Start/Reset on the caller's thread); an implementation must not call
// back into the bus from here, as the bus may be waiting for this call.
class BusSink {
public:
    virtual ~BusSink() = default;
    // Frames as they came off the bus, time stamps counted from opening.
    virtual void Received(const TCanFdMsg* msgs, std::size_t count) = 0;
    virtual void CanState(uint8_t state) = 0;
    // Frames the adapter or the kernel had to drop before they reached us.
    virtual void Lost(uint32_t frames) = 0;
    // The adapter is gone (unplugged, interface removed): nothing more comes.
    virtual void Gone(const std::string& why) = 0;
    // One line for the user (UTF-8, in the notices' language).
    virtual void Notice(const std::string& line) = 0;
};

// Hands what a reader thread gathered to the sink, in the order the
// library expects: frames, then states, losses, and last the end.
inline void Report(BusSink& sink, const std::vector<TCanFdMsg>& frames, const std::vector<uint8_t>& states,
                   uint32_t lost, const std::string& goneWhy) {
    if (!frames.empty())
        sink.Received(frames.data(), frames.size());
    for (uint8_t s : states)
        sink.CanState(s);
    if (lost)
        sink.Lost(lost);
    if (!goneWhy.empty())
        sink.Gone(goneWhy);
}

class RealBus {
public:
    virtual ~RealBus() = default;
    // Connects to the adapter at the given bit rates (kbit/s; data 0: classic
    // CAN only); the bus stays stopped. False with a reason for the user when the
    // adapter cannot be used.
    virtual bool Open(uint16_t kbits, uint32_t dataKbits, std::string& error) = 0;
    bool Open(uint16_t kbits, std::string& error) { return Open(kbits, 0, error); }
    // Whether the open bus carries CAN FD frames.
    virtual bool CarriesFd() const { return false; }
    // Starts taking part in the bus, normal or listen-only.
    virtual bool Start(bool listenOnly, std::string& error) = 0;
    // Stops taking part; the adapter stays open.
    virtual void Stop() = 0;
    // Queues one frame for the bus (normalized: FrameRecord.h): TxQueued,
    // TxQueueFull, TxNotSending or TxNoFd.
    virtual int Transmit(const TCanFdMsg& msg) = 0;
    // Repeats msg every intervalUs by the adapter's own timer under the
    // caller's slot (CanTransmitCyclic); intervalUs 0 ends the slot. 0 when
    // the bus repeats it, -1 when it cannot, TxNotSending when it may not
    // send now. Stop, listen-only and Close end all slots.
    virtual int TransmitCyclic(uint32_t slot, const TCanFdMsg& msg, uint32_t intervalUs) {
        (void)slot, (void)msg, (void)intervalUs;
        return -1;
    }
    // The user's controller reset.
    virtual void Reset() = 0;
    virtual void Close() = 0;
    // Lines from the device that could not be read, since opening.
    virtual uint32_t MalformedLines() const { return 0; }
};

} // namespace realbus
