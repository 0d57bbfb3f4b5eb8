#include "brellapi/realbus/SlcanBus.h"

#include "brellapi/NoticeText.h"

#include <algorithm>
#include <poll.h>

namespace realbus {

using brelltext::Say;

namespace {

// A frame not acknowledged after this long: the device does not acknowledge
// frames at all, so the replies stop being counted for them.
constexpr auto FrameAckTimeout = std::chrono::seconds(2);
constexpr int ServicePeriodMs = 50;
// Refused status polls in a row after which the device is taken to have no
// status flags; a single refusal may be a busy moment.
constexpr int StatusRefusalsToGiveUp = 3;

} // namespace

SlcanBus::SlcanBus(SlcanConfig config, BusSink& sink) : FConfig(std::move(config)), FSink(sink) {
    FRxBatch.reserve(256);
    FDeliver.reserve(256);
}

SlcanBus::~SlcanBus() {
    Close();
}

std::string SlcanBus::UnreachableText() const {
    return Say("Das slcan-Gerät %1 ist nicht mehr erreichbar.",
               "The slcan device %1 can no longer be reached.", {FConfig.Device});
}

bool SlcanBus::Open(uint16_t kbits, uint32_t dataKbits, std::string& error) {
    std::lock_guard command(FCommandMutex);
    if (FPort.IsOpen()) {
        error = Say("Das slcan-Gerät %1 ist bereits geöffnet.", "The slcan device %1 is already open.",
                    {FConfig.Device});
        return false;
    }
    const int index = slcan::SpeedIndex(kbits);
    if (index < 0) {
        error = Say("Die Bitrate %1 kBit/s lässt sich mit einem slcan-Gerät nicht einstellen.",
                    "The bit rate %1 kbit/s cannot be set on an slcan device.", {std::to_string(kbits)});
        return false;
    }
    const int dataIndex = dataKbits ? slcan::DataSpeedIndex(dataKbits) : -1;
    if (dataKbits && dataIndex < 0) {
        error = Say(
            "Die Datenrate %1 kBit/s lässt sich mit einem slcan-Gerät nicht einstellen (500, 1000, 2000, "
            "4000, 5000 oder 8000 kBit/s).",
            "The data bit rate %1 kbit/s cannot be set on an slcan device (500, 1000, 2000, 4000, 5000 or "
            "8000 kbit/s).",
            {std::to_string(dataKbits)});
        return false;
    }
    if (!FPort.Open(FConfig.Device, FConfig.SerialBaud, error))
        return false;
    {
        std::lock_guard lock(FMutex);
        FOpen = false;
        FGone = FGoneReported = false;
        FStarted = FListenOnly = false;
        FSpeedIndex = index;
        FDataSpeedIndex = -1;
        FStatusSupported = true;
        FStatusRefusals = 0;
        FExpectFrameAcks = true;
        FFramesAwaitingAck = 0;
        FPending.clear();
        FOut.clear();
        FReader.Clear();
        FClock.Reset();
        FCanState = CanStateOk;
        FMalformed = 0;
        FLostFrames = 0;
        FRxBatch.clear();
        FStateChanges.clear();
        FOpenedAt = Clock::now();
    }
    if (!FThread.Start(FPort.Fd(), ServicePeriodMs, [this](short revents) { return Service(revents); })) {
        FPort.Close();
        error = Say("Das slcan-Gerät %1 lässt sich nicht überwachen.",
                    "The slcan device %1 cannot be monitored.", {FConfig.Device});
        return false;
    }
    // A channel left open by an earlier program is closed first; the device
    // refuses that when it is closed already, so only silence counts here.
    Reply reply = Command("C\r");
    if (reply != Reply::NoAnswer)
        reply = Command(("S" + std::to_string(index) + "\r").c_str());
    if (reply != Reply::Ok) {
        error = reply == Reply::Refused ? Say("Das slcan-Gerät %1 lehnt die Bitrate %2 kBit/s ab.",
                                              "The slcan device %1 refuses the bit rate %2 kbit/s.",
                                              {FConfig.Device, std::to_string(kbits)})
                                        : NoAnswerText();
        Shutdown();
        return false;
    }
    if (dataIndex >= 0) {
        // A device that does not know the data bit rate is a classic one.
        reply = Command(("Y" + std::to_string(dataIndex) + "\r").c_str());
        if (reply == Reply::Ok) {
            std::lock_guard lock(FMutex);
            FDataSpeedIndex = dataIndex;
        } else if (!Gone()) {
            FSink.Notice(
                Say("Das slcan-Gerät %1 kann kein CAN FD (die Datenrate %2 kBit/s lehnt es ab); es arbeitet "
                    "als klassischer Adapter.",
                    "The slcan device %1 cannot do CAN FD (it refuses the data bit rate %2 kbit/s); it works "
                    "as a classic adapter.",
                    {FConfig.Device, std::to_string(dataKbits)}));
        }
    }
    if (FConfig.DeviceTimeStamps)
        Command("Z1\r"); // devices without time stamps refuse; arrival times serve then
    std::lock_guard lock(FMutex);
    FOpen = true;
    return true;
}

bool SlcanBus::Gone() const {
    std::lock_guard lock(FMutex);
    return FGone;
}

bool SlcanBus::CarriesFd() const {
    std::lock_guard lock(FMutex);
    return FDataSpeedIndex >= 0;
}

std::string SlcanBus::NoAnswerText() const {
    std::lock_guard lock(FMutex);
    return FGone ? UnreachableText()
                 : Say("Das Gerät %1 antwortet nicht auf slcan-Befehle (kein slcan-Gerät oder falsche "
                       "SerialBaud?).",
                       "The device %1 does not answer slcan commands (no slcan device, or the wrong "
                       "SerialBaud?).",
                       {FConfig.Device});
}

bool SlcanBus::Start(bool listenOnly, std::string& error) {
    std::lock_guard command(FCommandMutex);
    bool restart = false;
    {
        std::lock_guard lock(FMutex);
        if (!FOpen || FGone) {
            error = Say("Das slcan-Gerät %1 ist nicht geöffnet.", "The slcan device %1 is not open.",
                        {FConfig.Device});
            return false;
        }
        if (FStarted && FListenOnly == listenOnly)
            return true;
        restart = FStarted;
        FStarted = false;
    }
    if (restart)
        Command("C\r");
    {
        std::lock_guard lock(FMutex);
        // Set before the command: frames may follow its reply at once.
        FStarted = true;
        FListenOnly = listenOnly;
        FLastStatusPoll = Clock::now();
    }
    const Reply reply = Command(listenOnly ? "L\r" : "O\r");
    if (reply == Reply::Ok)
        return true;
    std::lock_guard lock(FMutex);
    FStarted = false;
    error = reply == Reply::Refused
                ? Say("Das slcan-Gerät %1 hat das Öffnen des CAN-Kanals abgelehnt.",
                      "The slcan device %1 refused to open the CAN channel.", {FConfig.Device})
            : FGone ? UnreachableText()
                    : Say("Das slcan-Gerät %1 antwortet nicht.", "The slcan device %1 does not answer.",
                          {FConfig.Device});
    return false;
}

void SlcanBus::Stop() {
    std::lock_guard command(FCommandMutex);
    {
        std::lock_guard lock(FMutex);
        if (!FStarted)
            return;
        FStarted = false;
    }
    Command("C\r");
}

int SlcanBus::Transmit(const TCanFdMsg& msg) {
    std::lock_guard lock(FMutex);
    if (!FOpen || FGone || !FStarted || FListenOnly)
        return TxNotSending;
    if (brellsim::IsFd(msg) && FDataSpeedIndex < 0)
        return TxNoFd;
    if (FExpectFrameAcks && FFramesAwaitingAck >= FConfig.TxQueueLimit)
        return TxQueueFull;
    QueueLocked(slcan::EncodeFrame(msg), FExpectFrameAcks ? Expect::Frame : Expect::Nothing);
    return TxQueued;
}

void SlcanBus::Reset() {
    std::lock_guard command(FCommandMutex);
    bool started = false, listenOnly = false;
    int index = 0, dataIndex = -1;
    {
        std::lock_guard lock(FMutex);
        if (!FOpen || FGone)
            return;
        started = FStarted;
        listenOnly = FListenOnly;
        index = FSpeedIndex;
        dataIndex = FDataSpeedIndex;
        FStarted = false;
    }
    Reply reply = Command("C\r");
    if (reply != Reply::NoAnswer)
        reply = Command(("S" + std::to_string(index) + "\r").c_str());
    if (reply == Reply::Ok && dataIndex >= 0)
        reply = Command(("Y" + std::to_string(dataIndex) + "\r").c_str());
    if (reply == Reply::Ok && started) {
        {
            std::lock_guard lock(FMutex);
            // Not polled before the channel is open again: a closed channel
            // refuses the poll.
            FStarted = true;
            FLastStatusPoll = Clock::now();
        }
        reply = Command(listenOnly ? "L\r" : "O\r");
    }
    std::string gone;
    {
        std::lock_guard lock(FMutex);
        if (reply != Reply::Ok) {
            FStarted = false;
            if (!FGoneReported) {
                FGoneReported = true;
                gone =
                    reply == Reply::Refused
                        ? Say("Das slcan-Gerät %1 hat den Neustart des CAN-Kanals abgelehnt.",
                              "The slcan device %1 refused to restart the CAN channel.", {FConfig.Device})
                        : Say("Das slcan-Gerät %1 antwortet nach dem Neustart nicht mehr.",
                              "The slcan device %1 no longer answers after the restart.", {FConfig.Device});
            }
        }
        FCanState = CanStateOk;
    }
    if (!gone.empty()) {
        FSink.Notice(gone);
        FSink.Gone(gone);
        return;
    }
    FSink.CanState(CanStateOk);
}

void SlcanBus::Close() {
    std::lock_guard command(FCommandMutex);
    bool started = false;
    {
        std::lock_guard lock(FMutex);
        started = FStarted && !FGone;
        FStarted = false;
    }
    if (started)
        Command("C\r");
    Shutdown();
}

void SlcanBus::Shutdown() {
    {
        std::lock_guard lock(FMutex);
        FOpen = false;
    }
    FThread.Stop();
    FPort.Close();
    std::lock_guard lock(FMutex);
    FPending.clear();
    FOut.clear();
}

uint32_t SlcanBus::MalformedLines() const {
    std::lock_guard lock(FMutex);
    return FMalformed;
}

SlcanBus::Reply SlcanBus::Command(const char* text) {
    std::unique_lock lock(FMutex);
    if (FGone || !FPort.IsOpen())
        return Reply::NoAnswer;
    const uint64_t ticket = ++FLastTicket;
    FWaitTicket = ticket;
    FCommandReply = Reply::Waiting;
    QueueLocked(text, Expect::Command, ticket);
    const bool answered = FReplied.wait_for(lock, std::chrono::milliseconds(FConfig.ReplyTimeoutMs),
                                            [&] { return FCommandReply != Reply::Waiting || FGone; });
    FWaitTicket = 0;
    return answered && FCommandReply != Reply::Waiting ? FCommandReply : Reply::NoAnswer;
}

void SlcanBus::QueueLocked(const std::string& text, Expect kind, uint64_t ticket) {
    FOut += text;
    if (kind != Expect::Nothing)
        FPending.push_back({kind, ticket, Clock::now()});
    if (kind == Expect::Frame)
        ++FFramesAwaitingAck;
    if (!FlushLocked())
        return; // the reader notices the device is gone
    if (!FOut.empty()) {
        FThread.SetWantWrite(true);
        FThread.Wake();
    }
}

bool SlcanBus::FlushLocked() {
    std::size_t done = 0;
    bool ok = true;
    while (done < FOut.size()) {
        const ssize_t n = FPort.Write(FOut.data() + done, FOut.size() - done);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    FOut.erase(0, done);
    return ok;
}

void SlcanBus::CompleteLocked(const Pending& p, Reply reply) {
    switch (p.Kind) {
    case Expect::Command:
        if (p.Ticket == FWaitTicket) {
            FCommandReply = reply;
            FReplied.notify_all();
        }
        break;
    case Expect::Frame:
        --FFramesAwaitingAck;
        break;
    case Expect::Status:
        FStatusRefusals = reply == Reply::Refused ? FStatusRefusals + 1 : 0;
        if (FStatusRefusals >= StatusRefusalsToGiveUp)
            FStatusSupported = false;
        break;
    case Expect::Nothing:
        break;
    }
}

void SlcanBus::HandleLineLocked(const slcan::Line& line, int64_t hostNs) {
    using slcan::LineKind;
    auto takeFirst = [&](Expect kind, Pending& out) {
        const auto it =
            std::find_if(FPending.begin(), FPending.end(), [&](const Pending& p) { return p.Kind == kind; });
        if (it == FPending.end())
            return false;
        out = *it;
        FPending.erase(it);
        return true;
    };
    Pending p{};
    switch (line.Kind) {
    case LineKind::Frame: {
        if (!FStarted)
            break; // left over from before our "C"
        TCanFdMsg msg = line.Msg;
        const int64_t ns = FClock.Stamp(hostNs, line.HasDeviceTime, line.DeviceMs);
        msg.TimeSec = static_cast<uint32_t>(ns / 1'000'000'000);
        msg.TimeUSec = static_cast<uint32_t>((ns / 1000) % 1'000'000);
        FRxBatch.push_back(msg);
        break;
    }
    case LineKind::Ok:
        // A status poll is answered by its flags, never by a bare return.
        if (const auto it = std::find_if(FPending.begin(), FPending.end(),
                                         [](const Pending& q) { return q.Kind != Expect::Status; });
            it != FPending.end()) {
            p = *it;
            FPending.erase(it);
            CompleteLocked(p, Reply::Ok);
        }
        break;
    case LineKind::Error:
        if (!FPending.empty()) {
            p = FPending.front();
            FPending.pop_front();
            CompleteLocked(p, Reply::Refused);
        }
        break;
    case LineKind::TxAck:
        if (takeFirst(Expect::Frame, p))
            CompleteLocked(p, Reply::Ok);
        break;
    case LineKind::Status: {
        if (takeFirst(Expect::Status, p))
            CompleteLocked(p, Reply::Ok);
        const uint8_t state = slcan::CanStateOfFlags(line.Flags);
        if (state != FCanState) {
            FCanState = state;
            FStateChanges.push_back(state);
        }
        if (slcan::FramesLostInFlags(line.Flags))
            ++FLostFrames;
        break;
    }
    case LineKind::Info:
        if (!FPending.empty() && FPending.front().Kind == Expect::Command) {
            p = FPending.front();
            FPending.pop_front();
            CompleteLocked(p, Reply::Ok);
        }
        break;
    case LineKind::Malformed:
        ++FMalformed;
        break;
    }
}

bool SlcanBus::Service(short revents) {
    std::unique_lock lock(FMutex);
    bool gone = false;
    if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        char buffer[4096];
        for (int i = 0; i < 64; ++i) {
            const ssize_t n = FPort.Read(buffer, sizeof buffer);
            if (n < 0) {
                gone = true;
                break;
            }
            if (n == 0)
                break;
            const int64_t hostNs =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - FOpenedAt).count();
            FReader.Feed(buffer, static_cast<std::size_t>(n),
                         [&](const slcan::Line& line) { HandleLineLocked(line, hostNs); });
        }
    }
    const auto now = Clock::now();
    // A poll whose reply was lost on the line would stop the polling for
    // good: after the reply time it is given up and the next one goes out.
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [&](const Pending& p) {
                                      return p.Kind == Expect::Status &&
                                             now - p.Sent > std::chrono::milliseconds(FConfig.ReplyTimeoutMs);
                                  }),
                   FPending.end());
    if (FExpectFrameAcks) {
        const auto it = std::find_if(FPending.begin(), FPending.end(),
                                     [](const Pending& p) { return p.Kind == Expect::Frame; });
        if (it != FPending.end() && now - it->Sent > FrameAckTimeout) {
            FExpectFrameAcks = false;
            FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                          [](const Pending& p) { return p.Kind == Expect::Frame; }),
                           FPending.end());
            FFramesAwaitingAck = 0;
        }
    }
    if (!gone && FOpen && FStarted && FStatusSupported &&
        now - FLastStatusPoll >= std::chrono::milliseconds(FConfig.StatusPollMs) &&
        std::none_of(FPending.begin(), FPending.end(),
                     [](const Pending& p) { return p.Kind == Expect::Status; })) {
        FLastStatusPoll = now;
        QueueLocked("F\r", Expect::Status);
    }
    if (!gone && !FlushLocked())
        gone = true;
    FThread.SetWantWrite(!FOut.empty());

    bool reportGone = false;
    if (gone) {
        FGone = true;
        FStarted = false;
        FReplied.notify_all();
        reportGone = FOpen && !FGoneReported;
        FGoneReported = FGoneReported || reportGone;
    }
    FDeliver.swap(FRxBatch);
    FRxBatch.clear();
    std::vector<uint8_t> states;
    states.swap(FStateChanges);
    const uint32_t lost = FLostFrames;
    FLostFrames = 0;
    lock.unlock();

    Report(FSink, FDeliver, states, lost, reportGone ? UnreachableText() : "");
    return !gone;
}

} // namespace realbus
