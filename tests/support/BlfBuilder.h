#pragma once
// Writes small binary logs for the tests and the benchmark: the file
// header, then log containers (zlib-compressed or stored) holding CAN
// message objects (older or newer kind), error frames, CAN FD frames and
// objects of other types, as the common measurement tools write them.

#include "frames/CanFrame.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

class TBlfBuilder {
public:
    static constexpr uint32_t CanMessage = 1, CanMessage2 = 86, CanErrorExt = 73, CanFdMessage64 = 101;

    // A frame at stampNs after the start; stamps in ns (or in 10 us units when tenMicros).
    // The frame's channel as the file numbers it (from 1), its direction.
    void Can(int64_t stampNs, const TCanFrame& frame, uint32_t type = CanMessage, bool tenMicros = false) {
        uint8_t p[24] = {};
        Put16(p, uint16_t(frame.Channel + 1));
        p[2] = uint8_t((frame.Remote() ? 0x80 : 0) | ((frame.Flags & MsgFlagTx) ? 0x01 : 0));
        p[3] = frame.Dlc;
        Put32(p + 4, frame.Id | (frame.Extended() ? 0x80000000u : 0));
        std::memcpy(p + 8, frame.Data, 8);
        Object(type, tenMicros ? uint64_t(stampNs / 10'000) : uint64_t(stampNs), p,
               type == CanMessage2 ? 24 : 16, tenMicros ? 1 : 2);
    }
    // Any object; headerVersion 1 (32-byte header) or 2 (40 bytes).
    void Object(uint32_t type, uint64_t stamp, const uint8_t* payload, std::size_t size,
                uint32_t stampFlags = 2, uint16_t headerVersion = 1) {
        const std::size_t header = headerVersion == 2 ? 40 : 32;
        const std::size_t at = FObjects.size();
        FObjects.resize(at + header + size + (header + size) % 4);
        uint8_t* o = FObjects.data() + at;
        std::memcpy(o, "LOBJ", 4);
        Put16(o + 4, uint16_t(header));
        Put16(o + 6, headerVersion);
        Put32(o + 8, uint32_t(header + size));
        Put32(o + 12, type);
        Put32(o + 16, stampFlags);
        Put64(o + 24, stamp);
        std::memcpy(o + header, payload, size);
    }

    // Bytes as they are, as one more object (or a broken one).
    void Raw(const QByteArray& bytes) { FObjects.insert(FObjects.end(), bytes.begin(), bytes.end()); }

    // The whole file: containers of up to containerSize object bytes
    // (objects may go on in the next container).
    QByteArray File(bool compress, std::size_t containerSize = 128 * 1024) const {
        return Header() + Containers(compress, containerSize);
    }

    static QByteArray Header() {
        QByteArray file(144, '\0');
        std::memcpy(file.data(), "LOGG", 4);
        Put32(reinterpret_cast<uint8_t*>(file.data()) + 4, 144);
        // Start 2024-06-05 00:36:37.692 as SYSTEMTIME.
        const uint16_t start[8] = {2024, 6, 3, 5, 0, 36, 37, 692};
        for (int i = 0; i < 8; ++i)
            Put16(reinterpret_cast<uint8_t*>(file.data()) + 40 + 2 * i, start[i]);
        return file;
    }

    // The objects so far in containers, to go after the header.
    QByteArray Containers(bool compress, std::size_t containerSize = 128 * 1024) const {
        QByteArray file;
        for (std::size_t at = 0; at < FObjects.size(); at += containerSize) {
            const std::size_t n = std::min(containerSize, FObjects.size() - at);
            std::vector<uint8_t> data(FObjects.begin() + std::ptrdiff_t(at),
                                      FObjects.begin() + std::ptrdiff_t(at + n));
            if (compress) {
                uLongf size = compressBound(uLong(n));
                std::vector<uint8_t> packed(size);
                compress2(packed.data(), &size, data.data(), uLong(n), 6);
                packed.resize(size);
                data.swap(packed);
            }
            std::vector<uint8_t> c(32 + data.size());
            std::memcpy(c.data(), "LOBJ", 4);
            Put16(c.data() + 4, 16);
            Put16(c.data() + 6, 1);
            Put32(c.data() + 8, uint32_t(c.size()));
            Put32(c.data() + 12, 10);
            Put16(c.data() + 16, compress ? 2 : 0);
            Put32(c.data() + 24, uint32_t(n));
            std::memcpy(c.data() + 32, data.data(), data.size());
            c.resize(c.size() + c.size() % 4);
            file.append(reinterpret_cast<const char*>(c.data()), qsizetype(c.size()));
        }
        return file;
    }

    std::size_t ObjectBytes() const { return FObjects.size(); }
    void Clear() { FObjects.clear(); }

private:
    static void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
    static void Put32(uint8_t* p, uint32_t v) { Put16(p, uint16_t(v)), Put16(p + 2, uint16_t(v >> 16)); }
    static void Put64(uint8_t* p, uint64_t v) { Put32(p, uint32_t(v)), Put32(p + 4, uint32_t(v >> 32)); }

    std::vector<uint8_t> FObjects;
};
