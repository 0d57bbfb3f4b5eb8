// Filter expressions: any text either compiles or names a position inside
// it; a filter that compiles without databases (or without channel names)
// decides every frame the same with them (names are only ever resolved,
// never guessed). Frames of every kind: CAN FD up to 64 bytes, several
// channels, sent ones.
// Input: one text in UTF-8.

#include "filters/core/FrameFilter.h"
#include "fuzz/FuzzSupport.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"

namespace {
const char* const Dbc = R"(VERSION ""
BU_: ECU
BO_ 256 Engine: 8 ECU
 SG_ EngineRPM : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Vector__XXX
 SG_ Mode M : 16|2@1+ (1,0) [0|3] "" Vector__XXX
 SG_ Gear m1 : 20|4@1+ (1,0) [0|15] "" Vector__XXX
 SG_ Temp : 63|8@0- (0.5,-40) [0|0] "" Vector__XXX
BO_ 2566848768 Body: 3 ECU
 SG_ Door : 0|1@1+ (1,0) [0|1] "" Vector__XXX
VAL_ 256 Gear 0 "P" 1 "R" 2 "N" 3 "D" ;
)";

const TDatabaseSet& Databases() {
    static const TDatabaseSet set = [] {
        TDatabaseSet s;
        std::vector<TDiagnostic> diagnostics;
        s.Add(ReadDbc(QByteArrayView(Dbc), QStringLiteral("fuzz.dbc")).Database, diagnostics);
        return s;
    }();
    return set;
}

struct TFrame {
    uint32_t Id;
    uint8_t Flags;
    uint8_t Length;
    uint8_t Channel;
    uint8_t Data[64];
};
const TFrame Frames[] = {
    {0x100, 0, 8, 0, {0x00, 0x32, 0x11, 0x00, 0, 0, 0, 0x80}},
    {0x100, 0, 1, 1, {0xFF}},
    {0x100, MsgFlagRemote, 8, 0, {}},
    {0x18FF0100, MsgFlagExtended, 3, 2, {0x01, 0x22, 0x33}},
    {0x18FF0100, MsgFlagTx, 3, 0, {0x01, 0x22, 0x33}},
    {0x7FF, 0, 0, 3, {}},
    {0x0, 0, 8, 255, {1, 2, 3, 4, 5, 6, 7, 8}},
    {0x1FFFFFFF, MsgFlagExtended, 8, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x100, MsgFlagFd | MsgFlagBrs, 12, 1, {0x00, 0x32, 0x11, 0, 0, 0, 0, 0x80, 9, 10, 11, 12}},
    {0x1FFFFFFF,
     MsgFlagFd | MsgFlagEsi | MsgFlagExtended | MsgFlagTx,
     64,
     6,
     {0x41, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,   0, 0,
      0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,   0, 0,
      0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22}},
};
// Channel names as the channel table allows them (digits alone too).
const QStringList ChannelNames = {QStringLiteral("PT"), QStringLiteral("Chassis"), QStringLiteral("body-2"),
                                  QStringLiteral("7")};

void Check(const QString& text, const TFrameFilter& filter, const TFilterError& error) {
    if (error.Ok())
        return;
    FUZZ_CHECK(error.Position >= 0 && error.Position <= text.size());
    FUZZ_CHECK(error.ToString().startsWith(QStringLiteral("Zeichen ")));
    FUZZ_CHECK(!filter.Active());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TFilterError plainError, dbError, namedError;
    const TFrameFilter plain = TFrameFilter::Compile(text, nullptr, plainError);
    const TFrameFilter withDb = TFrameFilter::Compile(text, &Databases(), dbError);
    const TFrameFilter named = TFrameFilter::Compile(text, &Databases(), namedError, ChannelNames);
    Check(text, plain, plainError);
    Check(text, withDb, dbError);
    Check(text, named, namedError);
    // Names (of messages, signals, channels) are only ever resolved, never guessed.
    if (plainError.Ok())
        FUZZ_CHECK(dbError.Ok());
    if (dbError.Ok())
        FUZZ_CHECK(namedError.Ok());
    for (const TFrame& f : Frames) {
        const bool a = plain.Pass(f);
        const bool b = withDb.Pass(f);
        const bool c = named.Pass(f);
        if (plainError.Ok())
            FUZZ_CHECK(a == b);
        if (dbError.Ok())
            FUZZ_CHECK(b == c);
    }
    return 0;
}
