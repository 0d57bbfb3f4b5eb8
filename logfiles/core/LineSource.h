#pragma once
// A text file's lines, read in chunks of a megabyte: bounded memory, and a
// line over the length limit is reported as overlong wherever it falls.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

class TLineSource {
public:
    explicit TLineSource(const QString& path);
    bool IsOpen() const { return FOpen; }
    QString ErrorString() const { return FFile.errorString(); }
    int64_t Size() const { return FSize; }
    int64_t Done() const { return FDone; }
    // The next line without its line end; overlong lines come back empty
    // with overlong set. False at the end of the file or on a read error
    // (ReadFailed()).
    bool Next(QByteArrayView& line, bool& overlong);
    bool ReadFailed() const { return FReadFailed; }

private:
    bool Fill();

    QFile FFile;
    bool FOpen = false;
    bool FReadFailed = false;
    bool FEof = false;
    int64_t FSize = 0, FDone = 0;
    QByteArray FChunk;
    QByteArrayView FRest;
    QByteArray FPending;
    bool FPendingOverlong = false;
    bool FPendingUsed = false; // handed out: cleared on the next call
};
