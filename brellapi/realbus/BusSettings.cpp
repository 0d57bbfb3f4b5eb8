#include "brellapi/realbus/BusSettings.h"

#include "brellapi/NoticeText.h"

#include "brellapi/realbus/SerialPort.h"
#include "brellapi/realbus/SlcanBus.h"
#include "brellapi/realbus/SocketCanBus.h"

#include <cctype>

namespace realbus {

namespace {

bool ParseDecimal(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

} // namespace

bool ReadBusKey(const std::string& lowerKey, const std::string& value, BusSettings& settings,
                std::string& problem) {
    problem.clear();
    if (lowerKey == "interface") {
        settings.InterfaceName = value;
    } else if (lowerKey == "device") {
        settings.Device = value;
    } else if (lowerKey == "serialbaud") {
        uint32_t baud = 0;
        if (ParseDecimal(value, baud) && IsSupportedBaud(baud))
            settings.SerialBaud = baud;
        else
            problem = brelltext::Say("SerialBaud=„%1“ ist keine unterstützte Baudrate",
                                     "SerialBaud=\"%1\" is not a supported baud rate", {value});
    } else if (lowerKey == "devicetimestamps") {
        if (value == "0" || value == "1")
            settings.DeviceTimeStamps = value == "1";
        else
            problem = brelltext::Say("DeviceTimeStamps=„%1“ ist weder 0 noch 1",
                                     "DeviceTimeStamps=\"%1\" is neither 0 nor 1", {value});
    } else {
        return false;
    }
    return true;
}

std::string MissingBusKey(BusKind kind, const BusSettings& settings) {
    if (kind == BusKind::SocketCan && settings.InterfaceName.empty())
        return brelltext::Say("Source=socketcan ohne Interface", "Source=socketcan without Interface");
    if (kind == BusKind::Slcan && settings.Device.empty())
        return brelltext::Say("Source=slcan ohne Device", "Source=slcan without Device");
    return {};
}

std::unique_ptr<RealBus> MakeBus(BusKind kind, const BusSettings& settings, BusSink& sink,
                                 uint32_t txQueueLimit) {
    if (kind == BusKind::SocketCan)
        return std::make_unique<SocketCanBus>(SocketCanConfig{settings.InterfaceName}, sink);
    SlcanConfig config;
    config.Device = settings.Device;
    config.SerialBaud = settings.SerialBaud;
    config.DeviceTimeStamps = settings.DeviceTimeStamps;
    config.TxQueueLimit = txQueueLimit;
    return std::make_unique<SlcanBus>(config, sink);
}

std::vector<FoundAdapter> SocketCanAdapters(const std::vector<std::string>& interfaces,
                                            std::size_t maxSerial) {
    std::vector<FoundAdapter> found;
    for (const std::string& name : interfaces)
        found.push_back({name.substr(0, maxSerial), "SocketCAN " + name, name});
    return found;
}

} // namespace realbus
