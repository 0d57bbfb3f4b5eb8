#pragma once
// The keys of brellapi.ini that set up a real bus, and the adapters a
// machine offers without any configuration.

#include "brellapi/realbus/RealBus.h"

#include <memory>
#include <string>
#include <vector>

namespace realbus {

enum class BusKind : uint8_t { SocketCan, Slcan };

struct BusSettings {
    std::string InterfaceName; // SocketCAN: "Interface"
    std::string Device;        // slcan: "Device"
    uint32_t SerialBaud = 115200;
    bool DeviceTimeStamps = false;
};

// Reads one key of an adapter section (its name in lower case). False if
// the key is none of the real buses' keys. A value that cannot be used
// leaves a text for the user in problem (the key and the value).
bool ReadBusKey(const std::string& lowerKey, const std::string& value, BusSettings& settings,
                std::string& problem);

// What a kind of bus lacks to be opened (empty: nothing).
std::string MissingBusKey(BusKind kind, const BusSettings& settings);

// The bus for an adapter. txQueueLimit: frames that may wait for the device.
std::unique_ptr<RealBus> MakeBus(BusKind kind, const BusSettings& settings, BusSink& sink,
                                 uint32_t txQueueLimit);

// An adapter found on the machine: a SocketCAN interface.
struct FoundAdapter {
    std::string Serial; // the interface name, cut to what a serial number may hold
    std::string Description;
    std::string InterfaceName;
};
std::vector<FoundAdapter> SocketCanAdapters(const std::vector<std::string>& interfaces,
                                            std::size_t maxSerial);

} // namespace realbus
