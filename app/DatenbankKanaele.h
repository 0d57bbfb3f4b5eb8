#pragma once
// The "Kanäle der Datenbanken" dialog: per loaded database file, every
// channel or the ones ticked. A channel a file names that the table does
// not have shows as a column of its own ("Body (fehlt)") until unticked.

#include "signals/core/LoadedDatabases.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QTableWidget;
class TUserDialogs;

class TDatenbankKanaeleForm : public QDialog {
    Q_OBJECT
public:
    // channels: by index of files, the names each applies to (empty: every
    // channel); channelNames: the channel table's.
    TDatenbankKanaeleForm(const QStringList& files, const std::vector<QStringList>& channels,
                          const QStringList& channelNames, QWidget* parent = nullptr);

    // By index of the files; a file ticked for no channel applies to every one.
    std::vector<QStringList> Result() const;

    // Rows: files; columns: the file, "alle Kanäle", then one per channel.
    QTableWidget* Table;
    static constexpr int ColFile = 0;
    static constexpr int ColAll = 1;
    static constexpr int FirstChannelColumn = 2;

private:
    void Follow(int row);
    QStringList FColumns; // channel names by column from FirstChannelColumn
};

// Runs the dialog over the loaded files and, on "OK", sets their channels;
// what that makes meet on a channel goes into lines. True when a file's
// channels changed.
bool EditDatabaseChannels(TUserDialogs& dialogs, QWidget* parent, TLoadedDatabases& databases,
                          std::vector<TLoadedDatabases::TLine>& lines);
