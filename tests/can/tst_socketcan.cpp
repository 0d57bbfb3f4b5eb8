// SocketCAN without kernel CAN support: frames both ways, error frames,
// the drop counter, the interface's link data and the user's messages, and
// the bus fed through a stand-in for the raw socket. Where a vcan0 exists
// the real socket is tried as well.
#include "brellapi/realbus/SocketCanBus.h"
#include "tests/support/BusRecorder.h"

#include <net/if.h>
#include <net/if_arp.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace realbus;
using namespace realbus::socketcan;

namespace {

can_frame KFrame(canid_t id, std::initializer_list<uint8_t> data, uint8_t len = 0xFF) {
    can_frame f{};
    f.can_id = id;
    f.len = len == 0xFF ? uint8_t(data.size()) : len;
    int i = 0;
    for (uint8_t b : data)
        f.data[i++] = b;
    return f;
}

// The raw socket's stand-in: the test writes records into one end of a
// socket pair, the bus reads them from the other; what the bus sends is kept.
class FakeSocket final : public CanSocketIo {
public:
    struct Record {
        KernelFrame frame;
        int error; // the read fails with this errno
    };
    struct Shared {
        int testEnd = -1;
        std::mutex m;
        std::vector<KernelFrame> written;
        bool full = false;
        std::string openedName;
    };

    explicit FakeSocket(std::shared_ptr<Shared> shared) : FShared(std::move(shared)) {}
    ~FakeSocket() override { Close(); }

    bool Open(const std::string& name, std::string& error) override {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds) != 0) {
            error = "socketpair";
            return false;
        }
        FFd = fds[0];
        std::lock_guard lock(FShared->m);
        FShared->testEnd = fds[1];
        FShared->openedName = name;
        return true;
    }
    void Close() override {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }
    int Fd() const override { return FFd; }
    int Read(KernelFrame& out, int& error) override {
        Record r;
        const ssize_t n = ::recv(FFd, &r, sizeof r, 0);
        if (n < 0)
            return errno == EAGAIN ? 0 : (error = errno, -1);
        if (n == 0)
            return (error = ENODEV, -1); // the test's end closed: the interface is gone
        if (r.error)
            return (error = r.error, -1);
        out = r.frame;
        return 1;
    }
    int Write(const KernelFrame& frame, int&) override {
        std::lock_guard lock(FShared->m);
        if (FShared->full)
            return 0;
        FShared->written.push_back(frame);
        return 1;
    }

private:
    std::shared_ptr<Shared> FShared;
    int FFd = -1;
};

// The broadcast manager's stand-in: keeps every message and which of its
// sockets are open.
class FakeBcm final : public BcmSocketIo {
public:
    struct Shared {
        std::mutex m;
        std::vector<std::pair<int, BcmMessage>> written; // socket number, message
        int opened = 0;
        int open = 0;
        std::string interfaceName;
    };
    explicit FakeBcm(std::shared_ptr<Shared> shared) : FShared(std::move(shared)) {}
    ~FakeBcm() override { Close(); }
    bool Open(const std::string& name, std::string&) override {
        std::lock_guard lock(FShared->m);
        FNumber = ++FShared->opened;
        ++FShared->open;
        FShared->interfaceName = name;
        return true;
    }
    void Close() override {
        std::lock_guard lock(FShared->m);
        if (FNumber)
            --FShared->open;
        FNumber = 0;
    }
    bool Write(const BcmMessage& message, int&) override {
        std::lock_guard lock(FShared->m);
        FShared->written.emplace_back(FNumber, message);
        return true;
    }

private:
    std::shared_ptr<Shared> FShared;
    int FNumber = 0;
};

InterfaceInfo CanInterface(uint32_t bitrate = 500000, bool up = true) {
    InterfaceInfo i;
    i.Exists = i.IsCan = true;
    i.Up = up;
    i.Kind = "can";
    i.Bitrate = bitrate;
    i.State = CAN_STATE_ERROR_ACTIVE;
    i.RestartMs = 0;
    i.Mtu = CAN_MTU;
    return i;
}

// An interface in CAN FD mode (MTU 72) with its data bit rate.
InterfaceInfo FdInterface(uint32_t bitrate = 500000, uint32_t dataBitrate = 2000000) {
    InterfaceInfo i = CanInterface(bitrate);
    i.Mtu = CANFD_MTU;
    i.FdMode = true;
    i.DataBitrate = dataBitrate;
    return i;
}

struct Rig {
    TBusRecorder sink;
    std::shared_ptr<FakeSocket::Shared> shared = std::make_shared<FakeSocket::Shared>();
    std::shared_ptr<FakeBcm::Shared> bcm = std::make_shared<FakeBcm::Shared>();
    InterfaceInfo info = CanInterface();
    std::unique_ptr<SocketCanBus> bus;

    Rig() {
        bus = std::make_unique<SocketCanBus>(
            SocketCanConfig{"can0"}, sink, std::make_unique<FakeSocket>(shared),
            [this](const std::string&) { return info; },
            [] {
                return std::vector<std::string>{"can0", "vcan0"};
            },
            [this] { return std::make_unique<FakeBcm>(bcm); });
    }
    void Feed(const can_frame& f, int error = 0, bool hasTime = false, timeval time = {}, int drops = -1,
              bool local = false) {
        canfd_frame whole{};
        std::memcpy(&whole, &f, sizeof f);
        FeedKernel(whole, false, error, hasTime, time, drops, local);
    }
    void FeedFd(const canfd_frame& f) { FeedKernel(f, true); }
    void FeedKernel(const canfd_frame& f, bool fd, int error = 0, bool hasTime = false, timeval time = {},
                    int drops = -1, bool local = false) {
        FakeSocket::Record r{};
        r.frame.Frame = f;
        r.frame.Fd = fd;
        r.frame.Local = local;
        r.frame.HasTime = hasTime;
        r.frame.Time = time;
        r.frame.HasDrops = drops >= 0;
        r.frame.Drops = uint32_t(drops < 0 ? 0 : drops);
        r.error = error;
        QVERIFY(::send(shared->testEnd, &r, sizeof r, 0) == sizeof r);
    }
    std::vector<KernelFrame> Written() {
        std::lock_guard lock(shared->m);
        return shared->written;
    }
};

// A netlink attribute appended to a buffer; returns its offset.
std::size_t AddAttr(QByteArray& buf, uint16_t type, const void* data, std::size_t size) {
    const std::size_t at = std::size_t(buf.size());
    rtattr a{};
    a.rta_len = uint16_t(RTA_LENGTH(size));
    a.rta_type = type;
    buf.append(reinterpret_cast<const char*>(&a), sizeof a);
    if (data)
        buf.append(static_cast<const char*>(data), qsizetype(size));
    buf.append(QByteArray(qsizetype(RTA_ALIGN(size) - size), '\0'));
    return at;
}
void CloseNest(QByteArray& buf, std::size_t at) {
    reinterpret_cast<rtattr*>(buf.data() + at)->rta_len = uint16_t(std::size_t(buf.size()) - at);
}

QByteArray LinkReply(uint16_t arpType, unsigned flags, const char* kind, bool withCanData,
                     std::size_t bittimingSize = sizeof(can_bittiming), bool fd = false) {
    QByteArray buf(qsizetype(NLMSG_LENGTH(sizeof(ifinfomsg))), '\0');
    auto* ifi = reinterpret_cast<ifinfomsg*>(buf.data() + NLMSG_HDRLEN);
    ifi->ifi_type = arpType;
    ifi->ifi_flags = flags;
    const char name[] = "can0";
    AddAttr(buf, IFLA_IFNAME, name, sizeof name);
    const uint32_t mtu = fd ? CANFD_MTU : CAN_MTU;
    AddAttr(buf, IFLA_MTU, &mtu, sizeof mtu);
    const std::size_t linkInfo = AddAttr(buf, IFLA_LINKINFO, nullptr, 0);
    AddAttr(buf, IFLA_INFO_KIND, kind, std::strlen(kind) + 1);
    if (withCanData) {
        const std::size_t data = AddAttr(buf, IFLA_INFO_DATA, nullptr, 0);
        can_bittiming bt{};
        bt.bitrate = 250000;
        AddAttr(buf, IFLA_CAN_BITTIMING, &bt, bittimingSize);
        if (fd) {
            can_bittiming dbt{};
            dbt.bitrate = 4000000;
            AddAttr(buf, IFLA_CAN_DATA_BITTIMING, &dbt, sizeof dbt);
        }
        const uint32_t state = CAN_STATE_ERROR_PASSIVE, restart = 100;
        AddAttr(buf, IFLA_CAN_STATE, &state, sizeof state);
        const uint32_t modes = CAN_CTRLMODE_LISTENONLY | (fd ? CAN_CTRLMODE_FD : 0);
        can_ctrlmode cm{modes, modes};
        AddAttr(buf, IFLA_CAN_CTRLMODE, &cm, sizeof cm);
        AddAttr(buf, IFLA_CAN_RESTART_MS, &restart, sizeof restart);
        CloseNest(buf, data);
    }
    CloseNest(buf, linkInfo);
    auto* h = reinterpret_cast<nlmsghdr*>(buf.data());
    h->nlmsg_len = uint32_t(buf.size());
    h->nlmsg_type = RTM_NEWLINK;
    return buf;
}

} // namespace

class TestSocketCan : public QObject {
    Q_OBJECT

private slots:
    void convertsFramesBothWays() {
        for (const TCanFdMsg& m : EveryFrameKind()) {
            TCanFdMsg back;
            QVERIFY(FromKernel(ToKernel(m), back));
            QVERIFY(SameFrame(back, m));
        }
        const can_frame ext = ToKernel(BusFrame(0x1ABCDEF0, {}, CanMsgExtended | CanMsgRemote, 2));
        QCOMPARE(ext.can_id, canid_t(0x1ABCDEF0 | CAN_EFF_FLAG | CAN_RTR_FLAG));
        QCOMPARE(int(ext.len), 2);
        TCanFdMsg wildMsg{0xFFFFFFFF, 0x0F, 200, {}, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0};
        const can_frame wild = ToKernel(wildMsg);
        QCOMPARE(wild.can_id, canid_t(0x7FF));
        QCOMPARE(int(wild.len), 8);

        TCanFdMsg m;
        QVERIFY(FromKernel(KFrame(0x123 | CAN_RTR_FLAG, {}, 5), m)); // a remote frame keeps its length
        QCOMPARE(m.Flags, uint32_t(5 | CanMsgRemote));
        QVERIFY(FromKernel(KFrame(0x456, {9, 9, 9, 9, 9, 9, 9, 9}, 15), m)); // a length above 8
        QCOMPARE(m.Flags, 8u);
        QVERIFY(!FromKernel(KFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {}, 8), m));

        // CAN FD: every length, both identifier widths, bit rate switch and error state.
        for (const TCanFdMsg& f : EveryFrameKind(true)) {
            if (!(f.Flags & CanMsgFd))
                continue;
            const canfd_frame k = ToKernelFd(f);
            QCOMPARE(int(k.len), int(f.Length));
            QCOMPARE(bool(k.flags & CANFD_BRS), bool(f.Flags & CanMsgBrs));
            QCOMPARE(bool(k.flags & CANFD_ESI), bool(f.Flags & CanMsgEsi));
            QVERIFY(k.flags & CANFD_FDF);
            TCanFdMsg back;
            QVERIFY(FromKernel(k, true, back));
            QVERIFY(SameFrame(back, f));
        }
        canfd_frame odd{};
        odd.can_id = 0x123;
        odd.len = 13; // the kernel never hands out such a length; read as the 16 it goes as
        odd.data[12] = 7;
        QVERIFY(FromKernel(odd, true, m));
        QCOMPARE(m.Flags, uint32_t(CanMsgFd | 10));
        QCOMPARE(int(m.Length), 16);
        QCOMPARE(m.Data[12], uint8_t(7));
    }

    void mapsErrorFrames_data() {
        QTest::addColumn<uint>("cls");
        QTest::addColumn<int>("ctrl");
        QTest::addColumn<int>("state");
        QTest::addColumn<uint>("lost");
        QTest::newRow("bus off") << uint(CAN_ERR_BUSOFF) << 0 << int(CanStateBusOff) << 0u;
        QTest::newRow("receive warning")
            << uint(CAN_ERR_CRTL) << int(CAN_ERR_CRTL_RX_WARNING) << int(CanStateWarning) << 0u;
        QTest::newRow("transmit passive")
            << uint(CAN_ERR_CRTL) << int(CAN_ERR_CRTL_TX_PASSIVE) << int(CanStatePassive) << 0u;
        QTest::newRow("passive beats warning")
            << uint(CAN_ERR_CRTL) << int(CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_PASSIVE)
            << int(CanStatePassive) << 0u;
        QTest::newRow("back to active")
            << uint(CAN_ERR_CRTL) << int(CAN_ERR_CRTL_ACTIVE) << int(CanStateOk) << 0u;
        QTest::newRow("restarted") << uint(CAN_ERR_RESTARTED) << 0 << int(CanStateOk) << 0u;
        QTest::newRow("controller overflow")
            << uint(CAN_ERR_CRTL) << int(CAN_ERR_CRTL_RX_OVERFLOW) << -1 << 1u;
        QTest::newRow("protocol error only") << uint(CAN_ERR_PROT) << 0 << -1 << 0u;
    }

    void mapsErrorFrames() {
        QFETCH(uint, cls);
        QFETCH(int, ctrl);
        QFETCH(int, state);
        QFETCH(uint, lost);
        const ErrorEffect e = MapErrorFrame(KFrame(CAN_ERR_FLAG | cls, {0, uint8_t(ctrl), 0, 0, 0, 0, 0, 0}));
        QCOMPARE(e.State, state);
        QCOMPARE(e.Lost, lost);
    }

    void dropCounterGivesNewDrops() {
        DropCounter d;
        QCOMPARE(d.Update(0), 0u);
        QCOMPARE(d.Update(3), 3u);
        QCOMPARE(d.Update(3), 0u);
        QCOMPARE(d.Update(0xFFFFFFFF), 0xFFFFFFFCu);
        QCOMPARE(d.Update(1), 2u); // wrapped
    }

    void parsesLinkReplies() {
        InterfaceInfo info;
        const QByteArray can = LinkReply(ARPHRD_CAN, IFF_UP, "can", true);
        QVERIFY(ParseLinkReply(can.constData(), std::size_t(can.size()), info));
        QVERIFY(info.Exists && info.IsCan && info.Up);
        QCOMPARE(info.Kind, std::string("can"));
        QCOMPARE(info.Bitrate, 250000u);
        QCOMPARE(info.State, int(CAN_STATE_ERROR_PASSIVE));
        QVERIFY(info.ListenOnly);
        QCOMPARE(info.RestartMs, int64_t(100));

        QCOMPARE(info.Mtu, uint32_t(CAN_MTU));
        QVERIFY(!info.FdMode && !IsFdInterface(info));
        const QByteArray fdCan = LinkReply(ARPHRD_CAN, IFF_UP, "can", true, sizeof(can_bittiming), true);
        QVERIFY(ParseLinkReply(fdCan.constData(), std::size_t(fdCan.size()), info));
        QVERIFY(info.FdMode && IsFdInterface(info));
        QCOMPARE(info.Bitrate, 250000u);
        QCOMPARE(info.DataBitrate, 4000000u);
        const QByteArray fdVcan = LinkReply(ARPHRD_CAN, IFF_UP, "vcan", false, sizeof(can_bittiming), true);
        QVERIFY(ParseLinkReply(fdVcan.constData(), std::size_t(fdVcan.size()), info));
        QVERIFY(IsFdInterface(info) && !info.FdMode); // a virtual interface: only its MTU says so

        const QByteArray vcan = LinkReply(ARPHRD_CAN, 0, "vcan", false);
        QVERIFY(ParseLinkReply(vcan.constData(), std::size_t(vcan.size()), info));
        QVERIFY(info.Exists && info.IsCan && !info.Up);
        QCOMPARE(info.Kind, std::string("vcan"));
        QCOMPARE(info.Bitrate, 0u);
        QCOMPARE(info.RestartMs, int64_t(-1));

        const QByteArray eth = LinkReply(ARPHRD_ETHER, IFF_UP, "veth", false);
        QVERIFY(ParseLinkReply(eth.constData(), std::size_t(eth.size()), info));
        QVERIFY(info.Exists && !info.IsCan);

        const QByteArray shortTiming = LinkReply(ARPHRD_CAN, IFF_UP, "can", true, 4);
        QVERIFY(ParseLinkReply(shortTiming.constData(), std::size_t(shortTiming.size()), info));
        QCOMPARE(info.Bitrate, 0u); // too short to be read
        QCOMPARE(info.RestartMs, int64_t(100));

        QByteArray error(qsizetype(NLMSG_LENGTH(sizeof(nlmsgerr))), '\0');
        auto* h = reinterpret_cast<nlmsghdr*>(error.data());
        h->nlmsg_len = uint32_t(error.size());
        h->nlmsg_type = NLMSG_ERROR;
        QVERIFY(ParseLinkReply(error.constData(), std::size_t(error.size()), info));
        QVERIFY(!info.Exists);

        // Every truncation is read safely (the sanitizer build checks the bounds).
        for (qsizetype n = 0; n < can.size(); ++n) {
            QByteArray cut = can.left(n);
            ParseLinkReply(cut.constData(), std::size_t(cut.size()), info);
        }
    }

    void asksTheKernel() {
        const InterfaceInfo lo = QueryInterface("lo");
        QVERIFY(lo.Exists);
        QVERIFY(!lo.IsCan);
        QVERIFY(lo.Up);
        QVERIFY(!QueryInterface("quarvel9").Exists);
        QVERIFY(!QueryInterface(std::string(40, 'c')).Exists);
        QVERIFY(!QueryInterface("").Exists);
    }

    void listsCanInterfacesInKernelOrder() {
        QTemporaryDir sys;
        auto add = [&](const char* name, const char* type, const char* index) {
            QDir(sys.path()).mkpath(name);
            auto write = [&](const char* file, const char* text) {
                QFile f(sys.filePath(QString(name) + "/" + file));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(text);
            };
            if (type)
                write("type", type);
            write("ifindex", index);
        };
        add("eth0", "1\n", "2\n");
        add("can1", "280\n", "5\n");
        add("vcan0", "280\n", "9\n");
        add("can0", "280\n", "4\n");
        add("odd", nullptr, "3\n");
        add("garbage", "x280\n", "6\n");
        QCOMPARE(CanInterfaces(sys.path().toStdString()),
                 (std::vector<std::string>{"can0", "can1", "vcan0"}));
        QVERIFY(CanInterfaces("/nonexistent/quarvel").empty());
    }

    void tellsTheUserWhatIsWrong() {
        InterfaceInfo missing;
        QCOMPARE(OpeningProblem("can7", missing, {"can0", "vcan0"}, 500),
                 std::string("Die SocketCAN-Schnittstelle „can7“ gibt es nicht (vorhanden: can0, vcan0)."));
        QVERIFY(OpeningProblem("can7", missing, {}, 500).find("keine CAN-Schnittstelle vorhanden") !=
                std::string::npos);
        InterfaceInfo eth;
        eth.Exists = true;
        QCOMPARE(OpeningProblem("eth0", eth, {}, 500),
                 std::string("Die Netzwerkschnittstelle eth0 ist keine CAN-Schnittstelle."));
        QCOMPARE(OpeningProblem("can0", CanInterface(500000, false), {}, 250),
                 std::string("Die SocketCAN-Schnittstelle can0 ist nicht aktiv (down). "
                             "Abhilfe: sudo ip link set can0 up type can bitrate 250000"));
        InterfaceInfo vcanDown = CanInterface(0, false);
        vcanDown.Kind = "vcan";
        QVERIFY(OpeningProblem("vcan0", vcanDown, {}, 250).find("Abhilfe: sudo ip link set vcan0 up") !=
                std::string::npos);
        QVERIFY(OpeningProblem("can0", CanInterface(), {}, 500).empty());

        QCOMPARE(
            BitrateNote("can0", CanInterface(250000), 500),
            std::string(
                "Die SocketCAN-Schnittstelle can0 arbeitet mit 250 kBit/s statt der gewählten 500 kBit/s; "
                "die Bitrate gehört der Schnittstelle. Abhilfe: sudo ip link set can0 down && "
                "sudo ip link set can0 up type can bitrate 500000"));
        QVERIFY(BitrateNote("can0", CanInterface(83333), 100)
                    .find("83333 Bit/s statt der gewählten 100 kBit/s") != std::string::npos);
        QVERIFY(BitrateNote("can0", CanInterface(500000), 500).empty());
        QVERIFY(BitrateNote("vcan0", CanInterface(0), 500).empty());

        QVERIFY(ListenOnlyNote("can0", CanInterface(), true).find("bitrate 500000 listen-only on") !=
                std::string::npos);
        QVERIFY(ListenOnlyNote("can0", CanInterface(), false).empty());
        InterfaceInfo silent = CanInterface();
        silent.ListenOnly = true;
        QVERIFY(ListenOnlyNote("can0", silent, false).find("listen-only off") != std::string::npos);
        QVERIFY(ListenOnlyNote("can0", silent, true).empty());

        // CAN FD: an interface without it, another data bit rate; the hints keep FD on.
        QCOMPARE(DataBitrateNote("can0", CanInterface(), 500, 2000),
                 std::string(
                     "Die SocketCAN-Schnittstelle can0 überträgt kein CAN FD (MTU 16); sie arbeitet als "
                     "klassischer Adapter. Abhilfe: sudo ip link set can0 down && sudo ip link set can0 up "
                     "type can bitrate 500000 dbitrate 2000000 fd on"));
        InterfaceInfo vcan = CanInterface(0);
        vcan.Kind = "vcan";
        QVERIFY(DataBitrateNote("vcan0", vcan, 500, 2000).find("Abhilfe: sudo ip link set vcan0 mtu 72") !=
                std::string::npos);
        QCOMPARE(DataBitrateNote("can0", FdInterface(500000, 4000000), 500, 2000),
                 std::string(
                     "Die SocketCAN-Schnittstelle can0 arbeitet mit der Datenrate 4000 kBit/s statt der "
                     "gewählten 2000 kBit/s; die Datenrate gehört der Schnittstelle. Abhilfe: sudo ip link "
                     "set can0 down && sudo ip link set can0 up type can bitrate 500000 dbitrate 2000000 fd "
                     "on"));
        QVERIFY(DataBitrateNote("can0", FdInterface(), 500, 2000).empty());
        QVERIFY(DataBitrateNote("can0", CanInterface(), 500, 0).empty()); // classic chosen
        QVERIFY(BitrateNote("can0", FdInterface(250000), 500).find("bitrate 500000 dbitrate 2000000 fd on") !=
                std::string::npos);
        QVERIFY(ListenOnlyNote("can0", FdInterface(), true).find("dbitrate 2000000 fd on listen-only on") !=
                std::string::npos);

        InterfaceInfo restarting = CanInterface();
        restarting.RestartMs = 100;
        QVERIFY(ResetNote("can0", restarting).find("restart-ms (100 ms)") != std::string::npos);
        QVERIFY(ResetNote("can0", CanInterface()).find("sudo ip link set can0 type can restart-ms 100") !=
                std::string::npos);
    }

    void opensOnlyAUsableInterface() {
        Rig rig;
        std::string error;
        rig.info = CanInterface(500000, false);
        QVERIFY(!rig.bus->Open(500, error));
        QVERIFY2(error.find("nicht aktiv (down)") != std::string::npos, error.c_str());
        rig.info = InterfaceInfo{};
        QVERIFY(!rig.bus->Open(500, error));
        QVERIFY2(error.find("vorhanden: can0, vcan0") != std::string::npos, error.c_str());
        QVERIFY(rig.sink.Notices().empty());
        QCOMPARE(rig.bus->Transmit(TCanFdMsg{}), TxNotSending);

        rig.info = CanInterface(125000);
        rig.info.State = CAN_STATE_ERROR_WARNING;
        QVERIFY2(rig.bus->Open(500, error), error.c_str());
        QCOMPARE(rig.shared->openedName, std::string("can0"));
        QCOMPARE(rig.sink.Notices().size(), std::size_t(1));
        QVERIFY(rig.sink.Notices()[0].find("125 kBit/s statt der gewählten 500 kBit/s") != std::string::npos);
        QCOMPARE(rig.sink.States(), std::vector<uint8_t>{CanStateWarning}); // as the interface is now
    }

    void receivesFramesStatesAndDrops() {
        Rig rig;
        std::string error;
        timeval opened;
        gettimeofday(&opened, nullptr);
        QVERIFY(rig.bus->Open(500, error));
        rig.Feed(KFrame(0x100, {1})); // before the bus is started: not kept
        QTest::qWait(50);
        QVERIFY(rig.bus->Start(false, error));
        const timeval later{opened.tv_sec + 2, opened.tv_usec};
        rig.Feed(KFrame(0x123, {1, 2, 3}), 0, true, later, 0);
        rig.Feed(KFrame(0x1ABCDEF0 | CAN_EFF_FLAG, {}), 0, true, opened, 5); // earlier: held at the last
        rig.Feed(KFrame(CAN_ERR_FLAG | CAN_ERR_CRTL, {0, CAN_ERR_CRTL_TX_PASSIVE}));
        rig.Feed(KFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {}));
        rig.Feed(KFrame(CAN_ERR_FLAG | CAN_ERR_RESTARTED, {}), 0, false, {}, 7);
        QVERIFY(rig.sink.WaitFor(
            [&] { return rig.sink.StatesLocked().size() == 3 && rig.sink.LostLocked() == 7; }));
        const auto got = rig.sink.Frames();
        QCOMPARE(got.size(), std::size_t(2));
        QCOMPARE(got[0].Id, 0x123u);
        QCOMPARE(got[1].Flags, uint32_t(CanMsgExtended));
        QVERIFY(got[0].TimeSec >= 1 && got[0].TimeSec <= 2);
        QCOMPARE(got[1].TimeSec, got[0].TimeSec);
        QCOMPARE(got[1].TimeUSec, got[0].TimeUSec);
        QCOMPARE(rig.sink.States(), (std::vector<uint8_t>{CanStatePassive, CanStateBusOff, CanStateOk}));
    }

    void transmitsOnlyInNormalMode() {
        Rig rig;
        std::string error;
        QVERIFY(rig.bus->Open(500, error));
        const TCanFdMsg m = BusFrame(0x7FF, {}, CanMsgRemote, 2);
        QCOMPARE(rig.bus->Transmit(m), TxNotSending); // not started
        QVERIFY(rig.bus->Start(true, error));
        QCOMPARE(rig.sink.Notices().size(), std::size_t(1)); // the interface itself still takes part
        QCOMPARE(rig.bus->Transmit(m), TxNotSending);
        QVERIFY(rig.bus->Start(false, error));
        QCOMPARE(rig.bus->Transmit(m), TxQueued);
        rig.shared->full = true;
        QCOMPARE(rig.bus->Transmit(m), TxQueueFull);
        const auto written = rig.Written();
        QCOMPARE(written.size(), std::size_t(1));
        QCOMPARE(written[0].Frame.can_id, canid_t(0x7FF | CAN_RTR_FLAG));
        QVERIFY(!written[0].Fd);

        Rig silent;
        silent.info.ListenOnly = true;
        QVERIFY(silent.bus->Open(500, error));
        QVERIFY(silent.bus->Start(false, error));
        QVERIFY(silent.sink.Notices().front().find("listen-only off") != std::string::npos);
        QCOMPARE(silent.bus->Transmit(m), TxNotSending);
    }

    // An FD interface carries FD frames both ways, flags and all; a classic
    // one refuses to send them and says so when a data rate was chosen.
    void carriesFdFramesOnAnFdInterface() {
        Rig rig;
        rig.info = FdInterface();
        std::string error;
        QVERIFY(rig.bus->Open(500, 2000, error));
        QVERIFY(rig.sink.Notices().empty());
        QVERIFY(rig.bus->CarriesFd());
        QVERIFY(rig.bus->Start(false, error));
        TCanFdMsg out = BusFrame(0x18DAF110, {}, CanMsgFd | CanMsgBrs | CanMsgExtended, 64);
        for (int i = 0; i < 64; ++i)
            out.Data[i] = uint8_t(i);
        QCOMPARE(rig.bus->Transmit(out), TxQueued);
        QCOMPARE(rig.bus->Transmit(BusFrame(0x100, {1})), TxQueued);
        const auto written = rig.Written();
        QCOMPARE(written.size(), std::size_t(2));
        QVERIFY(written[0].Fd && !written[1].Fd);
        QCOMPARE(written[0].Frame.can_id, canid_t(0x18DAF110 | CAN_EFF_FLAG));
        QCOMPARE(int(written[0].Frame.len), 64);
        QCOMPARE(written[0].Frame.flags, uint8_t(CANFD_BRS | CANFD_FDF));
        QCOMPARE(int(written[0].Frame.data[63]), 63);

        canfd_frame in = ToKernelFd(out);
        in.flags = CANFD_ESI;
        rig.FeedFd(in);
        rig.Feed(KFrame(0x200, {2}));
        QVERIFY(rig.sink.WaitFrames(2));
        const auto got = rig.sink.Frames();
        QCOMPARE(got[0].Flags, uint32_t(CanMsgFd | CanMsgEsi | CanMsgExtended | 15));
        QCOMPARE(std::memcmp(got[0].Data, out.Data, 64), 0);
        QCOMPARE(got[1].Flags, 1u);

        Rig classic;
        QVERIFY(classic.bus->Open(500, 2000, error));
        QVERIFY(!classic.bus->CarriesFd());
        QCOMPARE(classic.sink.Notices().size(), std::size_t(1));
        QVERIFY(classic.sink.Notices()[0].find("überträgt kein CAN FD") != std::string::npos);
        QVERIFY(classic.bus->Start(false, error));
        QCOMPARE(classic.bus->Transmit(out), TxNoFd);
        QCOMPARE(classic.bus->TransmitCyclic(1, out, 10000), TxNoFd);
        QVERIFY(classic.Written().empty());
    }

    // The broadcast manager repeats FD frames with CAN_FD_FRAME; a slot that
    // changes between the kinds gets a repetition of its own.
    void repeatsFdFramesByTheBroadcastManager() {
        Rig rig;
        rig.info = FdInterface();
        std::string error;
        QVERIFY(rig.bus->Open(500, 2000, error));
        QVERIFY(rig.bus->Start(false, error));
        const TCanFdMsg fd = BusFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8, 9}, CanMsgFd | CanMsgBrs);
        QCOMPARE(rig.bus->TransmitCyclic(3, fd, 10000), 0);
        QCOMPARE(rig.bus->TransmitCyclic(3, BusFrame(0x123, {1}), 10000), 0);
        std::lock_guard lock(rig.bcm->m);
        const auto& w = rig.bcm->written;
        QCOMPARE(w.size(), std::size_t(2));
        QCOMPARE(w[0].second.Head().flags, uint32_t(SETTIMER | STARTTIMER | TX_ANNOUNCE | CAN_FD_FRAME));
        QCOMPARE(w[0].second.Size(), sizeof(bcm_msg_head) + CANFD_MTU);
        QCOMPARE(int(w[0].second.Frame().len), 12);
        QCOMPARE(w[0].second.Frame().flags & CANFD_BRS, CANFD_BRS);
        QCOMPARE(w[1].second.Size(), sizeof(bcm_msg_head) + CAN_MTU);
        QVERIFY(w[1].first != w[0].first);
        QCOMPARE(rig.bcm->open, 1);
    }

    void repeatsByTheBroadcastManager() {
        Rig rig;
        std::string error;
        QVERIFY(rig.bus->Open(500, error));
        const TCanFdMsg m = BusFrame(0x123, {1, 2});
        QCOMPARE(rig.bus->TransmitCyclic(7, m, 10000), TxNotSending); // not started
        QVERIFY(rig.bus->Start(false, error));
        QCOMPARE(rig.bus->TransmitCyclic(7, m, 10000), 0);
        // The repeated frames the kernel hands back are not received; the
        // same identifier from the bus, and other local frames, are.
        rig.Feed(KFrame(0x123, {1, 2}), 0, false, {}, -1, true);
        rig.Feed(KFrame(0x124, {1}), 0, false, {}, -1, true);
        rig.Feed(KFrame(0x123, {3}));
        QVERIFY(rig.sink.WaitFrames(2));
        QTest::qWait(20);
        QCOMPARE(rig.sink.Frames().size(), std::size_t(2));
        QCOMPARE(rig.sink.Frames()[0].Id, 0x124u);
        QCOMPARE(rig.sink.Frames()[1].Data[0], uint8_t(3));
        TCanFdMsg changed = m;
        changed.Data[0] = 9;
        QCOMPARE(rig.bus->TransmitCyclic(7, changed, 10000), 0); // new data, same timer
        QCOMPARE(rig.bus->TransmitCyclic(7, changed, 20000), 0); // new interval: timer restarts
        QCOMPARE(rig.bus->TransmitCyclic(8, BusFrame(0x1ABCDEF, {5}, CanMsgExtended), 1000000), 0);
        {
            std::lock_guard lock(rig.bcm->m);
            QCOMPARE(rig.bcm->interfaceName, std::string("can0"));
            QCOMPARE(rig.bcm->open, 2); // a socket per slot
            const auto& w = rig.bcm->written;
            QCOMPARE(w.size(), std::size_t(4));
            const bcm_msg_head& first = w[0].second.Head();
            QCOMPARE(first.opcode, uint32_t(TX_SETUP));
            QCOMPARE(first.flags, uint32_t(SETTIMER | STARTTIMER | TX_ANNOUNCE));
            QCOMPARE(first.nframes, 1u);
            QCOMPARE(first.ival2.tv_sec, 0L);
            QCOMPARE(first.ival2.tv_usec, 10000L);
            QCOMPARE(w[0].second.Frame().can_id, canid_t(0x123));
            QCOMPARE(int(w[0].second.Frame().len), 2);
            QCOMPARE(w[1].first, w[0].first);
            QCOMPARE(w[1].second.Head().flags, 0u);
            QCOMPARE(int(w[1].second.Frame().data[0]), 9);
            QCOMPARE(w[2].second.Head().flags, uint32_t(SETTIMER | STARTTIMER | TX_ANNOUNCE));
            QCOMPARE(w[2].second.Head().ival2.tv_usec, 20000L);
            QVERIFY(w[3].first != w[0].first);
            QCOMPARE(w[3].second.Head().can_id, canid_t(0x1ABCDEF | CAN_EFF_FLAG));
            QCOMPARE(w[3].second.Head().ival2.tv_sec, 1L);
        }
        QCOMPARE(rig.bus->TransmitCyclic(7, m, 0), 0); // ends slot 7: its socket closes
        {
            std::lock_guard lock(rig.bcm->m);
            QCOMPARE(rig.bcm->open, 1);
        }
        // Listen-only, stop and close end every repetition.
        QVERIFY(rig.bus->Start(true, error));
        {
            std::lock_guard lock(rig.bcm->m);
            QCOMPARE(rig.bcm->open, 0);
        }
        QCOMPARE(rig.bus->TransmitCyclic(7, m, 10000), TxNotSending);
        QVERIFY(rig.bus->Start(false, error));
        QCOMPARE(rig.bus->TransmitCyclic(7, m, 10000), 0);
        rig.bus->Stop();
        {
            std::lock_guard lock(rig.bcm->m);
            QCOMPARE(rig.bcm->open, 0);
        }
    }

    void anInterfaceGoingAwayIsGone_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("stillThere");
        QTest::addColumn<QString>("reason");
        QTest::newRow("down") << int(ENETDOWN) << true << "abgeschaltet (down)";
        QTest::newRow("removed") << int(ENODEV) << false << "gibt es nicht mehr";
        QTest::newRow("removed, down first") << int(ENETDOWN) << false << "gibt es nicht mehr";
        QTest::newRow("other") << int(EIO) << true << "meldet einen Fehler";
    }

    void anInterfaceGoingAwayIsGone() {
        QFETCH(int, error);
        QFETCH(bool, stillThere);
        QFETCH(QString, reason);
        Rig rig;
        std::string text;
        QVERIFY(rig.bus->Open(500, text));
        QVERIFY(rig.bus->Start(false, text));
        if (!stillThere)
            rig.info = InterfaceInfo{};
        rig.Feed(KFrame(0, {}), error);
        QVERIFY(rig.sink.WaitFor([&] { return rig.sink.GoneLocked() == 1; }));
        QVERIFY(QString::fromStdString(rig.sink.GoneReasons()[0]).contains(reason));
        QCOMPARE(rig.bus->Transmit(TCanFdMsg{}), TxNotSending);
        rig.bus->Reset(); // nothing happens on a gone interface
        rig.bus->Close();
        QVERIFY(rig.sink.Notices().empty());
        QCOMPARE(rig.sink.GoneReasons().size(), std::size_t(1));
    }

    void resetTellsWhoRestartsTheInterface() {
        Rig rig;
        std::string error;
        QVERIFY(rig.bus->Open(500, error));
        rig.Feed(KFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {}));
        QVERIFY(rig.sink.WaitFor([&] { return rig.sink.StatesLocked().size() == 1; }));
        rig.info.RestartMs = 200;
        rig.info.State = CAN_STATE_ERROR_ACTIVE; // restarted meanwhile
        rig.bus->Reset();
        QCOMPARE(rig.sink.Notices().size(), std::size_t(1));
        QVERIFY(rig.sink.Notices()[0].find("restart-ms (200 ms)") != std::string::npos);
        QCOMPARE(rig.sink.States(), (std::vector<uint8_t>{CanStateBusOff, CanStateOk}));
    }

    void realSocketOnVcan0() {
        const int probe = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
        if (probe < 0)
            QSKIP(qPrintable(
                QString("the kernel offers no CAN sockets (%1); load vcan and can_raw and create vcan0 "
                        "to run this test")
                    .arg(std::strerror(errno))));
        ::close(probe);
        const InterfaceInfo info = QueryInterface("vcan0");
        if (!info.Exists || !info.Up)
            QSKIP("no vcan0 that is up: ip link add dev vcan0 type vcan && ip link set vcan0 up");

        TBusRecorder sink;
        SocketCanBus bus(SocketCanConfig{"vcan0"}, sink);
        std::string error;
        QVERIFY2(bus.Open(500, error), error.c_str());
        QVERIFY(bus.Start(false, error));
        QVERIFY(sink.Notices().empty()); // a virtual interface has no bit rate to differ

        // A second socket on the interface: what it sends arrives, what the
        // bus sends reaches it.
        RawCanSocket peer;
        QVERIFY2(peer.Open("vcan0", error), error.c_str());
        int err = 0;
        KernelFrame toBus;
        const can_frame classic = KFrame(0x321 | CAN_EFF_FLAG, {1, 2, 3, 4, 5, 6, 7, 8});
        std::memcpy(&toBus.Frame, &classic, sizeof classic);
        QCOMPARE(peer.Write(toBus, err), 1);
        QVERIFY(sink.WaitFrames(1));
        QCOMPARE(sink.Frames()[0].Id, 0x321u);
        QCOMPARE(sink.Frames()[0].Flags, uint32_t(8 | CanMsgExtended));
        QCOMPARE(bus.Transmit(BusFrame(0x42, {0x99})), TxQueued);
        KernelFrame k;
        QVERIFY(QTest::qWaitFor([&] { return peer.Read(k, err) == 1; }, 2000));
        QCOMPARE(k.Frame.can_id, canid_t(0x42));
        QVERIFY(k.HasTime && !k.Fd); // (the kernel adds the drop count only once there are drops)

        // At MTU 72 the same sockets carry CAN FD frames both ways.
        if (!IsFdInterface(info))
            QSKIP("vcan0 carries no CAN FD frames: ip link set vcan0 mtu 72");
        QVERIFY(bus.CarriesFd());
        KernelFrame fd;
        fd.Fd = true;
        fd.Frame =
            ToKernelFd(BusFrame(0x1ABCDEF0, {}, CanMsgFd | CanMsgBrs | CanMsgEsi | CanMsgExtended, 48));
        fd.Frame.data[47] = 0x5A;
        QCOMPARE(peer.Write(fd, err), 1);
        QVERIFY(sink.WaitFrames(2));
        const TCanFdMsg in = sink.Frames()[1];
        QCOMPARE(in.Flags, uint32_t(CanMsgFd | CanMsgBrs | CanMsgEsi | CanMsgExtended | 14));
        QCOMPARE(int(in.Length), 48);
        QCOMPARE(in.Data[47], uint8_t(0x5A));
        QCOMPARE(bus.Transmit(BusFrame(0x43, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, CanMsgFd | CanMsgBrs)),
                 TxQueued);
        QVERIFY(QTest::qWaitFor([&] { return peer.Read(k, err) == 1; }, 2000));
        QVERIFY(k.Fd);
        QCOMPARE(k.Frame.can_id, canid_t(0x43));
        QCOMPARE(int(k.Frame.len), 12);
        QVERIFY(k.Frame.flags & CANFD_BRS);
        QCOMPARE(int(k.Frame.data[11]), 12);
    }
};

QTEST_GUILESS_MAIN(TestSocketCan)
#include "tst_socketcan.moc"
