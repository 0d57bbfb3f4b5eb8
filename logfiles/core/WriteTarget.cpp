#include "logfiles/core/WriteTarget.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

namespace {

// Why an existing file cannot be replaced: the toolkit only says "not
// writable", where the system knows whether the file system is read-only
// or permission is missing.
QString NotWritableReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0)
        return qt_error_string(errno);
    return {};
}

} // namespace

TWriteTarget::TWriteTarget(const QString& path, TMode mode) : FMode(mode) {
    if (mode == TMode::Whole)
        FFile = std::make_unique<QSaveFile>(path);
    else
        FFile = std::make_unique<QFile>(path);
    // A live file unbuffered: what Write() took is the system's, and a
    // failed write leaves nothing behind to come out later.
    FOpened =
        FFile->open(QIODevice::WriteOnly |
                    (mode == TMode::Live ? QIODevice::Truncate | QIODevice::Unbuffered : QIODevice::NotOpen));
    if (!FOpened) {
        FError = FileErrorOf(*FFile);
        FReason = QFileInfo::exists(path) ? NotWritableReason(path) : QString();
        if (FReason.isEmpty())
            FReason = FFile->errorString();
    }
}

TWriteTarget::~TWriteTarget() = default;

QString TWriteTarget::FileName() const {
    return FFile->fileName();
}

bool TWriteTarget::Failed() {
    // Only the write that fails outright leaves the system's reason (a
    // full disk) in the file's error: WriteWhole retries a short one.
    FWriteOk = false;
    FError = FileErrorOf(*FFile);
    FReason = FFile->errorString();
    // A live file ends with the last whole write (a frame's line, a
    // container), not with part of one, so that readers read it to its end.
    if (FMode == TMode::Live && FFile->handle() >= 0) {
        [[maybe_unused]] const int cut = ::ftruncate(FFile->handle(), FSize);
    }
    return false;
}

bool TWriteTarget::Write(QByteArrayView data) {
    if (!Ok())
        return false;
    if (!WriteWhole(*FFile, data))
        return Failed();
    FSize += data.size();
    return true;
}

bool TWriteTarget::WriteAt(int64_t pos, QByteArrayView data) {
    if (!Ok())
        return false;
    if (!FFile->seek(pos) || !WriteWhole(*FFile, data) || !FFile->seek(FSize))
        return Failed();
    return true;
}

bool TWriteTarget::Hand() {
    if (Ok() && !FFile->flush())
        return Failed();
    return Ok();
}

void TWriteTarget::Fail(const QString& reason) {
    FWriteOk = false;
    FReason = reason;
}

QString TWriteTarget::ShownReason() const {
    return FError.Kind != QFileDevice::NoError || FError.Number != 0 ? FError.German() : FReason;
}

QString TWriteTarget::Finish() {
    if (!FOpened)
        return QCoreApplication::translate("TWriteTarget",
                                           "Die Datei \"%1\" konnte nicht angelegt werden: %2")
            .arg(FFile->fileName(), ShownReason());
    if (FWriteOk) {
        bool ok;
        if (FMode == TMode::Whole) {
            ok = CommitWhole(static_cast<QSaveFile&>(*FFile), &FError);
        } else {
            ok = FFile->flush();
            if (!ok)
                FError = FileErrorOf(*FFile);
            FFile->close();
        }
        if (ok)
            return {};
        FReason = FError.System();
    } else if (FMode == TMode::Whole) {
        static_cast<QSaveFile&>(*FFile).cancelWriting();
    }
    return QCoreApplication::translate("TWriteTarget", "Die Datei \"%1\" konnte nicht geschrieben werden: %2")
        .arg(FFile->fileName(), ShownReason());
}
