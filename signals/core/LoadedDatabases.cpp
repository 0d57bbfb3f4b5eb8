#include "signals/core/LoadedDatabases.h"

#include "signals/core/DbcReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

TLoadedDatabases::TOutcome TLoadedDatabases::Load(const QStringList& paths, std::vector<TLine>& lines,
                                                  TDetail detail, const std::vector<QStringList>& channels) {
    TOutcome outcome;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString path = QFileInfo(paths[i]).absoluteFilePath();
        // A file loaded again keeps its channels unless told otherwise.
        const QStringList chosen =
            std::size_t(i) < channels.size() ? channels[std::size_t(i)] : Channels(path);
        if (LoadOne(path, chosen, lines, detail, outcome))
            ++outcome.Loaded;
    }
    return outcome;
}

bool TLoadedDatabases::LoadOne(const QString& path, const QStringList& channels, std::vector<TLine>& lines,
                               TDetail detail, TOutcome& outcome) {
    if (!QFileInfo(path).isFile()) {
        lines.push_back(
            {TLine::Error, QCoreApplication::translate("TLoadedDatabases", "Datenbank nicht gefunden: %1")
                               .arg(Native(path))});
        ++outcome.Problems;
        ++outcome.Errors;
        return false;
    }
    TDbcReadResult result = ReadDbcFile(path);
    int warnings = 0, errors = 0;
    auto tell = [&](const TDiagnostic& d) {
        const bool error = d.Severity == TDiagnostic::Error;
        ++(error ? errors : warnings);
        if (detail == TDetail::Every)
            lines.push_back({error ? TLine::Error : TLine::Warning, d.ToString()});
    };
    // Where the user finds what a summary only counts.
    auto listedBy = [&] {
        return detail == TDetail::Summary && errors + warnings > 0
                   ? QCoreApplication::translate("TLoadedDatabases",
                                                 "; einzeln aufgelistet von: can-quarvel-log check \"%1\"")
                         .arg(Native(path))
                   : QString();
    };
    for (const TDiagnostic& d : result.Diagnostics)
        tell(d);
    if (!result.Database) {
        outcome.Problems += warnings + errors + 1;
        outcome.Errors += errors + 1;
        lines.push_back(
            {TLine::Error,
             QCoreApplication::translate("TLoadedDatabases", "Datenbank nicht lesbar: %1").arg(Native(path)) +
                 listedBy()});
        return false;
    }
    Remove(path);
    std::vector<TDiagnostic> clashes;
    FSet.Add(result.Database, clashes, MaskOfNames(channels, FChannelNames));
    for (const TDiagnostic& d : clashes)
        tell(d);
    outcome.Problems += warnings + errors;
    outcome.Errors += errors;
    FEntries.push_back({path, result.Database, channels});

    int signalCount = 0;
    for (const TMessage& m : result.Database->Messages)
        signalCount += int(m.Signals.size());
    QString summary =
        QCoreApplication::translate(
            "TLoadedDatabases", "Datenbank geladen: %1 (%2 Botschaften, %3 Signale, %4 Fehler, %5 Warnungen)")
            .arg(Native(path))
            .arg(result.Database->Messages.size())
            .arg(signalCount)
            .arg(errors)
            .arg(warnings);
    summary += listedBy();
    lines.push_back({errors > 0 ? TLine::Error : warnings > 0 ? TLine::Warning : TLine::Info, summary});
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

QStringList TLoadedDatabases::Channels(const QString& path) const {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const TEntry& e : FEntries)
        if (e.Path == absolute)
            return e.Channels;
    return {};
}

std::vector<QStringList> TLoadedDatabases::AllChannels() const {
    std::vector<QStringList> out;
    for (const TEntry& e : FEntries)
        out.push_back(e.Channels);
    return out;
}

bool TLoadedDatabases::AnyChannelChosen() const {
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [](const TEntry& e) { return !e.Channels.isEmpty(); });
}

bool TLoadedDatabases::SetChannels(const QString& path, const QStringList& channels,
                                   std::vector<TLine>& lines) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto it =
        std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Path == absolute; });
    if (it == FEntries.end())
        return false;
    if (it->Channels == channels)
        return true;
    QStringList before;
    for (const TDiagnostic& d : RebuildSet())
        before << d.ToString();
    it->Channels = channels;
    // Only the clashes this choice brings are news.
    for (const TDiagnostic& d : RebuildSet())
        if (!before.contains(d.ToString()))
            lines.push_back({TLine::Warning, d.ToString()});
    return true;
}

void TLoadedDatabases::SetChannelNames(const QStringList& names) {
    if (names == FChannelNames)
        return;
    for (TEntry& e : FEntries)
        for (QString& channel : e.Channels) {
            const QString renamed = FollowRename(channel, FChannelNames, names);
            if (!renamed.isEmpty())
                channel = renamed;
        }
    FChannelNames = names;
    RebuildSet();
}

std::vector<TDiagnostic> TLoadedDatabases::RebuildSet() {
    // The clashes among the files that stay were told when they were loaded.
    FSet.Clear();
    std::vector<TDiagnostic> clashes;
    for (const TEntry& e : FEntries)
        FSet.Add(e.Database, clashes, MaskOfNames(e.Channels, FChannelNames));
    return clashes;
}
