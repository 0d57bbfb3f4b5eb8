#pragma once
// The connection button's drop-down: the attached adapters, of which the
// user picks channel 1's, and "Kanäle..." for the channel dialog. Filled
// anew each time it opens.

#include <QMenu>

class TAdapterEnumeration;
class TChannelTable;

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

private:
    TAdapterEnumeration& FAdapters;
    TChannelTable& FChannels;
    QAction* FChannelsAction;
    bool FConnected = false;
};
