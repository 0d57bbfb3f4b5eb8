#include "replay/core/LogPreview.h"

#include "logfiles/core/LogFile.h"

#include <algorithm>

TLogPreview PreviewLog(const QString& path, uint64_t maxFrames) {
    TLogPreview preview;
    const auto reader = OpenLogReader(path);
    if (reader->OpenFailed()) {
        preview.Error = reader->Error();
        return preview;
    }
    bool timed = false;
    int64_t first = 0, last = 0;
    TLogFrame f;
    for (;;) {
        if (preview.Frames >= maxFrames)
            break;
        if (!reader->Next(f)) {
            preview.Whole = reader->Error().isEmpty();
            break;
        }
        ++preview.Frames;
        preview.Fd = preview.Fd || f.Frame.Fd();
        if (f.Timed) {
            if (!timed)
                first = f.Frame.TimeUs;
            timed = true;
            last = std::max(last, f.Frame.TimeUs);
        }
    }
    preview.Channels = reader->Channels();
    std::sort(preview.Channels.begin(), preview.Channels.end(),
              [](const TLogChannel& a, const TLogChannel& b) { return a.Index < b.Index; });
    preview.SpanUs = timed ? last - first : 0;
    return preview;
}

QString LogChannelName(const TLogChannel& channel) {
    return channel.Name.isEmpty() ? QString::number(int(channel.Index) + 1) : QString::fromUtf8(channel.Name);
}
