#include "traffic/core/SendeNachricht.h"

#include <QCoreApplication>
#include <cstring>

bool IsEditableSendColumn(int column) {
    return (column >= SendColId && column <= SendColD7) || column == SendColInterval ||
           column == SendColKanal;
}

bool IsEditableSendCell(const TSendeNachricht& row, int column) {
    if (row.Fd() && column > SendColD0 && column <= SendColD7)
        return false;
    return IsEditableSendColumn(column);
}

namespace {
// An FD row's bytes: eight to a line, as the grid shows them.
QString FdBytesText(const TSendeNachricht& row, const TDisplaySettings& settings) {
    QString text;
    const int length = RowBytes(row);
    for (int k = 0; k < length; ++k) {
        if (k > 0)
            text += k % SendBytesPerLine == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
        text += settings.FormatDataByte(row.Data[k]);
    }
    return text;
}

// Each word of the text is the next byte, parsed as a single byte's cell is
// (a word that is no number leaves its byte as it was); words beyond the
// row's length are not taken.
void ParseFdBytes(TSendeNachricht& row, const QString& text, const TDisplaySettings&) {
    const int length = RowBytes(row);
    int k = 0;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (k < length) {
        while (pos < n && text[pos].isSpace())
            ++pos;
        if (pos >= n)
            break;
        const qsizetype begin = pos;
        while (pos < n && !text[pos].isSpace())
            ++pos;
        ParseByte(text.mid(begin, pos - begin), row.Data[k++], 255);
    }
}
} // namespace

QString SendCellEditText(const TSendeNachricht& row, int column, const TDisplaySettings& settings) {
    if (column == SendColId)
        return settings.FormatCanId(row.Id);
    if (column == SendColDlc)
        return QString::number(row.Fd() ? RowBytes(row) : row.Dlc);
    if (row.Fd() && column == SendColD0)
        return FdBytesText(row, settings);
    if (row.Fd() && column > SendColD0 && column <= SendColD7)
        return QString();
    if (column >= SendColD0 && column <= SendColD7)
        return settings.FormatDataByte(row.Data[column - SendColD0]);
    if (column == SendColInterval)
        return QString::number(row.Interval);
    if (column == SendColFd)
        return FdCellText(row);
    return QString();
}

void SendCellSetEditText(TSendeNachricht& row, int column, const QString& text,
                         const TDisplaySettings& settings) {
    if (column == SendColId) {
        ParseNumber(text, row.Id, settings.IdMaxValue());
    } else if (column == SendColDlc && row.Fd()) {
        // A length in bytes, taken up to the next one an FD frame has.
        uint8_t length = RowBytes(row);
        ParseByte(text, length, frames::MaxFdLength);
        row.Dlc = frames::CodeOfLength(std::min<uint32_t>(length, frames::MaxFdLength));
    } else if (column == SendColDlc) {
        ParseByte(text, row.Dlc, 8);
    } else if (row.Fd() && column == SendColD0) {
        ParseFdBytes(row, text, settings);
    } else if (row.Fd() && column > SendColD0 && column <= SendColD7) {
        // part of D0's cell
    } else if (column >= SendColD0 && column <= SendColD7) {
        ParseByte(text, row.Data[column - SendColD0], 255);
    } else if (column == SendColInterval) {
        ParseNumber(text, row.Interval, 60000);
        row.Countdown = row.Interval;
    }
}

void ToggleRem(TSendeNachricht& row) {
    if (row.Fd())
        return;
    uint8_t state = (row.Flags + 1) & SendFlagRemMask;
    if (state == 1)
        state = 2;
    row.Flags = static_cast<uint8_t>((row.Flags & ~SendFlagRemMask) | state);
}

void ToggleAuto(TSendeNachricht& row) {
    row.Flags ^= SendFlagAuto;
}

void ToggleFd(TSendeNachricht& row) {
    if (!row.Fd()) {
        row.FrameFlags = MsgFlagFd;
        row.Flags &= uint8_t(~SendFlagRemMask);
        row.Dlc = std::min<uint8_t>(row.Dlc, 8); // codes 9..15 of a classic row are eight bytes
    } else if (!(row.FrameFlags & MsgFlagBrs)) {
        row.FrameFlags = MsgFlagFd | MsgFlagBrs;
    } else {
        // Back to the eight bytes of D0..D7: nothing beyond them stays hidden.
        row.FrameFlags = 0;
        row.Dlc = std::min<uint8_t>(RowBytes(row), 8);
        std::memset(row.Data + 8, 0, sizeof row.Data - 8);
    }
}

QString FdCellText(const TSendeNachricht& row) {
    if (!row.Fd())
        return QString();
    return (row.FrameFlags & MsgFlagBrs) ? QCoreApplication::translate("TSendenForm", "FD+BRS")
                                         : QCoreApplication::translate("TSendenForm", "FD");
}

bool ParseChannelText(const QString& text, const QStringList& names, uint8_t& channel) {
    const QString t = text.trimmed();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(t, Qt::CaseInsensitive) == 0) {
            channel = uint8_t(i);
            return true;
        }
    bool ok = false;
    const uint number = t.toUInt(&ok);
    if (!ok || number < 1 || number > 256)
        return false;
    channel = uint8_t(number - 1);
    return true;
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
