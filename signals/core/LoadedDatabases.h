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
        int Errors = 0;   // error diagnostics, files missing or unreadable
    };
    // A line for the protocol window.
    struct TLine {
        enum TKind { Info, Warning, Error };
        TKind Kind = Info;
        QString Text;
    };
    // Every diagnostic, or (at start, for files loaded before) only each
    // file's summary with its counts and where to see the list.
    enum class TDetail { Every, Summary };
    // Reads each file and adds it after those loaded. A file loaded before is
    // read again and goes to the end. Appends to lines: each diagnostic with
    // file and line (TDetail::Every), one summary per file read, one line per
    // file missing or unreadable (that file is left out).
    TOutcome Load(const QStringList& paths, std::vector<TLine>& lines, TDetail detail = TDetail::Every);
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
    bool LoadOne(const QString& path, std::vector<TLine>& lines, TDetail detail, TOutcome& outcome);
    void RebuildSet();

    std::vector<TEntry> FEntries;
    TDatabaseSet FSet;
};
