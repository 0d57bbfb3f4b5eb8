#include "logfiles/core/ChannelAssignment.h"

#include <QCoreApplication>
#include <QStringList>

std::vector<TChannelAssignment> AssignLogChannels(const std::vector<TLogChannel>& log,
                                                  const QByteArrayList& configured) {
    std::vector<TChannelAssignment> out;
    out.reserve(log.size());
    for (const TLogChannel& c : log) {
        TChannelAssignment a;
        a.Log = c;
        int byName = -1;
        for (qsizetype i = 0; !c.Name.isEmpty() && i < configured.size() && byName < 0; ++i)
            if (c.Name.compare(configured[i], Qt::CaseInsensitive) == 0)
                byName = int(i);
        if (byName >= 0) {
            a.Channel = byName;
            a.How = TChannelAssignment::ByName;
        } else if (c.Number >= 0 && c.Number < configured.size()) {
            a.Channel = c.Number;
            a.How = TChannelAssignment::ByNumber;
        }
        out.push_back(a);
    }
    return out;
}

QString AssignmentText(const std::vector<TChannelAssignment>& assignment, const QStringList& names) {
    QStringList parts;
    for (const TChannelAssignment& a : assignment) {
        const QString from =
            a.Log.Name.isEmpty() ? QString::number(a.Log.Index + 1) : QString::fromUtf8(a.Log.Name);
        QString part = QStringLiteral("%1 → %2").arg(from, names.value(a.Channel));
        if (a.How == TChannelAssignment::First)
            part += QCoreApplication::translate("ChannelAssignment",
                                                " (kein Kanal dieses Namens oder dieser Nummer)");
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}
