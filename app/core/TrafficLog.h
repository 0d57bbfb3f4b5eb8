#pragma once
// Recorded traffic logs: candump lines "(sec.usec) iface ID#DATA" and the
// receive list's own CSV log, read into frames that can be played back as
// if they came from the adapter; and the candump line the receive list
// writes.

#include "brellapi/brellapi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

// One candump line: the time stamp in µs and the frame. An identifier of 3
// or 8 hexadecimal digits (8: extended), then up to eight bytes as pairs of
// hexadecimal digits ("." allowed between bytes), or "R" and an optional
// length. False for anything else (CAN FD frames included).
bool ParseCandumpLine(QByteArrayView line, int64_t& timeUs, TCanMsg& msg);

// One row of a receive log "ID;DLC;D0;..;D7;Rem.;Zeit;Interval". hasTime is
// false when the row has no time stamp (a log saved in the "ID Liste" view).
// Identifiers above 0x7FF are taken as extended, as the log does not say.
bool ParseRxLogLine(QByteArrayView line, int64_t& timeUs, bool& hasTime, TCanMsg& msg);

// "(0000000001.234000) can0 123#DEADBEEF" for a frame of the receive list
// (flags as in TNachricht); without line end.
QByteArray CandumpLineOf(uint32_t timeMs, uint32_t id, uint8_t flags, uint8_t dlc, const uint8_t* data);

struct TTrafficLog {
    // Time stamps count from the log's first frame and never go back: a
    // frame stamped before its predecessor takes the predecessor's time.
    std::vector<TCanMsg> Frames;
    uint64_t Lines = 0;   // lines read, blank ones included
    uint64_t Skipped = 0; // malformed lines, skipped
    bool Cancelled = false;
    QString Error; // the file could not be read
};

// Time stamp of a frame in µs.
inline int64_t FrameTimeUs(const TCanMsg& msg) {
    return int64_t(msg.TimeSec) * 1'000'000 + msg.TimeUSec;
}

// Reads a whole log, candump and receive-log lines alike (a line that starts
// with "(" is taken as candump). progress(bytesDone, bytesTotal) is called
// from the reading thread every megabyte or so; returning false cancels.
TTrafficLog ReadTrafficLog(const QString& path,
                           const std::function<bool(int64_t done, int64_t total)>& progress = {});
