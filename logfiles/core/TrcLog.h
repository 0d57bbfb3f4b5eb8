#pragma once
// TRC traces (".trc"), versions 1.0 to 2.1: header and comment lines begin
// with ";" (";$FILEVERSION=", ";$STARTTIME=", ";$COLUMNS="), then one
// message, status or error per line. 1.0 has whole milliseconds and neither
// direction nor bus; 1.1 adds the direction, 1.2 the bus, 1.3 a reserved
// column; 2.0 names its columns and adds CAN FD (FD, FB, FE, BI) and remote
// frames (RR), 2.1 the bus and the DLC in place of the length. Written is
// version 2.1, the newest, which holds CAN FD frames and the bus.

#include "logfiles/core/LogFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// What one line of a trace holds. Status: a bus status, error counter or
// event line (warnings, ST, EC, EV), which carries no frame.
enum class TTrcLine { Frame, Header, ErrorFrame, Status, Unknown };

struct TTrcState {
    int Version = 10; // 10, 11, 12, 13, 20, 21
    // The start since 1970 ($STARTTIME, local time), or 0 where the trace
    // names none or one before 2000 (its times then count from its start).
    int64_t StartUs = 0;
    bool Started = false;  // a line past the header was read: the header stays
    char Columns[16] = {}; // version 2.x: the columns in order ("NOTBIdRLD"), 0-ended
};

// A message line: the time offset in milliseconds (decimals to the
// microsecond) after the start, the identifier in hex (more than four
// digits: extended), the DLC (2.0: the length) and the bytes it stands for,
// "RTR" (1.x) or RR (2.x) for a remote frame; bus n is channel n-1. Header
// lines update state.
TTrcLine ParseTrcLine(QByteArrayView line, TTrcState& state, TLogFrame& frame);

// $STARTTIME: days since 1899-12-30 with their fraction, in local time,
// read to the microsecond.
bool ParseTrcStart(QByteArrayView value, int64_t& epochUs);
// The start a trace whose first frame is at firstUs (since 1970) is dated
// with: that millisecond, or an hour earlier where its local time would
// read back as another (the hour repeated when clocks go back).
int64_t TrcStartMs(int64_t firstUs);
// The header of a version 2.1 trace starting at startMs, lines ending in
// "\r\n" as the format has them.
QByteArray TrcHeader(int64_t startMs);
// A message line of version 2.1 (number from 1, offsetUs from the start),
// without line end.
QByteArray TrcFrameLine(uint64_t number, int64_t offsetUs, const TCanFrame& frame);
