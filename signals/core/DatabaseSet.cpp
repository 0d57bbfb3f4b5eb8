#include "signals/core/DatabaseSet.h"

#include <QCoreApplication>

namespace {
uint64_t KeyOf(uint32_t id, bool extended) {
    return uint64_t(id) | (uint64_t(extended) << 32);
}

QString IdText(const TMessage& msg) {
    const QString hex =
        QString::number(msg.Id, 16).toUpper().rightJustified(msg.Extended ? 8 : 3, QLatin1Char('0'));
    return msg.Extended ? QCoreApplication::translate("TDatabaseSet", "0x%1 (erweitert)").arg(hex)
                        : QStringLiteral("0x%1").arg(hex);
}
} // namespace

void TDatabaseSet::Add(std::shared_ptr<const TDatabase> database, std::vector<TDiagnostic>& diagnostics,
                       TChannelMask channels) {
    if (!database)
        return;
    for (const TMessage& msg : database->Messages) {
        const TMessage* first = nullptr;
        const auto it = FById.constFind(KeyOf(msg.Id, msg.Extended));
        for (int32_t u = it == FById.cend() ? -1 : it->Use; u >= 0 && !first; u = FUses[std::size_t(u)].Next)
            if (FUses[std::size_t(u)].Channels & channels)
                first = FUses[std::size_t(u)].Message;
        if (!first)
            continue;
        TDiagnostic d;
        d.Severity = TDiagnostic::Warning;
        d.File = database->File;
        d.Line = msg.Line;
        d.Text = QCoreApplication::translate(
                     "TDatabaseSet",
                     "Identifier %1 (%2) ist schon als %3 in %4:%5 definiert; die erste Definition gilt")
                     .arg(IdText(msg), msg.Name, first->Name, first->File)
                     .arg(first->Line);
        diagnostics.push_back(std::move(d));
    }
    FDatabases.push_back(std::move(database));
    FChannels.push_back(channels);
    Rebuild();
}

bool TDatabaseSet::Remove(const QString& file) {
    bool removed = false;
    for (std::size_t i = FDatabases.size(); i-- > 0;)
        if (FDatabases[i]->File == file) {
            FDatabases.erase(FDatabases.begin() + std::ptrdiff_t(i));
            FChannels.erase(FChannels.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    if (removed)
        Rebuild();
    return removed;
}

void TDatabaseSet::Clear() {
    FDatabases.clear();
    FChannels.clear();
    Rebuild();
}

const TMessage* TDatabaseSet::Find(unsigned channel, uint32_t id, bool extended) const {
    const auto it = FById.constFind(KeyOf(id, extended));
    if (it == FById.cend())
        return nullptr;
    if (it->Everywhere)
        return it->Everywhere;
    const TChannelMask bit = ChannelBit(channel);
    for (int32_t u = it->Use; u >= 0; u = FUses[std::size_t(u)].Next)
        if (FUses[std::size_t(u)].Channels & bit)
            return FUses[std::size_t(u)].Message;
    return nullptr;
}

TChannelMask TDatabaseSet::InUseOn(const TMessage& message) const {
    const int32_t u = FUseOf.value(&message, -1);
    return u < 0 ? 0 : FUses[std::size_t(u)].Channels;
}

const TMessage* TDatabaseSet::FindMessage(QStringView name, TChannelMask channels) const {
    for (const auto& db : FDatabases)
        for (const TMessage& msg : db->Messages)
            if (msg.Name == name && InUse(msg, channels))
                return &msg;
    return nullptr;
}

TSignalRef TDatabaseSet::FindSignal(QStringView message, QStringView signal, TChannelMask channels) const {
    const TMessage* msg = FindMessage(message, channels);
    if (!msg)
        return {};
    return {msg, msg->SignalIndex(signal)};
}

TSignalRef TDatabaseSet::FindSignal(QStringView qualifiedName, TChannelMask channels) const {
    const auto dot = qualifiedName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return FindSignal(qualifiedName.left(dot), qualifiedName.mid(dot + 1), channels);
}

void TDatabaseSet::Rebuild() {
    FUses.clear();
    FById.clear();
    FUseOf.clear();
    // Per identifier the channels no earlier database has taken.
    QHash<uint64_t, TChannelMask> free;
    QHash<uint64_t, int32_t> first, last;
    for (std::size_t i = 0; i < FDatabases.size(); ++i)
        for (const TMessage& msg : FDatabases[i]->Messages) {
            const uint64_t key = KeyOf(msg.Id, msg.Extended);
            auto it = free.find(key);
            if (it == free.end())
                it = free.insert(key, AllChannels);
            const TChannelMask wins = *it & FChannels[i];
            if (!wins)
                continue;
            *it &= ~wins;
            const auto u = int32_t(FUses.size());
            FUses.push_back({&msg, wins, -1});
            FUseOf.insert(&msg, u);
            if (const auto prev = last.find(key); prev != last.end())
                FUses[std::size_t(*prev)].Next = u;
            else
                first.insert(key, u);
            last.insert(key, u);
        }
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const TUse& use = FUses[std::size_t(it.value())];
        FById.insert(it.key(), {use.Channels == AllChannels ? use.Message : nullptr, it.value()});
    }
    ++FGeneration;
}
