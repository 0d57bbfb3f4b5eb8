#pragma once
// The receive log and send list files: semicolon-separated lines, CR LF.

#include "traffic/core/ReceiveStores.h"
#include "traffic/core/SendeNachricht.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

extern const char* const RxLogHeader;
extern const char* const SendListHeader;

// Receive log lines (without line end): a classic frame on the first
// channel as the receive list has always written it, any other with the
// fields of the log formats after the row's fifteen (RxLogExtra).
QByteArray RxLogProtokollLine(const TRxFrame& row);
QByteArray RxLogIdListLine(const TNachricht& row, const TIdRowTrace& trace);
QByteArray SendListLine(const TSendeNachricht& row);

// The standard string-to-integer conversion: optional leading blanks, sign,
// "$" or "0x" for hexadecimal, signed 32-bit range (unsigned hexadecimal up
// to 0xFFFFFFFF as a bit pattern, negative hexadecimal down to -$80000000).
// False when the text is no such number.
bool StrToIntChecked(const QByteArray& text, int32_t& value);

// Parses one line of a send list or receive log into a row. On a field that is
// no integer, returns false and sets error to the conversion message.
bool ParseSendListLine(const QByteArray& line, TSendeNachricht& row, QString& error);

// Result of reading a send list: the rows read before any failure and the
// message of that failure (empty when none).
struct TSendListLoad {
    std::vector<TSendeNachricht> Rows;
    QString Error;
};
TSendListLoad ReadSendListFile(const QString& path);

// Writes the header and the lines atomically; a failure leaves any existing
// file untouched and returns the German message naming the file.
// line(i) gives row i's text without line end. A null header writes none.
QString WriteCsvFile(const QString& path, const char* header, std::size_t count,
                     const std::function<QByteArray(std::size_t)>& line, const char* lineEnd = "\r\n");
