#pragma once
// The databases the application has loaded, by file: loads and removes them
// and puts what went wrong into lines for the protocol window. Each file
// applies to every channel or to the channels it names; names are resolved
// against the channel table's names (SetChannelNames).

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
    // channels: by index of paths, the channels each file applies to (names;
    // empty: every channel); a file beyond it applies where it did when it
    // was loaded before, else to every channel.
    TOutcome Load(const QStringList& paths, std::vector<TLine>& lines, TDetail detail = TDetail::Every,
                  const std::vector<QStringList>& channels = {});
    // False if no file of that path was loaded.
    bool Remove(const QString& path);
    void Clear();

    const TDatabaseSet& Set() const { return FSet; }
    // Absolute paths of the loaded files, in load order.
    QStringList Files() const;

    // The channels a loaded file applies to: names, empty for every channel.
    QStringList Channels(const QString& path) const;
    // By index of Files().
    std::vector<QStringList> AllChannels() const;
    // Lets the file apply to the channels named (empty: every channel).
    // Identifiers that now meet on a channel go into lines. False if no
    // file of that path was loaded.
    bool SetChannels(const QString& path, const QStringList& channels, std::vector<TLine>& lines);
    // Some file applies to chosen channels only.
    bool AnyChannelChosen() const;

    // The channel table's names, in table order. A file's channel that the
    // table renamed since the last call takes the new name (FollowRename).
    void SetChannelNames(const QStringList& names);
    const QStringList& ChannelNames() const { return FChannelNames; }

private:
    struct TEntry {
        QString Path;
        std::shared_ptr<const TDatabase> Database;
        QStringList Channels; // empty: every channel
    };
    bool LoadOne(const QString& path, const QStringList& channels, std::vector<TLine>& lines, TDetail detail,
                 TOutcome& outcome);
    // Returns the clashes among the files.
    std::vector<TDiagnostic> RebuildSet();

    std::vector<TEntry> FEntries;
    QStringList FChannelNames;
    TDatabaseSet FSet;
};
