#pragma once
// Which channels something applies to: a database (every channel, or the
// ones named), an instrument or a plot curve (one channel, or any). Files
// keep channels by name; frames carry the channel's index in the channel
// table, so a choice is resolved against the table's names once, and again
// when the table changes, into a mask that is cheap to ask per frame.

#include <QString>
#include <QStringList>
#include <cstdint>

// Bit c: channel index c. Indices from 63 on share the last bit (the
// application has far fewer channels).
using TChannelMask = uint64_t;
constexpr TChannelMask AllChannels = ~TChannelMask(0);

constexpr TChannelMask ChannelBit(unsigned channel) {
    return TChannelMask(1) << (channel < 63 ? channel : 63);
}

// The channels named in chosen (case ignored) among the table's names, in
// table order; an empty choice is every channel. Names the table does not
// have give no bit.
TChannelMask MaskOfNames(const QStringList& chosen, const QStringList& channelNames);

// What a channel of the table before is called in the table after: its own
// name while after has it; else, when the channel at its place in after has
// a name before did not have, that name (a rename); else empty (removed).
QString FollowRename(const QString& name, const QStringList& before, const QStringList& after);

// One channel by name, or any channel (no name, the default).
class TChannelChoice {
public:
    const QString& Name() const { return FName; }
    // Empty: any channel.
    void SetName(const QString& name);
    bool Any() const { return FName.isEmpty(); }

    // Against the channel table's names: a name the table had at the last
    // call follows its rename (FollowRename).
    void Resolve(const QStringList& channelNames);
    // Named, but not a channel of the table at the last Resolve.
    bool Missing() const { return !Any() && FMask == 0; }
    // Frames on this channel (index) count.
    bool Takes(unsigned channel) const { return (FMask & ChannelBit(channel)) != 0; }
    TChannelMask Mask() const { return FMask; }

    bool operator==(const TChannelChoice& other) const { return FName == other.FName; }

private:
    QString FName;
    QStringList FResolvedWith;
    bool FResolved = false;
    TChannelMask FMask = AllChannels;
};
