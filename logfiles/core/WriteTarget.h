#pragma once
// The file a log writer writes: whole (a save file that appears complete at
// Finish(), an old one untouched until then) or live (written in place, so
// that a recording can be read while it goes on; a write that fails is cut
// off again, so the file ends where the last whole write ended). Keeps the
// first failure's reason for the writer's error messages.

#include "logfiles/core/FileErrors.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

class TWriteTarget {
public:
    enum class TMode { Whole, Live };
    TWriteTarget(const QString& path, TMode mode);
    ~TWriteTarget();

    // Opened, and no write failed.
    bool Ok() const { return FOpened && FWriteOk; }
    bool Write(QByteArrayView data);
    // Overwrites bytes at pos (a header) and goes back to the end.
    bool WriteAt(int64_t pos, QByteArrayView data);
    // Hands buffered bytes to the system, so that readers of a live file see them.
    bool Hand();
    int64_t Size() const { return FSize; }
    // Stops writing with a reason of the writer's own (a time the format
    // cannot hold); Finish() then says it.
    void Fail(const QString& reason);

    // Commits a whole file, closes a live one; the error naming the
    // file and the reason, or empty.
    QString Finish();
    // After a failure: the system's reason alone, as it was when the first write failed.
    const QString& Reason() const { return FReason; }
    QString FileName() const;

private:
    bool Failed();
    // The system's reason as TFileError::German() says it; a reason of the
    // writer's own as it stands.
    QString ShownReason() const;

    std::unique_ptr<QFileDevice> FFile;
    TMode FMode;
    bool FOpened = false, FWriteOk = true;
    int64_t FSize = 0;
    QString FReason;
    TFileError FError;
};
