// The application's log reader (candump and receive-log lines): any file
// reads without failing, malformed lines are counted, frames are sound and
// in time order from 0 on channels the log names, and a classic frame
// written as the receive list's candump line reads back as itself.
// Input: the file.

#include "app/core/TrafficLog.h"
#include "candump/CandumpLine.h"
#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("traffic.log");
    const TTrafficLog log = ReadTrafficLog(input.Write(data, size));
    FUZZ_CHECK(log.Error.isEmpty() && !log.Cancelled);
    FUZZ_CHECK(log.Frames.Count() + log.Skipped <= log.Lines);
    int64_t last = 0;
    std::size_t count = 0;
    log.Frames.ForEach([&](const TCanFrame& msg) {
        ++count;
        const int64_t t = msg.TimeUs;
        FUZZ_CHECK(t >= last);
        last = t;
        FUZZ_CHECK(fuzz::SoundFrame(msg));
        FUZZ_CHECK(std::any_of(log.Channels.begin(), log.Channels.end(),
                               [&](const TLogChannel& c) { return c.Index == msg.Channel; }));
        if (msg.Fd())
            return; // the receive list's candump line below is a classic frame's
        const uint8_t dlc = msg.Dlc;
        const uint8_t flags = uint8_t(msg.Flags & (MsgFlagExtended | MsgFlagRemote));
        // The receive list's milliseconds are 32 bits: they wrap after 49.7 days.
        const uint32_t ms = uint32_t(t / 1000);
        const QByteArray line = CandumpLineOf(ms, msg.Id, flags, dlc, msg.Data);
        TCanFrame again;
        FUZZ_CHECK(candump::ParseLine(std::string_view(line.constData(), std::size_t(line.size())), again) ==
                   candump::TLine::Frame);
        FUZZ_CHECK(again.TimeUs == int64_t(ms) * 1000);
        FUZZ_CHECK(again.Id == msg.Id && again.Dlc == dlc && again.Flags == flags);
        FUZZ_CHECK(std::memcmp(again.Data, msg.Data, sizeof msg.Data) == 0);
    });
    FUZZ_CHECK(count == log.Frames.Count() && last == log.Frames.LastTimeUs());
    return 0;
}
