#pragma once
// What the command-line tool prints: a decoded frame as a line of text or
// as one JSON object, and the summary of a database check.

#include "logfiles/core/LogFile.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalCodec.h"

#include <map>
#include <string>
#include <vector>

class TFrameFormatter {
public:
    // databases decode the frames of every channel; byChannel, where given,
    // the frames of one channel as the log names it ("can1", or "2" where
    // the log numbers them): each set holds that channel's databases before
    // the common ones.
    explicit TFrameFormatter(const TDatabaseSet& databases,
                             const std::map<QByteArray, TDatabaseSet>* byChannel = nullptr);

    // The channels of the log being formatted (candump's interface names);
    // without, channels are numbered from 1.
    void SetChannels(const TLogChannels* channels);

    // "(12.345678) 0C9 EngineData  EngineRPM=2780 rpm  Gear=3 "third"" and a line end;
    // control characters in the database's names and units escaped ("\n", "\x1b").
    void Human(const TLogFrame& frame, std::string& out);
    // {"time": 12.345678, "channel": "can0", "id": 201, "extended": false,
    //  "remote": false, "fd": false, "dlc": 8, "data": "..", "message": ..,
    //  "signals": {..}} and a line end; a CAN FD frame with "fd": true,
    //  "brs" and "esi", its "dlc" the number of bytes.
    void Json(const TLogFrame& frame, std::string& out);

private:
    int Decode(const TLogFrame& frame, const TMessage*& msg);
    // What the log calls the channel: its interface name, else empty.
    const TLogChannel* Channel(uint8_t index) const;
    const TDatabaseSet& DatabasesOf(uint8_t channel);

    const TDatabaseSet& FDatabases;
    const std::map<QByteArray, TDatabaseSet>* FByChannel;
    const TLogChannels* FChannels = nullptr;
    const TDatabaseSet* FChannelSets[256] = {}; // resolved on a channel's first frame
    std::vector<TSignalValue> FValues;
};

// A physical value for people: as many decimals as factor and offset have
// (beyond ten, significant digits in exponent form: 5e-12); the raw value
// itself where factor 1 and offset 0 leave it unchanged.
std::string HumanNumber(const TSignal& signal, uint64_t raw, double phys);
// The shortest text that reads back to the same double; integers keep a
// ".0"; NaN and infinities are null (JSON has no words for them).
std::string JsonNumber(double value);
void AppendJsonString(std::string& out, const QString& text);

// "12 messages, 340 signals, 2 multiplexed messages"
std::string DatabaseSummary(const TDatabase& database);
