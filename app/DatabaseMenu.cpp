#include "app/DatabaseMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

TDatabaseMenu::TDatabaseMenu(QMenu& menu, const TLoadedDatabases& databases, THooks hooks, QObject* parent)
    : QObject(parent), FDatabases(databases), FHooks(std::move(hooks)) {
    FRemoveMenu = menu.addMenu(tr("Datenbanken entfernen"));
    connect(FRemoveMenu, &QMenu::aboutToShow, this, &TDatabaseMenu::FillRemoveMenu);
    FChannels = menu.addAction(tr("Kanäle der Datenbanken..."));
    connect(FChannels, &QAction::triggered, this, [this] { FHooks.EditChannels(); });
    Update(1);
}

void TDatabaseMenu::Update(int channelCount) {
    FRemoveMenu->menuAction()->setEnabled(!FDatabases.Set().Empty());
    FChannels->setVisible(channelCount > 1 || FDatabases.AnyChannelChosen());
    FChannels->setEnabled(!FDatabases.Set().Empty());
}

void TDatabaseMenu::FillRemoveMenu() {
    FRemoveMenu->clear();
    for (const QString& path : FDatabases.Files()) {
        QAction* entry = FRemoveMenu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(QDir::toNativeSeparators(path));
        connect(entry, &QAction::triggered, this, [this, path] { FHooks.Remove(path); });
    }
    FRemoveMenu->addSeparator();
    connect(FRemoveMenu->addAction(tr("Alle entfernen")), &QAction::triggered, this,
            [this] { FHooks.RemoveAll(); });
}
