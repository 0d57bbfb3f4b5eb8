#pragma once
// What every log reader owes any file: it reads to its end or to where the
// file is damaged, without failing, in bounded memory; frames are sound and
// the counts add up.

#include "fuzz/FuzzSupport.h"
#include "logfiles/core/LogFile.h"

namespace fuzz {

inline void CheckLogReader(const QString& path, TLogFormat format) {
    const auto reader = OpenLogReader(path, format);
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
}

} // namespace fuzz
