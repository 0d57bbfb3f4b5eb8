// The DBC reader and the codec: any text reads without failing; every
// diagnostic names a line of the input, a few per line at most; each
// signal's layout stays inside the payload, as many bits as its length
// within the bytes it needs; frames of every CAN FD length (0 to 64 bytes)
// made of the input's bytes decode only signals they carry, and a raw value
// written into a frame reads back as itself. Frames are exactly as long as
// they say, so that the sanitizers see any access past them.
// Input: the file.

#include "fuzz/FuzzSupport.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TDbcReadResult read = ReadDbc(bytes, QStringLiteral("fuzz.dbc"));
    FUZZ_CHECK(read.Database);
    const int lines = int(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    for (const TDiagnostic& d : read.Diagnostics)
        FUZZ_CHECK(d.Line >= 0 && d.Line <= lines && !d.Text.isEmpty());
    // A few per line at most, however the signals overlap or a line repeats itself.
    FUZZ_CHECK(read.Diagnostics.size() <= 8 * std::size_t(lines) + 8);
    std::vector<int> perLine(std::size_t(lines) + 1);
    for (const TDiagnostic& d : read.Diagnostics)
        FUZZ_CHECK(++perLine[std::size_t(d.Line)] <= 8);

    // The input's first bytes, repeated.
    uint8_t payload[MaxPayloadBytes] = {};
    for (std::size_t k = 0; k < sizeof payload && size > 0; ++k)
        payload[k] = data[k % size];
    std::vector<TSignalValue> values;
    std::vector<uint8_t> frame;
    for (const TMessage& msg : read.Database->Messages) {
        FUZZ_CHECK(msg.Id <= (msg.Extended ? 0x1FFFFFFFu : 0x7FFu));
        FUZZ_CHECK(msg.DecodeOrder.size() == msg.Signals.size() && msg.MuxCount <= 256);
        for (const TSignal& sig : msg.Signals) {
            FUZZ_CHECK(sig.Length >= 1 && sig.Length <= 64);
            if (sig.Layout.Valid) {
                FUZZ_CHECK(sig.Layout.BytesNeeded >= 1 && sig.Layout.BytesNeeded <= MaxPayloadBytes);
                const TPayloadBits bits = PayloadBitsOf(sig);
                int count = 0, top = -1;
                for (std::size_t w = 0; w < bits.size(); ++w) {
                    count += std::popcount(bits[w]);
                    if (bits[w])
                        top = int(8 * w) + (63 - std::countl_zero(bits[w])) / 8;
                }
                FUZZ_CHECK(count == sig.Length && top == sig.Layout.BytesNeeded - 1);
            }
            FUZZ_CHECK(sig.MultiplexorIndex < int(msg.Signals.size()));
            FUZZ_CHECK(std::is_sorted(sig.Labels.begin(), sig.Labels.end(),
                                      [](auto& a, auto& b) { return a.Raw < b.Raw; }));
        }
        values.resize(msg.Signals.size());
        for (const int dlc : {0, 1, 4, 7, 8, 9, 12, 16, 20, 24, 32, 48, 64}) {
            frame.assign(payload, payload + dlc);
            const int n = DecodeFrame(msg, frame.data(), dlc, values.data());
            FUZZ_CHECK(n >= 0 && std::size_t(n) <= msg.Signals.size());
            for (int k = 0; k < n; ++k) {
                const TSignal& sig = msg.Signals[values[std::size_t(k)].Signal];
                FUZZ_CHECK(sig.Layout.Valid && sig.Layout.BytesNeeded <= dlc);
                TSignalValue one;
                FUZZ_CHECK(DecodeSignal(msg, values[std::size_t(k)].Signal, frame.data(), dlc, one));
                FUZZ_CHECK(one.Raw == values[std::size_t(k)].Raw);
            }
        }
        for (const TSignal& sig : msg.Signals) {
            if (!sig.Layout.Valid)
                continue;
            // Just the bytes the signal needs.
            frame.assign(payload, payload + sig.Layout.BytesNeeded);
            const uint64_t raw = ExtractRaw(sig, frame.data());
            InsertRaw(sig, raw, frame.data());
            FUZZ_CHECK(std::equal(frame.begin(), frame.end(), payload));
            InsertRaw(sig, ~raw, frame.data());
            const uint64_t mask = sig.Length == 64 ? ~uint64_t(0) : (uint64_t(1) << sig.Length) - 1;
            FUZZ_CHECK((ExtractRaw(sig, frame.data()) & mask) == (~raw & mask));
            const TEncodedRaw encoded = RawOfPhysical(sig, PhysicalOf(sig, raw));
            InsertRaw(sig, encoded.Raw, frame.data());
        }
    }
    TDatabaseSet set;
    std::vector<TDiagnostic> diagnostics;
    set.Add(read.Database, diagnostics);
    set.Add(read.Database, diagnostics); // everything defined twice
    FUZZ_CHECK(diagnostics.size() == read.Database->Messages.size());
    for (const TMessage& msg : read.Database->Messages)
        FUZZ_CHECK(set.Find(0, msg.Id, msg.Extended) == &msg && set.Find(5, msg.Id, msg.Extended) == &msg);
    return 0;
}
