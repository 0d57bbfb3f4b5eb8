#include "logfiles/core/FileErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <unistd.h>
#include <utility>

namespace {

// The system's text for an error number in the user's language; thread-safe,
// unlike strerror.
QString SystemText(int error) {
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
#else
    return strerror_r(error, buffer, sizeof buffer) == 0 ? QString::fromLocal8Bit(buffer) : QString();
#endif
}

// The same in the system's own words, whatever the user's language: the
// toolkit says some errors so ("No space left on device").
QString PlainSystemText(int error) {
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return plain ? QString::fromLocal8Bit(strerror_l(error, plain)) : SystemText(error);
}

// Error numbers by every text the toolkit may give for them.
const QHash<QString, int>& NumbersByText() {
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (int error = 1; error < 256; ++error) {
            t.insert(PlainSystemText(error), error);
            t.insert(SystemText(error), error);
        }
        return t;
    }();
    return table;
}

const std::pair<int, const char*> Reasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("TFileError", "Datei oder Ordner nicht vorhanden")},
    {EACCES, QT_TRANSLATE_NOOP("TFileError", "Keine Berechtigung")},
    {EPERM, QT_TRANSLATE_NOOP("TFileError", "Vorgang nicht erlaubt")},
    {ENOTDIR, QT_TRANSLATE_NOOP("TFileError", "Ein Teil des Pfades ist kein Ordner")},
    {EISDIR, QT_TRANSLATE_NOOP("TFileError", "Das ist ein Ordner")},
    {ENOSPC, QT_TRANSLATE_NOOP("TFileError", "Kein Speicherplatz mehr auf dem Gerät")},
    {EDQUOT, QT_TRANSLATE_NOOP("TFileError", "Speicherkontingent überschritten")},
    {EROFS, QT_TRANSLATE_NOOP("TFileError", "Schreibgeschütztes Dateisystem")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("TFileError", "Der Dateiname ist zu lang")},
    {EEXIST, QT_TRANSLATE_NOOP("TFileError", "Die Datei gibt es schon")},
    {EMFILE, QT_TRANSLATE_NOOP("TFileError", "Zu viele offene Dateien")},
    {ENFILE, QT_TRANSLATE_NOOP("TFileError", "Zu viele offene Dateien im System")},
    {ELOOP, QT_TRANSLATE_NOOP("TFileError", "Zu viele symbolische Verknüpfungen im Pfad")},
    {EBUSY, QT_TRANSLATE_NOOP("TFileError", "Die Datei ist in Benutzung")},
    {ETXTBSY, QT_TRANSLATE_NOOP("TFileError", "Die Datei ist in Benutzung")},
    {EFBIG, QT_TRANSLATE_NOOP("TFileError", "Die Datei ist zu groß")},
    {EIO, QT_TRANSLATE_NOOP("TFileError", "Ein-/Ausgabefehler des Datenträgers")},
    {ENXIO, QT_TRANSLATE_NOOP("TFileError", "Gerät nicht vorhanden")},
    {ENODEV, QT_TRANSLATE_NOOP("TFileError", "Gerät nicht vorhanden")},
};

} // namespace

QString TFileError::German() const {
    for (const auto& [error, reason] : Reasons)
        if (error == Number)
            return QCoreApplication::translate("TFileError", reason);
    if (Number != 0)
        return SystemText(Number);
    if (!Text.isEmpty() && Text != QLatin1String("Unknown error"))
        return Text;
    switch (Kind) {
    case QFileDevice::ReadError:
        return QCoreApplication::translate("TFileError", "Lesefehler");
    case QFileDevice::WriteError:
        return QCoreApplication::translate("TFileError", "Schreibfehler");
    case QFileDevice::ResourceError:
        return QCoreApplication::translate("TFileError", "Nicht genug Speicher oder Platz");
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return QCoreApplication::translate("TFileError", "Die Datei lässt sich nicht öffnen");
    default:
        return QCoreApplication::translate("TFileError", "Unbekannter Fehler");
    }
}

QString TFileError::System() const {
    if (Number != 0)
        return PlainSystemText(Number);
    return Text.isEmpty() ? QStringLiteral("Unknown error") : Text;
}

// The toolkit's fixed texts for four errors, in the language of its
// installed translation ("Kein freier Speicherplatz auf dem Gerät vorhanden").
int TranslatedErrorNumber(const QString& text) {
    static const std::pair<int, const char*> Fixed[] = {{EACCES, "Permission denied"},
                                                        {EMFILE, "Too many open files"},
                                                        {ENOENT, "No such file or directory"},
                                                        {ENOSPC, "No space left on device"}};
    for (const auto& [error, source] : Fixed)
        if (text == QCoreApplication::translate("QIODevice", source))
            return error;
    return 0;
}

// The save file's own texts for what the system would have refused: asked
// again, the system says why (EROFS where the toolkit says "not writable").
int SaveFileErrorNumber(const QString& text, const QString& fileName) {
    auto says = [&](const char* source, bool named) {
        QString plain = QString::fromLatin1(source),
                translated = QCoreApplication::translate("QSaveFile", source);
        if (named) {
            plain = plain.arg(fileName);
            translated = translated.arg(fileName);
        }
        return text == plain || text == translated;
    };
    if (says("Filename refers to a directory", false))
        return EISDIR;
    if (says("Existing file %1 is not writable", true))
        return ::access(QFile::encodeName(fileName).constData(), W_OK) == 0 ? EACCES : errno;
    return 0;
}

TFileError FileErrorOf(const QFileDevice& file) {
    TFileError e;
    e.Kind = file.error();
    e.Text = file.errorString();
    e.Number = NumbersByText().value(e.Text, 0);
    if (e.Number == 0 && !e.Text.isEmpty())
        e.Number = TranslatedErrorNumber(e.Text);
    if (e.Number == 0 && !e.Text.isEmpty())
        e.Number = SaveFileErrorNumber(e.Text, file.fileName());
    return e;
}

QString FileErrorReason(const QFileDevice& file) {
    return FileErrorOf(file).German();
}

bool WriteWhole(QIODevice& file, QByteArrayView data) {
    while (!data.isEmpty()) {
        const qint64 written = file.write(data.data(), data.size());
        if (written <= 0)
            return false;
        data = data.sliced(written);
    }
    return true;
}

bool CommitWhole(QSaveFile& file, TFileError* error) {
    // A write that failed before, then the flush: committing loses their reason.
    TFileError failure;
    bool ok = file.error() == QFileDevice::NoError && file.flush();
    if (!ok)
        failure = FileErrorOf(file);
    if (ok && file.handle() >= 0 && ::fsync(file.handle()) != 0 && errno != EINVAL) {
        ok = false;
        failure.Number = errno;
        failure.Kind = QFileDevice::WriteError;
        failure.Text = SystemText(errno);
    }
    if (!ok) {
        file.cancelWriting();
        file.commit(); // drops the new file; the old one stays
    } else if (!file.commit()) {
        ok = false;
        failure = FileErrorOf(file);
    }
    if (!ok && error)
        *error = failure;
    return ok;
}
