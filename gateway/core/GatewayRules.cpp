#include "gateway/core/GatewayRules.h"

#include "signals/core/DatabaseSet.h"

#include <QCoreApplication>

const char* const GatewaySection = "Gateway";

namespace {
QString Key(int i, const char* name) {
    return QStringLiteral("Regel%1%2").arg(i).arg(QLatin1String(name));
}

// "key=value" lines into a lookup; the first of equal keys counts.
QString Value(const QStringList& lines, const QString& key, bool* found = nullptr) {
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && QStringView(line).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return line.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return QString();
}
} // namespace

QString GatewayIdText(uint32_t id) {
    return QString::number(id, 16).toUpper();
}

bool ParseGatewayId(const QString& text, uint32_t& id) {
    QString t = text.trimmed();
    if (t.startsWith(u'$'))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t.remove(0, 2);
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty() || value > 0x1FFFFFFFu)
        return false;
    id = value;
    return true;
}

QStringList GatewayRuleLines(const std::vector<TGatewayRule>& rules) {
    QStringList lines;
    lines << QStringLiteral("Regeln=%1").arg(rules.size());
    for (int i = 0; i < int(rules.size()); ++i) {
        const TGatewayRule& r = rules[std::size_t(i)];
        lines << Key(i, "Aktiv") + u'=' + (r.Active ? u'1' : u'0');
        lines << Key(i, "Von") + u'=' + r.From;
        lines << Key(i, "Nach") + u'=' + r.To;
        lines << Key(i, "Filter") + u'=' + r.Filter;
        lines << Key(i, "NeueId") + u'=' + (r.NewId ? GatewayIdText(r.Id) : QString());
    }
    return lines;
}

std::vector<TGatewayRule> ReadGatewayRules(const QStringList& lines) {
    std::vector<TGatewayRule> rules;
    bool ok = false;
    const int count = std::min(Value(lines, QStringLiteral("Regeln")).trimmed().toInt(&ok), MaxGatewayRules);
    for (int i = 0; ok && i < count; ++i) {
        TGatewayRule r;
        r.Active = Value(lines, Key(i, "Aktiv")).trimmed() != QLatin1String("0");
        r.From = Value(lines, Key(i, "Von")).trimmed();
        r.To = Value(lines, Key(i, "Nach")).trimmed();
        r.Filter = Value(lines, Key(i, "Filter"));
        r.NewId = ParseGatewayId(Value(lines, Key(i, "NeueId")), r.Id);
        rules.push_back(r);
    }
    return rules;
}

std::shared_ptr<const TGatewayRoutes> CompileGatewayRoutes(const std::vector<TGatewayRule>& rules,
                                                           const std::vector<int>& countSlots,
                                                           const TChannelTable& channels,
                                                           std::shared_ptr<const TDatabaseSet> databases,
                                                           QStringList& problems) {
    auto routes = std::make_shared<TGatewayRoutes>();
    routes->Databases = databases;
    problems.clear();
    const QStringList names = channels.Names();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const TGatewayRule& r = rules[i];
        problems << QString();
        if (!r.Active || i >= countSlots.size())
            continue;
        const int from = channels.IndexOfName(r.From), to = channels.IndexOfName(r.To);
        if (from < 0 || to < 0) {
            problems.last() = QCoreApplication::translate("Gateway", "Kanal %1 gibt es nicht")
                                  .arg(from < 0 ? r.From : r.To);
            continue;
        }
        if (from == to) {
            problems.last() = QCoreApplication::translate("Gateway", "Von und Nach sind derselbe Kanal");
            continue;
        }
        TFilterError error;
        TGatewayRoute route;
        route.Filter = TFrameFilter::Compile(r.Filter, databases.get(), error, names);
        if (!error.Ok()) {
            problems.last() = QCoreApplication::translate("Gateway", "Filter: %1").arg(error.ToString());
            continue;
        }
        route.Slot = countSlots[i];
        route.From = uint8_t(from);
        route.To = uint8_t(to);
        route.NewId = r.NewId;
        route.Id = r.Id;
        route.Extended = r.Id > 0x7FF;
        routes->Routes.push_back(std::move(route));
    }
    return routes;
}

TCanFrame ForwardedFrame(const TGatewayRoute& route, const TCanFrame& frame) {
    TCanFrame out = frame;
    out.Channel = route.To;
    // Ours is a new sending: not error passive because the sender on A was.
    out.Flags &= uint8_t(~(MsgFlagTx | MsgFlagEsi));
    if (route.NewId) {
        out.Id = route.Id;
        out.Flags =
            route.Extended ? uint8_t(out.Flags | MsgFlagExtended) : uint8_t(out.Flags & ~MsgFlagExtended);
    }
    return out;
}
