#include "replay/core/LogPreview.h"

#include "logfiles/core/LogFile.h"

#include <algorithm>
#include <array>

TLogPreview PreviewLog(const QString& path, uint64_t maxFrames) {
    TLogPreview preview;
    const auto reader = OpenLogReader(path);
    if (reader->OpenFailed()) {
        preview.Error = reader->Error();
        return preview;
    }
    std::array<bool, 256> seen{};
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
        seen[f.Frame.Channel] = true;
        preview.Fd = preview.Fd || f.Frame.Fd();
        if (f.Timed) {
            if (!timed)
                first = f.Frame.TimeUs;
            timed = true;
            last = std::max(last, f.Frame.TimeUs);
        }
    }
    for (std::size_t c = 0; c < seen.size(); ++c)
        if (seen[c])
            preview.Channels.push_back(uint8_t(c));
    preview.SpanUs = timed ? last - first : 0;
    return preview;
}

TChannelMap DefaultChannelMap(const std::vector<uint8_t>& logChannels, int channelCount) {
    TChannelMap map = TChannelMap::AllTo(0);
    for (uint8_t c : logChannels)
        map.Set(c, c < channelCount ? c : 0);
    return map;
}
