#pragma once
// Packet captures of CAN interfaces (".pcap", ".pcapng"), read through
// libpcap: the SocketCAN link type (the CAN header's identifier in network
// byte order), classic and CAN FD frames, and Linux cooked captures (v1 and
// v2, as on the "any" interface; the CAN header there in the byte order of
// the machine that captured, which is the file's). Written as pcap with the
// SocketCAN link type, as a capture on a CAN interface is: one channel, no
// direction.
//
// Channels: a pcapng file's interfaces (by name where they have one, else
// by number), a cooked v2 capture's interface index. libpcap hands out no
// interface per packet, so the framing of the file is followed as libpcap
// reads it (TCaptureFraming), which also gives the byte of every packet.

#include "logfiles/core/LogFile.h"
#include "logfiles/core/WriteTarget.h"

#include <QFile>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

struct pcap;

// The records of a pcap file or the blocks of a pcapng file, from the bytes
// as they go by; where the framing breaks off it stops following.
class TCaptureFraming {
public:
    struct TPacket {
        int64_t Start = 0, End = 0; // the record or block, in the file
        uint32_t Interface = 0;     // pcapng: the interface within its section
        uint32_t Section = 0;       // pcapng: the section, from 0
    };
    struct TInterface {
        uint32_t Section = 0;
        QByteArray Name; // its if_name option, or empty
    };

    void Feed(const uint8_t* data, std::size_t size);
    // The next packet record or block seen and not yet taken.
    bool Take(TPacket& packet);
    // Where the record or block after those seen begins.
    int64_t NextStart() const { return FUnitStart; }
    const std::vector<TInterface>& Interfaces() const { return FInterfaces; }
    // The interface a packet names: its entry in Interfaces(), or -1.
    int InterfaceOf(const TPacket& packet) const;

private:
    void HeadComplete();
    void BodyComplete();
    uint32_t U32(const uint8_t* p) const;
    uint16_t U16(const uint8_t* p) const;

    enum class TKind { Unknown, Pcap, Pcapng, Lost } FKind = TKind::Unknown;
    bool FBig = false;      // the file's (pcapng: the section's) byte order
    int64_t FAt = 0;        // bytes fed
    int64_t FUnitStart = 0; // the record or block being followed
    int64_t FUnitEnd = 0;   // its end, once its head is in
    uint8_t FHead[24] = {};
    std::size_t FHeadHave = 0, FHeadNeed = 4;
    bool FInHead = true;
    bool FCollect = false; // an interface block's options are collected
    std::vector<uint8_t> FBody;
    uint32_t FSection = 0;
    bool FSectionSeen = false;
    std::vector<std::size_t> FSectionFirst; // each section's first entry in FInterfaces
    std::vector<TInterface> FInterfaces;
    std::deque<TPacket> FPackets;
};

class TPcapReader final : public TLogReader {
public:
    explicit TPcapReader(const QString& path);
    ~TPcapReader() override;
    bool Next(TLogFrame& frame) override;

private:
    static ssize_t ReadCookie(void* cookie, char* buffer, std::size_t size);
    // The frame a packet carries; false counts it.
    bool Frame(const uint8_t* data, uint32_t size, uint32_t wireSize, TLogFrame& frame);
    // The channel of a pcapng interface (its entry in the framing, -1: none).
    uint8_t ChannelOf(int entry, uint32_t number);

    QFile FFile;
    TCaptureFraming FFraming;
    pcap* FPcap = nullptr;
    int FLinkType = 0;
    bool FCookedBig = false; // byte order of the CAN header in cooked captures
    bool FEnd = false;
    bool FReadFailed = false;
    std::vector<uint32_t> FIfIndexes;        // cooked v2: the interface indexes in the order they came
    std::vector<int16_t> FInterfaceChannels; // pcapng: each interface's channel, -1 while unknown
};

// Whole: the file appears at Finish(); Live: written in place, readable up
// to the last Flush().
std::unique_ptr<TLogWriter> OpenPcapWriter(const QString& path,
                                           TWriteTarget::TMode mode = TWriteTarget::TMode::Whole);
