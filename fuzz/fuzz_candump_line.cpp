// The shared candump line reader against its writer: a line that reads is a
// sound frame and, written again, reads back as itself; any frame the
// writer writes (every length and DLC, remote, both widths, both
// directions, CAN FD frames of every length and flag) reads back as itself.
// Input: lines; the first 15 bytes also make a frame.

#include "candump/CandumpLine.h"
#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

void CheckReadsBack(int64_t timeUs, const TCanMsg& msg, bool tx) {
    char line[candump::MaxFormattedLength];
    const std::size_t n = candump::FormatLine(line, timeUs, "can0", msg, tx);
    FUZZ_CHECK(n < sizeof line);
    int64_t back = -1;
    TCanMsg again{};
    bool sent = !tx;
    FUZZ_CHECK(candump::ParseLine(std::string_view(line, n), back, again, &sent) == candump::TLine::Frame);
    FUZZ_CHECK(back == timeUs && sent == tx);
    FUZZ_CHECK(again.Id == msg.Id && again.Flags == msg.Flags);
    FUZZ_CHECK(std::memcmp(again.Data, msg.Data, sizeof msg.Data) == 0);
}

// The same for a record of either kind.
void CheckReadsBack(int64_t timeUs, const TCanFdMsg& msg, bool tx) {
    char line[candump::MaxFormattedLength];
    const std::size_t n = candump::FormatLine(line, timeUs, "can0", msg, tx);
    FUZZ_CHECK(n < sizeof line);
    int64_t back = -1;
    TCanFdMsg again{};
    bool sent = !tx;
    FUZZ_CHECK(candump::ParseLine(std::string_view(line, n), back, again, &sent) == candump::TLine::Frame);
    FUZZ_CHECK(back == timeUs && sent == tx);
    FUZZ_CHECK(std::memcmp(&again, &msg, sizeof msg) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        int64_t t = -1;
        TCanMsg msg{};
        bool tx = false;
        if (candump::ParseLine(text.substr(pos, end - pos), t, msg, &tx) == candump::TLine::Frame) {
            FUZZ_CHECK(end - pos <= candump::MaxLineLength);
            FUZZ_CHECK(t >= 0 && t <= candump::MaxSeconds * 1'000'000 + 999'999);
            FUZZ_CHECK((msg.Flags & ~(CanMsgDlcMask | CanMsgRemote | CanMsgExtended)) == 0);
            FUZZ_CHECK(msg.Id <= ((msg.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu));
            FUZZ_CHECK((msg.Flags & CanMsgRemote) || (msg.Flags & CanMsgDlcMask) > 8 ||
                       std::all_of(msg.Data + (msg.Flags & CanMsgDlcMask), msg.Data + 8,
                                   [](uint8_t b) { return b == 0; }));
            CheckReadsBack(t, msg, tx);
        }
        // Into the record of either kind: classic lines as above, FD lines too.
        TCanFdMsg record{};
        int64_t t2 = -1;
        bool tx2 = false;
        if (candump::ParseLine(text.substr(pos, end - pos), t2, record, &tx2) == candump::TLine::Frame) {
            FUZZ_CHECK(fuzz::SoundRecord(record));
            FUZZ_CHECK(t2 >= 0 && t2 <= candump::MaxSeconds * 1'000'000 + 999'999);
            CheckReadsBack(t2, record, tx2);
        }
        pos = end + 1;
    }

    if (size >= 15) {
        // id (4), flags (1), data (8), time (2 bytes, spread over the range)
        TCanMsg msg{};
        std::memcpy(&msg.Id, data, 4);
        const bool extended = data[4] & 0x80, remote = data[4] & 0x40;
        const uint8_t dlc = uint8_t(data[4] & 0x0F);
        msg.Id &= extended ? 0x1FFFFFFFu : 0x7FFu;
        msg.Flags = uint8_t(dlc | (remote ? CanMsgRemote : 0) | (extended ? CanMsgExtended : 0));
        if (!remote)
            std::memcpy(msg.Data, data + 5, std::min<uint8_t>(dlc, 8));
        const int64_t t =
            (int64_t(data[13]) << 8 | data[14]) * 65'537'000'000 % (candump::MaxSeconds * 1'000'000);
        CheckReadsBack(t, msg, data[4] & 0x10);
    }
    if (size >= 15 && (data[4] & 0x20)) {
        // An FD frame: its length from the flags byte's code, its data from the rest of the input.
        TCanFdMsg fd{};
        std::memcpy(&fd.Id, data, 4);
        const bool extended = data[4] & 0x80;
        fd.Id &= extended ? 0x1FFFFFFFu : 0x7FFu;
        fd.Length = frames::LengthOfCode(data[4] & 0x0F, true);
        fd.Flags = CanMsgFd | (extended ? CanMsgExtended : 0u) | ((data[4] & 0x40) ? CanMsgBrs : 0u) |
                   ((data[4] & 0x10) ? CanMsgEsi : 0u) | frames::CodeOfLength(fd.Length);
        for (uint8_t i = 0; i < fd.Length; ++i)
            fd.Data[i] = data[(5 + i) % size];
        CheckReadsBack(int64_t(data[13]) * 1'000'003, fd, data[14] & 1);
    }
    return 0;
}
