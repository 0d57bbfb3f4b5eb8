#pragma once
// A simulated serial-line CAN adapter on a pseudo-terminal, for tests: the
// code under test opens SlavePath() as its serial device. It answers the
// usual commands, acknowledges transmitted frames, reports its status flags
// and sends the frames a test gives it while its channel is open. It speaks
// CAN FD ("d", "D", "b", "B" frames, "Y" data bit rates) unless told to be a
// classic device, which refuses them.

#include "brellapi/FrameRecord.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TSlcanDevice {
    template <typename F> auto Locked(F f) const {
        std::lock_guard lock(FMutex);
        return f();
    }

public:
    enum class Channel { Closed, Normal, ListenOnly };
    // How the device acknowledges a transmitted frame.
    enum class Ack { ZLetter, BareReturn };

    TSlcanDevice() {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            return;
        char name[128];
        if (::ptsname_r(FMaster, name, sizeof name) != 0)
            return;
        FSlave = name;
        // Raw from the start, so that nothing turns a carriage return into
        // a line feed before the code under test sets the line up.
        termios tio{};
        ::tcgetattr(FMaster, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(FMaster, TCSANOW, &tio);
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        FThread = std::thread([this] { Run(); });
    }

    ~TSlcanDevice() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        Vanish();
    }

    bool Ok() const { return !FSlave.empty(); }
    std::string SlavePath() const { return FSlave; }

    // Behaviour switches.
    void SetRefuseSpeed(bool v) {
        Locked([&] { FRefuseSpeed = v; });
    }
    void SetRefuseOpen(bool v) {
        Locked([&] { FRefuseOpen = v; });
    }
    void SetSilent(bool v) {
        Locked([&] { FSilent = v; });
    }
    void SetAck(Ack a) {
        Locked([&] { FAck = a; });
    }
    void SetStatusSupported(bool v) {
        Locked([&] { FStatusSupported = v; });
    }
    void SetFdCapable(bool v) {
        Locked([&] { FFdCapable = v; });
    }
    // The next count "F" polls go unanswered (a reply lost on the line), or
    // with a bell answered as refused (a device busy for a moment).
    void MissStatusPolls(int count, bool withBell) {
        Locked([&] {
            FMissPolls = count;
            FMissWithBell = withBell;
        });
    }
    // Flags of the next "F" replies (cleared by each reply unless sticky).
    void SetStatusFlags(uint8_t flags, bool sticky = false) {
        Locked([&] {
            FFlags = flags;
            FStickyFlags = sticky;
        });
    }

    // Sends a frame (only while the channel is open, as a device would).
    bool Send(const TCanMsg& msg) { return SendFd(brellsim::FromClassic(msg)); }
    bool SendFd(const TCanFdMsg& msg) {
        std::lock_guard lock(FMutex);
        if (FChannel == Channel::Closed)
            return false;
        WriteLocked(Encode(brellsim::Normalized(msg), FTimeStamps ? DeviceMs() : -1));
        return true;
    }
    // Sends bytes as they are (malformed lines, partial lines).
    void SendRaw(const std::string& bytes) {
        std::lock_guard lock(FMutex);
        WriteLocked(bytes);
    }

    // The device is unplugged: the serial line hangs up.
    void Vanish() {
        std::lock_guard lock(FMutex);
        if (FMaster >= 0) {
            ::close(FMaster);
            FMaster = -1;
        }
    }

    Channel ChannelState() const {
        return Locked([&] { return FChannel; });
    }
    int SpeedIndex() const {
        return Locked([&] { return FSpeed; });
    }
    // The "Y" index of the data bit rate; -1 while none was set.
    int DataSpeedIndex() const {
        return Locked([&] { return FDataSpeed; });
    }
    bool TimeStamps() const {
        return Locked([&] { return FTimeStamps; });
    }
    std::vector<std::string> Commands() const {
        return Locked([&] { return FCommands; });
    }
    // The classic frames the device was given to send.
    std::vector<TCanMsg> Received() const {
        return Locked([&] {
            std::vector<TCanMsg> classic;
            TCanMsg m;
            for (const TCanFdMsg& f : FReceived)
                if (brellsim::ToClassic(f, m))
                    classic.push_back(m);
            return classic;
        });
    }
    // Every frame the device was given to send.
    std::vector<TCanFdMsg> ReceivedFd() const {
        return Locked([&] { return FReceived; });
    }
    // When each of them arrived: microseconds of the monotonic clock.
    std::vector<int64_t> ReceivedAtUs() const {
        return Locked([&] { return FReceivedAt; });
    }

    // Waits until pred() holds; pred may use the accessors above.
    template <typename P> bool WaitFor(P pred, int ms = 3000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static std::string Encode(const TCanFdMsg& msg, int stampMs = -1) {
        const bool ext = msg.Flags & CanMsgExtended;
        const bool rtr = msg.Flags & CanMsgRemote;
        const bool fd = msg.Flags & CanMsgFd;
        const bool brs = msg.Flags & CanMsgBrs;
        const char kind = fd    ? (brs ? (ext ? 'B' : 'b') : (ext ? 'D' : 'd'))
                          : rtr ? (ext ? 'R' : 'r')
                                : (ext ? 'T' : 't');
        char buf[200];
        int n =
            std::snprintf(buf, sizeof buf, ext ? "%c%08X%X" : "%c%03X%X", kind, static_cast<unsigned>(msg.Id),
                          static_cast<unsigned>(msg.Flags & CanMsgDlcMask));
        if (!rtr)
            for (unsigned i = 0; i < msg.Length && i < 64; ++i)
                n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02X", msg.Data[i]);
        if (stampMs >= 0)
            n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%04X", stampMs);
        return std::string(buf, static_cast<size_t>(n)) + "\r";
    }

private:
    void WriteLocked(const std::string& s) {
        // Nobody reading for a second: the bytes are dropped, as a device's
        // full buffer would.
        std::size_t done = 0;
        for (int waits = 0; FMaster >= 0 && done < s.size() && waits < 1000;) {
            const ssize_t n = ::write(FMaster, s.data() + done, s.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                ++waits;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    int DeviceMs() const {
        using namespace std::chrono;
        return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - FStart).count() % 60000);
    }

    void Reply(const std::string& text) { WriteLocked(text); }

    // Parses a frame command; false if it is none.
    static bool ParseFrame(const std::string& cmd, TCanFdMsg& msg) {
        const char k = cmd[0];
        const bool ext = k == 'T' || k == 'R' || k == 'D' || k == 'B', rtr = k == 'r' || k == 'R';
        const bool fd = k == 'd' || k == 'D' || k == 'b' || k == 'B', brs = k == 'b' || k == 'B';
        const size_t idLen = ext ? 8 : 3;
        if (cmd.size() < 2 + idLen)
            return false;
        msg = TCanFdMsg{};
        msg.Id = static_cast<uint32_t>(std::strtoul(cmd.substr(1, idLen).c_str(), nullptr, 16));
        const unsigned code =
            static_cast<unsigned>(std::strtoul(cmd.substr(1 + idLen, 1).c_str(), nullptr, 16));
        const unsigned length = frames::LengthOfCode(static_cast<uint8_t>(code), fd);
        if ((!fd && code > 8) || (!rtr && cmd.size() != 2 + idLen + 2 * length))
            return false;
        for (unsigned i = 0; !rtr && i < length; ++i)
            msg.Data[i] =
                static_cast<uint8_t>(std::strtoul(cmd.substr(2 + idLen + 2 * i, 2).c_str(), nullptr, 16));
        msg.Flags = code | (rtr ? CanMsgRemote : 0u) | (ext ? CanMsgExtended : 0u) | (fd ? CanMsgFd : 0u) |
                    (brs ? CanMsgBrs : 0u);
        msg.Length = static_cast<uint8_t>(length);
        return true;
    }

    void HandleLocked(const std::string& cmd) {
        FCommands.push_back(cmd);
        if (FSilent)
            return;
        const char c = cmd.empty() ? '\0' : cmd[0];
        switch (c) {
        case 'S':
            if (!FRefuseSpeed && FChannel == Channel::Closed && cmd.size() == 2 && cmd[1] >= '0' &&
                cmd[1] <= '8') {
                FSpeed = cmd[1] - '0';
                return Reply("\r");
            }
            return Reply("\a");
        case 'Y':
            if (FFdCapable && FChannel == Channel::Closed && cmd.size() == 2 &&
                std::string("012458").find(cmd[1]) != std::string::npos) {
                FDataSpeed = cmd[1] - '0';
                return Reply("\r");
            }
            return Reply("\a");
        case 'O':
        case 'L':
            if (FRefuseOpen || FChannel != Channel::Closed || FSpeed < 0)
                return Reply("\a");
            FChannel = c == 'O' ? Channel::Normal : Channel::ListenOnly;
            return Reply("\r");
        case 'C':
            if (FChannel == Channel::Closed)
                return Reply("\a");
            FChannel = Channel::Closed;
            return Reply("\r");
        case 'd':
        case 'D':
        case 'b':
        case 'B':
            if (!FFdCapable)
                return Reply("\a");
            [[fallthrough]];
        case 't':
        case 'T':
        case 'r':
        case 'R': {
            TCanFdMsg msg;
            if (FChannel != Channel::Normal || !ParseFrame(cmd, msg))
                return Reply("\a");
            FReceived.push_back(msg);
            FReceivedAt.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
            if (FAck == Ack::BareReturn)
                return Reply("\r");
            return Reply(c == 't' || c == 'r' || c == 'd' || c == 'b' ? "z\r" : "Z\r");
        }
        case 'F': {
            if (!FStatusSupported || FChannel == Channel::Closed)
                return Reply("\a");
            if (FMissPolls > 0) {
                --FMissPolls;
                if (FMissWithBell)
                    Reply("\a");
                return;
            }
            char buf[8];
            std::snprintf(buf, sizeof buf, "F%02X\r", FFlags);
            if (!FStickyFlags)
                FFlags = 0;
            return Reply(buf);
        }
        case 'Z':
            if (cmd.size() == 2 && (cmd[1] == '0' || cmd[1] == '1')) {
                FTimeStamps = cmd[1] == '1';
                return Reply("\r");
            }
            return Reply("\a");
        case 'V':
            return Reply("V1013\r");
        case 'N':
            return Reply("NQ042\r");
        default:
            return Reply("\a");
        }
    }

    void Run() {
        std::string line;
        while (!FStop) {
            int fd;
            {
                std::lock_guard lock(FMutex);
                fd = FMaster;
            }
            if (fd < 0)
                return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            if (!(p.revents & POLLIN)) {
                // Nobody has the serial side open (yet, or any more).
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            char buf[512];
            std::lock_guard lock(FMutex);
            if (FMaster < 0)
                return;
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\r') {
                    HandleLocked(line);
                    line.clear();
                } else {
                    line.push_back(buf[i]);
                }
            }
        }
    }

    mutable std::mutex FMutex;
    int FMaster = -1;
    std::string FSlave;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();

    Channel FChannel = Channel::Closed;
    int FSpeed = -1;
    int FDataSpeed = -1;
    bool FFdCapable = true;
    bool FTimeStamps = false;
    bool FRefuseSpeed = false, FRefuseOpen = false, FSilent = false, FStatusSupported = true;
    Ack FAck = Ack::ZLetter;
    uint8_t FFlags = 0;
    bool FStickyFlags = false;
    int FMissPolls = 0;
    bool FMissWithBell = false;
    std::vector<std::string> FCommands;
    std::vector<TCanFdMsg> FReceived;
    std::vector<int64_t> FReceivedAt;
};
