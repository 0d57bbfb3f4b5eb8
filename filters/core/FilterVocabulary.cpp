#include "filters/core/FilterVocabulary.h"

#include "signals/core/DatabaseSet.h"

#include <QSet>
#include <algorithm>

QStringList FilterVocabulary(const TDatabaseSet* databases, const QStringList& channelNames) {
    QSet<QString> words;
    if (databases)
        for (const auto& database : databases->Databases())
            for (const TMessage& m : database->Messages) {
                words.insert(QStringLiteral("msg:") + m.Name);
                for (const TSignal& s : m.Signals) {
                    words.insert(s.Name);
                    words.insert(m.Name + u'.' + s.Name);
                }
            }
    for (const QString& name : channelNames) {
        words.insert(u'@' + name);
        words.insert(QStringLiteral("ch:") + name);
    }
    for (const char* kind : {"fd", "classic", "brs", "esi", "ext", "std", "rtr", "tx", "rx"})
        words.insert(QStringLiteral("type:") + QLatin1String(kind));
    QStringList out(words.begin(), words.end());
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}
