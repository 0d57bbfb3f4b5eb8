#pragma once
// Frames of the kernel's raw CAN sockets and the library's records, error
// frames as CAN states, and the socket's drop counter.

#include "brellapi/brellapi.h"

#include <cstdint>
#include <linux/can.h>
#include <sys/time.h>

namespace realbus::socketcan {

// False for an error frame, which carries no message. An FD frame
// (CANFD_MTU bytes) keeps its bit rate switch and error state indicator.
bool FromKernel(const can_frame& frame, TCanFdMsg& msg);
bool FromKernel(const canfd_frame& frame, bool fd, TCanFdMsg& msg);
// A classic frame (its data length at most 8) or, for an FD record, a
// canfd_frame with CANFD_FDF and, as asked, CANFD_BRS and CANFD_ESI (the
// controller sets the error state itself); the identifier is cut to 11 or
// 29 bits.
can_frame ToKernel(const TCanFdMsg& msg);
canfd_frame ToKernelFd(const TCanFdMsg& msg);

// What an error frame says: a new CAN state (-1: none) and frames the
// controller lost.
struct ErrorEffect {
    int State = -1;
    uint32_t Lost = 0;
};
ErrorEffect MapErrorFrame(const can_frame& frame);
ErrorEffect MapErrorFrame(const canfd_frame& frame);

// The error classes the socket is asked to deliver.
can_err_mask_t ErrorFrameMask();

// The kernel counts the frames it dropped for a socket since it was made;
// each receive carries the count. Update gives the new drops.
class DropCounter {
public:
    uint32_t Update(uint32_t total) {
        const uint32_t fresh = total - FLast; // the kernel's count wraps
        FLast = total;
        return fresh;
    }

private:
    uint32_t FLast = 0;
};

// Receive times as the kernel stamps them, counted from opening; never
// going back even if the system clock does.
class KernelClock {
public:
    void Reset(const timeval& openedAt) {
        FOpenedUs = int64_t(openedAt.tv_sec) * 1'000'000 + openedAt.tv_usec;
        FLastUs = 0;
    }
    void Stamp(const timeval& at, TCanFdMsg& msg);

private:
    int64_t FOpenedUs = 0;
    int64_t FLastUs = 0;
};

} // namespace realbus::socketcan
