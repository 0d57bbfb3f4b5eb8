#pragma once
// A first look at a log before it is replayed: the channels its frames are
// on and, where the look reached the end, how long it runs. Bounded: a log
// of any size costs at most a fixed number of frames read.

#include "logfiles/core/LogChannels.h"
#include "replay/core/ReplayItem.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TLogPreview {
    QString Error;                     // the log cannot be read (German), or empty
    std::vector<TLogChannel> Channels; // of the frames looked at, by index
    uint64_t Frames = 0;               // looked at
    bool Whole = false;                // every frame was looked at
    int64_t SpanUs = 0;                // from the first to the last frame looked at
    bool Fd = false;                   // CAN FD frames among them
};

TLogPreview PreviewLog(const QString& path, uint64_t maxFrames = 200000);

// "can0" for a named channel, "1" for the log's first numbered one.
QString LogChannelName(const TLogChannel& channel);
