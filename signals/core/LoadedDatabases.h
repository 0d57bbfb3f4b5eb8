#pragma once
// The databases the application has loaded, by file: loads and removes them
// and puts what went wrong into lines for the protocol window.

#include "signals/core/DatabaseSet.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TLoadedDatabases {
public:
    struct TOutcome {
        int Loaded = 0;
        int Problems = 0; // diagnostics, files missing or unreadable
    };
    // Reads each file and adds it after those loaded. A file loaded before is
    // read again and goes to the end. Appends to lines: each diagnostic with
    // file and line, one summary per file read, one line per file missing or
    // unreadable (that file is left out).
    TOutcome Load(const QStringList& paths, QStringList& lines);
    // False if no file of that path was loaded.
    bool Remove(const QString& path);
    void Clear();

    const TDatabaseSet& Set() const { return FSet; }
    // Absolute paths of the loaded files, in load order.
    QStringList Files() const;

private:
    struct TEntry {
        QString Path;
        std::shared_ptr<const TDatabase> Database;
    };
    bool LoadOne(const QString& path, QStringList& lines, int& problems);
    void RebuildSet();

    std::vector<TEntry> FEntries;
    TDatabaseSet FSet;
};
