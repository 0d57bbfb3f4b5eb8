#pragma once
// What the command-line tool prints: a decoded frame as a line of text or
// as one JSON object, and the summary of a database check.

#include "logfiles/core/LogFile.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalCodec.h"

#include <string>
#include <vector>

class TFrameFormatter {
public:
    explicit TFrameFormatter(const TDatabaseSet& databases) : FDatabases(databases) {}

    // "(12.345678) 0C9 EngineData  EngineRPM=2780 rpm  Gear=3 "third"" and a line end;
    // control characters in the database's names and units escaped ("\n", "\x1b").
    void Human(const TLogFrame& frame, std::string& out);
    // {"time": 12.345678, "id": 201, "extended": false, "remote": false, "dlc": 8,
    //  "data": "..", "message": .., "signals": {..}} and a line end.
    void Json(const TLogFrame& frame, std::string& out);

private:
    int Decode(const TLogFrame& frame, const TMessage*& msg);

    const TDatabaseSet& FDatabases;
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
