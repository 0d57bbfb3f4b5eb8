#include "signals/core/ChannelChoice.h"

namespace {
qsizetype IndexOf(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

TChannelMask MaskOfNames(const QStringList& chosen, const QStringList& channelNames) {
    if (chosen.isEmpty())
        return AllChannels;
    TChannelMask mask = 0;
    for (const QString& name : chosen) {
        const qsizetype i = IndexOf(channelNames, name);
        if (i >= 0)
            mask |= ChannelBit(unsigned(i));
    }
    return mask;
}

QString FollowRename(const QString& name, const QStringList& before, const QStringList& after) {
    const qsizetype now = IndexOf(after, name);
    if (now >= 0)
        return after[now];
    const qsizetype place = IndexOf(before, name);
    if (place >= 0 && place < after.size() && IndexOf(before, after[place]) < 0)
        return after[place];
    return QString();
}

void TChannelChoice::SetName(const QString& name) {
    FName = name.trimmed();
    FResolved = false;
    FResolvedWith.clear();
    FMask = Any() ? AllChannels : 0;
}

void TChannelChoice::Resolve(const QStringList& channelNames) {
    if (Any())
        return;
    if (FResolved && FResolvedWith != channelNames) {
        const QString renamed = FollowRename(FName, FResolvedWith, channelNames);
        if (!renamed.isEmpty())
            FName = renamed;
    }
    FResolved = true;
    FResolvedWith = channelNames;
    FMask = MaskOfNames({FName}, channelNames);
}
