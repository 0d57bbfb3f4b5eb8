#include "logfiles/core/PcapLog.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pcap/pcap.h>

namespace {

constexpr int LinkSocketCan = 227;
constexpr int LinkCooked = 113;
constexpr int LinkCooked2 = 276;
constexpr uint16_t ProtocolCan = 0x000C, ProtocolCanFd = 0x000D;
constexpr uint16_t PacketOutgoing = 4;
constexpr uint32_t CanEff = 0x80000000, CanRtr = 0x40000000, CanErr = 0x20000000;
constexpr uint8_t CanFdBrs = 0x01, CanFdEsi = 0x02, CanFdFdf = 0x04;
constexpr uint8_t CanXlXlf = 0x80; // in the byte a CAN XL header has its flags
constexpr uint32_t CanMtu = 16, CanFdMtu = 72;
constexpr uint32_t ShbType = 0x0A0D0D0A, IdbType = 1, PbType = 2, SpbType = 3, EpbType = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4D;
// An interface block beyond this keeps its name to itself.
constexpr std::size_t MaxInterfaceBlock = 1 << 16;
constexpr uint16_t MaxNameLength = 64;

uint16_t Big16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

} // namespace

uint32_t TCaptureFraming::U32(const uint8_t* p) const {
    return FBig ? Big32(p) : Little32(p);
}

uint16_t TCaptureFraming::U16(const uint8_t* p) const {
    return FBig ? Big16(p) : uint16_t(p[1] << 8 | p[0]);
}

void TCaptureFraming::Feed(const uint8_t* data, std::size_t size) {
    while (size > 0 && FKind != TKind::Lost) {
        if (FInHead) {
            const std::size_t take = std::min(size, FHeadNeed - FHeadHave);
            std::memcpy(FHead + FHeadHave, data, take);
            FHeadHave += take;
            FAt += int64_t(take);
            data += take;
            size -= take;
            if (FHeadHave == FHeadNeed)
                HeadComplete();
            continue;
        }
        const std::size_t take = std::size_t(std::min<int64_t>(int64_t(size), FUnitEnd - FAt));
        if (FCollect)
            FBody.insert(FBody.end(), data, data + take);
        FAt += int64_t(take);
        data += take;
        size -= take;
        if (FAt == FUnitEnd)
            BodyComplete();
    }
}

void TCaptureFraming::HeadComplete() {
    switch (FKind) {
    case TKind::Unknown: { // the first four bytes name the format
        const uint32_t magic = Big32(FHead);
        if (magic == ShbType) {
            FKind = TKind::Pcapng;
            FHeadNeed = 12;
            return;
        }
        if (magic == 0xA1B2C3D4 || magic == 0xA1B23C4D || magic == 0xD4C3B2A1 || magic == 0x4D3CB2A1) {
            FKind = TKind::Pcap;
            FBig = magic == 0xA1B2C3D4 || magic == 0xA1B23C4D;
            FHeadNeed = 24; // the file header
            if (FHeadHave < FHeadNeed)
                return;
        }
        if (FKind == TKind::Unknown) {
            FKind = TKind::Lost;
            return;
        }
        [[fallthrough]];
    }
    case TKind::Pcap:
        if (FUnitStart == 0) { // the file header
            FUnitEnd = 24;
        } else {
            FUnitEnd = FUnitStart + 16 + U32(FHead + 8);
            FPackets.push_back({FUnitStart, FUnitEnd, 0, 0});
        }
        break;
    case TKind::Pcapng: {
        uint32_t type = U32(FHead);
        if (Big32(FHead) == ShbType) { // a new section names its byte order
            type = ShbType;
            const uint32_t magic = Big32(FHead + 8);
            if (magic != ByteOrderMagic && Little32(FHead + 8) != ByteOrderMagic) {
                FKind = TKind::Lost;
                return;
            }
            FBig = magic == ByteOrderMagic;
            if (FSectionSeen)
                ++FSection;
            FSectionSeen = true;
            FSectionFirst.push_back(FInterfaces.size());
        }
        const uint32_t length = U32(FHead + 4);
        if (length < 12 || length % 4 != 0) {
            FKind = TKind::Lost;
            return;
        }
        FUnitEnd = FUnitStart + length;
        if (type == IdbType) {
            FInterfaces.push_back({FSection, {}});
            FCollect = length <= MaxInterfaceBlock;
            FBody.clear();
        } else if (type == EpbType || type == SpbType || type == PbType) {
            const uint32_t interface = type == SpbType ? 0 : type == PbType ? U16(FHead + 8) : U32(FHead + 8);
            FPackets.push_back({FUnitStart, FUnitEnd, interface, FSection});
        }
        break;
    }
    default:
        return;
    }
    FInHead = false;
    if (FAt == FUnitEnd)
        BodyComplete();
}

void TCaptureFraming::BodyComplete() {
    if (FCollect) {
        // Past snaplen: options of a code, a length and a value padded to four
        // bytes; code 2 is the interface's name, 0 ends them.
        FCollect = false;
        std::size_t at = 4;
        const std::size_t end = FBody.size() >= 4 ? FBody.size() - 4 : 0;
        while (at + 4 <= end) {
            const uint16_t code = U16(FBody.data() + at), length = U16(FBody.data() + at + 2);
            if (code == 0 || at + 4 + length > end)
                break;
            if (code == 2) // names are short; a long one is cut
                FInterfaces.back().Name = QByteArray(reinterpret_cast<const char*>(FBody.data() + at + 4),
                                                     qsizetype(std::min<uint16_t>(length, MaxNameLength)))
                                              .split('\0')
                                              .front();
            at += 4 + (length + 3u) / 4 * 4;
        }
        FBody.clear();
    }
    FUnitStart = FUnitEnd;
    FInHead = true;
    FHeadHave = 0;
    FHeadNeed = FKind == TKind::Pcap ? 16 : 12;
}

bool TCaptureFraming::Take(TPacket& packet) {
    if (FPackets.empty())
        return false;
    packet = FPackets.front();
    FPackets.pop_front();
    return true;
}

int TCaptureFraming::InterfaceOf(const TPacket& packet) const {
    // Interfaces are numbered within their section.
    if (packet.Section >= FSectionFirst.size())
        return -1;
    const std::size_t i = FSectionFirst[packet.Section] + packet.Interface;
    return i < FInterfaces.size() && FInterfaces[i].Section == packet.Section ? int(i) : -1;
}

TPcapReader::TPcapReader(const QString& path) : FFile(path) {
    if (!FFile.open(QIODevice::ReadOnly)) {
        FOpenFailed = true;
        FError = FFile.errorString();
        FEnd = true;
        return;
    }
    FBytesTotal = FFile.size();
    const cookie_io_functions_t io = {&TPcapReader::ReadCookie, nullptr, nullptr, nullptr};
    FILE* stream = fopencookie(this, "r", io);
    char error[PCAP_ERRBUF_SIZE] = {};
    if (stream) {
        std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
        FPcap = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_NANO, error);
        if (!FPcap)
            std::fclose(stream);
    }
    if (!FPcap) {
        FEnd = true;
        if (FReadFailed) {
            FError = FFile.errorString();
            return;
        }
        FDamagedAt = 0;
        FError = QCoreApplication::translate("TPcapReader", "Keine lesbare pcap- oder pcapng-Datei: %1")
                     .arg(QString::fromLocal8Bit(error));
        return;
    }
    FLinkType = pcap_datalink(FPcap);
    // Cooked captures keep the CAN header as the capturing machine had it,
    // which wrote the file in its own byte order.
    const bool bigHost = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    FCookedBig = bigHost != (pcap_is_swapped(FPcap) != 0);
}

TPcapReader::~TPcapReader() {
    if (FPcap)
        pcap_close(FPcap);
}

ssize_t TPcapReader::ReadCookie(void* cookie, char* buffer, std::size_t size) {
    auto* self = static_cast<TPcapReader*>(cookie);
    const qint64 got = self->FFile.read(buffer, qint64(size));
    if (got < 0) {
        self->FReadFailed = true;
        errno = EIO;
        return -1;
    }
    self->FFraming.Feed(reinterpret_cast<const uint8_t*>(buffer), std::size_t(got));
    return ssize_t(got);
}

bool TPcapReader::Next(TLogFrame& frame) {
    while (!FEnd) {
        pcap_pkthdr* header = nullptr;
        const u_char* data = nullptr;
        const int got = pcap_next_ex(FPcap, &header, &data);
        TCaptureFraming::TPacket packet;
        const bool framed = got == 1 && FFraming.Take(packet);
        if (got != 1) {
            FEnd = true;
            if (FReadFailed) {
                FError = FFile.errorString();
            } else if (got == PCAP_ERROR) {
                // Where the packet libpcap could not read begins.
                FDamagedAt = FFraming.Take(packet) ? packet.Start : FFraming.NextStart();
                FError = QCoreApplication::translate(
                             "TPcapReader", "Aufzeichnung beschädigt bei Byte %1: %2; gelesen bis dahin")
                             .arg(FDamagedAt)
                             .arg(QString::fromLocal8Bit(pcap_geterr(FPcap)));
            }
            FBytesDone = FDamagedAt >= 0 ? FDamagedAt : FBytesTotal;
            return false;
        }
        ++FCounts.Lines;
        if (framed)
            FBytesDone = std::min(packet.End, FBytesTotal);
        frame = TLogFrame{};
        if (!Frame(data, header->caplen, header->len, frame))
            continue;
        // Nanoseconds (libpcap scales a file's microseconds), a fraction of
        // the second only where the file's stamp was one. A pcap file's
        // seconds are unsigned 32 bits, which this libpcap hands out signed:
        // from 2038 on they come back negative.
        int64_t sec = header->ts.tv_sec;
        const int64_t ns = header->ts.tv_usec;
        if (sec < 0 && sec >= INT32_MIN)
            sec += int64_t(1) << 32;
        if (sec < 0 || sec > MaxLogTimeUs / 1'000'000 || ns < 0 || ns >= 1'000'000'000 ||
            sec * 1'000'000 + (ns + 500) / 1000 > MaxLogTimeUs) {
            ++FCounts.Skipped;
            continue;
        }
        frame.Frame.TimeUs = sec * 1'000'000 + (ns + 500) / 1000;
        if (FLinkType != LinkCooked2)
            frame.Frame.Channel = ChannelOf(framed ? FFraming.InterfaceOf(packet) : -1, packet.Interface);
        return true;
    }
    return false;
}

uint8_t TPcapReader::ChannelOf(int entry, uint32_t number) {
    // A pcapng interface by its name, else by its number within its section
    // (the sections of one capture number their interfaces alike); a pcap
    // file's one interface is the first channel.
    if (entry < 0)
        return FChannels.OfNumber(1);
    if (std::size_t(entry) >= FInterfaceChannels.size())
        FInterfaceChannels.resize(std::size_t(entry) + 1, -1);
    int16_t& channel = FInterfaceChannels[std::size_t(entry)];
    if (channel < 0) {
        const QByteArray& name = FFraming.Interfaces()[std::size_t(entry)].Name;
        channel = name.isEmpty()
                      ? FChannels.OfNumber(std::min<uint32_t>(number, 255) + 1)
                      : FChannels.OfName(std::string_view(name.constData(), std::size_t(name.size())));
    }
    return uint8_t(channel);
}

bool TPcapReader::Frame(const uint8_t* data, uint32_t size, uint32_t wireSize, TLogFrame& frame) {
    bool tx = false, big = true;
    int fd = -1; // unknown: from the header
    uint8_t channel = 0;
    if (FLinkType == LinkCooked || FLinkType == LinkCooked2) {
        const uint32_t cooked = FLinkType == LinkCooked ? 16 : 20;
        if (size < cooked) {
            ++FCounts.Skipped;
            return false;
        }
        const uint16_t protocol = Big16(data + (FLinkType == LinkCooked ? 14 : 0));
        if (protocol != ProtocolCan && protocol != ProtocolCanFd) {
            ++FCounts.OtherObjects;
            return false;
        }
        fd = protocol == ProtocolCanFd;
        tx = (FLinkType == LinkCooked ? Big16(data) : data[10]) == PacketOutgoing;
        if (FLinkType == LinkCooked2) {
            const uint32_t index = Big32(data + 4);
            const auto at = std::find(FIfIndexes.begin(), FIfIndexes.end(), index);
            if (at == FIfIndexes.end() && FIfIndexes.size() < 256)
                FIfIndexes.push_back(index);
            // Interfaces numbered in the order they come.
            channel = FChannels.OfNumber(
                uint32_t(std::find(FIfIndexes.begin(), FIfIndexes.end(), index) - FIfIndexes.begin()) + 1);
        }
        big = FCookedBig;
        data += cooked;
        size -= cooked;
        wireSize = wireSize >= cooked ? wireSize - cooked : 0;
    } else if (FLinkType != LinkSocketCan) {
        ++FCounts.OtherObjects;
        return false;
    }
    if (size < 8) {
        ++FCounts.Skipped;
        return false;
    }
    const uint32_t canId = big ? Big32(data) : Little32(data);
    const uint8_t length = data[4], flags = data[5], len8Dlc = data[7];
    if (fd < 0 && (length & CanXlXlf)) {
        ++FCounts.Unsupported; // CAN XL
        return false;
    }
    if (canId & CanErr) {
        ++FCounts.ErrorFrames;
        return false;
    }
    if (fd < 0) // older captures lack the FD flag: their frames are longer
        fd = (flags & CanFdFdf) != 0 || wireSize > CanMtu;
    const bool extended = canId & CanEff, remote = !fd && (canId & CanRtr);
    const uint32_t id = canId & 0x1FFFFFFFu;
    if ((!extended && id > 0x7FF) || length > (fd ? frames::MaxFdLength : frames::MaxClassicLength) ||
        (!remote && 8u + length > size)) {
        ++FCounts.Skipped;
        return false;
    }
    if (fd) {
        frame.Frame = frames::FdFrame(
            id, extended, uint8_t((flags & CanFdBrs ? MsgFlagBrs : 0) | (flags & CanFdEsi ? MsgFlagEsi : 0)),
            length, data + 8);
    } else {
        const uint8_t dlc = length == 8 && len8Dlc > 8 && len8Dlc <= 15 ? len8Dlc : length;
        frame.Frame = frames::ClassicFrame(id, extended, remote, dlc, data + 8);
    }
    frame.Frame.Channel = channel;
    if (tx)
        frame.Frame.Flags |= MsgFlagTx;
    return true;
}

namespace {

// Frames as a capture on a CAN interface holds them, through libpcap's
// writer into a buffer that goes to the file in large pieces.
class TPcapWriter final : public TLogWriter {
public:
    TPcapWriter(const QString& path, TWriteTarget::TMode mode) : FFile(path, mode) {
        FBuffer.reserve(BufferSize + 4096);
        if (!FFile.Ok())
            return;
        const cookie_io_functions_t io = {nullptr, &TPcapWriter::WriteCookie, nullptr, nullptr};
        FILE* stream = fopencookie(this, "w", io);
        FPcap = pcap_open_dead_with_tstamp_precision(LinkSocketCan, 262144, PCAP_TSTAMP_PRECISION_MICRO);
        if (stream && FPcap)
            FDumper = pcap_dump_fopen(FPcap, stream);
        if (!FDumper) {
            if (stream)
                std::fclose(stream);
            FFile.Fail(
                QStringLiteral("libpcap: %1").arg(QString::fromLocal8Bit(FPcap ? pcap_geterr(FPcap) : "")));
        }
    }

    ~TPcapWriter() override {
        if (FDumper)
            pcap_dump_close(FDumper);
        if (FPcap)
            pcap_close(FPcap);
    }

    using TLogWriter::Write;
    bool Write(const TCanFrame& frame) override {
        if (!FDumper || !FFile.Ok())
            return false;
        if (frame.Flags & MsgFlagError)
            return true; // the link type's error frames say what the controller saw; a log's do not
        uint8_t packet[CanFdMtu] = {};
        const bool fd = frame.Fd();
        const uint32_t id = frame.Id & (frame.Extended() ? 0x1FFFFFFFu : 0x7FFu);
        const uint32_t canId = id | (frame.Extended() ? CanEff : 0) | (!fd && frame.Remote() ? CanRtr : 0);
        packet[0] = uint8_t(canId >> 24), packet[1] = uint8_t(canId >> 16);
        packet[2] = uint8_t(canId >> 8), packet[3] = uint8_t(canId);
        packet[4] = std::min<uint8_t>(frame.Length, fd ? frames::MaxFdLength : frames::MaxClassicLength);
        if (fd)
            packet[5] = uint8_t(CanFdFdf | (frame.Flags & MsgFlagBrs ? CanFdBrs : 0) |
                                (frame.Flags & MsgFlagEsi ? CanFdEsi : 0));
        else if (frame.Dlc > 8)
            packet[7] = frame.Dlc; // len8_dlc: the DLC of eight bytes
        if (!frame.Remote())
            std::memcpy(packet + 8, frame.Data, packet[4]);
        pcap_pkthdr header{};
        const int64_t us = std::clamp<int64_t>(frame.TimeUs, 0, MaxLogTimeUs);
        header.ts.tv_sec = time_t(us / 1'000'000);
        header.ts.tv_usec = suseconds_t(us % 1'000'000);
        header.caplen = header.len = fd ? CanFdMtu : CanMtu;
        pcap_dump(reinterpret_cast<u_char*>(FDumper), &header, packet);
        return FFile.Ok();
    }

    bool Flush() override {
        if (FDumper)
            pcap_dump_flush(FDumper); // libpcap's stream into the buffer
        FFile.Write(FBuffer);
        FBuffer.resize(0);
        return FFile.Hand();
    }

    QString Finish() override {
        if (FDumper) {
            pcap_dump_close(FDumper);
            FDumper = nullptr;
        }
        FFile.Write(FBuffer);
        FBuffer.resize(0);
        return FFile.Finish();
    }

    QString Reason() const override { return FFile.Reason(); }
    int64_t Bytes() const override { return FFile.Size() + FBuffer.size(); }

private:
    static constexpr qsizetype BufferSize = 1 << 20;

    // libpcap's writer looks at no failure: the target keeps the first.
    static ssize_t WriteCookie(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<TPcapWriter*>(cookie);
        self->FBuffer.append(data, qsizetype(size));
        if (self->FBuffer.size() >= BufferSize) {
            self->FFile.Write(self->FBuffer);
            self->FBuffer.resize(0);
        }
        return ssize_t(size);
    }

    TWriteTarget FFile;
    pcap_t* FPcap = nullptr;
    pcap_dumper_t* FDumper = nullptr;
    QByteArray FBuffer;
};

} // namespace

std::unique_ptr<TLogWriter> OpenPcapWriter(const QString& path, TWriteTarget::TMode mode) {
    return std::make_unique<TPcapWriter>(path, mode);
}
