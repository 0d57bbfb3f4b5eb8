#include "brellapi/realbus/SocketCanFrames.h"

#include "brellapi/realbus/RealBus.h"
#include "frames/LengthCodes.h"

#include <algorithm>
#include <cstring>
#include <linux/can/error.h>

namespace realbus::socketcan {

bool FromKernel(const can_frame& frame, TCanFdMsg& msg) {
    if (frame.can_id & CAN_ERR_FLAG)
        return false;
    const bool extended = frame.can_id & CAN_EFF_FLAG;
    const bool remote = frame.can_id & CAN_RTR_FLAG;
    const uint32_t dlc = std::min<uint32_t>(frame.len, 8);
    msg = TCanFdMsg{};
    msg.Id = frame.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    msg.Flags = dlc | (remote ? CanMsgRemote : 0u) | (extended ? CanMsgExtended : 0u);
    msg.Length = static_cast<uint8_t>(dlc);
    if (!remote)
        std::memcpy(msg.Data, frame.data, dlc);
    return true;
}

bool FromKernel(const canfd_frame& frame, bool fd, TCanFdMsg& msg) {
    if (!fd) {
        can_frame classic;
        std::memcpy(&classic, &frame, sizeof classic);
        return FromKernel(classic, msg);
    }
    if (frame.can_id & CAN_ERR_FLAG)
        return false;
    const bool extended = frame.can_id & CAN_EFF_FLAG;
    const uint8_t length = frames::FdLengthFor(frame.len);
    msg = TCanFdMsg{};
    msg.Id = frame.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    msg.Flags = CanMsgFd | (extended ? CanMsgExtended : 0u) | ((frame.flags & CANFD_BRS) ? CanMsgBrs : 0u) |
                ((frame.flags & CANFD_ESI) ? CanMsgEsi : 0u) | frames::CodeOfLength(length);
    msg.Length = length;
    std::memcpy(msg.Data, frame.data, std::min<uint8_t>(frame.len, 64));
    return true;
}

canfd_frame ToKernelFd(const TCanFdMsg& msg) {
    canfd_frame frame{};
    const bool extended = msg.Flags & CanMsgExtended;
    frame.can_id = extended ? ((msg.Id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (msg.Id & CAN_SFF_MASK);
    frame.len = frames::FdLengthFor(msg.Length);
    frame.flags =
        CANFD_FDF | ((msg.Flags & CanMsgBrs) ? CANFD_BRS : 0) | ((msg.Flags & CanMsgEsi) ? CANFD_ESI : 0);
    std::memcpy(frame.data, msg.Data, std::min<uint8_t>(msg.Length, 64));
    return frame;
}

can_frame ToKernel(const TCanFdMsg& msg) {
    can_frame frame{};
    const bool extended = msg.Flags & CanMsgExtended;
    const bool remote = msg.Flags & CanMsgRemote;
    frame.can_id = extended ? ((msg.Id & CAN_EFF_MASK) | CAN_EFF_FLAG) : (msg.Id & CAN_SFF_MASK);
    if (remote)
        frame.can_id |= CAN_RTR_FLAG;
    frame.len = std::min<uint8_t>(msg.Length, 8);
    if (!remote)
        std::memcpy(frame.data, msg.Data, frame.len);
    return frame;
}

ErrorEffect MapErrorFrame(const can_frame& frame) {
    ErrorEffect effect;
    if (!(frame.can_id & CAN_ERR_FLAG))
        return effect;
    const canid_t cls = frame.can_id & CAN_ERR_MASK;
    const uint8_t ctrl = (cls & CAN_ERR_CRTL) ? frame.data[1] : 0;
    if (ctrl & (CAN_ERR_CRTL_RX_OVERFLOW | CAN_ERR_CRTL_TX_OVERFLOW))
        effect.Lost = 1; // at least one; the controller does not say how many
    if (cls & CAN_ERR_BUSOFF)
        effect.State = CanStateBusOff;
    else if (ctrl & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE))
        effect.State = CanStatePassive;
    else if (ctrl & (CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING))
        effect.State = CanStateWarning;
    else if ((ctrl & CAN_ERR_CRTL_ACTIVE) || (cls & CAN_ERR_RESTARTED))
        effect.State = CanStateOk;
    return effect;
}

ErrorEffect MapErrorFrame(const canfd_frame& frame) {
    can_frame classic;
    std::memcpy(&classic, &frame, sizeof classic); // error frames are classic ones
    return MapErrorFrame(classic);
}

can_err_mask_t ErrorFrameMask() {
    return CAN_ERR_CRTL | CAN_ERR_BUSOFF | CAN_ERR_RESTARTED;
}

void KernelClock::Stamp(const timeval& at, TCanFdMsg& msg) {
    const int64_t us = std::max(int64_t(at.tv_sec) * 1'000'000 + at.tv_usec - FOpenedUs, FLastUs);
    FLastUs = us;
    msg.TimeSec = static_cast<uint32_t>(us / 1'000'000);
    msg.TimeUSec = static_cast<uint32_t>(us % 1'000'000);
}

} // namespace realbus::socketcan
