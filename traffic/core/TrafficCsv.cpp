#include "traffic/core/TrafficCsv.h"

#include "candump/CandumpLine.h"
#include "logfiles/core/FileErrors.h"
#include "logfiles/core/TextLogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

const char* const RxLogHeader = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval";
const char* const SendListHeader = "ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval;Flag";

namespace {

QByteArray Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
QByteArray Format(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so a longer result is cut to the
    // 127 characters that are in buf, and a failure gives an empty text.
    return QByteArray(buf, n < 0 ? 0 : (n < int(sizeof buf) ? n : int(sizeof buf) - 1));
}

template <typename Row> QByteArray RxLogHead(const Row& row) {
    uint8_t d[8] = {};
    for (int k = 0; k < 8 && k < RowLength(row); ++k)
        d[k] = row.Data[k];
    return Format("%u;%u;%u;%u;%u;%u;%u;%u;%u;%u;%u", row.Id, unsigned(row.Dlc), d[0], d[1], d[2], d[3], d[4],
                  d[5], d[6], d[7], (row.Flags & MsgFlagRemote) ? 1u : 0u);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

QByteArray RxLogProtokollLine(const TRxFrame& row) {
    TCanFrame frame;
    frame.Id = row.Id;
    frame.Flags = row.Flags;
    frame.Dlc = row.Dlc;
    frame.Length = row.Length;
    frame.Channel = row.Channel;
    if (!(row.Flags & MsgFlagRemote))
        std::memcpy(frame.Data, row.Data, std::min<std::size_t>(row.Length, sizeof frame.Data));
    return RxLogHead(row) + Format(";%u;;;", row.TimeMs) + RxLogExtra(frame);
}

QByteArray RxLogIdListLine(const TNachricht& row, const TIdRowTrace& trace) {
    const QByteArray extra = RxLogExtra(row);
    if (trace.IntervalCount > 0)
        return RxLogHead(row) + Format(";;%u;;", AverageInterval(trace)) + extra;
    // The fields up to the interval only, as ever; the others' fields stand after the fifteenth.
    return RxLogHead(row) + (extra.isEmpty() ? QByteArray(";;0") : ";;0;;" + extra);
}

QByteArray SendListLine(const TSendeNachricht& r) {
    // Identifier and interval as signed numbers: the same text as "%u" for
    // every value up to 2^31 - 1, and one the loader reads back for values
    // above (a row loaded from "-1").
    QByteArray line =
        Format("%d;%u;%u;%u;%u;%u;%u;%u;%u;%u;0;;%d;%u", static_cast<int32_t>(r.Id), unsigned(r.Dlc),
               r.Data[0], r.Data[1], r.Data[2], r.Data[3], r.Data[4], r.Data[5], r.Data[6], r.Data[7],
               static_cast<int32_t>(r.Interval), unsigned(r.Flags & ~SendFlagAuto & 0xFF));
    if (!r.Fd() && r.Channel == 0)
        return line;
    // A row on another channel, or a CAN FD row: the receive log's three
    // fields after a fifteenth, empty one ("Kanal;Art;Daten"), so that
    // either file loads the other's rows.
    line += Format(";;%u;", unsigned(r.Channel) + 1);
    if (r.Fd()) {
        line += Format("%u;", 4u | ((r.FrameFlags & MsgFlagBrs) ? 1u : 0u));
        static const char Hex[] = "0123456789ABCDEF";
        for (int k = 0; k < RowBytes(r); ++k)
            line.append(Hex[r.Data[k] >> 4]).append(Hex[r.Data[k] & 0xF]);
    } else {
        line += ';';
    }
    return line;
}

namespace {
// "Kanal;Art;Daten" of a row beyond its fifteen fields. The loader never
// looked at fields past the fifteenth, so whatever they hold that is not
// such a field leaves the row as the fifteen give it.
void ReadRowExtras(TSendeNachricht& row, const QByteArray& channel, const QByteArray& kind,
                   const QByteArray& bytes) {
    int32_t v = 0;
    if (!channel.isEmpty() && StrToIntChecked(channel, v) && v >= 1 && v <= 256)
        row.Channel = uint8_t(v - 1);
    if (kind.isEmpty() || !StrToIntChecked(kind, v) || v < 0 || v > 15 || !(v & 4))
        return;
    row.FrameFlags = uint8_t(MsgFlagFd | ((v & 1) ? MsgFlagBrs : 0));
    row.Flags &= uint8_t(~SendFlagRemMask); // an FD frame has no remote form
    if (row.Dlc > 15)                       // a length rather than a code
        row.Dlc = frames::CodeOfLength(std::min<uint32_t>(row.Dlc, frames::MaxFdLength));
    const int length = RowBytes(row);
    if (bytes.size() % 2 != 0 || bytes.size() / 2 > length)
        return;
    uint8_t data[64] = {};
    for (qsizetype k = 0; k < bytes.size(); k += 2) {
        const int hi = candump::HexDigitValue(bytes[k]), lo = candump::HexDigitValue(bytes[k + 1]);
        if (hi < 0 || lo < 0)
            return;
        data[k / 2] = uint8_t(hi << 4 | lo);
    }
    std::memcpy(row.Data, data, sizeof data);
}
} // namespace

// Accepts leading blanks, a sign and a $ or 0x prefix, so " -$10" gives -16. Trailing blanks, a
// missing digit or a number out of range make it return false, and value is then left as it was.
bool StrToIntChecked(const QByteArray& text, int32_t& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = false;
    if (i < n && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const int digit =
            hex ? candump::HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after each digit, so v never grows far enough to overflow 64 bits, however long
        // the text is.
        if (v > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return false;
    }
    // Unsigned hexadecimal is a bit pattern; everything else must lie in the
    // signed range ("-$FFFFFFFF" is no -4294967295 wrapped to 1).
    const bool bitPattern = hex && !negative;
    // "-2147483648" passes while "2147483648" does not; "$80000000" passes as a bit pattern.
    if (!bitPattern && v > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return false;
    uint32_t bits = static_cast<uint32_t>(v);
    // Negated as unsigned, since the lowest value, 0x80000000, has no positive counterpart in
    // int32_t.
    if (negative)
        bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

bool ParseSendListLine(const QByteArray& line, TSendeNachricht& row, QString& error) {
    row = TSendeNachricht();
    QByteArray extras[3];
    qsizetype pos = 0;
    for (int field = 0; field < 18 && pos < line.size(); ++field) {
        qsizetype end = line.indexOf(';', pos);
        if (end < 0)
            end = line.size();
        QByteArray text = line.mid(pos, end - pos);
        pos = end + 1;
        if (field >= 15) {
            extras[field - 15] = text;
            continue;
        }
        const bool stored = field <= 9 || field == 12 || field == 13;
        if (!stored)
            continue;
        if (text.isEmpty())
            text = "0";
        int32_t v;
        if (!StrToIntChecked(text, v)) {
            error = QCoreApplication::translate("TTrafficCsv", "'%1' is not a valid integer value")
                        .arg(QString::fromLatin1(text));
            return false;
        }
        const uint32_t u = static_cast<uint32_t>(v);
        if (field == 0)
            row.Id = u;
        else if (field == 1)
            row.Dlc = static_cast<uint8_t>(u);
        else if (field <= 9)
            row.Data[field - 2] = static_cast<uint8_t>(u);
        else if (field == 12)
            row.Interval = row.Countdown = u;
        else
            row.Flags = static_cast<uint8_t>(u);
    }
    ReadRowExtras(row, extras[0], extras[1], extras[2]);
    return true;
}

TSendListLoad ReadSendListFile(const QString& path) {
    TSendListLoad result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error =
            QCoreApplication::translate("TTrafficCsv", "Die Datei \"%1\" konnte nicht geöffnet werden: %2")
                .arg(path, FileErrorReason(file));
        return result;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Error =
            QCoreApplication::translate("TTrafficCsv", "Die Datei \"%1\" konnte nicht gelesen werden: %2")
                .arg(path, FileErrorReason(file));
        return result;
    }
    qsizetype pos = content.indexOf('\n'); // the header line is skipped
    if (pos < 0)
        return result;
    ++pos;
    while (pos < content.size()) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0)
            end = content.size();
        qsizetype lineEnd = end;
        if (lineEnd > pos && content[lineEnd - 1] == '\r')
            --lineEnd;
        TSendeNachricht row;
        if (!ParseSendListLine(content.mid(pos, lineEnd - pos), row, result.Error))
            return result;
        result.Rows.push_back(row);
        pos = end + 1;
    }
    return result;
}

QString WriteCsvFile(const QString& path, const char* header, std::size_t count,
                     const std::function<QByteArray(std::size_t)>& line, const char* lineEnd) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QCoreApplication::translate("TTrafficCsv", "Die Datei \"%1\" konnte nicht angelegt werden: %2")
            .arg(path, FileErrorReason(file));
    // Written in blocks: a "Protokoll" log may hold millions of lines.
    QByteArray block;
    block.reserve(1 << 16);
    if (header)
        block.append(header).append(lineEnd);
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i) {
        block.append(line(i)).append(lineEnd);
        if (block.size() >= (1 << 16) - 128) {
            ok = WriteWhole(file, block);
            block.clear();
        }
    }
    TFileError error;
    if (ok)
        ok = WriteWhole(file, block) && CommitWhole(file, &error);
    if (!ok) {
        if (error.Kind == QFileDevice::NoError) // a write failed, the file is still open
            error = FileErrorOf(file);
        return QCoreApplication::translate("TTrafficCsv",
                                           "Die Datei \"%1\" konnte nicht geschrieben werden: %2")
            .arg(path, error.German());
    }
    return QString();
}
