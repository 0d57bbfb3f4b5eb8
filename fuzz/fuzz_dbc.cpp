// The DBC reader and the codec: any text reads without failing; every
// diagnostic names a line of the input, a few per line at most; each
// signal's layout stays inside the payload; a frame made of the input's
// bytes decodes only signals it carries, and a raw value written into a
// frame reads back as itself.
// Input: the file.

#include "fuzz/FuzzSupport.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TDbcReadResult read = ReadDbc(bytes, QStringLiteral("fuzz.dbc"));
    FUZZ_CHECK(read.Database);
    const int lines = int(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    for (const TDiagnostic& d : read.Diagnostics)
        FUZZ_CHECK(d.Line >= 0 && d.Line <= lines && !d.Text.isEmpty());
    // A few per line at most, however the signals overlap.
    FUZZ_CHECK(read.Diagnostics.size() <= 8 * std::size_t(lines) + 8);

    uint8_t payload[8] = {};
    std::memcpy(payload, data, std::min<size_t>(size, 8));
    std::vector<TSignalValue> values;
    for (const TMessage& msg : read.Database->Messages) {
        FUZZ_CHECK(msg.Id <= (msg.Extended ? 0x1FFFFFFFu : 0x7FFu));
        FUZZ_CHECK(msg.DecodeOrder.size() == msg.Signals.size() && msg.MuxCount <= 256);
        for (const TSignal& sig : msg.Signals) {
            FUZZ_CHECK(sig.Length >= 1 && sig.Length <= 64);
            if (sig.Layout.Valid)
                FUZZ_CHECK(sig.Layout.BytesNeeded <= 8 && sig.Layout.Shift + sig.Length <= 64);
            FUZZ_CHECK(sig.MultiplexorIndex < int(msg.Signals.size()));
            FUZZ_CHECK(std::is_sorted(sig.Labels.begin(), sig.Labels.end(),
                                      [](auto& a, auto& b) { return a.Raw < b.Raw; }));
        }
        values.resize(msg.Signals.size());
        for (int dlc = 0; dlc <= 8; dlc += 4) {
            const int n = DecodeFrame(msg, payload, dlc, values.data());
            FUZZ_CHECK(n >= 0 && std::size_t(n) <= msg.Signals.size());
            for (int k = 0; k < n; ++k) {
                const TSignal& sig = msg.Signals[values[std::size_t(k)].Signal];
                FUZZ_CHECK(sig.Layout.Valid && sig.Layout.BytesNeeded <= dlc);
                TSignalValue one;
                FUZZ_CHECK(DecodeSignal(msg, values[std::size_t(k)].Signal, payload, dlc, one));
                FUZZ_CHECK(one.Raw == values[std::size_t(k)].Raw);
            }
        }
        for (const TSignal& sig : msg.Signals) {
            if (!sig.Layout.Valid)
                continue;
            uint8_t frame[8];
            std::memcpy(frame, payload, 8);
            const uint64_t raw = ExtractRaw(sig, payload);
            InsertRaw(sig, raw, frame);
            FUZZ_CHECK(std::memcmp(frame, payload, 8) == 0);
            const TEncodedRaw encoded = RawOfPhysical(sig, PhysicalOf(sig, raw));
            InsertRaw(sig, encoded.Raw, frame);
        }
    }
    TDatabaseSet set;
    std::vector<TDiagnostic> diagnostics;
    set.Add(read.Database, diagnostics);
    set.Add(read.Database, diagnostics); // everything defined twice
    FUZZ_CHECK(diagnostics.size() == read.Database->Messages.size());
    for (const TMessage& msg : read.Database->Messages)
        FUZZ_CHECK(set.Find(msg.Id, msg.Extended) == &msg);
    return 0;
}
