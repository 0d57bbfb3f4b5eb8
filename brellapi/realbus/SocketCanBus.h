#pragma once
// A SocketCAN network interface as the library's bus. The interface keeps
// its own bit rates and modes: opening reads them and says where they differ
// from the chosen ones instead of pretending. An interface whose MTU is
// CANFD_MTU carries CAN FD frames. The reader thread hands frames,
// states and the kernel's drops to the sink; an interface that goes down or
// disappears is gone.

#include "brellapi/realbus/CanBcm.h"
#include "brellapi/realbus/CanSocket.h"
#include "brellapi/realbus/PollThread.h"
#include "brellapi/realbus/RealBus.h"
#include "brellapi/realbus/SocketCanFrames.h"
#include "brellapi/realbus/SocketCanInterface.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace realbus {

struct SocketCanConfig {
    std::string InterfaceName; // e.g. can0
};

class SocketCanBus final : public RealBus {
public:
    using Query = std::function<socketcan::InterfaceInfo(const std::string&)>;
    using List = std::function<std::vector<std::string>()>;
    using BcmFactory = std::function<std::unique_ptr<socketcan::BcmSocketIo>()>;

    // Without io, query, list and bcm: the kernel's sockets, rtnetlink and
    // sysfs.
    SocketCanBus(SocketCanConfig config, BusSink& sink, std::unique_ptr<socketcan::CanSocketIo> io = nullptr,
                 Query query = nullptr, List list = nullptr, BcmFactory bcm = nullptr);
    ~SocketCanBus() override;

    using RealBus::Open;
    bool Open(uint16_t kbits, uint32_t dataKbits, std::string& error) override;
    bool Start(bool listenOnly, std::string& error) override;
    void Stop() override;
    int Transmit(const TCanFdMsg& msg) override;
    // By the kernel's broadcast manager, one socket per slot.
    int TransmitCyclic(uint32_t slot, const TCanFdMsg& msg, uint32_t intervalUs) override;
    void Reset() override;
    void Close() override;
    // The interface's MTU is CANFD_MTU.
    bool CarriesFd() const override;

private:
    struct CyclicSlot {
        std::unique_ptr<socketcan::BcmSocketIo> Io;
        canid_t Id = 0;
        bool Fd = false;
        uint32_t IntervalUs = 0;
    };

    bool Service(short revents);
    void EndCyclicLocked();
    bool RepeatedHereLocked(canid_t id) const;
    std::string GoneText(int error) const;

    const SocketCanConfig FConfig;
    BusSink& FSink;
    std::unique_ptr<socketcan::CanSocketIo> FIo;
    Query FQuery;
    List FList;
    BcmFactory FBcm;
    PollThread FThread;

    mutable std::mutex FMutex;
    bool FOpen = false;
    bool FGone = false;
    bool FStarted = false;
    bool FListenOnly = false;
    bool FInterfaceListensOnly = false;
    bool FFd = false; // the interface carries CAN FD frames
    uint8_t FCanState = CanStateOk;
    socketcan::DropCounter FDrops;
    socketcan::KernelClock FClock;
    timeval FOpenedAt{};
    std::map<uint32_t, CyclicSlot> FCyclic;
    std::vector<TCanFdMsg> FBatch; // reader thread only
};

} // namespace realbus
