#include "app/core/LogChannelNames.h"

QByteArrayList InterfaceNames(const TChannelTable& table) {
    QByteArrayList names;
    for (int i = 0; i < table.Count(); ++i) {
        const QString& name = table.At(i).Name;
        names << (name.compare(TChannelTable::DefaultName(i), Qt::CaseInsensitive) == 0
                      ? "can" + QByteArray::number(i)
                      : InterfaceNameOf(name));
    }
    return names;
}

void NameChannels(TLogWriter& writer, const QByteArrayList& names) {
    for (qsizetype i = 0; i < names.size() && i < 256; ++i)
        writer.SetChannelName(uint8_t(i), names[i]);
}

std::array<uint8_t, 256> PlaybackMap(const std::vector<TChannelAssignment>& assignment) {
    // A channel the log does not have is not played: channel 1 is as good as any.
    std::array<uint8_t, 256> map{};
    for (const TChannelAssignment& a : assignment)
        map[a.Log.Index] = uint8_t(a.Channel);
    return map;
}

bool AssignmentWorthSaying(const std::vector<TChannelAssignment>& assignment, const TChannelTable& table) {
    // One channel on both sides plays as it always did, without a word.
    return table.Count() > 1 || assignment.size() > 1;
}
