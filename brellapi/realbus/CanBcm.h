#pragma once
// The kernel's CAN broadcast manager, which repeats frames on its own timer:
// one socket per repeated frame, behind an interface so that tests can stand
// in for it (kernels without CAN have no such socket).

#include <cstddef>
#include <cstdint>
#include <linux/can.h>
#include <linux/can/bcm.h>
#include <string>

namespace realbus::socketcan {

// A broadcast-manager message with the one frame it carries (the head
// ends in a flexible array, so the two are laid out by hand): a classic
// frame, or with CAN_FD_FRAME in the head's flags a CAN FD frame.
struct BcmMessage {
    alignas(bcm_msg_head) alignas(
        canfd_frame) unsigned char Bytes[sizeof(bcm_msg_head) + sizeof(canfd_frame)] = {};
    bcm_msg_head& Head() { return *reinterpret_cast<bcm_msg_head*>(Bytes); }
    const bcm_msg_head& Head() const { return *reinterpret_cast<const bcm_msg_head*>(Bytes); }
    // Of a classic frame only the first CAN_MTU bytes count.
    canfd_frame& Frame() { return *reinterpret_cast<canfd_frame*>(Bytes + sizeof(bcm_msg_head)); }
    const canfd_frame& Frame() const {
        return *reinterpret_cast<const canfd_frame*>(Bytes + sizeof(bcm_msg_head));
    }
    // The bytes the broadcast manager takes.
    std::size_t Size() const {
        return sizeof(bcm_msg_head) + ((Head().flags & CAN_FD_FRAME) ? CANFD_MTU : CAN_MTU);
    }
};

// Sets up or changes the repetition of frame every intervalUs (fd: a CAN FD
// frame). With restartTimer the timer starts anew (a new or re-timed
// repetition, first frame at once); without, only the frame changes, at its
// next repetition.
BcmMessage BcmTxSetup(const canfd_frame& frame, bool fd, uint32_t intervalUs, bool restartTimer);

class BcmSocketIo {
public:
    virtual ~BcmSocketIo() = default;
    // Connected to the interface. False with a reason for the user.
    virtual bool Open(const std::string& interfaceName, std::string& error) = 0;
    virtual void Close() = 0;
    // Hands one message to the broadcast manager; false with errno in error.
    virtual bool Write(const BcmMessage& message, int& error) = 0;
};

class KernelBcmSocket final : public BcmSocketIo {
public:
    ~KernelBcmSocket() override { Close(); }
    bool Open(const std::string& interfaceName, std::string& error) override;
    void Close() override;
    bool Write(const BcmMessage& message, int& error) override;

private:
    int FFd = -1;
};

} // namespace realbus::socketcan
