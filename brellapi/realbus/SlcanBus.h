#pragma once
// A CAN adapter on a serial line speaking the ASCII protocol of SlcanCodec.
//
// The reader thread reads the device, hands frames, states and losses to the
// sink, matches the device's replies to the commands in the order they were
// sent, polls the status flags while the bus runs, and writes what the
// device has not taken yet. Open, Start, Stop, Reset and Close send a command
// and wait for its reply; Transmit only queues. With a data bit rate the
// device is asked for CAN FD ("Y<n>" after the bit rate); one that refuses is
// a classic adapter, and a notice says so.

#include "brellapi/realbus/PollThread.h"
#include "brellapi/realbus/RealBus.h"
#include "brellapi/realbus/SerialPort.h"
#include "brellapi/realbus/SlcanClock.h"
#include "brellapi/realbus/SlcanCodec.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace realbus {

struct SlcanConfig {
    std::string Device;            // e.g. /dev/ttyACM0
    uint32_t SerialBaud = 115200;  // USB devices ignore it
    bool DeviceTimeStamps = false; // ask the device to stamp its frames ("Z1")
    uint32_t TxQueueLimit = 255;   // frames sent but not acknowledged yet
    int ReplyTimeoutMs = 500;
    int StatusPollMs = 250; // "F" while the bus runs
};

class SlcanBus final : public RealBus {
public:
    SlcanBus(SlcanConfig config, BusSink& sink);
    ~SlcanBus() override;

    using RealBus::Open;
    bool Open(uint16_t kbits, uint32_t dataKbits, std::string& error) override;
    bool Start(bool listenOnly, std::string& error) override;
    void Stop() override;
    int Transmit(const TCanFdMsg& msg) override;
    void Reset() override;
    void Close() override;
    uint32_t MalformedLines() const override;
    // The device took the data bit rate ("Y"): it sends and receives CAN FD frames.
    bool CarriesFd() const override;

private:
    using Clock = std::chrono::steady_clock;
    // What a reply from the device will answer.
    enum class Expect : uint8_t { Nothing, Command, Frame, Status };
    struct Pending {
        Expect Kind;
        uint64_t Ticket; // commands: which one
        Clock::time_point Sent;
    };
    enum class Reply : uint8_t { Waiting, Ok, Refused, NoAnswer };

    // Sends one command and waits for its reply (Ok or Refused; NoAnswer
    // after the timeout or when the device is gone).
    Reply Command(const char* text);
    void QueueLocked(const std::string& text, Expect kind, uint64_t ticket = 0);
    // Writes what the device takes now; false when it is gone.
    bool FlushLocked();
    bool Service(short revents);
    void HandleLineLocked(const slcan::Line& line, int64_t hostNs);
    void CompleteLocked(const Pending& p, Reply reply);
    void Shutdown();
    std::string UnreachableText() const;
    std::string NoAnswerText() const;
    bool Gone() const;

    const SlcanConfig FConfig;
    BusSink& FSink;
    SerialPort FPort;
    PollThread FThread;
    std::mutex FCommandMutex; // one waiting command at a time

    mutable std::mutex FMutex;
    std::condition_variable FReplied;
    bool FOpen = false;
    bool FGone = false;
    bool FGoneReported = false;
    bool FStarted = false;
    bool FListenOnly = false;
    int FSpeedIndex = -1;
    int FDataSpeedIndex = -1; // -1: a classic adapter
    bool FStatusSupported = true;
    int FStatusRefusals = 0; // status polls refused in a row
    bool FExpectFrameAcks = true;
    uint64_t FLastTicket = 0;
    uint64_t FWaitTicket = 0;
    Reply FCommandReply = Reply::Waiting;
    uint32_t FFramesAwaitingAck = 0;
    Clock::time_point FOpenedAt;
    Clock::time_point FLastStatusPoll;
    std::deque<Pending> FPending;
    std::string FOut;
    slcan::LineReader FReader;
    slcan::SlcanClock FClock;
    uint8_t FCanState = CanStateOk;
    uint32_t FMalformed = 0;

    // Filled under FMutex by the reader, handed to the sink outside it.
    std::vector<TCanFdMsg> FRxBatch;
    std::vector<TCanFdMsg> FDeliver; // reader thread only
    std::vector<uint8_t> FStateChanges;
    uint32_t FLostFrames = 0;
};

} // namespace realbus
