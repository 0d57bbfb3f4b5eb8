// The serial-line adapter's line reader: every line is a sound frame, a
// reply or malformed; the lines do not depend on how the bytes were split
// into reads; a frame (classic or CAN FD) encodes back to itself; the time
// stamps made from the device's stamps never go back.
// Input: the device's bytes; the first byte chooses the read size.

#include "brellapi/realbus/SlcanClock.h"
#include "brellapi/realbus/SlcanCodec.h"
#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"

#include <cstring>
#include <string>
#include <vector>

using namespace realbus::slcan;

namespace {

std::vector<Line> Read(const char* data, size_t size, size_t chunk) {
    LineReader reader;
    std::vector<Line> lines;
    for (size_t at = 0; at < size; at += chunk)
        reader.Feed(data + at, std::min(chunk, size - at), [&](const Line& l) { lines.push_back(l); });
    return lines;
}

bool Same(const Line& a, const Line& b) {
    return a.Kind == b.Kind && std::memcmp(&a.Msg, &b.Msg, sizeof a.Msg) == 0 &&
           a.HasDeviceTime == b.HasDeviceTime && a.DeviceMs == b.DeviceMs && a.Flags == b.Flags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::vector<Line> whole = Read(bytes, size - 1, size);
    const std::vector<Line> pieces = Read(bytes, size - 1, chunk);
    FUZZ_CHECK(whole.size() == pieces.size());
    SlcanClock clock;
    int64_t host = 0, last = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const Line& l = whole[i];
        FUZZ_CHECK(Same(l, pieces[i]));
        if (l.Kind != LineKind::Frame)
            continue;
        const uint32_t flags = l.Msg.Flags;
        FUZZ_CHECK(fuzz::SoundRecord(l.Msg) && !(flags & CanMsgEsi)); // the protocol has no error state bit
        FUZZ_CHECK(l.Msg.TimeSec == 0 && l.Msg.TimeUSec == 0);

        const std::string encoded = EncodeFrame(l.Msg);
        const Line back = ParseLine(std::string_view(encoded).substr(0, encoded.size() - 1));
        FUZZ_CHECK(back.Kind == LineKind::Frame && back.Msg.Id == l.Msg.Id && back.Msg.Flags == flags &&
                   back.Msg.Length == l.Msg.Length);
        FUZZ_CHECK(std::memcmp(back.Msg.Data, l.Msg.Data, sizeof l.Msg.Data) == 0);

        host += 1'000'000 * (l.Msg.Data[0] % 100); // the arrival moves on by 0..99 ms
        const int64_t t = clock.Stamp(host, l.HasDeviceTime, l.DeviceMs);
        FUZZ_CHECK(t >= last && t <= host);
        last = t;
    }
    return 0;
}
