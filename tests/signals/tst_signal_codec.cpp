// Encoding is the inverse of decoding, over every signal of the shared
// databases (classic and CAN FD); float signals and the layouts the corpus
// lacks by hand.

#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"
#include "tests/signals/SignalCorpus.h"

#include <QTest>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

namespace {
std::shared_ptr<const TDatabase> Read(const QByteArray& text) {
    TDbcReadResult r = ReadDbc(text, QStringLiteral("test.dbc"));
    for (const TDiagnostic& d : r.Diagnostics)
        qWarning("%s", qPrintable(d.ToString()));
    return r.Database;
}

// The raw values a signal can hold, sign-extended like decoding gives them.
uint64_t Normalised(const TSignal& s, uint64_t raw) {
    const uint64_t mask = s.Length == 64 ? ~uint64_t(0) : (uint64_t(1) << s.Length) - 1;
    raw &= mask;
    if (s.IsSigned() && s.Length < 64 && (raw >> (s.Length - 1)) & 1)
        raw |= ~mask;
    return raw;
}

// The bits of byte k the signal occupies.
uint8_t PayloadByte(const TSignal& s, int k) {
    return uint8_t(PayloadBitsOf(s)[std::size_t(k / 8)] >> (8 * (k % 8)));
}

// Sets the multiplexors above a signal so that the frame carries it.
void Select(const TMessage& msg, const TSignal& sig, uint8_t* data) {
    for (const TSignal* s = &sig; s->MultiplexorIndex >= 0;) {
        const TSignal& mux = msg.Signals[std::size_t(s->MultiplexorIndex)];
        InsertRaw(mux, s->MuxValues.front().Low, data);
        s = &mux;
    }
}
} // namespace

class TSignalCodecTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripsCorpus_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        for (const QString& folder : {SignalCorpus::Folder(), SignalCorpus::FdFolder()})
            for (const QString& name : SignalCorpus::Databases(folder))
                QTest::newRow(qPrintable(QDir(folder).dirName() + QLatin1Char('/') + name)) << folder << name;
    }

    // For every signal: raw bits in and out exactly, the other bits of the
    // payload untouched, and a physical value encoded comes back decoded.
    // Payloads are the message's length (at least the signal's bytes) and
    // no longer, so that a sanitizer sees any access past them.
    void roundTripsCorpus() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const TDbcReadResult read = ReadDbcFile(SignalCorpus::DatabasePath(name, folder));
        QVERIFY(read.Database);
        std::mt19937_64 random(42);
        std::vector<TSignalValue> values;
        int checked = 0;
        for (const TMessage& msg : read.Database->Messages) {
            values.resize(msg.Signals.size());
            for (std::size_t i = 0; i < msg.Signals.size(); ++i) {
                const TSignal& sig = msg.Signals[i];
                if (!sig.Layout.Valid)
                    continue;
                const QString at = msg.Name + QLatin1Char('.') + sig.Name;
                const int length = std::max<int>(msg.Dlc, sig.Layout.BytesNeeded);
                const uint64_t top = sig.Length == 64 ? ~uint64_t(0) : (uint64_t(1) << sig.Length) - 1;
                const uint64_t candidates[] = {0,        1,        top,     top >> 1, (top >> 1) + 1,
                                               random(), random(), random()};
                for (uint64_t candidate : candidates) {
                    const uint64_t raw = Normalised(sig, candidate);
                    std::vector<uint8_t> data(std::size_t{uint32_t(length)});
                    for (uint8_t& b : data)
                        b = uint8_t(random());
                    const std::vector<uint8_t> before = data;
                    InsertRaw(sig, raw, data.data());
                    QVERIFY2(ExtractRaw(sig, data.data()) == raw, qPrintable(at));
                    // Only the signal's own bits changed.
                    InsertRaw(sig, ExtractRaw(sig, before.data()), data.data());
                    QVERIFY2(data == before, qPrintable(at));

                    // Physical value through the encoder and the frame decoder.
                    const double phys = PhysicalOf(sig, raw);
                    if (!std::isfinite(phys))
                        continue;
                    const TEncodedRaw encoded = RawOfPhysical(sig, phys);
                    QVERIFY2(!encoded.Limited, qPrintable(at));
                    std::fill(data.begin(), data.end(), 0);
                    Select(msg, sig, data.data());
                    InsertRaw(sig, encoded.Raw, data.data());
                    const int n = DecodeFrame(msg, data.data(), length, values.data());
                    const auto it = std::find_if(values.begin(), values.begin() + n,
                                                 [&](const TSignalValue& v) { return v.Signal == i; });
                    QVERIFY2(it != values.begin() + n, qPrintable(at + QStringLiteral(" not carried")));
                    QVERIFY2(std::fabs(it->Phys - phys) <= 1e-9 * std::max(1.0, std::fabs(phys)),
                             qPrintable(at + QStringLiteral(": %1 came back as %2")
                                                 .arg(phys, 0, 'g', 17)
                                                 .arg(it->Phys, 0, 'g', 17)));
                    // Below 2^53 a raw value survives the double exactly.
                    if (sig.Length <= 53 && !sig.IsFloat())
                        QVERIFY2(it->Raw == raw, qPrintable(at));
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 0);
        qInfo("%s: %d values round-tripped", qPrintable(name), checked);
    }

    void decodesFloats() {
        const auto db = Read("BO_ 1 F: 8 X\n"
                             " SG_ Single : 0|32@1- (1,0) [0|0] \"\" X\n"
                             " SG_ Scaled : 39|32@0- (2,1) [0|0] \"\" X\n"
                             "BO_ 2 D: 8 X\n"
                             " SG_ Double : 7|64@0- (1,0) [0|0] \"\" X\n"
                             "SIG_VALTYPE_ 1 Single : 1;\n"
                             "SIG_VALTYPE_ 1 Scaled : 1;\n"
                             "SIG_VALTYPE_ 2 Double : 2;\n");
        QVERIFY(db);
        const TMessage& f = db->Messages[0];
        QCOMPARE(f.Signals[0].Type, TSignalValueType::Float32);
        QCOMPARE(f.Signals[1].Type, TSignalValueType::Float32);
        uint8_t data[8] = {};
        const uint32_t single = std::bit_cast<uint32_t>(-1.5f);
        std::memcpy(data, &single, 4); // little-endian host, Intel order
        const uint32_t scaled = std::bit_cast<uint32_t>(0.25f);
        for (int k = 0; k < 4; ++k)
            data[4 + k] = uint8_t(scaled >> (24 - 8 * k)); // Motorola: most significant byte first
        TSignalValue out[2];
        QCOMPARE(DecodeFrame(f, data, 8, out), 2);
        QCOMPARE(out[0].Raw, uint64_t(single));
        QCOMPARE(out[0].Phys, -1.5);
        QCOMPARE(out[1].Raw, uint64_t(scaled));
        QCOMPARE(out[1].Phys, 0.25 * 2 + 1);
        QCOMPARE(RawOfPhysical(f.Signals[1], 1.5).Raw, uint64_t(scaled));

        const TMessage& d = db->Messages[1];
        const uint64_t bits = std::bit_cast<uint64_t>(-123.456e200);
        for (int k = 0; k < 8; ++k)
            data[k] = uint8_t(bits >> (56 - 8 * k));
        QCOMPARE(DecodeFrame(d, data, 8, out), 1);
        QCOMPARE(out[0].Raw, bits);
        QCOMPARE(out[0].Phys, -123.456e200);
        QCOMPARE(RawOfPhysical(d.Signals[0], -123.456e200).Raw, bits);
    }

    // Values beyond what the bits hold are limited, and say so.
    void limitsEncoding_data() {
        QTest::addColumn<QByteArray>("definition");
        QTest::addColumn<double>("phys");
        QTest::addColumn<qulonglong>("raw");
        QTest::addColumn<bool>("limited");
        QTest::newRow("unsigned above") << QByteArray("0|8@1+ (1,0)") << 300.0 << qulonglong(255) << true;
        QTest::newRow("unsigned below") << QByteArray("0|8@1+ (1,0)") << -1.0 << qulonglong(0) << true;
        QTest::newRow("signed below")
            << QByteArray("0|8@1- (1,0)") << -200.0 << qulonglong(uint64_t(-128)) << true;
        QTest::newRow("signed -1") << QByteArray("0|8@1- (1,0)") << -1.0 << qulonglong(~0ull) << false;
        QTest::newRow("rounds") << QByteArray("0|16@1+ (0.1,-40)") << -39.86 << qulonglong(1) << false;
        QTest::newRow("negative factor")
            << QByteArray("0|8@1- (-0.5,0)") << 10.0 << qulonglong(uint64_t(-20)) << false;
        QTest::newRow("64-bit unsigned top")
            << QByteArray("0|64@1+ (1,0)") << 1.8446744073709552e19 << qulonglong(~0ull) << false;
        QTest::newRow("64-bit signed top")
            << QByteArray("0|64@1- (1,0)") << 1e30 << qulonglong(0x7FFFFFFFFFFFFFFFull) << true;
        QTest::newRow("not a number") << QByteArray("0|8@1+ (1,0)") << std::nan("") << qulonglong(0) << true;
    }

    void limitsEncoding() {
        QFETCH(QByteArray, definition);
        QFETCH(double, phys);
        QFETCH(qulonglong, raw);
        QFETCH(bool, limited);
        const auto db = Read("BO_ 1 M: 8 X\n SG_ S : " + definition + " [0|0] \"\" X\n");
        QVERIFY(db);
        const TEncodedRaw e = RawOfPhysical(db->Messages[0].Signals[0], phys);
        QCOMPARE(qulonglong(e.Raw), raw);
        QCOMPARE(e.Limited, limited);
    }

    // Nested and extended multiplexing, the multiplexor written last.
    void resolvesMultiplexing() {
        const auto db = Read("BO_ 10 Mux: 8 X\n"
                             " SG_ Plain m1 : 16|8@1+ (1,0) [0|0] \"\" X\n"
                             " SG_ Inner m2M : 8|8@1+ (1,0) [0|0] \"\" X\n"
                             " SG_ Deep m7 : 24|8@1+ (1,0) [0|0] \"\" X\n"
                             " SG_ Range m0 : 32|8@1+ (1,0) [0|0] \"\" X\n"
                             " SG_ Always : 40|8@1+ (1,0) [0|0] \"\" X\n"
                             " SG_ Outer M : 0|8@1+ (1,0) [0|0] \"\" X\n"
                             "SG_MUL_VAL_ 10 Deep Inner 7-7;\n"
                             "SG_MUL_VAL_ 10 Range Outer 3-5, 9-9;\n");
        QVERIFY(db);
        const TMessage& msg = db->Messages[0];
        QVERIFY(msg.Multiplexed);
        const auto active = [&](std::initializer_list<uint8_t> bytes, int dlc = 8) {
            uint8_t data[8] = {};
            std::copy(bytes.begin(), bytes.end(), data);
            TSignalValue out[6];
            const int n = DecodeFrame(msg, data, dlc, out);
            QStringList names;
            for (int k = 0; k < n; ++k)
                names << msg.Signals[out[k].Signal].Name;
            // The single-signal path agrees.
            for (int s = 0; s < 6; ++s) {
                TSignalValue one;
                if (DecodeSignal(msg, s, data, dlc, one) != names.contains(msg.Signals[std::size_t(s)].Name))
                    return QStringLiteral("DecodeSignal disagrees on ") + msg.Signals[std::size_t(s)].Name;
            }
            return names.join(QLatin1Char(' '));
        };
        QCOMPARE(active({1}), QStringLiteral("Plain Always Outer"));
        QCOMPARE(active({2, 7}), QStringLiteral("Inner Deep Always Outer"));
        QCOMPARE(active({2, 6}), QStringLiteral("Inner Always Outer"));
        QCOMPARE(active({4}), QStringLiteral("Range Always Outer"));
        QCOMPARE(active({9}), QStringLiteral("Range Always Outer"));
        QCOMPARE(active({6}), QStringLiteral("Always Outer"));
        // Too short for Deep: left out, never garbage.
        QCOMPARE(active({2, 7}, 3), QStringLiteral("Inner Outer"));
        QCOMPARE(active({}, 0), QString());
    }

    // Layouts the corpus does not show, against bits set by hand (written
    // bit by bit from the databases' numbering), in a message of 64 bytes.
    void extractsLayouts_data() {
        QTest::addColumn<QByteArray>("definition");
        QTest::addColumn<QByteArray>("hex"); // as many bytes as the signal needs
        QTest::addColumn<qulonglong>("raw");
        QTest::newRow("motorola 12 across bytes")
            << QByteArray("7|12@0+") << QByteArray("abc0") << qulonglong(0xABC);
        QTest::newRow("motorola 1 bit at 0") << QByteArray("0|1@0+") << QByteArray("01") << qulonglong(1);
        QTest::newRow("motorola from bit 3")
            << QByteArray("3|8@0+") << QByteArray("0ab0") << qulonglong(0xAB);
        QTest::newRow("intel across bytes") << QByteArray("4|8@1+") << QByteArray("b00a") << qulonglong(0xAB);
        QTest::newRow("intel signed") << QByteArray("8|4@1-") << QByteArray("000f") << qulonglong(~0ull);
        QTest::newRow("motorola signed 64")
            << QByteArray("7|64@0-") << QByteArray("fffffffffffffffe") << qulonglong(uint64_t(-2));
        QTest::newRow("intel in last byte")
            << QByteArray("63|1@1+") << QByteArray("0000000000000080") << qulonglong(1);
        QTest::newRow("intel across byte 8")
            << QByteArray("60|8@1+") << QByteArray("00000000000000b00a") << qulonglong(0xAB);
        QTest::newRow("motorola across byte 8")
            << QByteArray("59|8@0+") << QByteArray("000000000000000ab0") << qulonglong(0xAB);
        QTest::newRow("motorola 64 in bytes 8 to 15")
            << QByteArray("71|64@0+") << QByteArray("00000000000000000102030405060708")
            << qulonglong(0x0102030405060708);
        QTest::newRow("intel 64 on nine bytes")
            << QByteArray("4|64@1+") << QByteArray("f0debc9a785634120f") << qulonglong(0xF123456789ABCDEF);
        QTest::newRow("motorola 64 on nine bytes")
            << QByteArray("3|64@0+") << QByteArray("0f123456789abcde50") << qulonglong(0xF123456789ABCDE5);
        QTest::newRow("intel signed on nine bytes")
            << QByteArray("7|58@1-") << QByteArray("00ffffffffffffff01") << qulonglong(uint64_t(-2));
        QTest::newRow("intel in byte 63")
            << QByteArray("504|8@1+") << QByteArray(126, '0') + "a5" << qulonglong(0xA5);
        QTest::newRow("motorola ending in byte 63")
            << QByteArray("503|16@0+") << QByteArray(124, '0') + "abcd" << qulonglong(0xABCD);
    }

    void extractsLayouts() {
        QFETCH(QByteArray, definition);
        QFETCH(QByteArray, hex);
        QFETCH(qulonglong, raw);
        const auto db = Read("BO_ 1 M: 64 X\n SG_ S : " + definition + " (1,0) [0|0] \"\" X\n");
        QVERIFY(db);
        const TMessage& msg = db->Messages[0];
        const TSignal& sig = msg.Signals[0];
        const QByteArray bytes = QByteArray::fromHex(hex);
        const int needed = int(bytes.size());
        QCOMPARE(int(sig.Layout.BytesNeeded), needed);
        // Exactly the bytes the signal needs: a sanitizer sees any access past them.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        TSignalValue out;
        QVERIFY(DecodeSignal(msg, 0, data.data(), needed, out));
        QCOMPARE(qulonglong(out.Raw), raw);
        QCOMPARE(qulonglong(ExtractRaw(sig, data.data())), raw);
        QCOMPARE(DecodeFrame(msg, data.data(), needed, &out), 1);
        QCOMPARE(qulonglong(out.Raw), raw);
        QVERIFY(!DecodeSignal(msg, 0, data.data(), needed - 1, out));
        QCOMPARE(DecodeFrame(msg, data.data(), needed - 1, &out), 0);
        std::vector<uint8_t> encoded(std::size_t{uint32_t(needed)});
        InsertRaw(sig, raw, encoded.data());
        QCOMPARE(encoded, data);
        // Within a full frame the signal's bits are all it writes.
        std::vector<uint8_t> frame(MaxPayloadBytes, 0x5A), expected = frame;
        for (int k = 0; k < needed; ++k)
            expected[std::size_t(k)] =
                uint8_t((expected[std::size_t(k)] & ~PayloadByte(sig, k)) | data[std::size_t(k)]);
        InsertRaw(sig, raw, frame.data());
        QCOMPARE(frame, expected);
    }

    void labelsAndDecimals() {
        const auto db = Read("BO_ 1 M: 8 X\n"
                             " SG_ S : 0|8@1- (0.25,0) [0|0] \"\" X\n"
                             " SG_ U : 8|8@1+ (0.1,0) [0|0] \"\" X\n"
                             "VAL_ 1 S -1 \"minus one\" 3 \"three\" -128 \"lowest\" ;\n");
        QVERIFY(db);
        const TSignal& s = db->Messages[0].Signals[0];
        QCOMPARE(*LabelOf(s, uint64_t(-1)), QStringLiteral("minus one"));
        QCOMPARE(*LabelOf(s, uint64_t(-128)), QStringLiteral("lowest"));
        QCOMPARE(*LabelOf(s, 3), QStringLiteral("three"));
        QVERIFY(!LabelOf(s, 2));
        QCOMPARE(DecimalsOf(s), 2);
        QCOMPARE(DecimalsOf(db->Messages[0].Signals[1]), 1);
        // Factors without a short decimal form show their step, not nine digits.
        const struct {
            double Factor;
            int Decimals;
        } factors[] = {{2, 0},       {0.001, 3}, {0.0000001, 7},         {100.0 / 255, 2}, {0.06944444444, 3},
                       {1.0 / 3, 2}, {-0.05, 2}, {0.392156862745098, 2}, {1e-12, 12},      {2.5e-11, 12},
                       {3e-15, 15}};
        for (const auto& f : factors) {
            TSignal t = s;
            t.Factor = f.Factor;
            QVERIFY2(DecimalsOf(t) == f.Decimals, qPrintable(QString::number(f.Factor, 'g', 17)));
        }
        double low, high;
        DisplayRange(s, low, high);
        QCOMPARE(low, -32.0);
        QCOMPARE(high, 31.75);
    }
};

QTEST_GUILESS_MAIN(TSignalCodecTest)
#include "tst_signal_codec.moc"
