#pragma once
// The channels of a log as the log names them: candump's interface names
// ("can0", "PT"), or the numbers ASC, BLF and the receive log give them
// (from 1). Each gets the index its frames carry in Frame.Channel; the
// playback and the command-line tool map or print them from this table.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

struct TLogChannel {
    uint8_t Index = 0; // Frame.Channel of its frames
    QByteArray Name;   // candump's interface name; empty where the log numbers its channels
    // The log's own number of the channel, counted from 0: the number ASC,
    // BLF or the receive log give it minus 1 (= Index), or the digits a
    // candump name ends in ("can2": 2, also where another name had taken
    // index 2 first); -1 for a name without.
    int Number = 0;
};

class TLogChannels {
public:
    TLogChannels();

    // The channel of an interface name: the number the name ends in
    // ("vcan2": 2) unless another name has it, else the lowest index still
    // free. Beyond 256 names the rest share index 255.
    uint8_t OfName(std::string_view name);
    // The channel a log numbers from 1 (0 reads as 1, beyond 256 as 256).
    uint8_t OfNumber(uint32_t number);

    // In order of first appearance.
    const std::vector<TLogChannel>& List() const { return FList; }
    // The entry for a frame's channel, or null when no frame had it.
    const TLogChannel* Find(uint8_t index) const;

private:
    std::vector<TLogChannel> FList;
    int16_t FEntry[256]; // index -> position in FList, -1 when not used
    int FLastName = -1;  // position of the name looked up last
};

// An interface name a candump line can carry for a channel's name: blanks
// and other bytes outside printable ASCII become "_", at most 16 bytes;
// empty gives empty.
QByteArray InterfaceNameOf(const QByteArray& channelName);
QByteArray InterfaceNameOf(const QString& channelName);
