#pragma once
// The curves of a signal plot: what each one shows, its recorded values,
// and the one entry point through which every received frame reaches them.

#include "app/core/Colors.h"
#include "app/core/Nachricht.h"
#include "instruments/core/InstrumentTerm.h"
#include "plot/core/CurveStore.h"
#include "signals/core/DatabaseSet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

enum class TCurveSource : uint8_t { Signal, Term };

struct TCurveSetup {
    TCurveSource Source = TCurveSource::Term;
    QString Name;
    QString Signal;  // "Message.Signal" of a database signal
    uint32_t Id = 0; // a term's identifier
    QString Channel; // the channel of the frames it takes (its name); empty: any channel
    QString Term = QString::fromLatin1(DefaultInstrumentTerm);
    QString Unit;
    TColor Color = 0x000000FF; // red
    bool AutoRange = true;     // else Low..High
    double Low = 0.0;
    double High = 100.0;

    bool SameSource(const TCurveSetup& other) const {
        return Source == other.Source && Signal == other.Signal && Id == other.Id && Term == other.Term &&
               Channel == other.Channel;
    }
};

// Distinct colours for curves added one after another: the first
// CurveColorCount all differ, then they repeat.
constexpr int CurveColorCount = 24;
TColor CurveColor(int index);

class TPlotCurves {
public:
    struct TCurve {
        TCurveSetup Setup;
        TCurveStore Store;
        TInstrumentTerm Term;
        QString Failure;                 // the term's failure text, not yet reported
        bool FailedOnce = false;         // reported once, quiet afterwards
        TSignalRef Signal;               // a signal curve's signal while the databases hold it
        TChannelMask SignalChannels = 0; // where Signal's message is the frames' message
        int Decimals = 0;                // shown in the legend
        // A term's value depends on the data bytes alone: frames with the
        // same bytes as the last one take its value without evaluating.
        bool HasLast = false;
        uint8_t LastLength = 0;
        uint8_t LastData[64] = {};
        double LastValue = 0;
    };

    explicit TPlotCurves(TCurveStore::TLimits limits = {}) : FLimits(limits) {}

    int Count() const { return int(FCurves.size()); }
    const TCurve& operator[](int i) const { return *FCurves[std::size_t(i)]; }
    TCurve& operator[](int i) { return *FCurves[std::size_t(i)]; }

    void Add(const TCurveSetup& setup);
    void Remove(int index);
    // Keeps the recorded values while the curve shows the same thing.
    void Change(int index, const TCurveSetup& setup);
    void ClearValues();

    // Every received frame: the curves it concerns take a point at the
    // frame's time. No allocation once each curve has its first point, and
    // frames of identifiers without a curve cost a table look-up.
    void Feed(const TNachricht& msg);

    // Finds every curve's channel among the channel table's names and every
    // signal curve's signal in its channel's databases again (after either
    // changed; a renamed channel is followed); the names of the signals not
    // found. The set must outlive the curves or be given again.
    QStringList Resolve(const TDatabaseSet& databases, const QStringList& channelNames);
    // Curves whose channel the table does not have (they take no frames).
    QStringList MissingChannels() const;

    // Over all curves; false while none holds a value.
    bool TimeSpan(int64_t& first, int64_t& last) const;

private:
    static constexpr uint32_t StandardIds = 2048;
    // The identifier a curve takes frames of; false when it takes none.
    static bool CurveId(const TCurve& c, uint32_t& id);
    int FirstCurveOn(uint32_t id) const;
    // A curve's setup without rebuilding the index by identifier.
    void Apply(int index, const TCurveSetup& setup);
    void Reindex();

    TCurveStore::TLimits FLimits;
    std::vector<std::unique_ptr<TCurve>> FCurves;
    // Curves by identifier: the first curve on each standard identifier in a
    // table, on other identifiers in a sorted list, and per curve the next
    // one on the same identifier (-1 ends).
    std::vector<int> FFirstOnStandardId = std::vector<int>(StandardIds, -1);
    std::vector<std::pair<uint32_t, int>> FFirstOnOtherId;
    std::vector<int> FNextOnId;
    TPlotClock FClock;
    const TDatabaseSet* FDatabases = nullptr;
    uint64_t FGeneration = 0; // of the databases the signals were found in
    QStringList FChannelNames;
};

// The window's state lines ("name=value"), in new keys beside the window's
// position: the time window and every curve.
struct TPlotSettings {
    int WindowMs = 10000;
    std::vector<TCurveSetup> Curves;
};
void SavePlotSettings(const TPlotSettings& settings, QStringList& lines);
// False when a value could not be read (the rest is read anyway).
bool LoadPlotSettings(const QStringList& lines, TPlotSettings& settings);

// The time windows offered, 1 s .. 10 min.
const std::vector<int>& PlotWindowChoices();
