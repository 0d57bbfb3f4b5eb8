#include "logfiles/core/BlfWriter.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

constexpr uint32_t ObjCanMessage = 1;
constexpr uint32_t ObjLogContainer = 10;
constexpr uint32_t ObjCanFdMessage = 100;
constexpr uint32_t ObjCanFdMessage64 = 101;
constexpr uint32_t FileHeaderSize = 144;
constexpr uint32_t ObjectHeaderSize = 32; // base header and header version 1
// Objects before compression, as the common tools fill a container.
constexpr std::size_t ContainerSize = 128 * 1024;

void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v));
    Put16(p + 2, uint16_t(v >> 16));
}
void Put64(uint8_t* p, uint64_t v) {
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

// The local date and time as the file header keeps it: year, month,
// weekday (0 Sunday), day, hour, minute, second, millisecond.
void PutSystemTime(uint8_t* p, int64_t epochMs) {
    if (epochMs < 0)
        return; // no calendar time: all zero
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(epochMs);
    const QDate d = t.date();
    const QTime c = t.time();
    const int fields[8] = {d.year(), d.month(),  d.dayOfWeek() % 7, d.day(),
                           c.hour(), c.minute(), c.second(),        c.msec()};
    for (int i = 0; i < 8; ++i)
        Put16(p + 2 * i, uint16_t(fields[i]));
}

// The start of a log whose first frame is at firstUs, as a reader takes the
// header's local time back: the millisecond before, or an hour earlier
// where that local time would read back as another (the hour repeated when
// the clocks go back).
int64_t StartMs(int64_t firstUs) {
    int64_t ms = firstUs / 1000;
    for (int k = 0; k < 3; ++k, ms -= 3'600'000) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
        if (QDateTime(t.date(), t.time()).toMSecsSinceEpoch() == ms)
            break;
    }
    return std::max<int64_t>(ms, 0);
}

} // namespace

// zlib's state, kept from one container to the next.
struct TBlfDeflate {
    z_stream Stream{};
    bool Ready = deflateInit(&Stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    ~TBlfDeflate() {
        if (Ready)
            deflateEnd(&Stream);
    }
    // Compressed into out; false where zlib fails or the data does not shrink.
    bool Pack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
        if (!Ready || deflateReset(&Stream) != Z_OK)
            return false;
        out.resize(deflateBound(&Stream, uLong(in.size())));
        Stream.next_in = const_cast<Bytef*>(in.data());
        Stream.avail_in = uInt(in.size());
        Stream.next_out = out.data();
        Stream.avail_out = uInt(out.size());
        if (deflate(&Stream, Z_FINISH) != Z_STREAM_END)
            return false;
        out.resize(out.size() - Stream.avail_out);
        return out.size() < in.size();
    }
};

TBlfWriter::TBlfWriter(const QString& path, TRxLogStyle style, TWriteTarget::TMode mode)
    : FFile(path, mode), FStyle(style), FDeflate(std::make_unique<TBlfDeflate>()) {
    FContainer.reserve(ContainerSize);
}

TBlfWriter::~TBlfWriter() = default;

QByteArray TBlfWriter::Header() const {
    QByteArray header(FileHeaderSize, '\0');
    uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
    std::memcpy(h, "LOGG", 4);
    Put32(h + 4, FileHeaderSize);
    // Version of the log format's writer, as the field's tools give it.
    h[12] = 2, h[13] = 6, h[14] = 8, h[15] = 1;
    Put64(h + 16, uint64_t(FFile.Size()));
    Put64(h + 24, FPlainSize);
    Put32(h + 32, uint32_t(std::min<uint64_t>(FObjects, 0xFFFFFFFF)));
    PutSystemTime(h + 40, FStartMs);
    PutSystemTime(h + 56, FStartMs < 0 ? -1 : std::max(FLastUs / 1000, FStartMs));
    return header;
}

void TBlfWriter::Start(int64_t firstUs) {
    FStarted = true;
    // A stamp since 1970 dates the log; smaller ones count from the start
    // already: the receive list's saves are dated with the clock, as its
    // ASC traces are, others get no date, so that they read back as they were.
    if (firstUs >= int64_t(946'684'800) * 1'000'000) {
        FStartMs = StartMs(firstUs);
        FOriginUs = FStartMs * 1000;
    } else {
        FStartMs = FStyle == TRxLogStyle::ReceiveList ? QDateTime::currentMSecsSinceEpoch() : -1;
        FOriginUs = 0;
    }
    FPlainSize = FileHeaderSize;
    FFile.Write(Header());
}

bool TBlfWriter::Write(const TCanFrame& frame) {
    if (!FFile.Ok())
        return false;
    if (!FStarted)
        Start(frame.TimeUs);
    const uint16_t channel = uint16_t(frame.Channel + 1);
    const bool extended = frame.Extended(), tx = frame.Flags & MsgFlagTx;
    const uint32_t id = (frame.Id & (extended ? 0x1FFFFFFFu : 0x7FFu)) | (extended ? 0x80000000u : 0);
    // The short FD object has room for channels up to 255 only.
    const uint32_t type = !frame.Fd() ? ObjCanMessage : channel <= 255 ? ObjCanFdMessage64 : ObjCanFdMessage;
    const uint32_t length = std::min<uint32_t>(frame.Length, 64);
    const uint32_t payload = type == ObjCanMessage ? 16 : type == ObjCanFdMessage ? 84 : 40 + length;
    const uint32_t size = ObjectHeaderSize + payload;
    if (FContainer.size() + size + 4 > ContainerSize && !Flush())
        return false;

    const std::size_t at = FContainer.size();
    FContainer.resize(at + size + size % 4); // padded as the readers skip it
    uint8_t* o = FContainer.data() + at;
    std::memset(o, 0, size + size % 4);
    std::memcpy(o, "LOBJ", 4);
    Put16(o + 4, uint16_t(ObjectHeaderSize));
    Put16(o + 6, 1);
    Put32(o + 8, size);
    Put32(o + 12, type);
    Put32(o + 16, 2); // stamps in ns
    Put64(o + 24, uint64_t(std::max<int64_t>(frame.TimeUs - FOriginUs, 0)) * 1000);
    uint8_t* p = o + ObjectHeaderSize;
    const uint8_t brs = (frame.Flags & MsgFlagBrs) ? 1 : 0, esi = (frame.Flags & MsgFlagEsi) ? 1 : 0;
    switch (type) {
    case ObjCanMessage:
        Put16(p, channel);
        p[2] = uint8_t((tx ? 0x01 : 0) | (frame.Remote() ? 0x80 : 0));
        p[3] = frame.Dlc & 0x0F;
        Put32(p + 4, id);
        if (!frame.Remote())
            std::memcpy(p + 8, frame.Data, std::min<uint32_t>(length, 8));
        break;
    case ObjCanFdMessage64:
        p[0] = uint8_t(channel);
        p[1] = frame.Dlc & 0x0F;
        p[2] = uint8_t(length);
        Put32(p + 4, id);
        Put32(p + 12, 0x1000u | (brs ? 0x2000u : 0) | (esi ? 0x4000u : 0));
        p[34] = tx ? 1 : 0;
        std::memcpy(p + 40, frame.Data, length);
        break;
    default:
        Put16(p, channel);
        p[2] = tx ? 0x01 : 0;
        p[3] = frame.Dlc & 0x0F;
        Put32(p + 4, id);
        p[13] = uint8_t(0x01 | (brs ? 0x02 : 0) | (esi ? 0x04 : 0));
        p[14] = uint8_t(length);
        std::memcpy(p + 20, frame.Data, length);
    }
    ++FPending;
    FLastUs = std::max(FLastUs, frame.TimeUs);
    return FFile.Ok();
}

bool TBlfWriter::Flush() {
    if (!FStarted || !FFile.Ok())
        return FFile.Ok();
    if (FPending > 0) {
        const bool packed = FDeflate->Pack(FContainer, FPacked);
        const std::vector<uint8_t>& data = packed ? FPacked : FContainer;
        const uint32_t size = uint32_t(16 + 16 + data.size());
        uint8_t head[32] = {};
        std::memcpy(head, "LOBJ", 4);
        Put16(head + 4, 16);
        Put16(head + 6, 1);
        Put32(head + 8, size);
        Put32(head + 12, ObjLogContainer);
        Put16(head + 16, packed ? 2 : 0); // zlib, or stored
        Put32(head + 24, uint32_t(FContainer.size()));
        // One write per container: a live file that cannot take it all is
        // cut back to the container before (TWriteTarget).
        FOut.resize(32 + data.size() + size % 4);
        std::memcpy(FOut.data(), head, 32);
        std::memcpy(FOut.data() + 32, data.data(), data.size());
        std::memset(FOut.data() + 32 + data.size(), 0, size % 4);
        FFile.Write(QByteArrayView(reinterpret_cast<const char*>(FOut.data()), qsizetype(FOut.size())));
        FPlainSize += 32 + FContainer.size();
        FObjects += FPending;
        FPending = 0;
        FContainer.clear();
        // The counts that go with the containers so far.
        FFile.WriteAt(0, Header());
    }
    return FFile.Hand();
}

QString TBlfWriter::Finish() {
    if (!FStarted && FFile.Ok()) {
        FStarted = true;
        FStartMs = FStyle == TRxLogStyle::ReceiveList ? QDateTime::currentMSecsSinceEpoch() : -1;
        FPlainSize = FileHeaderSize;
        FFile.Write(Header());
    }
    Flush();
    return FFile.Finish();
}
