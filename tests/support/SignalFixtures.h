#pragma once
// A small CAN database for the instrument tests, and loading one into a set.

#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"

#include <QTest>

// Motor (0x123): Temp with factor 0.25 and a range, Gang with a value table
// and no range, Warnung one bit. Mux (extended 0x300): Druck for Modus 1,
// Strom for Modus 2.
inline const char* const MotorDbc = R"(VERSION ""

NS_ :

BS_:

BU_: ECU

BO_ 291 Motor: 8 ECU
 SG_ Temp : 0|8@1+ (0.25,0) [0|63.75] "degC" Vector__XXX
 SG_ Gang : 8|4@1+ (1,0) [0|0] "" Vector__XXX
 SG_ Warnung : 12|1@1+ (1,0) [0|1] "" Vector__XXX

BO_ 2147484416 Mux: 8 ECU
 SG_ Modus M : 0|8@1+ (1,0) [0|0] "" Vector__XXX
 SG_ Druck m1 : 8|16@1+ (0.1,0) [0|6553.5] "bar" Vector__XXX
 SG_ Strom m2 : 8|16@1+ (0.01,0) [0|0] "A" Vector__XXX

VAL_ 291 Gang 0 "Leerlauf" 1 "Erster" 15 "Fehler" ;
)";

// A second database that holds a signal the first lacks.
inline const char* const ExtraDbc = R"(VERSION ""

BU_: ECU

BO_ 1024 Extra: 2 ECU
 SG_ Zaehler : 0|16@1+ (1,0) [0|0] "" Vector__XXX
)";

inline void LoadDbc(TDatabaseSet& set, const char* text, const QString& name) {
    const TDbcReadResult read = ReadDbc(QByteArrayView(text), name);
    QVERIFY(read.Database);
    std::vector<TDiagnostic> diagnostics;
    set.Add(read.Database, diagnostics);
}
