#pragma once
// Converts a log from one format to another, each named by its file's
// extension (BLF only as input), streaming frame by frame.

#include "logfiles/core/LogFile.h"

#include <QString>

struct TConvertResult {
    uint64_t Frames = 0;
    TLogCounts Counts; // what the reader skipped
    QString Stopped;   // the input was damaged: where reading stopped (the frames before are written)
    QString Error;     // nothing written: why
};

TConvertResult ConvertLog(const QString& input, const QString& output);
