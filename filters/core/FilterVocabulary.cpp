#include "filters/core/FilterVocabulary.h"

#include "signals/core/DatabaseSet.h"

#include <QSet>
#include <algorithm>

QStringList FilterVocabulary(const TDatabaseSet& databases) {
    QSet<QString> words;
    for (const auto& database : databases.Databases())
        for (const TMessage& m : database->Messages) {
            words.insert(QStringLiteral("msg:") + m.Name);
            for (const TSignal& s : m.Signals) {
                words.insert(s.Name);
                words.insert(m.Name + u'.' + s.Name);
            }
        }
    QStringList out(words.begin(), words.end());
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}
