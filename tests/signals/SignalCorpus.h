#pragma once
// The shared CAN databases and their reference decodes, for the signal tests:
// classic ones in ../shared/dbc, CAN FD ones (messages of up to 64 bytes) in
// ../shared/dbc-fd, both laid out alike.

#include <QDir>
#include <QStringList>

namespace SignalCorpus {

inline QString Folder() {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/../shared/dbc");
}

inline QString FdFolder() {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/../shared/dbc-fd");
}

// File names of a folder's databases, e.g. "vw_mqb.dbc".
inline QStringList Databases(const QString& folder = Folder()) {
    return QDir(folder + QStringLiteral("/dbc"))
        .entryList({QStringLiteral("*.dbc")}, QDir::Files, QDir::Name);
}

inline QString DatabasePath(const QString& name, const QString& folder = Folder()) {
    return folder + QStringLiteral("/dbc/") + name;
}

inline QString ReferencePath(const QString& name, const QString& folder = Folder()) {
    return folder + QStringLiteral("/reference/") + name + QStringLiteral(".jsonl");
}

} // namespace SignalCorpus
