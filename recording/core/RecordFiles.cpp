#include "recording/core/RecordFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

bool StatOf(const QString& path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

} // namespace

TRecordFiles::TRecordFiles(QString path, TRotation rotation, QByteArrayList names)
    : FPath(std::move(path)), FRotation(rotation), FNames(std::move(names)), FFormat(LogFormatOf(FPath)) {}

TRecordFiles::~TRecordFiles() {
    Close();
}

QString TRecordFiles::NameOf(int number) const {
    if (!FRotation.Active())
        return FPath;
    const QFileInfo info(FPath);
    const QString name = info.completeBaseName() + QStringLiteral("_%1").arg(number, 4, 10, QLatin1Char('0'));
    return info.dir().filePath(info.suffix().isEmpty() ? name : name + QLatin1Char('.') + info.suffix());
}

int TRecordFiles::FirstFreeNumber() const {
    const QFileInfo info(FPath);
    const QRegularExpression pattern(
        QStringLiteral("^%1_(\\d{4,9})%2$")
            .arg(QRegularExpression::escape(info.completeBaseName()),
                 info.suffix().isEmpty() ? QString()
                                         : QRegularExpression::escape(QLatin1Char('.') + info.suffix())));
    int highest = 0;
    for (const QString& entry : info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = pattern.match(entry);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    return highest + 1;
}

bool TRecordFiles::Open(QString& error) {
    FNumber = FRotation.Active() ? FirstFreeNumber() - 1 : 0;
    if (!OpenNext()) {
        error = FError;
        return false;
    }
    return true;
}

bool TRecordFiles::OpenNext() {
    ++FNumber;
    FCurrent = NameOf(FNumber);
    FWriter = OpenLogWriter(FCurrent, FFormat, TRxLogStyle::Exchange, TWriteTarget::TMode::Live);
    for (qsizetype c = 0; c < FNames.size() && c < 256; ++c)
        FWriter->SetChannelName(uint8_t(c), FNames[c]);
    FFileEmpty = true;
    if (!StatOf(FCurrent, FDevice, FInode)) {
        // The writer did not create it: its Finish() says why.
        FError = FWriter->Finish();
        FReason = FWriter->Reason();
        if (FError.isEmpty())
            FError = tr("Die Datei \"%1\" konnte nicht angelegt werden.").arg(FCurrent);
        FWriter.reset();
        return false;
    }
    ++FFiles;
    if (FRotation.Active() && FRotation.Keep > 0) {
        FMade.push_back(FCurrent);
        DropOld();
    }
    return true;
}

void TRecordFiles::DropOld() {
    while (int(FMade.size()) > FRotation.Keep) {
        QFile::remove(FMade.front());
        FMade.pop_front();
    }
}

bool TRecordFiles::Finish() {
    if (!FWriter)
        return FError.isEmpty();
    const QString error = FWriter->Finish();
    if (!error.isEmpty() && FError.isEmpty()) {
        FError = error;
        FReason = FWriter->Reason();
    }
    FWriter.reset();
    return FError.isEmpty();
}

bool TRecordFiles::Write(const TCanFrame& frame) {
    if (!FWriter)
        return false;
    if (FRotation.Active() && !FFileEmpty &&
        ((FRotation.Bytes > 0 && FWriter->Bytes() >= FRotation.Bytes) ||
         (FRotation.Us > 0 && frame.TimeUs - FFirstUs >= FRotation.Us))) {
        if (!Finish() || !OpenNext())
            return false;
    }
    if (FFileEmpty) {
        FFileEmpty = false;
        FFirstUs = frame.TimeUs;
    }
    if (!FWriter->Write(frame))
        return Finish();
    return true;
}

bool TRecordFiles::Flush() {
    if (!FWriter)
        return false;
    if (!FWriter->Flush())
        return Finish();
    return true;
}

bool TRecordFiles::Close() {
    return Finish();
}

bool TRecordFiles::StillThere() const {
    dev_t device = 0;
    ino_t inode = 0;
    return FWriter && StatOf(FCurrent, device, inode) && device == FDevice && inode == FInode;
}
