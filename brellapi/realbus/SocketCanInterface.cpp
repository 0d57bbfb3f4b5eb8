#include "brellapi/realbus/SocketCanInterface.h"

#include "brellapi/NoticeText.h"
#include "brellapi/realbus/RealBus.h"

#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace realbus::socketcan {

using brelltext::Say;

namespace {

bool IsVirtual(const InterfaceInfo& info) {
    return info.Kind == "vcan" || info.Kind == "vxcan";
}

std::string Bitrate(uint32_t bitsPerSecond) {
    if (bitsPerSecond % 1000 == 0)
        return Say("%1 kBit/s", "%1 kbit/s", {std::to_string(bitsPerSecond / 1000)});
    return Say("%1 Bit/s", "%1 bit/s", {std::to_string(bitsPerSecond)});
}

std::string Reconfigure(const std::string& name, const std::string& settings) {
    return "sudo ip link set " + name + " down && sudo ip link set " + name + " up type can " + settings;
}

// The bit rates for "ip link ... type can": an FD interface keeps its data
// bit rate (dataBitrate: bit/s, 0 none).
std::string Rates(uint32_t bitrate, uint32_t dataBitrate) {
    return "bitrate " + std::to_string(bitrate) +
           (dataBitrate ? " dbitrate " + std::to_string(dataBitrate) + " fd on" : std::string());
}

template <typename T> bool ReadPayload(const rtattr* attr, T& out) {
    if (RTA_PAYLOAD(attr) < sizeof(T))
        return false;
    std::memcpy(&out, RTA_DATA(attr), sizeof(T));
    return true;
}

void ParseCanData(const rtattr* data, InterfaceInfo& info) {
    int len = static_cast<int>(RTA_PAYLOAD(data));
    for (const rtattr* a = static_cast<const rtattr*>(RTA_DATA(data)); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
        switch (a->rta_type) {
        case IFLA_CAN_BITTIMING: {
            can_bittiming bt{};
            if (ReadPayload(a, bt))
                info.Bitrate = bt.bitrate;
            break;
        }
        case IFLA_CAN_DATA_BITTIMING: {
            can_bittiming bt{};
            if (ReadPayload(a, bt))
                info.DataBitrate = bt.bitrate;
            break;
        }
        case IFLA_CAN_STATE: {
            uint32_t state = 0;
            if (ReadPayload(a, state))
                info.State = static_cast<int>(state);
            break;
        }
        case IFLA_CAN_CTRLMODE: {
            can_ctrlmode cm{};
            if (ReadPayload(a, cm)) {
                info.ListenOnly = cm.flags & CAN_CTRLMODE_LISTENONLY;
                info.FdMode = cm.flags & CAN_CTRLMODE_FD;
            }
            break;
        }
        case IFLA_CAN_RESTART_MS: {
            uint32_t ms = 0;
            if (ReadPayload(a, ms))
                info.RestartMs = ms;
            break;
        }
        default:
            break;
        }
    }
}

void ParseLinkInfo(const rtattr* linkInfo, InterfaceInfo& info) {
    int len = static_cast<int>(RTA_PAYLOAD(linkInfo));
    const rtattr* data = nullptr;
    for (const rtattr* a = static_cast<const rtattr*>(RTA_DATA(linkInfo)); RTA_OK(a, len);
         a = RTA_NEXT(a, len)) {
        if (a->rta_type == IFLA_INFO_KIND) {
            const char* text = static_cast<const char*>(RTA_DATA(a));
            info.Kind.assign(text, strnlen(text, RTA_PAYLOAD(a)));
        } else if (a->rta_type == IFLA_INFO_DATA) {
            data = a;
        }
    }
    if (data && info.Kind == "can")
        ParseCanData(data, info);
}

} // namespace

bool ParseLinkReply(const void* data, std::size_t size, InterfaceInfo& info) {
    info = InterfaceInfo{};
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(bytes + at);
        if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > size - at)
            break;
        if (h->nlmsg_type == NLMSG_ERROR)
            return true; // no such interface
        if (h->nlmsg_type == RTM_NEWLINK && h->nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
            const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
            info.Exists = true;
            info.IsCan = ifi->ifi_type == ARPHRD_CAN;
            info.Up = ifi->ifi_flags & IFF_UP;
            int len = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(ifinfomsg)));
            for (const rtattr* a = IFLA_RTA(ifi); RTA_OK(a, len); a = RTA_NEXT(a, len)) {
                if (a->rta_type == IFLA_LINKINFO)
                    ParseLinkInfo(a, info);
                else if (a->rta_type == IFLA_MTU)
                    ReadPayload(a, info.Mtu);
            }
            return true;
        }
        at += NLMSG_ALIGN(h->nlmsg_len);
    }
    return false;
}

InterfaceInfo QueryInterface(const std::string& name) {
    InterfaceInfo info;
    const unsigned index = name.empty() || name.size() >= IFNAMSIZ ? 0 : if_nametoindex(name.c_str());
    if (index == 0)
        return info;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return info;
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        nlmsghdr Header;
        ifinfomsg Link;
    } request{};
    request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.Header.nlmsg_type = RTM_GETLINK;
    request.Header.nlmsg_flags = NLM_F_REQUEST;
    request.Header.nlmsg_seq = 1;
    request.Link.ifi_family = AF_UNSPEC;
    request.Link.ifi_index = static_cast<int>(index);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) >= 0) {
        alignas(nlmsghdr) char reply[16384];
        const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
        if (n > 0)
            ParseLinkReply(reply, static_cast<std::size_t>(n), info);
    }
    ::close(fd);
    return info;
}

std::vector<std::string> CanInterfaces(const std::string& sysClassNet) {
    std::vector<std::pair<long, std::string>> found;
    DIR* dir = ::opendir(sysClassNet.c_str());
    if (!dir)
        return {};
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::ifstream type(sysClassNet + "/" + name + "/type");
        long arpType = 0;
        if (!(type >> arpType) || arpType != ARPHRD_CAN)
            continue;
        std::ifstream ifindex(sysClassNet + "/" + name + "/ifindex");
        long index = 0;
        ifindex >> index;
        found.emplace_back(index, name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

uint8_t LibraryCanState(int kernelState) {
    switch (kernelState) {
    case CAN_STATE_ERROR_WARNING:
        return CanStateWarning;
    case CAN_STATE_ERROR_PASSIVE:
        return CanStatePassive;
    case CAN_STATE_BUS_OFF:
        return CanStateBusOff;
    default:
        return CanStateOk;
    }
}

std::string OpeningProblem(const std::string& name, const InterfaceInfo& info,
                           const std::vector<std::string>& available, uint16_t kbits) {
    if (!info.Exists) {
        std::string list;
        for (const std::string& a : available)
            list += (list.empty() ? "" : ", ") + a;
        if (list.empty())
            return Say("Die SocketCAN-Schnittstelle „%1“ gibt es nicht (keine CAN-Schnittstelle vorhanden).",
                       "The SocketCAN interface \"%1\" does not exist (there is no CAN interface).", {name});
        return Say("Die SocketCAN-Schnittstelle „%1“ gibt es nicht (vorhanden: %2).",
                   "The SocketCAN interface \"%1\" does not exist (there are: %2).", {name, list});
    }
    if (!info.IsCan)
        return Say("Die Netzwerkschnittstelle %1 ist keine CAN-Schnittstelle.",
                   "The network interface %1 is not a CAN interface.", {name});
    if (!info.Up)
        return Say("Die SocketCAN-Schnittstelle %1 ist nicht aktiv (down). Abhilfe: %2",
                   "The SocketCAN interface %1 is not up (down). Fix: %2",
                   {name, "sudo ip link set " + name +
                              (IsVirtual(info) ? std::string(" up")
                                               : " up type can bitrate " + std::to_string(kbits * 1000u))});
    return {};
}

bool IsFdInterface(const InterfaceInfo& info) {
    return info.Mtu == CANFD_MTU;
}

std::string BitrateNote(const std::string& name, const InterfaceInfo& info, uint16_t kbits) {
    if (info.Bitrate == 0 || info.Bitrate == kbits * 1000u)
        return {};
    return Say(
        "Die SocketCAN-Schnittstelle %1 arbeitet mit %2 statt der gewählten %3; die Bitrate gehört der "
        "Schnittstelle. Abhilfe: %4",
        "The SocketCAN interface %1 runs at %2 instead of the chosen %3; the bit rate belongs to the "
        "interface. Fix: %4",
        {name, Bitrate(info.Bitrate), Bitrate(kbits * 1000u),
         Reconfigure(name, Rates(kbits * 1000u, info.FdMode ? info.DataBitrate : 0) +
                               (info.ListenOnly ? " listen-only on" : ""))});
}

std::string DataBitrateNote(const std::string& name, const InterfaceInfo& info, uint16_t kbits,
                            uint32_t dataKbits) {
    if (dataKbits == 0)
        return {};
    const uint32_t bitrate = info.Bitrate ? info.Bitrate : kbits * 1000u;
    if (!IsFdInterface(info))
        return Say(
            "Die SocketCAN-Schnittstelle %1 überträgt kein CAN FD (MTU %2); sie arbeitet als klassischer "
            "Adapter. Abhilfe: %3",
            "The SocketCAN interface %1 does not carry CAN FD (MTU %2); it works as a classic adapter. "
            "Fix: %3",
            {name, std::to_string(info.Mtu),
             IsVirtual(info) ? "sudo ip link set " + name + " mtu 72"
                             : Reconfigure(name, Rates(bitrate, dataKbits * 1000u) +
                                                     (info.ListenOnly ? " listen-only on" : ""))});
    if (info.DataBitrate == 0 || info.DataBitrate == dataKbits * 1000u)
        return {};
    return Say(
        "Die SocketCAN-Schnittstelle %1 arbeitet mit der Datenrate %2 statt der gewählten %3; die Datenrate "
        "gehört der Schnittstelle. Abhilfe: %4",
        "The SocketCAN interface %1 runs at the data bit rate %2 instead of the chosen %3; the data bit rate "
        "belongs to the interface. Fix: %4",
        {name, Bitrate(info.DataBitrate), Bitrate(dataKbits * 1000u),
         Reconfigure(name, Rates(bitrate, dataKbits * 1000u) + (info.ListenOnly ? " listen-only on" : ""))});
}

std::string ListenOnlyNote(const std::string& name, const InterfaceInfo& info, bool listenOnly) {
    if (IsVirtual(info) || info.Bitrate == 0 || info.ListenOnly == listenOnly)
        return {};
    const std::string bitrate = Rates(info.Bitrate, info.FdMode ? info.DataBitrate : 0);
    if (listenOnly)
        return Say(
            "Die SocketCAN-Schnittstelle %1 sendet nichts, bestätigt aber weiter Nachrichten auf dem Bus. "
            "Reines Mithören: %2",
            "The SocketCAN interface %1 sends nothing but still acknowledges frames on the bus. To listen "
            "only: %2",
            {name, Reconfigure(name, bitrate + " listen-only on")});
    return Say("Die SocketCAN-Schnittstelle %1 hört nur mit; gesendet wird nichts. Abhilfe: %2",
               "The SocketCAN interface %1 only listens; nothing is sent. Fix: %2",
               {name, Reconfigure(name, bitrate + " listen-only off")});
}

std::string ResetNote(const std::string& name, const InterfaceInfo& info) {
    if (IsVirtual(info))
        return Say("Die SocketCAN-Schnittstelle %1 ist virtuell; einen CAN-Controller zum Zurücksetzen gibt "
                   "es nicht.",
                   "The SocketCAN interface %1 is virtual; it has no CAN controller to reset.", {name});
    if (info.RestartMs > 0)
        return Say(
            "Die SocketCAN-Schnittstelle %1 startet nach Bus-Off selbst neu, wie ihre Einstellung restart-ms "
            "(%2 ms) es vorgibt.",
            "The SocketCAN interface %1 restarts by itself after bus off, as its setting restart-ms (%2 ms) "
            "says.",
            {name, std::to_string(info.RestartMs)});
    return Say(
        "Die SocketCAN-Schnittstelle %1: den Neustart nach Bus-Off regelt ihre Einstellung restart-ms, die "
        "aus "
        "ist. Abhilfe: sudo ip link set %1 type can restart-ms 100 (einmalig: sudo ip link set %1 type can "
        "restart)",
        "The SocketCAN interface %1 restarts after bus off only as its setting restart-ms says, and that is "
        "off. Fix: sudo ip link set %1 type can restart-ms 100 (once: sudo ip link set %1 type can restart)",
        {name});
}

} // namespace realbus::socketcan
