#pragma once
// The files of one recording: one file, or with rotation numbered ones
// ("drive_0001.blf", "drive_0002.blf", ...) each complete on its own: a new
// one begins once the current one holds RotateBytes or its first frame is
// RotateUs old, the one before is finished first (its header, its last
// container), and the new one's start is its own first frame. Numbering
// goes on after the highest number already in the folder, so an earlier
// recording of the same name is never overwritten; with Keep only the
// newest Keep files of this recording stay. Written in place as frames
// come (live writers), so each file reads to its last Flush().

#include "logfiles/core/LogFile.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QString>
#include <deque>
#include <memory>
#include <sys/types.h>

struct TRotation {
    int64_t Bytes = 0; // a new file once one holds this many (0: no limit)
    int64_t Us = 0;    // a new file once the first frame of one is this long ago (0: no limit)
    int Keep = 0;      // only the newest files stay (0: all)
    bool Active() const { return Bytes > 0 || Us > 0; }
};

class TRecordFiles {
    Q_DECLARE_TR_FUNCTIONS(TRecordFiles)

public:
    // path names the format by its extension; names: the interface names
    // candump lines give the channels.
    TRecordFiles(QString path, TRotation rotation, QByteArrayList names = {});
    ~TRecordFiles();

    // Opens the first file; false with the German reason.
    bool Open(QString& error);
    // The frame into the file it belongs in (a new one first where the
    // rotation says so); false once a file cannot be written (Error()).
    bool Write(const TCanFrame& frame);
    // What was written so far to the file; false as Write.
    bool Flush();
    // Finishes the file; false as Write.
    bool Close();

    // Whether the file being written is still the one at its name (not
    // removed, not moved away with its folder).
    bool StillThere() const;

    // The German message naming the file and the reason; the system's
    // reason alone, as the system gives it (for the command line).
    const QString& Error() const { return FError; }
    const QString& Reason() const { return FReason; }
    const QString& Current() const { return FCurrent; }
    int64_t CurrentBytes() const { return FWriter ? FWriter->Bytes() : 0; }
    // Files begun, the current one included.
    int Files() const { return FFiles; }
    // The name of file number n (rotation), or the path itself.
    QString NameOf(int number) const;

private:
    bool OpenNext();
    bool Finish();
    void DropOld();
    int FirstFreeNumber() const;

    QString FPath;
    TRotation FRotation;
    QByteArrayList FNames;
    TLogFormat FFormat;
    std::unique_ptr<TLogWriter> FWriter;
    QString FCurrent;
    QString FError, FReason;
    int FNumber = 0; // of the current file
    int FFiles = 0;
    bool FFileEmpty = true; // no frame in the current file yet
    int64_t FFirstUs = 0;   // its first frame
    dev_t FDevice = 0;      // where the current file is
    ino_t FInode = 0;
    std::deque<QString> FMade; // this recording's files, oldest first (rotation with Keep)
};
