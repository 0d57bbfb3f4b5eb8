#include "logfiles/core/BlfReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

constexpr uint32_t ObjCanMessage = 1;
constexpr uint32_t ObjCanError = 2;
constexpr uint32_t ObjLogContainer = 10;
constexpr uint32_t ObjCanErrorExt = 73;
constexpr uint32_t ObjCanMessage2 = 86;
constexpr uint32_t ObjCanFdMessage = 100;
constexpr uint32_t ObjCanFdMessage64 = 101;
constexpr uint32_t ObjCanFdError64 = 104;
constexpr uint32_t BaseHeaderSize = 16;
// Containers hold about 128 KiB; far more is damage, not data.
constexpr uint32_t MaxContainerSize = 64u << 20;
// Objects are small (a CAN FD frame some 150 bytes); one that claims more
// would have every following container kept for it.
constexpr uint32_t MaxObjectSize = 1u << 20;

// Put together byte by byte, low byte first, so the fields may lie at any alignment.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t U64(const uint8_t* p) {
    return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
}

// The identifier field: 29 bits and 0x80000000 for an extended one.
bool Identifier(uint32_t raw, uint32_t& id, bool& extended) {
    extended = raw & 0x80000000u;
    id = raw & 0x7FFFFFFFu;
    return id <= (extended ? 0x1FFFFFFFu : 0x7FFu);
}

// CAN message (both kinds): channel u16, flags u8 (0x01 sent, 0x80
// remote), DLC u8, identifier u32, 8 bytes.
bool ClassicMessage(const uint8_t* p, uint32_t size, TCanFrame& frame, uint32_t& channel) {
    uint32_t id;
    bool extended;
    if (size < 16 || p[3] > 15 || !Identifier(U32(p + 4), id, extended))
        return false;
    frame = frames::ClassicFrame(id, extended, p[2] & 0x80, p[3], p + 8);
    if (p[2] & 0x01)
        frame.Flags |= MsgFlagTx;
    channel = U16(p);
    return true;
}

// A frame of either kind from its code and the bytes the object holds (at
// most the code's length; the rest reads as 0).
bool FrameOf(bool fd, bool remote, uint8_t brsEsi, uint32_t id, bool extended, uint8_t dlc,
             const uint8_t* data, uint32_t count, TCanFrame& frame) {
    uint8_t bytes[64] = {};
    if (dlc > 15 || (fd && remote))
        return false;
    std::memcpy(bytes, data, std::min<uint32_t>(count, frames::LengthOfCode(dlc, fd)));
    frame = fd ? frames::FdFrame(id, extended, brsEsi, frames::LengthOfCode(dlc, true), bytes)
               : frames::ClassicFrame(id, extended, remote, dlc, bytes);
    return true;
}

// CAN FD message: channel u16, flags u8 (0x01 sent, 0x80 remote), DLC u8,
// identifier u32, frame length u32, bit count u8, FD flags u8 (0x01 an FD
// frame, 0x02 BRS, 0x04 ESI), valid bytes u8, 5 reserved, 64 bytes.
bool FdMessage(const uint8_t* p, uint32_t size, TCanFrame& frame, uint32_t& channel) {
    uint32_t id;
    bool extended;
    if (size < 84 || !Identifier(U32(p + 4), id, extended))
        return false;
    const uint8_t fdFlags = p[13];
    if (!FrameOf(fdFlags & 0x01, p[2] & 0x80,
                 uint8_t(((fdFlags & 0x02) ? MsgFlagBrs : 0) | ((fdFlags & 0x04) ? MsgFlagEsi : 0)), id,
                 extended, p[3], p + 20, std::min<uint32_t>(p[14], 64), frame))
        return false;
    if (p[2] & 0x01)
        frame.Flags |= MsgFlagTx;
    channel = U16(p);
    return true;
}

// CAN FD message of its own length: channel u8, DLC u8, valid bytes u8, tx
// count u8, identifier u32, frame length u32, flags u32 (0x10 remote,
// 0x1000 an FD frame, 0x2000 BRS, 0x4000 ESI), bit timings and offsets
// (16 bytes), bit count u16, direction u8 (0 received), ext data offset u8,
// CRC u32, then the valid bytes.
bool FdMessage64(const uint8_t* p, uint32_t size, TCanFrame& frame, uint32_t& channel) {
    uint32_t id;
    bool extended;
    if (size < 40 || size - 40 < p[2] || !Identifier(U32(p + 4), id, extended))
        return false;
    const uint32_t flags = U32(p + 12);
    if (!FrameOf(flags & 0x1000, flags & 0x10,
                 uint8_t(((flags & 0x2000) ? MsgFlagBrs : 0) | ((flags & 0x4000) ? MsgFlagEsi : 0)), id,
                 extended, p[1], p + 40, p[2], frame))
        return false;
    if (p[34] != 0)
        frame.Flags |= MsgFlagTx;
    channel = p[0];
    return true;
}

} // namespace

TBlfReader::TBlfReader(const QString& path) : FFile(path) {
    if (!FFile.open(QIODevice::ReadOnly)) {
        FOpenFailed = true;
        FError = FFile.errorString();
        FEnd = true;
        return;
    }
    FBytesTotal = FFile.size();
    if (!ReadHeader())
        FEnd = true;
}

bool TBlfReader::Damaged(int64_t at, const QString& what) {
    FError =
        QCoreApplication::translate("TBlfReader", "BLF-Datei beschädigt bei Byte %1: %2; gelesen bis dahin")
            .arg(at)
            .arg(what);
    FDamagedAt = at;
    FEnd = true;
    return false;
}

bool TBlfReader::ReadHeader() {
    uint8_t h[144];
    const qint64 got = FFile.read(reinterpret_cast<char*>(h), 144);
    if (got < 8 || std::memcmp(h, "LOGG", 4) != 0)
        return Damaged(0, QCoreApplication::translate("TBlfReader", "kein BLF-Dateikopf"));
    const uint32_t headerSize = U32(h + 4);
    if (headerSize < 72 || headerSize > 4096)
        return Damaged(4, QCoreApplication::translate("TBlfReader", "unmögliche Kopfgröße"));
    if (got < 72 || FFile.size() < headerSize)
        return Damaged(got, QCoreApplication::translate("TBlfReader", "Datei endet im Dateikopf"));
    // The start as a SYSTEMTIME: year, month, weekday, day, hour, minute, second, ms.
    const uint8_t* st = h + 40;
    const QDate date(U16(st), U16(st + 2), U16(st + 6));
    const QTime time(U16(st + 8), U16(st + 10), U16(st + 12), U16(st + 14));
    if (date.isValid() && time.isValid())
        FStartUs = std::clamp<int64_t>(QDateTime(date, time).toMSecsSinceEpoch() * 1000, 0, MaxLogTimeUs);
    FFile.seek(headerSize);
    FBytesDone = headerSize;
    return true;
}

bool TBlfReader::NextContainer() {
    // Objects on file level, each padded to four bytes; containers hold the rest.
    for (;;) {
        const int64_t at = FFile.pos();
        uint8_t base[BaseHeaderSize];
        const qint64 got = FFile.read(reinterpret_cast<char*>(base), BaseHeaderSize);
        if (got == 0) {
            FEnd = true;
            if (FData.size() - FPos >= BaseHeaderSize)
                return Damaged(at, QCoreApplication::translate("TBlfReader", "letztes Objekt unvollständig"));
            return false;
        }
        if (got < qint64(BaseHeaderSize))
            return Damaged(at, QCoreApplication::translate("TBlfReader", "Datei endet im Objektkopf"));
        if (std::memcmp(base, "LOBJ", 4) != 0)
            return Damaged(at, QCoreApplication::translate("TBlfReader", "kein Objekt"));
        const uint32_t size = U32(base + 8);
        const uint32_t type = U32(base + 12);
        if (size < BaseHeaderSize || size > MaxContainerSize)
            return Damaged(at,
                           QCoreApplication::translate("TBlfReader", "unmögliche Objektgröße %1").arg(size));
        FCompressed.resize(size - BaseHeaderSize);
        if (FFile.read(reinterpret_cast<char*>(FCompressed.data()), qint64(FCompressed.size())) !=
            qint64(FCompressed.size()))
            return Damaged(at, QCoreApplication::translate("TBlfReader", "Datei endet im Objekt"));
        // Padding; a file may end without it.
        FFile.seek(std::min<qint64>(FFile.pos() + size % 4, FFile.size()));
        FBytesDone = FFile.pos();
        if (type != ObjLogContainer) {
            ++FCounts.Lines;
            ++FCounts.OtherObjects;
            continue;
        }
        // Container: compression method, 6 bytes, uncompressed size, 4 bytes, data.
        if (FCompressed.size() < 16)
            return Damaged(at, QCoreApplication::translate("TBlfReader", "Container zu kurz"));
        const uint16_t method = U16(FCompressed.data());
        const uint32_t plain = U32(FCompressed.data() + 8);
        const uint8_t* payload = FCompressed.data() + 16;
        const std::size_t payloadSize = FCompressed.size() - 16;
        if (plain > MaxContainerSize)
            return Damaged(
                at, QCoreApplication::translate("TBlfReader", "unmögliche Containergröße %1").arg(plain));
        // Keep an object that goes on from the container before.
        FData.erase(FData.begin(), FData.begin() + std::ptrdiff_t(FPos));
        FPos = 0;
        const std::size_t keep = FData.size();
        if (method == 0) {
            FData.insert(FData.end(), payload, payload + payloadSize);
        } else if (method == 2) {
            FData.resize(keep + plain);
            uLongf out = plain;
            const int rc = uncompress(FData.data() + keep, &out, payload, uLong(payloadSize));
            if (rc != Z_OK || out != plain) {
                FData.resize(keep);
                return Damaged(at,
                               QCoreApplication::translate("TBlfReader", "komprimierte Daten fehlerhaft"));
            }
        } else {
            return Damaged(
                at, QCoreApplication::translate("TBlfReader", "unbekannte Kompression %1").arg(method));
        }
        return true;
    }
}

bool TBlfReader::Next(TLogFrame& frame) {
    for (;;) {
        if (FEnd)
            return false;
        // Padding after an object: the next one starts within a few bytes.
        for (int skipped = 0;
             skipped < 8 && FPos + 4 <= FData.size() && std::memcmp(FData.data() + FPos, "LOBJ", 4) != 0;
             ++skipped)
            ++FPos;
        // An object may go on in the next container, but none is larger than MaxObjectSize.
        if (FPos + BaseHeaderSize <= FData.size()) {
            const uint8_t* o = FData.data() + FPos;
            if (std::memcmp(o, "LOBJ", 4) != 0)
                return Damaged(FBytesDone,
                               QCoreApplication::translate("TBlfReader", "kein Objekt im Container"));
            if (U32(o + 8) > MaxObjectSize)
                return Damaged(
                    FBytesDone,
                    QCoreApplication::translate("TBlfReader", "unmögliche Objektgröße %1").arg(U32(o + 8)));
        }
        if (FPos + BaseHeaderSize > FData.size() || FPos + U32(FData.data() + FPos + 8) > FData.size()) {
            if (!NextContainer())
                return false;
            continue;
        }
        const uint8_t* o = FData.data() + FPos;
        const uint16_t headerSize = U16(o + 4);
        const uint16_t headerVersion = U16(o + 6);
        const uint32_t size = U32(o + 8);
        const uint32_t type = U32(o + 12);
        if (size < BaseHeaderSize || headerSize > size)
            return Damaged(FBytesDone,
                           QCoreApplication::translate("TBlfReader", "unmögliche Objektgröße %1").arg(size));
        FPos += size;
        ++FCounts.Lines;
        const uint32_t payloadAt = headerVersion == 1 ? 32 : headerVersion == 2 ? 40 : 0;
        if (payloadAt == 0 || size < payloadAt) {
            ++FCounts.Skipped;
            continue;
        }
        const uint32_t stampFlags = U32(o + 16);
        const uint64_t stamp = U64(o + 24);
        const uint8_t* p = o + payloadAt;
        const uint32_t payloadSize = size - payloadAt;
        frame = TLogFrame{};
        uint32_t channel = 0;
        bool ok = false;
        switch (type) {
        case ObjCanMessage:
        case ObjCanMessage2:
            ok = ClassicMessage(p, payloadSize, frame.Frame, channel);
            break;
        case ObjCanFdMessage:
            ok = FdMessage(p, payloadSize, frame.Frame, channel);
            break;
        case ObjCanFdMessage64:
            ok = FdMessage64(p, payloadSize, frame.Frame, channel);
            break;
        case ObjCanError:
        case ObjCanErrorExt:
        case ObjCanFdError64:
            ++FCounts.ErrorFrames;
            continue;
        default:
            ++FCounts.OtherObjects;
            continue;
        }
        // Stamps in 10 us or in ns (rounded to the nearest us).
        const uint64_t offsetUs = stampFlags == 1 ? std::min<uint64_t>(stamp, uint64_t(1) << 59) * 10
                                                  : stamp / 1000 + (stamp % 1000 >= 500 ? 1 : 0);
        if (!ok || offsetUs > uint64_t(MaxLogTimeUs - FStartUs)) {
            ++FCounts.Skipped;
            continue;
        }
        frame.Frame.TimeUs = FStartUs + int64_t(offsetUs);
        frame.Frame.Channel = FChannels.OfNumber(channel); // counted from 1 in the file
        return true;
    }
}
