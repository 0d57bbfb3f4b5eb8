#pragma once
// The databases loaded at one time, as one lookup by channel. Each database
// applies to every channel (the default) or to some; on a channel the first
// database that applies and defines an identifier wins, and a later one
// that shares a channel with it is reported when it is added.
//
// Pointers handed out stay valid until the set changes (Generation()
// changes with it): users keep names ("Message.Signal") and resolve them
// again after a change, never pointers across it.

#include "signals/core/ChannelChoice.h"
#include "signals/core/SignalDatabase.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

struct TSignalRef {
    const TMessage* Message = nullptr;
    int Signal = -1;

    explicit operator bool() const { return Message && Signal >= 0; }
    const TSignal& Get() const { return Message->Signals[std::size_t(Signal)]; }
};

class TDatabaseSet {
public:
    // Adds a database after those already loaded, for the channels given;
    // identifiers already defined on one of them are reported into
    // diagnostics (with file and line).
    void Add(std::shared_ptr<const TDatabase> database, std::vector<TDiagnostic>& diagnostics,
             TChannelMask channels = AllChannels);
    // Removes the database read from file; false if none was.
    bool Remove(const QString& file);
    void Clear();

    const std::vector<std::shared_ptr<const TDatabase>>& Databases() const { return FDatabases; }
    // The channels database i applies to.
    TChannelMask ChannelsOf(std::size_t i) const { return FChannels[i]; }
    bool Empty() const { return FDatabases.empty(); }
    uint64_t Generation() const { return FGeneration; }

    // The receive path's lookup: the message of a frame on channel (its
    // index). Cheap, no allocation.
    const TMessage* Find(unsigned channel, uint32_t id, bool extended) const;
    // The channels on which a message of the set is the one Find gives;
    // 0 for a message no channel uses (defined before on all of its
    // channels).
    TChannelMask InUseOn(const TMessage& message) const;
    // In use on one of the channels.
    bool InUse(const TMessage& message, TChannelMask channels = AllChannels) const {
        return (InUseOn(message) & channels) != 0;
    }

    // By name: the first message of that name (in load order) in use on one
    // of the channels.
    const TMessage* FindMessage(QStringView name, TChannelMask channels = AllChannels) const;
    TSignalRef FindSignal(QStringView message, QStringView signal, TChannelMask channels = AllChannels) const;
    // "Message.Signal"
    TSignalRef FindSignal(QStringView qualifiedName, TChannelMask channels = AllChannels) const;

private:
    struct TUse {
        const TMessage* Message;
        TChannelMask Channels; // where it wins
        int32_t Next;          // the next use of the same identifier, -1 at the end
    };
    void Rebuild();

    std::vector<std::shared_ptr<const TDatabase>> FDatabases;
    std::vector<TChannelMask> FChannels; // by database
    // By identifier: the message when one database gives it on every channel
    // (the common case, one look-up), else the first of its uses.
    struct TFirst {
        const TMessage* Everywhere;
        int32_t Use;
    };
    std::vector<TUse> FUses;       // messages that win on some channel
    QHash<uint64_t, TFirst> FById; // key: id | extended << 32
    QHash<const TMessage*, int32_t> FUseOf;
    uint64_t FGeneration = 0;
};
