#pragma once
// The connection button's drop-down: the attached adapters, of which the
// user picks channel 1's, and "Kanäle..." for the channel dialog. Filled
// anew each time it opens.

#include <QMenu>
#include <functional>

class QToolButton;
class TAdapterEnumeration;
class TChannelTable;
class TUserDialogs;

class TAdapterMenu : public QMenu {
    Q_OBJECT
public:
    // channels: the main window's table, of which the menu sets channel 1's
    // adapter; channelsAction: "Kanäle...", owned by the caller.
    TAdapterMenu(TAdapterEnumeration& adapters, TChannelTable& channels, QAction* channelsAction,
                 QWidget* parent = nullptr);

    // Entries enabled only while not connected.
    void SetConnected(bool connected) { FConnected = connected; }
    // Fills the menu (it runs whenever the menu opens).
    void Fill();
    // The serial number of adapter n becomes channel 1's; no connect.
    void Choose(uint32_t deviceNumber);
    // What comes before connecting: counting the adapters (a failure is
    // said by error, none attached by a box); with one channel the only
    // adapter becomes channel 1's; with several adapters and none chosen
    // for channel 1 the menu drops down at button for the choice. False:
    // no connect now.
    bool ReadyToConnect(QToolButton& button, TUserDialogs& dialogs,
                        const std::function<void(const QString&)>& error);

private:
    TAdapterEnumeration& FAdapters;
    TChannelTable& FChannels;
    QAction* FChannelsAction;
    bool FConnected = false;
};
