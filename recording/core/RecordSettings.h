#pragma once
// What the recording window keeps in its section of the settings file, as
// name=value lines (only what differs from a new window), and the
// recording's options made from it against the channels as they are.

#include "app/core/Channels.h"
#include "recording/core/Recorder.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDatabaseSet;

struct TRecordSettings {
    QString Path;
    QStringList Channels; // by name; empty: every channel
    QString Filter;
    double RotateMb = 0;      // a new file after this many MB (0: none)
    double RotateMinutes = 0; // or after this many minutes (0: none)
    int Keep = 0;             // with a rotation: only the newest files stay (0: all)
    bool WithConnection = false;

    void Save(QStringList& lines) const;
    // Values that cannot be read keep their default.
    static TRecordSettings Load(const QStringList& lines);

    // The options to record with: channels named that the table no longer
    // has drop out (none left: nothing is recorded), the filter compiled
    // against databases, which the recording keeps. error: the filter's.
    TRecordOptions Options(const TChannelTable& table, std::shared_ptr<const TDatabaseSet> databases,
                           TFilterError& error) const;
};

// The formats a recording writes, by the file's extension.
bool IsRecordingFormat(const QString& path);
