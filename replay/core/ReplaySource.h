#pragma once
// The frames a replay sends, read from a log of any format and size as they
// are needed (memory stays at the reader's one line or container): the
// part between the selection's times, its filter and channel map applied,
// pass after pass. Plain single-threaded reading; the replay runs it on a
// thread of its own ahead of the sending.
//
// Offsets count from the selection's start (the log's first frame, or
// FromUs after it). A pass after the first begins one period after the one
// before: ToUs - FromUs where an end is chosen, else the first pass's span
// and one average gap between its frames, so that a periodic log goes on
// in its own rhythm. A log whose time goes backwards (logs joined one after
// another) goes on from where it stood; small steps back go out at once.

#include "logfiles/core/LogFile.h"
#include "replay/core/ReplayItem.h"

#include <QString>
#include <bitset>
#include <memory>

struct TReplaySourceCounts {
    uint64_t Read = 0;     // frames read from the log, every pass
    uint64_t Filtered = 0; // held back by the filter
    uint64_t Unmapped = 0; // on a log channel the map sends nowhere
    uint64_t NoFd = 0;     // CAN FD frames for a channel of classic CAN
};

class TReplaySource {
public:
    TReplaySource(const QString& path, TReplaySelection selection);

    // Opens the log for the first pass; false with the reason (German).
    bool Open(QString& error);
    // The next frame to send; false at the end of the last pass, or when
    // reading stopped early (Error()).
    bool Next(TReplayItem& item);

    // Why reading stopped early (damage, a file gone between passes), or empty.
    const QString& Error() const { return FError; }
    const TReplaySourceCounts& Counts() const { return FCounts; }
    // What the log held beside its frames, in the last pass.
    TLogCounts LogCounts() const;
    int64_t BytesTotal() const { return FBytesTotal; }

private:
    bool NextPass();

    QString FPath;
    TReplaySelection FSelection;
    std::unique_ptr<TLogReader> FReader;
    QString FError;
    TReplaySourceCounts FCounts;
    std::bitset<256> FNamesLooked; // log channels whose name NamedMap was asked for, this pass
    int64_t FBytesTotal = 0;

    uint32_t FRound = 0;
    int64_t FRoundBaseUs = 0; // offset of this pass's start
    int64_t FPeriodUs = -1;   // of a pass, once the first has ended
    bool FHaveFirst = false;  // the log's first frame seen (its time is the origin)
    int64_t FFirstUs = 0;     // that frame's time
    int64_t FRebaseUs = 0;    // added where the log's time went backwards
    int64_t FLastRelUs = 0;   // the last frame's time from the origin
    uint64_t FPassFrames = 0; // frames of the pass inside the selection's times
    int64_t FPassLastUs = 0;  // the last of them, from the selection's start
    bool FPassOver = false;   // this pass went past the selection's end
};
