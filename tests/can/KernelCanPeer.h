#pragma once
// The counterpart of the adapter library on a real kernel's CAN interface:
// a raw socket that sends classic and FD frames and takes what the interface
// carries with the kernel's receive times, can-utils as a user runs them,
// and `ip` for the interfaces.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

struct TPeerFrame {
    canfd_frame Frame{};
    bool Fd = false;
    int64_t TimeUs = 0; // kernel receive time, system clock
};

class TKernelPeer {
public:
    explicit TKernelPeer(const QByteArray& interfaceName) {
        FFd = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
        if (FFd < 0)
            return;
        const int on = 1;
        ::setsockopt(FFd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on);
        ::setsockopt(FFd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
        sockaddr_can address{};
        address.can_family = AF_CAN;
        address.can_ifindex = static_cast<int>(if_nametoindex(interfaceName.constData()));
        if (address.can_ifindex == 0 ||
            ::bind(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~TKernelPeer() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TKernelPeer(const TKernelPeer&) = delete;
    TKernelPeer& operator=(const TKernelPeer&) = delete;

    bool Ok() const { return FFd >= 0; }
    // Room for a long burst without dropping (root may exceed the limit).
    bool SetReceiveBuffer(int bytes) {
        return ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0;
    }

    bool Send(const can_frame& frame) { return ::write(FFd, &frame, sizeof frame) == ssize_t(sizeof frame); }
    bool SendFd(const canfd_frame& frame) {
        return ::write(FFd, &frame, sizeof frame) == ssize_t(sizeof frame);
    }

    // Frames until count have come or ms have passed.
    std::vector<TPeerFrame> Take(std::size_t count, int ms = 3000) {
        std::vector<TPeerFrame> got;
        QElapsedTimer t;
        t.start();
        while (got.size() < count && t.elapsed() < ms)
            ReadOne(int(ms - t.elapsed()), got);
        return got;
    }
    // Everything the interface carries for ms.
    std::vector<TPeerFrame> Collect(int ms) {
        std::vector<TPeerFrame> got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            ReadOne(int(ms - t.elapsed()), got);
        return got;
    }
    void Drain() { Collect(20); }

private:
    void ReadOne(int ms, std::vector<TPeerFrame>& into) {
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, ms < 1 ? 1 : ms) <= 0)
            return;
        TPeerFrame f;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval)) + 64];
        iovec iov{&f.Frame, sizeof f.Frame};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(FFd, &msg, MSG_DONTWAIT);
        if (n != ssize_t(CAN_MTU) && n != ssize_t(CANFD_MTU))
            return;
        f.Fd = n == ssize_t(CANFD_MTU);
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMP) {
                timeval tv;
                std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
                f.TimeUs = int64_t(tv.tv_sec) * 1'000'000 + tv.tv_usec;
            }
        into.push_back(f);
    }

    int FFd = -1;
};

// A program of the machine (can-utils, ip) run to its end: its exit code,
// -1 when it did not run; its output into out.
inline int RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = p.readAll();
    return p.exitCode();
}

inline bool Ip(const QString& args) {
    return RunTool(QStringLiteral("ip"), args.split(' ')) == 0;
}

// candump -L on an interface, its lines without the time stamps
// ("vcan0 123#11"). Started only once it shows a frame the peer sends, so
// that nothing sent after the start is missed.
class TCandump {
public:
    explicit TCandump(const QByteArray& interfaceName) : FName(interfaceName) {
        FProcess.start(QStringLiteral("candump"), {QStringLiteral("-L"), QString::fromLatin1(interfaceName)});
        if (!FProcess.waitForStarted(5000))
            return;
        TKernelPeer peer(interfaceName);
        can_frame marker{};
        marker.can_id = MarkerId;
        QElapsedTimer t;
        t.start();
        while (!FReady && t.elapsed() < 5000) {
            peer.Send(marker);
            FProcess.waitForReadyRead(50);
            for (const QByteArray& line : Read())
                FReady = FReady || line == Marker();
        }
    }
    ~TCandump() {
        FProcess.terminate();
        if (!FProcess.waitForFinished(2000))
            FProcess.kill(), FProcess.waitForFinished(2000);
    }
    bool Ok() const { return FReady; }

    // The lines until count have come or ms have passed.
    QList<QByteArray> Lines(int count, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (FLines.size() < count && t.elapsed() < ms) {
            FProcess.waitForReadyRead(20);
            for (const QByteArray& line : Read())
                if (line != Marker())
                    FLines << line;
        }
        return FLines;
    }

private:
    static constexpr canid_t MarkerId = 0x7FE;
    QByteArray Marker() const { return FName + " 7FE#"; }

    QList<QByteArray> Read() {
        FPending += FProcess.readAllStandardOutput();
        QList<QByteArray> lines;
        for (qsizetype end; (end = FPending.indexOf('\n')) >= 0; FPending.remove(0, end + 1)) {
            QByteArray line = FPending.left(end).trimmed();
            const qsizetype space = line.indexOf(' ');
            lines << (space >= 0 ? line.mid(space + 1) : line); // without "(time)"
        }
        return lines;
    }

    QByteArray FName;
    QProcess FProcess;
    QByteArray FPending;
    QList<QByteArray> FLines;
    bool FReady = false;
};
