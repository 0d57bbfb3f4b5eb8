#include "signals/core/LoadedDatabases.h"

#include "signals/core/DbcReader.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

TLoadedDatabases::TOutcome TLoadedDatabases::Load(const QStringList& paths, QStringList& lines) {
    TOutcome outcome;
    for (const QString& path : paths)
        if (LoadOne(QFileInfo(path).absoluteFilePath(), lines, outcome.Problems))
            ++outcome.Loaded;
    return outcome;
}

bool TLoadedDatabases::LoadOne(const QString& path, QStringList& lines, int& problems) {
    if (!QFileInfo(path).isFile()) {
        lines << QStringLiteral("Datenbank nicht gefunden: %1").arg(Native(path));
        ++problems;
        return false;
    }
    TDbcReadResult result = ReadDbcFile(path);
    for (const TDiagnostic& d : result.Diagnostics)
        lines << d.ToString();
    problems += int(result.Diagnostics.size());
    if (!result.Database) {
        lines << QStringLiteral("Datenbank nicht lesbar: %1").arg(Native(path));
        ++problems;
        return false;
    }
    Remove(path);
    std::vector<TDiagnostic> clashes;
    FSet.Add(result.Database, clashes);
    for (const TDiagnostic& d : clashes)
        lines << d.ToString();
    problems += int(clashes.size());
    FEntries.push_back({path, result.Database});

    int signalCount = 0;
    for (const TMessage& m : result.Database->Messages)
        signalCount += int(m.Signals.size());
    int warnings = 0, errors = 0;
    for (const TDiagnostic& d : result.Diagnostics)
        ++(d.Severity == TDiagnostic::Error ? errors : warnings);
    warnings += int(clashes.size());
    lines << QStringLiteral("Datenbank geladen: %1 (%2 Botschaften, %3 Signale, %4 Fehler, %5 Warnungen)")
                 .arg(Native(path))
                 .arg(result.Database->Messages.size())
                 .arg(signalCount)
                 .arg(errors)
                 .arg(warnings);
    return true;
}

bool TLoadedDatabases::Remove(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
        if (it->Path == absolute) {
            FEntries.erase(it);
            RebuildSet();
            return true;
        }
    return false;
}

void TLoadedDatabases::Clear() {
    FEntries.clear();
    FSet.Clear();
}

QStringList TLoadedDatabases::Files() const {
    QStringList out;
    for (const TEntry& e : FEntries)
        out << e.Path;
    return out;
}

void TLoadedDatabases::RebuildSet() {
    // The clashes among the files that stay were told when they were loaded.
    FSet.Clear();
    std::vector<TDiagnostic> clashes;
    for (const TEntry& e : FEntries)
        FSet.Add(e.Database, clashes);
}
