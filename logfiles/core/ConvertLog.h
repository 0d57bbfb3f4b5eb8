#pragma once
// Converts a log from one format to another, each named by its file's
// extension, streaming frame by frame.

#include "logfiles/core/LogFile.h"

#include <QString>

// NoFrames: the input held no frame (or was damaged before the first); no
// file is written.
enum class TConvertFailure { None, SameFile, InputUnreadable, OutputFailed, NoFrames };

struct TConvertResult {
    uint64_t Frames = 0; // written
    TLogCounts Counts;   // what the reader skipped
    QString Stopped;     // the input was damaged: where reading stopped (the frames before are written)
    QString Error;       // nothing written: why
    TConvertFailure Failure = TConvertFailure::None;
    QString Reason;         // the system's reason for InputUnreadable and OutputFailed
    int64_t DamagedAt = -1; // the input's byte where reading stopped, when damaged
};

TConvertResult ConvertLog(const QString& input, const QString& output);
