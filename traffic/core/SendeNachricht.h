#pragma once
// Rows of the send list and the rules for editing, toggling and sending.

#include "app/core/DisplaySettings.h"
#include "frames/CanFrame.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

constexpr uint8_t SendFlagRemMask = 0x03;
constexpr uint8_t SendFlagAuto = 0x04;

struct TSendeNachricht {
    uint32_t Id = 0;
    uint8_t Dlc = 0; // the DLC column as typed or read; an FD row's length code
    uint8_t Data[64] = {};
    uint8_t Flags = 0; // bits 0-1 Rem state, bit 2 Auto, others carried
    uint32_t Interval = 0;
    uint32_t Countdown = 0; // kept for the file format; the send thread keeps the schedule
    uint8_t Channel = 0;    // sent on this channel
    uint8_t FrameFlags = 0; // MsgFlagFd, MsgFlagBrs: a CAN FD row
    bool Fd() const { return FrameFlags & MsgFlagFd; }
};

// The bytes a row holds: a classic row its eight columns D0..D7 (it sends
// the first DLC of them, at most eight), an FD row the length its code
// stands for.
inline int RowBytes(const TSendeNachricht& row) {
    return row.Fd() ? frames::LengthOfCode(row.Dlc & 0x0F, true) : frames::MaxClassicLength;
}

// Grid columns of the send list. The channel and the kind of frame come
// after the fourteen of a list of classic rows on one channel, so those keep
// their numbers; the grid shows them only when needed, in front of the ID
// and after the DLC.
enum TSendColumn : int {
    SendColId = 0,
    SendColDlc = 1,
    SendColD0 = 2,
    SendColD7 = 9,
    SendColRem = 10,
    SendColAuto = 11,
    SendColInterval = 12,
    SendColSenden = 13,
    SendColKanal = 14,
    SendColFd = 15,
    SendColumnCount = 16
};

bool IsEditableSendColumn(int column);
// The same for one row: an FD row's bytes are one cell, D0's.
bool IsEditableSendCell(const TSendeNachricht& row, int column);

// The lines an FD row's bytes take in the grid, eight to a line.
constexpr int SendBytesPerLine = 8;
inline int RowLines(const TSendeNachricht& row) {
    return row.Fd() ? std::max(1, (RowBytes(row) + SendBytesPerLine - 1) / SendBytesPerLine) : 1;
}

// Text the in-place editor starts with.
QString SendCellEditText(const TSendeNachricht& row, int column, const TDisplaySettings& settings);
// Parses the editor's text into the row, on every change.
void SendCellSetEditText(TSendeNachricht& row, int column, const QString& text,
                         const TDisplaySettings& settings);

// Rem state 0 -> 2 -> 3 -> 0; state 1 only comes from files. An FD row
// has no remote form: it stays as it is.
void ToggleRem(TSendeNachricht& row);
void ToggleAuto(TSendeNachricht& row);
// Classic -> CAN FD -> CAN FD with bit rate switch -> classic. A row that
// becomes FD drops its Rem state and keeps its length; one that becomes
// classic keeps its first eight bytes and at most eight as its DLC.
void ToggleFd(TSendeNachricht& row);
// The FD column's text: empty, "FD" or "FD+BRS".
QString FdCellText(const TSendeNachricht& row);

// The channel typed or chosen for a row: a name of the table (case
// ignored) or its number from 1. False, and the channel unchanged, for
// anything else.
bool ParseChannelText(const QString& text, const QStringList& names, uint8_t& channel);

// The frame a row sends, on its channel; extended frames follow the
// identifier format at send time.
TCanFrame BuildSendMessage(const TSendeNachricht& row, TIdFormat idFormat);
