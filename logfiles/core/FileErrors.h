#pragma once
// Why a file could not be opened, read or written, and saving a file whole
// so that the reason is not lost. The toolkit gives the system's reason only
// as a text (in English for some errors, in the user's language for
// others), and a save file forgets the reason of a failed write when it is
// committed: these keep the system's error number and say it in the
// application's language (German, or its translation), as the system says it
// for the command line.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

class QSaveFile;

struct TFileError {
    int Number = 0; // the system's error number; 0 if it gave none
    QFileDevice::FileError Kind = QFileDevice::NoError;
    QString Text; // the toolkit's text for it, as it came
    // "Kein Speicherplatz mehr auf dem Gerät", ... (translated where a
    // translation is installed)
    QString German() const;
    // The system's text in its own words ("No space left on device").
    QString System() const;
};

TFileError FileErrorOf(const QFileDevice& file);
// The reason of the file's last error, as German() says it.
QString FileErrorReason(const QFileDevice& file);

// Writes data whole. A short write (a full disk, a file size limit) is
// retried, so that the failure leaves the system's reason in the file.
bool WriteWhole(QIODevice& file, QByteArrayView data);
// Flushes, syncs to disk and commits, unless a write failed before; on
// failure the reason goes to error and the old file, if any, stays as it was.
bool CommitWhole(QSaveFile& file, TFileError* error = nullptr);
