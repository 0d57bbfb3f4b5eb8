#pragma once
// Types of the adapter driver component: its enumerations and property sets,
// the device status its status event carries and its loss figures.

#include <cstdint>
#include <initializer_list>

enum TCanSpeed : uint8_t {
    CAN_10K_BIT,
    CAN_20K_BIT,
    CAN_50K_BIT,
    CAN_100K_BIT,
    CAN_125K_BIT,
    CAN_250K_BIT,
    CAN_500K_BIT,
    CAN_800K_BIT,
    CAN_1M_BIT
};
constexpr int CanSpeedCount = CAN_1M_BIT + 1;

// Bit rate in kbit/s that the library gets for a TCanSpeed; 0 for none.
constexpr uint16_t CanSpeedKBits(TCanSpeed speed) {
    constexpr uint16_t kbits[CanSpeedCount] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
    return speed < CanSpeedCount ? kbits[speed] : 0;
}

enum TSerialBaudRate : uint8_t {
    SER_4800_BAUD,
    SER_9600_BAUD,
    SER_10k4_BAUD,
    SER_14k4_BAUD,
    SER_19k2_BAUD,
    SER_28k8_BAUD,
    SER_38k4_BAUD,
    SER_57k6_BAUD,
    SER_115k2_BAUD,
    SER_125k_BAUD,
    SER_153k6_BAUD,
    SER_230k4_BAUD,
    SER_250k_BAUD,
    SER_460k8_BAUD,
    SER_500k_BAUD,
    SER_921k6_BAUD,
    SER_1000k_BAUD
};

enum TEventMask : uint8_t {
    PNP_CHANGE_EVENT,
    STATUS_CHANGE_EVENT,
    RX_FILTER_MESSAGES_EVENT,
    RX_MESSAGES_EVENT
};

enum TInterfaceType : uint8_t { INTERFACE_USB, INTERFACE_SERIEL };

enum TLogFlag : uint8_t { LOG_F0, LOG_F1, LOG_F2, LOG_F3, LOG_F4, LOG_F5, LOG_F6, LOG_F7 };

// A set of enumeration values, one bit per value (value n is bit n).
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values) {
        for (E v : values)
            FBits |= 1u << static_cast<unsigned>(v);
    }
    static constexpr TEnumSet FromBits(uint32_t bits) {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr bool Contains(E v) const { return (FBits >> static_cast<unsigned>(v)) & 1u; }
    constexpr void Include(E v) { FBits |= 1u << static_cast<unsigned>(v); }
    constexpr void Exclude(E v) { FBits &= ~(1u << static_cast<unsigned>(v)); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    uint32_t FBits = 0;
};

using TEventMasks = TEnumSet<TEventMask>;
using TLogFlags = TEnumSet<TLogFlag>;

// Device status as the status event carries it.
struct TDeviceStatus {
    uint8_t DriverState = 0;
    uint8_t CanState = 0;
    uint8_t FifoState = 0;
};

// Frames lost on the way in, since the driver component was created.
struct TRxLoss {
    uint64_t QueueFrames = 0;     // the component's queue was full
    uint64_t LibraryFrames = 0;   // the library's receive FIFO overran
    uint64_t QueueEpisodes = 0;   // times the queue began to overflow
    uint64_t LibraryEpisodes = 0; // times the library reported an overrun
    uint64_t Frames() const { return QueueFrames + LibraryFrames; }
};
