#include "traffic/core/SendeNachricht.h"

#include <cstring>

bool IsEditableSendColumn(int column) {
    return (column >= SendColId && column <= SendColD7) || column == SendColInterval;
}

QString SendCellEditText(const TSendeNachricht& row, int column, const TDisplaySettings& settings) {
    if (column == SendColId)
        return settings.FormatCanId(row.Id);
    if (column == SendColDlc)
        return QString::number(row.Dlc);
    if (column >= SendColD0 && column <= SendColD7)
        return settings.FormatDataByte(row.Data[column - SendColD0]);
    if (column == SendColInterval)
        return QString::number(row.Interval);
    return QString();
}

void SendCellSetEditText(TSendeNachricht& row, int column, const QString& text,
                         const TDisplaySettings& settings) {
    if (column == SendColId) {
        ParseNumber(text, row.Id, settings.IdMaxValue());
    } else if (column == SendColDlc) {
        ParseByte(text, row.Dlc, 8);
    } else if (column >= SendColD0 && column <= SendColD7) {
        ParseByte(text, row.Data[column - SendColD0], 255);
    } else if (column == SendColInterval) {
        ParseNumber(text, row.Interval, 60000);
        row.Countdown = row.Interval;
    }
}

void ToggleRem(TSendeNachricht& row) {
    uint8_t state = (row.Flags + 1) & SendFlagRemMask;
    if (state == 1)
        state = 2;
    row.Flags = static_cast<uint8_t>((row.Flags & ~SendFlagRemMask) | state);
}

void ToggleAuto(TSendeNachricht& row) {
    row.Flags ^= SendFlagAuto;
}

TCanFrame BuildSendMessage(const TSendeNachricht& row, TIdFormat idFormat) {
    const bool extended = idFormat != TIdFormat::Standard;
    TCanFrame frame = row.Fd() ? frames::FdFrame(row.Id, extended, row.FrameFlags & MsgFlagBrs,
                                                 frames::LengthOfCode(row.Dlc & 0x0F, true), row.Data)
                               : frames::ClassicFrame(row.Id, extended, row.Flags & 0x02,
                                                      uint8_t(row.Dlc & 0x0F), row.Data);
    frame.Channel = row.Channel;
    return frame;
}
