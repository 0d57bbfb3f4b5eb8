#pragma once
// An instrument bound to a database signal: the name it keeps
// ("Message.Signal"), resolved against the loaded databases of its channel
// (or of every channel) and again after every change of them; per frame one
// signal is decoded, without allocation.

#include "app/core/Nachricht.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalCodec.h"

#include <QString>
#include <algorithm>
#include <cstdint>

class TSignalBinding {
public:
    const QString& Name() const { return FName; }
    // Empty: not bound. A new name is resolved by the next Resolve and
    // reported again if missing.
    void SetName(const QString& name);
    bool IsBound() const { return !FName.isEmpty(); }

    // True when the binding has not been resolved against set as it is now.
    bool NeedsResolve(const TDatabaseSet& set) const {
        return IsBound() && (FSet != &set || FGeneration != set.Generation());
    }
    // Looks the name up in the databases of the channel. Returns true when
    // the caller should say the signal is missing: the first failure since
    // the name was set or last resolved. A channel the table does not have
    // finds nothing and is the caller's to report.
    bool Resolve(const TDatabaseSet& set, const TChannelChoice& channel = {});
    // Found in set as it is now.
    bool IsResolved(const TDatabaseSet& set) const {
        return FMessage && FSet == &set && FGeneration == set.Generation();
    }

    // Only while resolved.
    const TMessage& Message() const { return *FMessage; }
    const TSignal& Signal() const { return FMessage->Signals[static_cast<size_t>(FSignal)]; }

    // The signal's value from a frame of its message (identifier and frame
    // format, on a channel whose databases give that message) that carries
    // it: long enough and, for a multiplexed signal, with multiplexor values
    // that select it. Only while resolved.
    bool Decode(const TNachricht& msg, TSignalValue& out) const {
        if (msg.Id != FMessage->Id || ((msg.Flags & MsgFlagExtended) != 0) != FMessage->Extended ||
            (msg.Flags & MsgFlagRemote) != 0 || !(FChannels & ChannelBit(msg.Channel)))
            return false;
        return DecodeSignal(*FMessage, FSignal, msg.Data, msg.Length, out);
    }

private:
    QString FName;
    const TDatabaseSet* FSet = nullptr;
    uint64_t FGeneration = 0;
    const TMessage* FMessage = nullptr;
    int FSignal = -1;
    TChannelMask FChannels = 0; // where FMessage is the frames' message, within the channel chosen
    bool FReported = false;
};

// The nearest whole number, limited to 32 bits (NaN gives 0): a physical
// value on an integer scale.
int32_t NearestInt32(double value);

// "Message.Signal"
QString SignalReference(const TMessage& message, const TSignal& signal);

// What choosing a signal puts into a configuration dialog.
struct TSignalDefaults {
    QString Reference; // "Message.Signal"
    QString Name;      // the signal's name, the instrument's name
    uint32_t CanID = 0;
    QString Unit;
    // The database's range where it gives one, else what the bit length
    // allows, widened to a round scale (RoundScale).
    int32_t ScaleMin = 0;
    int32_t ScaleMax = 1;
    int32_t Divisions = 1;    // main divisions of that scale
    int32_t SubDivisions = 5; // sub-divisions of each
    int Decimals = 0;         // what the factor needs
};
TSignalDefaults SignalDefaultsOf(const TMessage& message, int signalIndex);

// A scale people read at a glance: low..high widened outward to a round
// step (1, 2, 2.5 or 5 times a power of ten, a whole number) of which it
// holds at most ten, within 32 bits. 0..16383.75 gives 0..18000 in nine
// steps of 2000, -40..215 gives -50..250 in six steps of 50.
struct TRoundScale {
    int32_t Min = 0;
    int32_t Max = 1;
    int32_t Divisions = 1;
    int32_t SubDivisions = 5;
};
TRoundScale RoundScale(double low, double high);

// The protocol line of an instrument whose signal is not in the loaded
// databases; fallback says what the instrument does instead.
QString MissingSignalText(const QString& instrument, const QString& reference, const QString& fallback);
// The protocol line of an instrument bound to a channel the channel table
// does not have: it shows nothing until the channel is there again.
QString MissingChannelText(const QString& instrument, const QString& channel);
extern const char* const TermFallbackText; // "der Berechnungs-Term gilt"
extern const char* const BitFallbackText;  // "die LED zeigt ihr Bit"
