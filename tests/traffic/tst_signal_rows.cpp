// Send-list rows from a database: a new row's bytes from start values, signal
// values written into the bytes with their limits, a signal as a counter.
#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"
#include "tests/signals/SignalCorpus.h"
#include "traffic/core/SignalRows.h"

#include <QTest>
#include <cstring>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// Ctrl: a multiplexor whose start value selects Speed, not Temp; a Motorola
// alive counter. Ext: extended, no start values, a range without 0.
const char* const Dbc = R"(VERSION ""
BS_:
BU_: ECU
BO_ 291 Ctrl: 8 ECU
 SG_ Mode M : 0|4@1+ (1,0) [0|15] "" ECU
 SG_ Speed m1 : 8|12@1+ (0.1,0) [0|300] "km/h" ECU
 SG_ Temp m2 : 8|8@1- (1,-40) [-40|100] "degC" ECU
 SG_ Alive : 63|4@0+ (1,0) [0|15] "" ECU
BO_ 2147484672 Ext: 2 ECU
 SG_ Level : 0|8@1+ (0.5,10) [20|100] "%" ECU
 SG_ Trim : 8|8@1- (1,0) [-5|-2] "" ECU
BO_ 292 Short: 12 ECU
 SG_ Big : 7|16@0+ (1,0) [0|0] "" ECU
BA_DEF_ SG_ "GenSigStartValue" INT 0 100000;
BA_DEF_ BO_ "GenMsgCycleTime" INT 0 100000;
BA_ "GenMsgCycleTime" BO_ 291 20;
BA_ "GenMsgCycleTime" BO_ 292 99999;
BA_ "GenSigStartValue" SG_ 291 Mode 1;
BA_ "GenSigStartValue" SG_ 291 Speed 500;
BA_ "GenSigStartValue" SG_ 292 Big 4660;
)";

QByteArray Hex(const uint8_t* data) {
    return QByteArray(reinterpret_cast<const char*>(data), 8).toHex();
}
} // namespace

class TstSignalRows : public QObject {
    Q_OBJECT
    TDbcReadResult FDb;
    const TMessage& Message(const QString& name) const {
        for (const TMessage& m : FDb.Database->Messages)
            if (m.Name == name)
                return m;
        qFatal("no message %s", qPrintable(name));
    }
    const TSignal& Signal(const TMessage& m, const QString& name) const {
        return m.Signals[std::size_t(m.SignalIndex(name))];
    }

private slots:
    void initTestCase() {
        FDb = ReadDbc(QByteArrayView(Dbc), QStringLiteral("test.dbc"));
        QVERIFY(FDb.Database);
        QVERIFY(!FDb.HasErrors());
    }

    void rowFromStartValues_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<uint32_t>("id");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<uint32_t>("interval");
        QTest::addColumn<QByteArray>("data");
        // Mode 1 selects Speed (raw 500); Temp shares its bits but is not selected.
        QTest::newRow("multiplexed") << "Ctrl" << 291u << 8 << false << 20u << QByteArray("01f4010000000000");
        // No start values: 0 brought into the range, 20 % (raw 20) and -2 (raw 0xfe).
        QTest::newRow("extended") << "Ext" << 0x400u << 2 << false << 0u << QByteArray("14fe000000000000");
        // A message of twelve bytes is a CAN FD row (code 9); a cycle
        // time beyond the list's limit is cut to what a row holds.
        QTest::newRow("limits") << "Short" << 292u << 9 << true << 60000u << QByteArray("1234000000000000");
    }
    void rowFromStartValues() {
        QFETCH(QString, message);
        const TSendeNachricht row = RowForMessage(Message(message));
        QTEST(row.Id, "id");
        QTEST(int(row.Dlc), "dlc");
        QTEST(row.Fd(), "fd");
        QTEST(row.Interval, "interval");
        QTEST(Hex(row.Data), "data");
        QCOMPARE(row.Flags, uint8_t(0)); // sending stays the user's choice
    }

    // An edited multiplexor decides which edits are written; the bits of
    // signals not written stay, even where a written one overlaps them.
    void editsFollowTheMultiplexor_data() {
        QTest::addColumn<double>("mode");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::vector<int>>("carried");
        QTest::newRow("mode 1: speed") << 1.0 << QByteArray("a17bf000000000cd") << std::vector<int>{0, 1, 3};
        QTest::newRow("mode 2: temperature")
            << 2.0 << QByteArray("a2fff000000000cd") << std::vector<int>{0, 2, 3};
        QTest::newRow("mode 3: neither") << 3.0 << QByteArray("a300f000000000cd") << std::vector<int>{0, 3};
    }
    void editsFollowTheMultiplexor() {
        QFETCH(double, mode);
        const TMessage& ctrl = Message("Ctrl");
        uint8_t data[8] = {0xAB, 0, 0xF0, 0, 0, 0, 0, 0xCD};
        const TSignalEditResult r = EncodeSignals(ctrl, {{2, -41.0}, {1, 12.3}, {0, mode}}, data, 8);
        QTEST(Hex(data), "data");
        QTEST(r.Carried, "carried");
        QVERIFY(r.Limited.empty());
        QCOMPARE(SelectedSignals(ctrl, data, 8), r.Carried);
    }

    // The editor's encoding: other bits stay, a value the bits cannot hold is
    // limited and said so.
    void encodesAndLimits_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<double>("phys");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<double>("stored");
        QTest::newRow("fits") << "Speed" << 12.3 << QByteArray("ab7bf000000000cd") << false << 12.3;
        QTest::newRow("rounds") << "Speed" << 12.34 << QByteArray("ab7bf000000000cd") << false << 12.3;
        QTest::newRow("too big for 12 bits")
            << "Speed" << 500.0 << QByteArray("abffff00000000cd") << true << 409.5;
        QTest::newRow("below 8 signed bits")
            << "Temp" << -200.0 << QByteArray("ab80f000000000cd") << true << -168.0;
        QTest::newRow("negative") << "Temp" << -41.0 << QByteArray("abfff000000000cd") << false << -41.0;
        QTest::newRow("motorola") << "Alive" << 9.0 << QByteArray("ab00f0000000009d") << false << 9.0;
        QTest::newRow("motorola too big")
            << "Alive" << 16.0 << QByteArray("ab00f000000000fd") << true << 15.0;
    }
    void encodesAndLimits() {
        QFETCH(QString, signal);
        QFETCH(double, phys);
        QFETCH(bool, limited);
        const TMessage& ctrl = Message("Ctrl");
        const int index = ctrl.SignalIndex(signal);
        uint8_t data[8] = {0xAB, 0, 0xF0, 0, 0, 0, 0, 0xCD};
        data[0] = index == 2 ? 2 : 1; // the multiplexor selects the signal
        const TSignalEditResult r = EncodeSignals(ctrl, {{index, phys}}, data, 8);
        data[0] = 0xAB;
        QTEST(Hex(data), "data");
        QCOMPARE(r.Limited, limited ? std::vector<int>{index} : std::vector<int>{});
        QTEST(PhysicalIn(ctrl.Signals[std::size_t(index)], data, 8), "stored");
    }

    // A counter field counts the database's own bits: for every integer
    // signal of the shared databases (classic and CAN FD, in the message's
    // own length) one step after raw r reads r + 1, the largest value wraps
    // to 0, and no other bit moves.
    void counterFollowsTheDatabaseLayout() {
        int checked = 0, beyondByte8 = 0;
        for (const QString& folder : {SignalCorpus::Folder(), SignalCorpus::FdFolder()})
            for (const QString& name : SignalCorpus::Databases(folder)) {
                const TDbcReadResult db = ReadDbcFile(SignalCorpus::DatabasePath(name, folder));
                QVERIFY2(db.Database, qPrintable(name));
                for (const TMessage& m : db.Database->Messages)
                    for (const TSignal& s : m.Signals) {
                        const int length = std::max<int>(m.Dlc, 8);
                        if (!CanCount(s, length))
                            continue;
                        beyondByte8 += s.Layout.BytesNeeded > 8;
                        const uint64_t mask = s.Length == 64 ? ~uint64_t(0) : (uint64_t(1) << s.Length) - 1;
                        for (const uint64_t raw : {uint64_t(0), uint64_t(5) & mask, mask}) {
                            uint8_t data[64];
                            for (int k = 0; k < 64; ++k)
                                data[k] = uint8_t(0x5A ^ (k * 0x3D));
                            InsertRaw(s, raw, data);
                            uint8_t expected[64];
                            std::memcpy(expected, data, 64);
                            InsertRaw(s, (raw + 1) & mask, expected);
                            IncrementCounterField(data, length, CounterFieldOf(s));
                            const QString at = name + QLatin1Char(' ') + m.Name + QLatin1Char('.') + s.Name;
                            QVERIFY2(QByteArray((const char*)data, 64) ==
                                         QByteArray((const char*)expected, 64),
                                     qPrintable(at));
                            ++checked;
                        }
                    }
            }
        QVERIFY(checked > 1000);
        QVERIFY(beyondByte8 > 100);
    }

    void floatSignalsDoNotCount() {
        const TDbcReadResult db = ReadDbc(QByteArrayView("VERSION \"\"\nBS_:\nBU_: E\nBO_ 1 F: 8 E\n"
                                                         " SG_ V : 0|32@1- (1,0) [0|0] \"\" E\n"
                                                         "SIG_VALTYPE_ 1 V : 1;\n"),
                                          QStringLiteral("f.dbc"));
        QVERIFY(db.Database);
        QVERIFY(!CanCount(db.Database->Messages[0].Signals[0], 8));
        QVERIFY(CanCount(Signal(Message("Ctrl"), "Alive"), 8));
    }
};

QTEST_APPLESS_MAIN(TstSignalRows)
#include "tst_signal_rows.moc"
