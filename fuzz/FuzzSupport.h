#pragma once
// Shared by the fuzz targets: a failed property aborts, so both libFuzzer and
// the corpus replay in the tests report it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

// The parsers that read files get the input as a file of this process's
// own, rewritten for every input and removed when the process ends.
class InputFile {
public:
    explicit InputFile(const char* name) {
        const QString dir = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        FPath = QStringLiteral("%1/quarvel-fuzz-%2-%3").arg(dir).arg(::getpid()).arg(QLatin1String(name));
    }
    ~InputFile() { QFile::remove(FPath); }

    const QString& Write(const uint8_t* data, size_t size) {
        QFile file(FPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                   static_cast<qint64>(size));
        return FPath;
    }

    const QString& Path() const { return FPath; }

private:
    QString FPath;
};

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz
