#include "recording/core/RecordSettings.h"

#include "app/core/LogChannelNames.h"
#include "app/core/StateLines.h"
#include "signals/core/DatabaseSet.h"

#include <QFileInfo>
#include <cmath>

namespace {

const QString PathKey = QStringLiteral("Datei");
const QString ChannelsKey = QStringLiteral("Kanaele");
const QString FilterKey = QStringLiteral("Filter");
const QString MbKey = QStringLiteral("NeueDateiMB");
const QString MinutesKey = QStringLiteral("NeueDateiMinuten");
const QString KeepKey = QStringLiteral("Behalten");
const QString ConnectionKey = QStringLiteral("MitVerbindung");

// A positive number with a point, as files keep numbers; 0 otherwise.
double ReadPositive(const QStringList& lines, const QString& key) {
    bool ok = false;
    const double v = ReadStateString(lines, key, QString()).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 && v < 1e9 ? v : 0;
}

QString Number(double v) {
    return QString::number(v, 'g', 15);
}

} // namespace

void TRecordSettings::Save(QStringList& lines) const {
    if (!Path.isEmpty())
        lines << PathKey + u'=' + Path;
    if (!Channels.isEmpty())
        lines << ChannelsKey + u'=' + Channels.join(u',');
    if (!Filter.isEmpty())
        lines << FilterKey + u'=' + Filter;
    if (RotateMb > 0)
        lines << MbKey + u'=' + Number(RotateMb);
    else if (RotateMinutes > 0)
        lines << MinutesKey + u'=' + Number(RotateMinutes);
    if (Keep > 0)
        lines << KeepKey + u'=' + QString::number(Keep);
    if (WithConnection)
        lines << ConnectionKey + QStringLiteral("=1");
}

TRecordSettings TRecordSettings::Load(const QStringList& lines) {
    TRecordSettings s;
    s.Path = ReadStateString(lines, PathKey, QString());
    const QString channels = ReadStateString(lines, ChannelsKey, QString());
    for (const QString& name : channels.split(u',', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            s.Channels << name.trimmed();
    s.Filter = ReadStateString(lines, FilterKey, QString());
    s.RotateMb = ReadPositive(lines, MbKey);
    if (s.RotateMb == 0)
        s.RotateMinutes = ReadPositive(lines, MinutesKey);
    s.Keep = std::max(0, ReadStateInt(lines, KeepKey, 0));
    s.WithConnection = ReadStateInt(lines, ConnectionKey, 0) == 1;
    return s;
}

TRecordOptions TRecordSettings::Options(const TChannelTable& table,
                                        std::shared_ptr<const TDatabaseSet> databases,
                                        TFilterError& error) const {
    TRecordOptions o;
    o.Path = Path;
    if (!Channels.isEmpty()) {
        o.Channels.reset();
        for (const QString& name : Channels)
            if (const int c = table.IndexOfName(name); c >= 0)
                o.Channels.set(std::size_t(c));
    }
    o.Filter = TFrameFilter::Compile(Filter, databases.get(), error, table.Names());
    o.Databases = std::move(databases);
    o.ChannelNames = InterfaceNames(table);
    o.Rotation.Bytes = int64_t(std::llround(RotateMb * 1e6));
    o.Rotation.Us = RotateMb > 0 ? 0 : int64_t(std::llround(RotateMinutes * 60e6));
    o.Rotation.Keep = o.Rotation.Active() ? Keep : 0;
    return o;
}

bool IsRecordingFormat(const QString& path) {
    static const QStringList formats{"log", "asc", "blf", "trc", "pcap"};
    return formats.contains(QFileInfo(path).suffix().toLower());
}
