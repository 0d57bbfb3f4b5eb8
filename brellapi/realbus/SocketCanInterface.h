#pragma once
// What the kernel says about a CAN network interface: whether it exists and
// is up, its bit rates, whether it carries CAN FD frames, its state,
// listen-only mode and automatic restart. The
// bit rate and modes belong to the interface; the texts tell the user how
// to change them with "ip link".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace realbus::socketcan {

struct InterfaceInfo {
    bool Exists = false;
    bool IsCan = false;
    bool Up = false;
    std::string Kind;         // "can" for a controller, "vcan"/"vxcan" for virtual ones
    uint32_t Bitrate = 0;     // bit/s; 0 when the interface has none
    uint32_t DataBitrate = 0; // bit/s of the CAN FD data phase; 0 when none
    uint32_t Mtu = 0;         // CANFD_MTU (72): the interface carries CAN FD frames
    bool FdMode = false;      // the controller is in CAN FD mode
    int State = -1;           // the kernel's CAN state, -1 when not reported
    bool ListenOnly = false;  // the controller only listens
    int64_t RestartMs = -1;   // automatic restart after bus off; 0 off, -1 not reported
};

// Asks the kernel (rtnetlink). A name that names no interface gives exists false.
InterfaceInfo QueryInterface(const std::string& name);
// Reads a link reply (RTM_NEWLINK, or an error for a missing interface).
// False if the buffer holds neither.
bool ParseLinkReply(const void* data, std::size_t size, InterfaceInfo& info);

// Names of the CAN interfaces, in the kernel's order (from sysfs).
std::vector<std::string> CanInterfaces(const std::string& sysClassNet = "/sys/class/net");

// The library's CAN state for the kernel's (error active, warning, passive,
// bus off; stopped and sleeping count as Ok).
uint8_t LibraryCanState(int kernelState);

// Why the interface cannot be opened (empty: it can). `available` lists the
// CAN interfaces there are, for the user's choice.
std::string OpeningProblem(const std::string& name, const InterfaceInfo& info,
                           const std::vector<std::string>& available, uint16_t kbits);
// Whether the interface carries CAN FD frames (its MTU is CANFD_MTU).
bool IsFdInterface(const InterfaceInfo& info);
// A line when the interface runs at another bit rate than the chosen one.
std::string BitrateNote(const std::string& name, const InterfaceInfo& info, uint16_t kbits);
// A line when a data bit rate was chosen and the interface carries no CAN FD
// frames, or runs at another data bit rate (dataKbits 0: none).
std::string DataBitrateNote(const std::string& name, const InterfaceInfo& info, uint16_t kbits,
                            uint32_t dataKbits);
// A line when the interface's listen-only mode differs from the chosen mode.
std::string ListenOnlyNote(const std::string& name, const InterfaceInfo& info, bool listenOnly);
// What the user's controller reset amounts to on this interface.
std::string ResetNote(const std::string& name, const InterfaceInfo& info);

} // namespace realbus::socketcan
