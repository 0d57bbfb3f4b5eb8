#pragma once
// Connecting the channels: "Verbinden" opens every channel that is on, each
// adapter under the library index of its channel; a channel that fails to
// open says why and the others run on; the loss of one adapter disconnects
// that channel only. With one channel everything happens as it always has,
// line for line.

#include "app/core/BusLoad.h"
#include "app/core/Channels.h"
#include "app/core/ConnectionStatus.h"
#include "app/core/LogLines.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// What the connections need of the adapter driver: one library, several
// adapters open at once under their indices.
class TAdapterPorts {
public:
    virtual ~TAdapterPorts() = default;
    // Loads and initialises the library without opening an adapter (a
    // loaded one is stopped first): 0, or -1 when there is no usable library.
    virtual int LoadLibrary() = 0;
    // Sets the bit rates of adapter index (data 0: classic CAN) and opens
    // the adapter of that serial number there (empty: the first one no
    // other index has open). 0 when open.
    virtual int OpenAdapter(uint32_t index, const QString& serial, uint32_t kbits, uint32_t dataKbits) = 0;
    virtual int32_t CloseAdapter(uint32_t index) = 0;
    virtual int32_t SelectMode(uint32_t index, uint8_t mode, uint16_t command) = 0;
    // The library's lines for the user, oldest first.
    virtual QStringList TakeNotices() = 0;
};

enum class TLinkState {
    Off,    // switched off: "Verbinden" leaves it alone
    Closed, // not connected
    Failed, // did not open at the last "Verbinden"
    Open,   // connected
    Lost    // its adapter was lost while connected
};

// One channel's connection.
struct TChannelLink {
    TLinkState State = TLinkState::Closed;
    TConnectionStatus Status; // the driver and CAN state its adapter reported
};

// A line for the protocol window.
struct TConnectionLine {
    QString Text;
    TLogLineKind Kind = TLogLineKind::Routine;
};

// What a status report means for the main window.
struct TChannelReaction {
    int Channel = -1;         // whose report it was; -1: no channel of the table
    bool ChannelLost = false; // that channel's adapter was lost and is closed
    bool AllLost = false;     // ... and no channel is connected any more
    bool Running = false;     // the adapter reported that its bus runs
};

class TChannelConnections {
public:
    explicit TChannelConnections(TAdapterPorts& ports) : FPorts(ports) {}

    // Opens every channel of the table that is on, in table order. True
    // when at least one is connected; lines say why others did not open
    // and what their adapters' own settings differ in.
    bool Connect(const TChannelTable& channels, std::vector<TConnectionLine>& lines);
    // Closes every connected channel.
    void Disconnect();
    // A status report of the adapter under index.
    TChannelReaction TakeStatus(uint32_t index, uint8_t driverState, uint8_t canState,
                                std::vector<TConnectionLine>& lines);
    // The library's lines (a reset, a mode change): warnings, said for the
    // channel they likely come from.
    void TakeNotices(int channel, TLogLineKind kind, std::vector<TConnectionLine>& lines);

    bool AnyOpen() const;
    // Channels of the table connected now.
    int OpenCount() const;
    const TChannelLink& Link(int channel) const { return FLinks.at(std::size_t(channel)); }
    // The links follow the table (channels added, removed or switched off
    // while not connected).
    void Follow(const TChannelTable& channels);
    // "CAN-Controller Reset" and the mode of every connected channel.
    void SelectModeAll(uint8_t mode, uint16_t command);

private:
    QString Said(int channel, const QString& line) const;

    TAdapterPorts& FPorts;
    std::array<TChannelLink, MaxChannels> FLinks{};
    QStringList FNames; // of the table last connected or followed
};

// The state of a channel in few words for the status bar ("online",
// "passiv", "Bus Off", "verloren", ...).
QString LinkStateWord(const TChannelLink& link);

// A channel's field in the status bar, which shows one per channel once
// there are several.
enum class TChannelLed { Grey, Green, Yellow, Red };
struct TChannelField {
    QString Text;    // "PT 23 %", "PT passiv 80 %", "PT verloren", with " · 12 verl." for lost frames
    QString Widest;  // the text as wide as it gets while the state holds (the load at 100 %)
    QString ToolTip; // the details
    TChannelLed Led = TChannelLed::Grey;
};
// index: the channel's number - 1; load: its bus load of the last second;
// lost: its frames lost since the counters were reset.
TChannelField ChannelFieldOf(int index, const TChannel& channel, const TChannelLink& link,
                             const TBusLoadReading& load, uint64_t lost);
