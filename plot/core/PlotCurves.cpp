#include "plot/core/PlotCurves.h"

#include "app/core/StateLines.h"
#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <cstring>

TColor CurveColor(int index) {
    // 0x00BBGGRR. The first eight as before (red, blue, green, orange,
    // purple, teal, brown, magenta); each further one as far from all before
    // it as a colour dark enough for a line on white can be.
    static const TColor Colors[CurveColorCount] = {
        0x002828D0, 0x00C06018, 0x00309830, 0x000088F0, 0x00A03080, 0x00989800, 0x00204880, 0x00C000C0,
        0x00F00000, 0x00000000, 0x00C090F0, 0x00300060, 0x009000F0, 0x00009090, 0x00003000, 0x00606060,
        0x00C09060, 0x00603030, 0x00F090C0, 0x00C03000, 0x0000C000, 0x00609090, 0x0090C000, 0x006090F0};
    return Colors[std::size_t(index) % std::size(Colors)];
}

void TPlotCurves::Add(const TCurveSetup& setup) {
    auto curve = std::make_unique<TCurve>();
    curve->Store = TCurveStore(FLimits);
    FCurves.push_back(std::move(curve));
    Change(Count() - 1, setup);
}

void TPlotCurves::Remove(int index) {
    FCurves.erase(FCurves.begin() + index);
    Reindex();
}

void TPlotCurves::Change(int index, const TCurveSetup& setup) {
    Apply(index, setup);
    Reindex();
}

void TPlotCurves::Apply(int index, const TCurveSetup& setup) {
    TCurve& c = *FCurves[std::size_t(index)];
    if (!c.Setup.SameSource(setup)) {
        c.Store.Clear();
        c.Failure.clear();
        c.FailedOnce = false;
    }
    c.Setup = setup;
    c.HasLast = false;
    c.Term.NachrichtenID = setup.Id;
    c.Term.Term = setup.Term;
    c.Term.Channel.SetName(setup.Channel);
    c.Term.Channel.Resolve(FChannelNames);
    c.Signal = {};
    c.SignalChannels = 0;
    c.Decimals = setup.Source == TCurveSource::Term ? 0 : 3;
    if (FDatabases && setup.Source == TCurveSource::Signal) {
        c.Signal = FDatabases->FindSignal(setup.Signal, c.Term.Channel.Mask());
        if (c.Signal) {
            c.SignalChannels = FDatabases->InUseOn(*c.Signal.Message) & c.Term.Channel.Mask();
            c.Decimals = DecimalsOf(c.Signal.Get());
        }
    }
}

bool TPlotCurves::CurveId(const TCurve& c, uint32_t& id) {
    if (c.Setup.Source == TCurveSource::Term) {
        id = c.Term.NachrichtenID;
        return true;
    }
    if (!c.Signal.Message)
        return false;
    id = c.Signal.Message->Id;
    return true;
}

void TPlotCurves::Reindex() {
    std::fill(FFirstOnStandardId.begin(), FFirstOnStandardId.end(), -1);
    FFirstOnOtherId.clear();
    FNextOnId.assign(FCurves.size(), -1);
    // Backwards, so that each identifier's chain runs in curve order.
    for (int i = Count() - 1; i >= 0; --i) {
        uint32_t id = 0;
        if (!CurveId(*FCurves[std::size_t(i)], id))
            continue;
        if (id < StandardIds) {
            FNextOnId[std::size_t(i)] = FFirstOnStandardId[id];
            FFirstOnStandardId[id] = i;
            continue;
        }
        auto it = std::find_if(FFirstOnOtherId.begin(), FFirstOnOtherId.end(),
                               [id](const auto& e) { return e.first == id; });
        if (it == FFirstOnOtherId.end()) {
            FFirstOnOtherId.emplace_back(id, i);
        } else {
            FNextOnId[std::size_t(i)] = it->second;
            it->second = i;
        }
    }
    std::sort(FFirstOnOtherId.begin(), FFirstOnOtherId.end());
}

int TPlotCurves::FirstCurveOn(uint32_t id) const {
    if (id < StandardIds)
        return FFirstOnStandardId[id];
    const auto it =
        std::lower_bound(FFirstOnOtherId.begin(), FFirstOnOtherId.end(), std::pair<uint32_t, int>(id, -1));
    return it != FFirstOnOtherId.end() && it->first == id ? it->second : -1;
}

QStringList TPlotCurves::Resolve(const TDatabaseSet& databases, const QStringList& channelNames) {
    FDatabases = &databases;
    FGeneration = databases.Generation();
    if (channelNames != FChannelNames) {
        for (auto& c : FCurves)
            if (const QString renamed = FollowRename(c->Setup.Channel, FChannelNames, channelNames);
                !c->Setup.Channel.isEmpty() && !renamed.isEmpty())
                c->Setup.Channel = renamed;
        FChannelNames = channelNames;
    }
    QStringList missing;
    // Every curve's signal first: until then the later ones still point into
    // databases that may be gone, so the index is built only afterwards.
    for (int i = 0; i < Count(); ++i) {
        Apply(i, FCurves[std::size_t(i)]->Setup);
        const TCurve& c = *FCurves[std::size_t(i)];
        if (c.Setup.Source == TCurveSource::Signal && !c.Signal)
            missing << c.Setup.Signal;
    }
    Reindex();
    return missing;
}

QStringList TPlotCurves::MissingChannels() const {
    QStringList missing;
    for (const auto& c : FCurves)
        if (c->Term.Channel.Missing() && !missing.contains(c->Setup.Channel))
            missing << c->Setup.Channel;
    return missing;
}

void TPlotCurves::ClearValues() {
    for (auto& c : FCurves)
        c->Store.Clear();
    FClock.Reset();
}

void TPlotCurves::Feed(const TNachricht& msg) {
    // Every frame moves the clock, so that the curves share one time line.
    const int64_t t = FClock.Map(msg.TimeMs());
    if (msg.Flags & MsgFlagRemote)
        return;
    // Signals found in databases that have changed since are left alone
    // until they are found again.
    const bool signalsValid = FDatabases && FDatabases->Generation() == FGeneration;
    const bool extended = (msg.Flags & MsgFlagExtended) != 0;
    const TChannelMask channel = ChannelBit(msg.Channel);
    for (int i = FirstCurveOn(msg.Id); i >= 0; i = FNextOnId[std::size_t(i)]) {
        TCurve* c = FCurves[std::size_t(i)].get();
        if (c->Setup.Source == TCurveSource::Signal) {
            const TMessage* m = c->Signal.Message;
            TSignalValue v;
            if (signalsValid && m && m->Id == msg.Id && m->Extended == extended &&
                (c->SignalChannels & channel) && DecodeSignal(*m, c->Signal.Signal, msg.Data, msg.Length, v))
                c->Store.Append(t, v.Phys);
            continue;
        }
        if (!(c->Term.Channel.Mask() & channel))
            continue;
        if (c->HasLast && c->LastLength == msg.Length &&
            std::memcmp(c->LastData, msg.Data, msg.Length) == 0) {
            c->Store.Append(t, c->LastValue);
            continue;
        }
        int32_t value = 0;
        switch (c->Term.Evaluate(msg, value)) {
        case TInstrumentTerm::TResult::Value:
            c->Store.Append(t, double(value));
            c->HasLast = true;
            c->LastLength = msg.Length;
            std::memcpy(c->LastData, msg.Data, msg.Length);
            c->LastValue = double(value);
            break;
        case TInstrumentTerm::TResult::Failed:
            if (!c->FailedOnce) {
                c->FailedOnce = true;
                c->Failure = c->Term.FailureText();
            }
            break;
        case TInstrumentTerm::TResult::Ignored:
            break;
        }
    }
}

bool TPlotCurves::TimeSpan(int64_t& first, int64_t& last) const {
    bool any = false;
    for (const auto& c : FCurves) {
        if (c->Store.Empty())
            continue;
        first = any ? std::min(first, c->Store.FirstTime()) : c->Store.FirstTime();
        last = any ? std::max(last, c->Store.LastTime()) : c->Store.LastTime();
        any = true;
    }
    return any;
}

const std::vector<int>& PlotWindowChoices() {
    static const std::vector<int> Choices = {1000,  2000,  5000,   10000,  20000,
                                             30000, 60000, 120000, 300000, 600000};
    return Choices;
}

namespace {

QString Key(int i, const char* name) {
    return QStringLiteral("Kurve%1%2").arg(i).arg(QLatin1String(name));
}

bool ReadDouble(const QStringList& lines, const QString& key, double& value) {
    const QString text = ReadStateString(lines, key, QString());
    if (text.isEmpty())
        return true;
    bool ok = false;
    const double v = text.toDouble(&ok); // C locale whatever the user's
    if (ok)
        value = v;
    return ok;
}

} // namespace

void SavePlotSettings(const TPlotSettings& settings, QStringList& lines) {
    lines << QStringLiteral("Zeitfenster=%1").arg(settings.WindowMs)
          << QStringLiteral("Kurven=%1").arg(settings.Curves.size());
    for (int i = 0; i < int(settings.Curves.size()); ++i) {
        const TCurveSetup& c = settings.Curves[std::size_t(i)];
        lines << Key(i, "Quelle=") +
                     (c.Source == TCurveSource::Signal ? QStringLiteral("Signal") : QStringLiteral("Term"))
              << Key(i, "Name=") + c.Name;
        if (c.Source == TCurveSource::Signal)
            lines << Key(i, "Signal=") + c.Signal;
        else
            lines << Key(i, "CanID=") + QString::number(c.Id) << Key(i, "Term=") + c.Term;
        if (!c.Channel.isEmpty())
            lines << Key(i, "Kanal=") + c.Channel;
        lines << Key(i, "Einheit=") + c.Unit << Key(i, "Farbe=") + ColorToString(c.Color)
              << Key(i, "Achse=") + (c.AutoRange ? QStringLiteral("Auto") : QStringLiteral("Fest"))
              << Key(i, "Min=") + QString::number(c.Low, 'g', 17)
              << Key(i, "Max=") + QString::number(c.High, 'g', 17);
    }
}

bool LoadPlotSettings(const QStringList& lines, TPlotSettings& settings) {
    bool ok = true;
    settings.WindowMs =
        std::clamp(ReadStateInt(lines, QStringLiteral("Zeitfenster"), settings.WindowMs), 1000, 600000);
    const int count = std::clamp(ReadStateInt(lines, QStringLiteral("Kurven"), 0), 0, 1000);
    settings.Curves.clear();
    for (int i = 0; i < count; ++i) {
        TCurveSetup c;
        c.Color = CurveColor(i);
        c.Source = ReadStateString(lines, Key(i, "Quelle"), QString())
                               .compare(QLatin1String("Signal"), Qt::CaseInsensitive) == 0
                       ? TCurveSource::Signal
                       : TCurveSource::Term;
        c.Name = ReadStateString(lines, Key(i, "Name"), QString());
        c.Signal = ReadStateString(lines, Key(i, "Signal"), QString());
        c.Id = uint32_t(ReadStateInt(lines, Key(i, "CanID"), 0));
        c.Term = ReadStateString(lines, Key(i, "Term"), c.Term);
        c.Channel = ReadStateString(lines, Key(i, "Kanal"), QString()).trimmed();
        c.Unit = ReadStateString(lines, Key(i, "Einheit"), QString());
        const QString color = ReadStateString(lines, Key(i, "Farbe"), QString());
        if (!color.isEmpty() && !StringToColor(color, c.Color))
            ok = false;
        c.AutoRange = ReadStateString(lines, Key(i, "Achse"), QStringLiteral("Auto"))
                          .compare(QLatin1String("Fest"), Qt::CaseInsensitive) != 0;
        ok = ReadDouble(lines, Key(i, "Min"), c.Low) && ok;
        ok = ReadDouble(lines, Key(i, "Max"), c.High) && ok;
        if (c.Name.isEmpty())
            c.Name = c.Source == TCurveSource::Signal ? c.Signal : c.Term;
        settings.Curves.push_back(c);
    }
    return ok;
}
