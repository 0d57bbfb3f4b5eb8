#pragma once
// A first look at a log before it is replayed: the channels its frames are
// on and, where the look reached the end, how long it runs. Bounded: a log
// of any size costs at most a fixed number of frames read.

#include "replay/core/ReplayItem.h"

#include <QString>
#include <cstdint>
#include <vector>

struct TLogPreview {
    QString Error;                 // the log cannot be read (German), or empty
    std::vector<uint8_t> Channels; // of the frames looked at, ascending
    uint64_t Frames = 0;           // looked at
    bool Whole = false;            // every frame was looked at
    int64_t SpanUs = 0;            // from the first to the last frame looked at
    bool Fd = false;               // CAN FD frames among them
};

TLogPreview PreviewLog(const QString& path, uint64_t maxFrames = 200000);

// Where each of the log's channels goes by default among channelCount
// channels: the channel of its number where there is one, else the first.
TChannelMap DefaultChannelMap(const std::vector<uint8_t>& logChannels, int channelCount);
