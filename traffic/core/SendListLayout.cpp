#include "traffic/core/SendListLayout.h"

#include "app/core/StateLines.h"
#include "traffic/core/TrafficCsv.h"

#include <QHash>

namespace {
const QString CountKey = QStringLiteral("Zeilen");
const QString RowKey = QStringLiteral("Zeile");
} // namespace

void SaveSendListLayout(const std::vector<TSendeNachricht>& rows, QStringList& lines) {
    lines << CountKey + u'=' + QString::number(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        lines << RowKey + QString::number(i) + u'=' + QString::fromLatin1(SendListLine(rows[i]));
}

TSendListLayout LoadSendListLayout(const QStringList& lines) {
    TSendListLayout out;
    const int32_t count = ReadStateInt(lines, CountKey, -1);
    if (count < 0)
        return out;
    out.Present = true;
    // The row keys in one pass (a section may hold thousands of rows); the
    // first of equal keys counts, as for every other key.
    QHash<uint32_t, QStringView> values;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = QStringView(line).left(eq < 0 ? 0 : eq);
        if (key.size() <= RowKey.size() || !key.startsWith(RowKey, Qt::CaseInsensitive))
            continue;
        const QStringView digits = key.mid(RowKey.size());
        bool ok = false;
        const uint32_t index = digits.toUInt(&ok);
        if (ok && digits.front().isDigit() && !values.contains(index))
            values.insert(index, QStringView(line).mid(eq + 1));
    }
    for (int32_t i = 0; i < count; ++i) {
        const auto found = values.constFind(uint32_t(i));
        if (found == values.constEnd()) {
            out.Error = QStringLiteral("%1%2 fehlt").arg(RowKey).arg(i);
            return out;
        }
        TSendeNachricht row;
        QString error;
        if (!ParseSendListLine(found->toLatin1(), row, error)) {
            out.Error = QStringLiteral("%1%2: %3").arg(RowKey).arg(i).arg(error);
            return out;
        }
        out.Rows.push_back(row);
    }
    return out;
}
