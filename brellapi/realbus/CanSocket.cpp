#include "brellapi/realbus/CanSocket.h"

#include "brellapi/NoticeText.h"

#include "brellapi/realbus/SocketCanFrames.h"

#include <cerrno>
#include <cstring>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace realbus::socketcan {

bool RawCanSocket::Open(const std::string& interfaceName, std::string& error) {
    Close();
    const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) {
        error = brelltext::Say("Der Kernel bietet keine CAN-Sockets (%1); Modul can_raw geladen?",
                               "The kernel offers no CAN sockets (%1); is the module can_raw loaded?",
                               {std::strerror(errno)});
        return false;
    }
    const can_err_mask_t errors = ErrorFrameMask();
    const int on = 1;
    ::setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
    // FD frames as well, where the interface carries them (its MTU is CANFD_MTU).
    ::setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    if (address.can_ifindex == 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = brelltext::Say("Die SocketCAN-Schnittstelle %1 lässt sich nicht öffnen (%2).",
                               "The SocketCAN interface %1 cannot be opened (%2).",
                               {interfaceName, std::strerror(address.can_ifindex == 0 ? ENODEV : errno)});
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

void RawCanSocket::Close() {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

int RawCanSocket::Read(KernelFrame& out, int& error) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval)) + CMSG_SPACE(sizeof(uint32_t)) + 64];
    iovec iov{&out.Frame, sizeof out.Frame};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(FFd, &msg, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        error = errno;
        return -1;
    }
    if (n != static_cast<ssize_t>(CAN_MTU) && n != static_cast<ssize_t>(CANFD_MTU))
        return 0; // no frame of either kind; skipped
    out.Fd = n == static_cast<ssize_t>(CANFD_MTU);
    if (!out.Fd)
        std::memset(reinterpret_cast<char*>(&out.Frame) + CAN_MTU, 0, CANFD_MTU - CAN_MTU);
    out.HasTime = out.HasDrops = false;
    out.Local = msg.msg_flags & MSG_DONTROUTE;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET)
            continue;
        if (c->cmsg_type == SO_TIMESTAMP && c->cmsg_len >= CMSG_LEN(sizeof(timeval))) {
            std::memcpy(&out.Time, CMSG_DATA(c), sizeof(timeval));
            out.HasTime = true;
        } else if (c->cmsg_type == SO_RXQ_OVFL && c->cmsg_len >= CMSG_LEN(sizeof(uint32_t))) {
            std::memcpy(&out.Drops, CMSG_DATA(c), sizeof(uint32_t));
            out.HasDrops = true;
        }
    }
    return 1;
}

int RawCanSocket::Write(const KernelFrame& frame, int& error) {
    const std::size_t size = frame.Fd ? CANFD_MTU : CAN_MTU;
    ssize_t n;
    do
        n = ::write(FFd, &frame.Frame, size);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(size))
        return 1;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
        return 0;
    error = n < 0 ? errno : EIO;
    return -1;
}

} // namespace realbus::socketcan
