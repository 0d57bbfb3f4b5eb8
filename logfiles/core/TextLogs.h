#pragma once
// The line formats: candump lines (candump/CandumpLine.h), the receive
// list's CSV rows and ASC trace lines, each as one line read or written.

#include "brellapi/brellapi.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <cstdint>

// One row of a receive log "ID;DLC;D0;..;D7;Rem.;Zeit;Interval". hasTime is
// false when the row has no time stamp (a log saved in the "ID Liste" view).
// Identifiers above 0x7FF are taken as extended, as the log does not say.
// A DLC above 8 is malformed.
bool ParseRxLogLine(QByteArrayView line, int64_t& timeUs, bool& hasTime, TCanMsg& msg);
// The receive list's "Protokoll" row for a frame at timeMs, without line end.
QByteArray RxLogRow(uint32_t timeMs, const TCanMsg& msg);

// What one line of an ASC trace holds.
enum class TAscLine { Frame, Header, ErrorFrame, CanFd, Unknown };
struct TAscState {
    bool Decimal = false;  // "base dec"
    bool Relative = false; // "timestamps relative": each stamp counts from the one before
    int64_t LastUs = 0;
};
// A frame line "   0.012345 1  123x  Rx   d 8 11 22 ..": time in seconds,
// channel, identifier in the declared base ("x": extended), Rx or Tx, "d"
// with DLC and bytes or "r" with an optional DLC; anything after the bytes
// is ignored. Header lines update state.
TAscLine ParseAscLine(QByteArrayView line, TAscState& state, int64_t& timeUs, TCanMsg& msg);

// The header of an ASC trace that starts at start (local time), with the
// "Begin Triggerblock" line; lines end in "\n".
QByteArray AscHeader(const QDateTime& start);
QByteArray AscFooter();
// A frame line (hex base, absolute stamps), without line end.
QByteArray AscFrameLine(int64_t timeUs, const TCanMsg& msg);
