#pragma once
// What every log reader owes any file: it reads to its end or to where the
// file is damaged, without failing, in bounded memory; frames are sound and
// the counts add up; the frames read, written as candump and ASC, read back
// as themselves (an ASC trace from its first frame on).

#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"
#include "logfiles/core/LogFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fuzz {

// candump lines name no channel number: theirs reads as 0.
inline bool SameFrame(const TLogFrame& a, const TLogFrame& b, bool channel) {
    TCanFrame x = a.Frame;
    if (!channel)
        x.Channel = b.Frame.Channel;
    return frames::SameFrame(x, b.Frame);
}

inline void CheckWrittenReadsBack(const std::vector<TLogFrame>& frames, const QString& base) {
    for (const char* suffix : {".log", ".asc"}) {
        const QString path = base + QLatin1String(suffix);
        const auto writer = OpenLogWriter(path, TRxLogStyle::Exchange);
        for (const TLogFrame& f : frames)
            writer->Write(f);
        FUZZ_CHECK(writer->Finish().isEmpty());
        const auto reader = OpenLogReader(path);
        TLogFrame back;
        std::size_t i = 0;
        // A trace dated by its first frame holds no earlier time.
        const bool dated =
            suffix[1] == 'a' && !frames.empty() && frames[0].Frame.TimeUs >= int64_t(946'684'800) * 1'000'000;
        for (; reader->Next(back); ++i) {
            FUZZ_CHECK(i < frames.size());
            FUZZ_CHECK(SameFrame(back, frames[i], suffix[1] == 'a'));
            if (!dated || frames[i].Frame.TimeUs >= frames[0].Frame.TimeUs)
                FUZZ_CHECK(back.Frame.TimeUs == frames[i].Frame.TimeUs);
        }
        FUZZ_CHECK(i == frames.size() && reader->Error().isEmpty());
        QFile::remove(path);
    }
}

inline void CheckLogReader(const QString& path, TLogFormat format) {
    const auto reader = OpenLogReader(path, format);
    FUZZ_CHECK(!reader->OpenFailed());
    TLogFrame frame;
    uint64_t frames = 0;
    std::vector<TLogFrame> kept;
    while (reader->Next(frame)) {
        ++frames;
        FUZZ_CHECK(SoundFrame(frame.Frame) && !frame.Frame.Fd() && (frame.Frame.Flags & MsgFlagError) == 0);
        FUZZ_CHECK(frame.Frame.TimeUs >= 0 && frame.Frame.TimeUs <= MaxLogTimeUs);
        if (kept.size() < 256)
            kept.push_back(frame);
    }
    FUZZ_CHECK(!reader->Next(frame));
    const TLogCounts& c = reader->Counts();
    FUZZ_CHECK(frames + c.Skipped + c.ErrorFrames + c.Unsupported <= c.Lines);
    FUZZ_CHECK(reader->BytesDone() <= reader->BytesTotal());
    CheckWrittenReadsBack(kept, path + QLatin1String("-out"));
}

} // namespace fuzz
