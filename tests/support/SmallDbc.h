#pragma once
// A small CAN database for window tests: an engine message with a Motorola
// signal of factor 0.25, a value table and a cycle time, and an extended
// message. Frame EngineFrame decodes to 2780 rpm, gear "third", 90 degC.

#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"

#include <QFile>
#include <cstdint>

inline const char* SmallDbcText() {
    return "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU DASH\n\n"
           "BO_ 201 EngineData: 8 ECU\n"
           " SG_ EngineRPM : 7|16@0+ (0.25,0) [0|16383.75] \"rpm\" DASH\n"
           " SG_ Gear : 16|4@1+ (1,0) [0|6] \"\" DASH\n"
           " SG_ CoolantTemp : 24|8@1+ (1,-40) [-40|215] \"degC\" DASH\n\n"
           "BO_ 2566844672 Distance: 4 ECU\n"
           " SG_ Odometer : 0|32@1+ (0.001,0) [0|4294967.295] \"km\" DASH\n\n"
           "CM_ BO_ 201 \"Engine state\";\n"
           "CM_ SG_ 201 EngineRPM \"Crankshaft speed\";\n"
           "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"
           "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\n"
           "BA_ \"GenMsgCycleTime\" BO_ 201 10;\n"
           "VAL_ 201 Gear 0 \"neutral\" 1 \"first\" 2 \"second\" 3 \"third\" ;\n";
}

constexpr uint32_t EngineId = 0x0C9;
constexpr uint32_t DistanceId = 0x18FEF100;
// EngineRPM 11120 (2780 rpm), Gear 3, CoolantTemp 130 (90 degC).
constexpr uint8_t EngineFrame[8] = {0x2B, 0x70, 0x03, 0x82, 0, 0, 0, 0};

inline bool WriteSmallDbc(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(SmallDbcText()) > 0;
}

// The small database as the only one of set.
inline void LoadSmallDbc(TDatabaseSet& set) {
    TDbcReadResult r = ReadDbc(QByteArrayView(SmallDbcText()), QStringLiteral("small.dbc"));
    std::vector<TDiagnostic> clashes;
    set.Clear();
    set.Add(r.Database, clashes);
}
