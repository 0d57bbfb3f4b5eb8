#include "can/BrellLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

#ifndef QUARVEL_INSTALL_LIBDIR
#define QUARVEL_INSTALL_LIBDIR ""
#endif
#ifndef QUARVEL_LIBDIR_FROM_BINDIR
#define QUARVEL_LIBDIR_FROM_BINDIR "../lib/can-quarvel"
#endif

namespace {

template <typename F> bool ResolveEntry(void* lib, const char* name, F& target) {
    target = reinterpret_cast<F>(dlsym(lib, name));
    return target != nullptr;
}

} // namespace

TBrellLoadStatus TBrellLibrary::Fail(TBrellLoadStatus status, const QString& text) {
    FErrorText = text;
    return status;
}

TBrellLoadStatus TBrellLibrary::Load(const QString& path) {
    Unload();
    FErrorText.clear();
    if (path.isEmpty())
        return Fail(TBrellLoadStatus::NotFound, QStringLiteral("%1 not found").arg(QLatin1String(FileName)));
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Fail(TBrellLoadStatus::NotLoadable, QString::fromLocal8Bit(dlerror()));
    TBrellEntryPoints entry;
#define BRELL_RESOLVE(name)                                                                                  \
    if (!ResolveEntry(handle, #name, entry.name)) {                                                          \
        dlclose(handle);                                                                                     \
        return Fail(TBrellLoadStatus::EntryPointMissing,                                                     \
                    QStringLiteral("%1: entry point %2 missing").arg(path, QLatin1String(#name)));           \
    }
    BRELL_ENTRY_POINTS(BRELL_RESOLVE)
#undef BRELL_RESOLVE
    ResolveEntry(handle, "CanTakeNotice", entry.CanTakeNotice);
    ResolveEntry(handle, "CanSetNoticeLanguage", entry.CanSetNoticeLanguage);
    ResolveEntry(handle, "CanTransmitCyclic", entry.CanTransmitCyclic);
    ResolveEntry(handle, "CanSetFdSpeed", entry.CanSetFdSpeed);
    ResolveEntry(handle, "CanSetRxFdEventCallback", entry.CanSetRxFdEventCallback);
    ResolveEntry(handle, "CanTransmitFd", entry.CanTransmitFd);
    ResolveEntry(handle, "CanTransmitCyclicFd", entry.CanTransmitCyclicFd);
    ResolveEntry(handle, "CanReceiveFd", entry.CanReceiveFd);
    FHandle = handle;
    FEntry = entry;
    return TBrellLoadStatus::Loaded;
}

void TBrellLibrary::Unload(bool keepMapped) {
    FEntry = TBrellEntryPoints{};
    if (FHandle && !keepMapped)
        dlclose(FHandle);
    FHandle = nullptr;
}

bool TBrellLibrary::IsAdapterLibrary(const QString& path) {
    if (path.isEmpty())
        return false;
    void* lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    const bool ok = dlsym(lib, "CanDrvInfo") != nullptr;
    dlclose(lib);
    return ok;
}

QString TBrellLibrary::Find() {
    return Find(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QString TBrellLibrary::Find(const QString& applicationDir) {
    QStringList candidates;
    if (!applicationDir.isEmpty()) {
        const QDir dir(applicationDir);
        candidates << dir.filePath(QLatin1String(FileName));
        // Installed under another prefix than the configured one.
        candidates << QDir::cleanPath(
            dir.filePath(QStringLiteral(QUARVEL_LIBDIR_FROM_BINDIR "/") + QLatin1String(FileName)));
    }
    const QString installDir = QString::fromUtf8(QUARVEL_INSTALL_LIBDIR);
    if (!installDir.isEmpty())
        candidates << QDir(installDir).filePath(QLatin1String(FileName));
    for (const QString& c : candidates)
        if (IsAdapterLibrary(c))
            return c;
    return {};
}
