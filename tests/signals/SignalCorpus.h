#pragma once
// The shared CAN databases and their reference decodes, for the signal tests.

#include <QDir>
#include <QStringList>

namespace SignalCorpus {

inline QString Folder() {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/../shared/dbc");
}

// File names of the databases, e.g. "vw_mqb.dbc".
inline QStringList Databases() {
    return QDir(Folder() + QStringLiteral("/dbc"))
        .entryList({QStringLiteral("*.dbc")}, QDir::Files, QDir::Name);
}

inline QString DatabasePath(const QString& name) {
    return Folder() + QStringLiteral("/dbc/") + name;
}

inline QString ReferencePath(const QString& name) {
    return Folder() + QStringLiteral("/reference/") + name + QStringLiteral(".jsonl");
}

} // namespace SignalCorpus
