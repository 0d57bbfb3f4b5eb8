#pragma once
// The line formats: candump lines (candump/CandumpLine.h), the receive
// list's CSV rows and ASC trace lines, each as one line read or written.

#include "logfiles/core/LogFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <cstdint>

// One row of a receive log "ID;DLC;D0;..;D7;Rem.;Zeit;Interval". hasTime is
// false when the row has no time stamp (a log saved in the "ID Liste" view).
// Identifiers above 0x7FF are taken as extended, as the log does not say.
// A DLC of 9..15 is kept (eight bytes); above 15 the row is malformed.
// The frame's TimeUs is the row's time (0 without). A frame on another
// channel than the first, or a CAN FD frame, has three fields more after
// the row's fifteen (RxLogExtra).
bool ParseRxLogLine(QByteArrayView line, bool& hasTime, TCanFrame& frame);
// The fields a row has beyond the receive list's for a frame that is not a
// classic frame on the first channel, else none: ";Kanal;Art;Daten" - the
// channel from 1; the kind of frame, empty for a classic standard one, else
// the sum of 4 CAN FD, 1 bit rate switch, 2 error state indicator (as
// candump's flags digit with the FD bit) and 8 extended identifier; a CAN
// FD frame's bytes in hexadecimal (D0..D7 hold the first eight, DLC the
// code).
QByteArray RxLogExtra(const TCanFrame& frame);
// The receive list's "Protokoll" row for a frame at timeMs, without line
// end; exchange: a classic row on the first channel with exactly the
// header's thirteen fields.
QByteArray RxLogRow(uint32_t timeMs, const TCanFrame& frame, bool exchange = false);

// What one line of an ASC trace holds.
enum class TAscLine { Frame, Header, ErrorFrame, Unknown };
struct TAscState {
    bool Decimal = false;  // "base dec"
    bool Relative = false; // "timestamps relative": each stamp counts from the one before
    int64_t StampUs = 0;   // the last stamp, from the trace's start
    // The trace's start since 1970 (0 while no date is known): the date of
    // "Begin Triggerblock", else of the "date" line, as it stands at the first frame.
    int64_t OriginUs = 0;
    bool TriggerDated = false;
    bool Started = false; // a frame was read: the start stays
};
// A frame line "   0.012345 1  123x  Rx   d 8 11 22 ..": time in seconds
// from the start, channel, identifier in the declared base ("x": extended),
// Rx or Tx, "d" with DLC (0..F; bytes up to eight) and bytes or "r" with an
// optional DLC; anything after the bytes is ignored. A CAN FD line
// "   0.012345 CANFD   1 Rx 123  1 0 f 64 11 22 .. 0 0 3000 ..": channel,
// direction, identifier, an optional symbolic name, BRS, ESI, DLC, the
// number of bytes (decimal), the bytes, and fields of which only the flags
// are looked at (without 0x1000 a classic frame). frame.Frame.TimeUs is the
// start plus the stamp. Header lines update state.
TAscLine ParseAscLine(QByteArrayView line, TAscState& state, TLogFrame& frame);

// A trace's date, in local time with English names as the tools that read
// traces expect them: "Wed Jun 05 12:36:37.692 AM 2024".
QByteArray AscDate(int64_t epochMs);
// A local date and time since 1970 in ms; a time the clocks skipped when
// they went forward with the offset of the day before.
int64_t LocalMs(const QDate& date, const QTime& time);

// "123.456": at most maxWholeDigits digits, optionally a point and 1 to 9
// decimals of which the first keptDecimals count; value in those units
// (keptDecimals 6: seconds to microseconds). False for anything else.
bool FixedPoint(QByteArrayView text, int maxWholeDigits, int keptDecimals, int64_t& value);

// An ASC date read as local time: the form above, a 24-hour clock without
// AM/PM, seconds without milliseconds, German month names; the weekday is
// not checked.
bool ParseAscDate(QByteArrayView text, int64_t& epochUs);
// The start a trace whose first frame is at firstUs (since 1970) is dated
// with: the millisecond before, or an hour earlier where that local time
// would read back as another (the hour repeated when clocks go back).
int64_t AscStartMs(int64_t firstUs);

// The header of an ASC trace dated startMs, with the "Begin Triggerblock"
// line; lines end in "\n".
QByteArray AscHeader(int64_t startMs);
QByteArray AscFooter();
// A frame line (hex base, absolute stamps; "Tx" for MsgFlagTx), a CAN FD
// frame as a "CANFD" line; without line end.
QByteArray AscFrameLine(int64_t stampUs, const TCanFrame& frame);
