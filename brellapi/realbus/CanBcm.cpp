#include "brellapi/realbus/CanBcm.h"

#include "brellapi/NoticeText.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace realbus::socketcan {

namespace {
bcm_timeval ToBcmTime(uint32_t us) {
    bcm_timeval t{};
    t.tv_sec = long(us / 1000000u);
    t.tv_usec = long(us % 1000000u);
    return t;
}
} // namespace

BcmMessage BcmTxSetup(const canfd_frame& frame, bool fd, uint32_t intervalUs, bool restartTimer) {
    BcmMessage m;
    bcm_msg_head& head = m.Head();
    head.opcode = TX_SETUP;
    head.can_id = frame.can_id;
    head.nframes = 1;
    if (restartTimer) {
        head.flags = SETTIMER | STARTTIMER | TX_ANNOUNCE;
        head.count = 0; // no first phase: ival2 from the start
        head.ival2 = ToBcmTime(intervalUs);
    }
    if (fd)
        head.flags |= CAN_FD_FRAME;
    std::memcpy(&m.Frame(), &frame, fd ? CANFD_MTU : CAN_MTU);
    return m;
}

bool KernelBcmSocket::Open(const std::string& interfaceName, std::string& error) {
    Close();
    const int fd = ::socket(PF_CAN, SOCK_DGRAM | SOCK_CLOEXEC, CAN_BCM);
    if (fd < 0) {
        error = brelltext::Say("Der Kernel bietet keinen CAN-Broadcast-Manager (%1).",
                               "The kernel offers no CAN broadcast manager (%1).", {std::strerror(errno)});
        return false;
    }
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (address.can_ifindex == 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = brelltext::Say("Der CAN-Broadcast-Manager erreicht %1 nicht.",
                               "The CAN broadcast manager does not reach %1.", {interfaceName});
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

void KernelBcmSocket::Close() {
    if (FFd >= 0)
        ::close(FFd); // the kernel ends the socket's repetitions with it
    FFd = -1;
}

bool KernelBcmSocket::Write(const BcmMessage& message, int& error) {
    const std::size_t size = message.Size();
    if (FFd < 0) {
        error = EBADF;
        return false;
    }
    if (::write(FFd, message.Bytes, size) != ssize_t(size)) {
        error = errno;
        return false;
    }
    return true;
}

} // namespace realbus::socketcan
