#pragma once
// The channel table: every bus the application connects, each one adapter
// with its settings. Channel 1 is the adapter choice and settings the
// application has always had; a table of one channel behaves as before.
// A frame's channel is its index in this table (0 = channel 1).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// As many as the adapter library opens at once.
constexpr int MaxChannels = 16;
// A name fits a candump interface name (15 characters).
constexpr qsizetype MaxChannelNameLength = 15;

struct TChannel {
    QString Name;           // unique within the table (case ignored), "CAN1" by default
    QString DongleSerial;   // adapter's serial number (at most 9 characters); empty: see Connect
    int32_t BaudIndex = 3;  // bit-rate index 0..8 (100 kBit/s)
    uint32_t DataKbits = 0; // CAN FD data bit rate in kBit/s; 0: classic CAN
    bool ListenOnly = true;
    bool Active = true; // "ein": connected by "Verbinden"

    bool operator==(const TChannel&) const = default;
};

class TChannelTable {
public:
    // One channel with the defaults.
    TChannelTable();

    int Count() const { return int(FChannels.size()); }
    const TChannel& At(int i) const { return FChannels.at(std::size_t(i)); }
    TChannel& At(int i) { return FChannels.at(std::size_t(i)); }
    const TChannel& First() const { return FChannels.front(); }
    TChannel& First() { return FChannels.front(); }
    const std::vector<TChannel>& All() const { return FChannels; }

    // A new last channel: the first default name not taken, the rates of
    // the last channel, no adapter yet. False when the table is full.
    bool Add();
    // Inserts as given (names are made unique by Normalise). False when full.
    bool Append(const TChannel& channel);
    // The table keeps at least one channel.
    bool Remove(int i);

    // Index of the channel of this name (case ignored), -1 if none.
    int IndexOfName(const QString& name) const;
    QStringList Names() const;
    // "CAN1" for index 0, "CAN2" for 1, ...
    static QString DefaultName(int index);
    // 1 to 15 characters of letters A-Z/a-z, digits, "_", "-" and ".".
    static bool IsValidName(const QString& name);
    // Why the name cannot be the one of channel index: empty when it can.
    QString NameProblem(int index, const QString& name) const;

    // Makes every name valid and unique, in table order: a name that is not
    // valid, or that an earlier channel has, becomes the channel's default
    // name (or a free one after it).
    void Normalise();

    bool operator==(const TChannelTable&) const = default;

private:
    QString FreeName(int index) const;
    std::vector<TChannel> FChannels;
};

// CAN FD data bit rates offered, in kBit/s; 0 first ("aus").
const std::vector<uint32_t>& DataRateChoices();
// Highest data bit rate read from a file; beyond it the key takes 0.
constexpr uint32_t MaxDataKbits = 15000;
// "aus", "500 kBit/s", "2 MBit/s", "2,5 MBit/s".
QString DataRateName(uint32_t kbits);
// "500 kBit/s" for the bit rate, with " / 2 MBit/s" for a data bit rate.
QString ChannelRatesText(const TChannel& channel);
