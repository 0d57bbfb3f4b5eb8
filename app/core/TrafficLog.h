#pragma once
// Recorded traffic logs read into frames that can be played back as if they
// came from the adapter; and the candump line the receive list writes.

#include "frames/FrameArena.h"
#include "logfiles/core/LogFile.h"
#include "logfiles/core/TextLogs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// "(0000000001.234000) can0 123#DEADBEEF" for a frame of the receive list
// (flags as in TNachricht); without line end.
QByteArray CandumpLineOf(uint32_t timeMs, uint32_t id, uint8_t flags, uint8_t dlc, const uint8_t* data);

struct TTrafficLog {
    // Time stamps count from the log's first frame and never go back: a
    // frame stamped before its predecessor takes the predecessor's time.
    frames::TFrameArena Frames;
    TLogFormat Format = TLogFormat::Candump;
    // The log's channels (the frames' Channel indexes them), as the log names them.
    std::vector<TLogChannel> Channels;
    uint64_t Lines = 0;                        // lines (BLF: objects) read, blank ones included
    uint64_t Skipped = 0;                      // malformed lines (BLF: malformed CAN objects), skipped
    uint64_t ErrorFrames = 0, Unsupported = 0; // error frames and frames of a kind not read, skipped
    uint64_t OtherObjects = 0;                 // BLF: objects that hold no CAN frame, skipped
    bool Cancelled = false;
    QString Error;   // the file could not be read
    QString Stopped; // read up to damage: where and why
};

// What a read log held beside its frames, in its format's words: "3
// fehlerhafte Zeilen, 2 Error-Frames" for text logs, "12 Objekte ohne
// CAN-Nachricht" for BLF; empty when nothing was skipped.
QString SkippedText(const TTrafficLog& log);

// Reads a whole log in the format its extension names (logfiles/core). progress(bytesDone, bytesTotal) is
// called from the reading thread every megabyte or so; returning false cancels.
TTrafficLog ReadTrafficLog(const QString& path,
                           const std::function<bool(int64_t done, int64_t total)>& progress = {});
