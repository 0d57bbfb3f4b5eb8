// Send list loading (which also reads receive logs): any file loads up to
// its first bad field, and every row loaded saves to a line that loads back
// as the same row.
// Input: the file.

#include "fuzz/FuzzSupport.h"
#include "traffic/core/TrafficCsv.h"

#include <algorithm>

namespace {

bool SameRow(const TSendeNachricht& a, const TSendeNachricht& b) {
    return a.Id == b.Id && a.Dlc == b.Dlc && std::equal(a.Data, a.Data + 8, b.Data) &&
           a.Interval == b.Interval && a.Countdown == b.Countdown && a.Flags == b.Flags;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("sendliste.csv");
    const TSendListLoad load = ReadSendListFile(input.Write(data, size));
    for (const TSendeNachricht& row : load.Rows) {
        FUZZ_CHECK(row.Countdown == row.Interval);
        TSendeNachricht saved = row;
        saved.Flags = static_cast<uint8_t>(saved.Flags & ~SendFlagAuto);
        TSendeNachricht back;
        QString error;
        const bool ok = ParseSendListLine(SendListLine(saved), back, error);
        FUZZ_CHECK(ok && error.isEmpty());
        FUZZ_CHECK(SameRow(saved, back));
    }
    if (!load.Error.isEmpty())
        FUZZ_CHECK(load.Error.endsWith(QLatin1String("' is not a valid integer value")));
    return 0;
}
