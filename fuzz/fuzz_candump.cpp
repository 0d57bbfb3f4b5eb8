// The candump lines and the replay built from them: every line parses to a
// sound frame or is skipped, and the replay (on a classic or an FD bus) hands
// out sound frames, a bounded number per call, in time order, however the
// clock jumps.
// Input: a log; its first bytes also choose the clock's steps.

#include "brellapi/SimTraffic.h"
#include "candump/CandumpLine.h"
#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"

#include <sstream>
#include <string>
#include <vector>

using namespace brellsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        TCanFrame frame;
        frame.TimeUs = -1;
        if (candump::ParseLine(line, frame) != candump::TLine::Frame)
            continue;
        FUZZ_CHECK(frame.TimeUs >= 0 && frame.TimeUs <= candump::MaxSeconds * 1'000'000 + 999'999);
        FUZZ_CHECK(fuzz::SoundFrame(frame));
    }

    // The replay on an FD bus or a classic one (the first byte's low bit):
    // every frame it hands out is sound, and the classic bus gets no FD frame.
    const bool fdBus = size > 0 && (data[0] & 1);
    std::istringstream in(text);
    std::vector<std::string> problems;
    const std::unique_ptr<TrafficSource> replay = ReadReplayLog(in, "fuzz.log", &problems, fdBus);
    FUZZ_CHECK(replay || !problems.empty());
    if (!replay)
        return 0;
    // Steps from 1 us to about 3 years, as a stalled or suspended caller
    // might see them.
    std::vector<TimedFrame> out;
    int64_t now = 0, last = 0;
    for (size_t i = 0; i < 64; ++i) {
        const uint8_t b = size ? data[i % size] : 0;
        now += int64_t{1000} << (b % 47);
        out.clear();
        replay->Due(now, out);
        FUZZ_CHECK(out.size() <= MaxReplayFramesPerCall);
        for (const TimedFrame& f : out) {
            FUZZ_CHECK(fuzz::SoundRecord(f.Msg) && (fdBus || !(f.Msg.Flags & CanMsgFd)));
            FUZZ_CHECK(f.ReadyNs >= last && f.ReadyNs <= now);
            FUZZ_CHECK((f.Msg.Flags & CanMsgFd) || (f.Msg.Flags & CanMsgDlcMask) <= 8); // classic: 0..8
            last = f.ReadyNs;
        }
    }
    return 0;
}
