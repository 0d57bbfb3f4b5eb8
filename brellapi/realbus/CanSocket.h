#pragma once
// The raw CAN socket of a SocketCAN bus, behind an interface so that tests
// can feed frames in its place.

#include <cstdint>
#include <linux/can.h>
#include <string>
#include <sys/time.h>

namespace realbus::socketcan {

// One frame as the kernel hands it over (or is to take it), with what came
// along. A classic frame fills the first CAN_MTU bytes of Frame (the two
// records share their layout up to the data).
struct KernelFrame {
    canfd_frame Frame{};
    bool Fd = false; // a CAN FD frame (CANFD_MTU bytes)
    bool HasTime = false;
    timeval Time{}; // kernel receive time (system clock)
    bool HasDrops = false;
    uint32_t Drops = 0; // frames the kernel dropped for this socket so far
    bool Local = false; // sent by another socket of this machine, not from the bus
};

class CanSocketIo {
public:
    virtual ~CanSocketIo() = default;
    // Bound to the interface, error frames, CAN FD frames, time stamps and
    // the drop counter switched on. False with a reason for the user.
    virtual bool Open(const std::string& interfaceName, std::string& error) = 0;
    virtual void Close() = 0;
    virtual int Fd() const = 0;
    // 1 = a frame, 0 = none waiting, -1 = failed (errno in error).
    virtual int Read(KernelFrame& out, int& error) = 0;
    // 1 = sent, 0 = the queue is full, -1 = failed (errno in error).
    virtual int Write(const KernelFrame& frame, int& error) = 0;
};

// The kernel's raw CAN socket.
class RawCanSocket final : public CanSocketIo {
public:
    ~RawCanSocket() override { Close(); }
    bool Open(const std::string& interfaceName, std::string& error) override;
    void Close() override;
    int Fd() const override { return FFd; }
    int Read(KernelFrame& out, int& error) override;
    int Write(const KernelFrame& frame, int& error) override;

private:
    int FFd = -1;
};

} // namespace realbus::socketcan
