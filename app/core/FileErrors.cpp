#include "app/core/FileErrors.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// The system's text for an error number; thread-safe, unlike strerror.
QString SystemText(int error) {
    char buffer[256] = {};
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
#else
    return strerror_r(error, buffer, sizeof buffer) == 0 ? QString::fromLocal8Bit(buffer) : QString();
#endif
}

const std::pair<int, const char*> Reasons[] = {
    {ENOENT, "Datei oder Ordner nicht vorhanden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Vorgang nicht erlaubt"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, "Das ist ein Ordner"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger"},
    {EDQUOT, "Speicherkontingent überschritten"},
    {EROFS, "Der Datenträger ist schreibgeschützt"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {EEXIST, "Die Datei gibt es schon"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {ELOOP, "Zu viele symbolische Verknüpfungen im Pfad"},
    {EBUSY, "Die Datei ist in Benutzung"},
    {ETXTBSY, "Die Datei ist in Benutzung"},
    {EFBIG, "Die Datei ist zu groß"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {ENXIO, "Gerät nicht vorhanden"},
    {ENODEV, "Gerät nicht vorhanden"},
};

} // namespace

QString FileErrorReason(const QFileDevice& file) {
    const QString text = file.errorString();
    for (const auto& [error, reason] : Reasons)
        if (text == SystemText(error))
            return QString::fromUtf8(reason);
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("Lesefehler");
    case QFileDevice::WriteError:
        return QStringLiteral("Schreibfehler");
    case QFileDevice::ResourceError:
        return QStringLiteral("Nicht genug Speicher oder Platz");
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return QStringLiteral("Die Datei lässt sich nicht öffnen");
    default:
        return QStringLiteral("Unbekannter Fehler");
    }
}
