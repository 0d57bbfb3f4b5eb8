// The ASC reader: any file reads to its end or to where it is damaged,
// without failing, in bounded memory; frames are sound and the counts add up.
// Input: the file.

#include "fuzz/FuzzSupport.h"
#include "logfiles/core/LogFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("fuzz.asc");
    const auto reader = OpenLogReader(input.Write(data, size), TLogFormat::Asc);
    FUZZ_CHECK(!reader->OpenFailed());
    TLogFrame frame;
    uint64_t frames = 0;
    while (reader->Next(frame)) {
        ++frames;
        FUZZ_CHECK((frame.Msg.Flags & ~(CanMsgDlcMask | CanMsgRemote | CanMsgExtended)) == 0);
        FUZZ_CHECK((frame.Msg.Flags & CanMsgDlcMask) <= 8);
        FUZZ_CHECK(frame.Msg.Id <= ((frame.Msg.Flags & CanMsgExtended) ? 0x1FFFFFFFu : 0x7FFu));
        FUZZ_CHECK(frame.TimeUs >= 0);
    }
    FUZZ_CHECK(!reader->Next(frame));
    const TLogCounts& c = reader->Counts();
    FUZZ_CHECK(frames + c.Skipped + c.ErrorFrames + c.Unsupported <= c.Lines);
    FUZZ_CHECK(reader->BytesDone() <= reader->BytesTotal());
    return 0;
}
