#pragma once
// What every log reader owes any file: it reads to its end or to where the
// file is damaged, without failing, in bounded memory; frames are sound and
// the counts add up, every channel is named; the frames read, written as
// candump, ASC and BLF, read back as themselves (dated logs from their first
// frame on).

#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"
#include "logfiles/core/LogFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fuzz {

inline void CheckWrittenReadsBack(const std::vector<TLogFrame>& frames, const QString& base) {
    for (const char* suffix : {".log", ".asc", ".blf"}) {
        const QString path = base + QLatin1String(suffix);
        const auto writer = OpenLogWriter(path, TRxLogStyle::Exchange);
        for (const TLogFrame& f : frames)
            writer->Write(f);
        FUZZ_CHECK(writer->Finish().isEmpty());
        const auto reader = OpenLogReader(path);
        TLogFrame back;
        std::size_t i = 0;
        // A log dated by its first frame holds no earlier time.
        const bool dated =
            suffix[1] != 'l' && !frames.empty() && frames[0].Frame.TimeUs >= int64_t(946'684'800) * 1'000'000;
        for (; reader->Next(back); ++i) {
            FUZZ_CHECK(i < frames.size());
            // candump's "can<N>" names number the channels as ASC and BLF do.
            FUZZ_CHECK(frames::SameFrame(back.Frame, frames[i].Frame));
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
        FUZZ_CHECK(SoundFrame(frame.Frame) && (frame.Frame.Flags & MsgFlagError) == 0);
        FUZZ_CHECK(frame.Frame.TimeUs >= 0 && frame.Frame.TimeUs <= MaxLogTimeUs);
        // Every frame's channel is one the reader names.
        const TLogChannel* channel = reader->ChannelTable().Find(frame.Frame.Channel);
        FUZZ_CHECK(channel && channel->Index == frame.Frame.Channel);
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
