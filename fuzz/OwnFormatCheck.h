#pragma once
// What the TRC and capture readers owe any file: they read to its end or to
// where it is damaged, without failing, in bounded memory; frames are sound
// and the counts add up; the frames read, written in the reader's own
// format, read back as themselves (as far as the format holds them: a
// capture keeps neither channel nor direction).

#include "fuzz/FrameChecks.h"
#include "fuzz/FuzzSupport.h"
#include "logfiles/core/LogFile.h"

#include <vector>

namespace fuzz {

inline void CheckOwnFormat(const QString& path, TLogFormat format, const char* suffix) {
    const auto reader = OpenLogReader(path, format);
    FUZZ_CHECK(!reader->OpenFailed());
    TLogFrame frame;
    uint64_t frames = 0;
    std::vector<TCanFrame> kept;
    while (reader->Next(frame)) {
        ++frames;
        FUZZ_CHECK(SoundFrame(frame.Frame) && (frame.Frame.Flags & MsgFlagError) == 0);
        FUZZ_CHECK(frame.Timed && frame.Frame.TimeUs >= 0 && frame.Frame.TimeUs <= MaxLogTimeUs);
        if (kept.size() < 256)
            kept.push_back(frame.Frame);
    }
    FUZZ_CHECK(!reader->Next(frame));
    const TLogCounts& c = reader->Counts();
    FUZZ_CHECK(frames + c.Skipped + c.ErrorFrames + c.OtherObjects <= c.Lines);
    FUZZ_CHECK(reader->BytesDone() <= reader->BytesTotal());
    FUZZ_CHECK(reader->DamagedAt() <= reader->BytesTotal());

    const QString out = path + QLatin1String("-out") + QLatin1String(suffix);
    const auto writer = OpenLogWriter(out, TRxLogStyle::Exchange);
    for (const TCanFrame& f : kept)
        writer->Write(f);
    FUZZ_CHECK(writer->Finish().isEmpty());
    const bool capture = format == TLogFormat::Pcap;
    // A trace dated by its first frame holds no earlier time.
    const bool dated = !capture && !kept.empty() && kept[0].TimeUs >= int64_t(946'684'800) * 1'000'000;
    const auto back = OpenLogReader(out);
    std::size_t i = 0;
    for (; back->Next(frame); ++i) {
        FUZZ_CHECK(i < kept.size());
        TCanFrame want = kept[i];
        if (capture) {
            want.Channel = 0;
            want.Flags &= uint8_t(~MsgFlagTx);
        }
        FUZZ_CHECK(frames::SameFrame(frame.Frame, want));
        if (!dated || want.TimeUs >= kept[0].TimeUs)
            FUZZ_CHECK(frame.Frame.TimeUs == want.TimeUs);
    }
    FUZZ_CHECK(i == kept.size() && back->Error().isEmpty());
    QFile::remove(out);
}

} // namespace fuzz
