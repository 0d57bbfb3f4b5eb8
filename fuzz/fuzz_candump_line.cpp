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

void CheckReadsBack(const TCanFrame& frame) {
    char line[candump::MaxFormattedLength];
    const std::size_t n = candump::FormatLine(line, "can0", frame);
    FUZZ_CHECK(n < sizeof line);
    TCanFrame again;
    FUZZ_CHECK(candump::ParseLine(std::string_view(line, n), again) == candump::TLine::Frame);
    FUZZ_CHECK(again.TimeUs == frame.TimeUs && frames::SameFrame(again, frame));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t pos = 0; pos <= text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        TCanFrame frame;
        frame.TimeUs = -1;
        if (candump::ParseLine(text.substr(pos, end - pos), frame) == candump::TLine::Frame) {
            FUZZ_CHECK(end - pos <= candump::MaxLineLength);
            FUZZ_CHECK(frame.TimeUs >= 0 && frame.TimeUs <= candump::MaxSeconds * 1'000'000 + 999'999);
            FUZZ_CHECK(fuzz::SoundFrame(frame) && frame.Channel == 0);
            FUZZ_CHECK((frame.Flags & MsgFlagError) == 0);
            CheckReadsBack(frame);
        }
        pos = end + 1;
    }

    if (size >= 15) {
        // id (4), flags (1), data (8), time (2 bytes, spread over the range)
        uint32_t id;
        std::memcpy(&id, data, 4);
        const bool extended = data[4] & 0x80, remote = data[4] & 0x40;
        TCanFrame frame = frames::ClassicFrame(id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended, remote,
                                               uint8_t(data[4] & 0x0F), data + 5);
        frame.TimeUs =
            (int64_t(data[13]) << 8 | data[14]) * 65'537'000'000 % (candump::MaxSeconds * 1'000'000);
        if (data[4] & 0x10)
            frame.Flags |= MsgFlagTx;
        CheckReadsBack(frame);
    }
    if (size >= 15 && (data[4] & 0x20)) {
        // An FD frame: its length from the flags byte's code, its data from the rest of the input.
        uint32_t id;
        std::memcpy(&id, data, 4);
        const bool extended = data[4] & 0x80;
        uint8_t bytes[64];
        const uint8_t length = frames::LengthOfCode(data[4] & 0x0F, true);
        for (uint8_t i = 0; i < length; ++i)
            bytes[i] = data[(5 + i) % size];
        TCanFrame fd = frames::FdFrame(
            id & (extended ? 0x1FFFFFFFu : 0x7FFu), extended,
            uint8_t(((data[4] & 0x40) ? MsgFlagBrs : 0) | ((data[4] & 0x10) ? MsgFlagEsi : 0)), length,
            bytes);
        fd.TimeUs = int64_t(data[13]) * 1'000'003;
        if (data[14] & 1)
            fd.Flags |= MsgFlagTx;
        CheckReadsBack(fd);
    }
    return 0;
}
