#pragma once
// The "Datei" menu's entries for loaded databases: "Datenbanken entfernen"
// (each file, or all) and "Kanäle der Datenbanken..." (shown with more than
// one channel, or once a file applies to chosen channels only). What the
// entries do is the main window's.

#include "signals/core/LoadedDatabases.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;

class TDatabaseMenu : public QObject {
    Q_OBJECT
public:
    struct THooks {
        std::function<void(const QString& path)> Remove;
        std::function<void()> RemoveAll;
        std::function<void()> EditChannels;
    };
    // Adds the entries to menu.
    TDatabaseMenu(QMenu& menu, const TLoadedDatabases& databases, THooks hooks, QObject* parent);

    // After the databases or the channel table changed.
    void Update(int channelCount);

    QMenu* RemoveMenu() const { return FRemoveMenu; }
    QAction* ChannelsAction() const { return FChannels; }

private:
    void FillRemoveMenu();

    const TLoadedDatabases& FDatabases;
    THooks FHooks;
    QMenu* FRemoveMenu;
    QAction* FChannels;
};
