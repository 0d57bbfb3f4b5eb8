// Send-list rows from a database: a new row's bytes from start values, a
// signal written into the bytes with its limits, a signal as a counter.
#include "signals/core/DbcReader.h"
#include "signals/core/SignalCodec.h"
#include "traffic/core/SignalRows.h"

#include <QTest>

namespace {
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
BA_DEF_ SG_ "GenSigStartValue" INT 0 100000;
BA_DEF_ BO_ "GenMsgCycleTime" INT 0 10000;
BA_ "GenMsgCycleTime" BO_ 291 20;
BA_ "GenSigStartValue" SG_ 291 Mode 1;
BA_ "GenSigStartValue" SG_ 291 Speed 500;
)";

QByteArray Bytes(const uint8_t* data) {
    return QByteArray(reinterpret_cast<const char*>(data), 8).toHex();
}
} // namespace

class TstSignalRows : public QObject {
    Q_OBJECT
    TDbcReadResult FDb;
    const TMessage* Message(const char* name) {
        for (const TMessage& m : FDb.Database->Messages)
            if (m.Name == QLatin1String(name))
                return &m;
        return nullptr;
    }

private slots:
    void initTestCase() {
        FDb = ReadDbc(QByteArrayView(Dbc), QStringLiteral("test.dbc"));
        QVERIFY(FDb.Database);
        QVERIFY(!FDb.HasErrors());
    }

    void rowFromStartValues() {
        const TMessage* ctrl = Message("Ctrl");
        QVERIFY(ctrl);
        const TSendeNachricht row = RowForMessage(*ctrl);
        QCOMPARE(row.Id, 291u);
        QCOMPARE(int(row.Dlc), 8);
        QCOMPARE(row.Interval, 20u);
        // Mode 1 selects Speed (raw 500); Temp is not selected; Alive 0.
        QCOMPARE(Bytes(row.Data), QByteArray("01f4010000000000"));

        const TMessage* ext = Message("Ext");
        QVERIFY(ext);
        QVERIFY(ext->Extended);
        const TSendeNachricht extRow = RowForMessage(*ext);
        QCOMPARE(extRow.Id, 0x400u);
        QCOMPARE(extRow.Interval, 0u);
        QCOMPARE(Bytes(extRow.Data), QByteArray("1400000000000000")); // 0 brought into [20, 100]
    }

    void encodingLimitsAndKeepsOtherBits() {
        const TMessage* ctrl = Message("Ctrl");
        const TSignal& speed = ctrl->Signals[std::size_t(ctrl->SignalIndex(u"Speed"))];
        uint8_t data[8] = {0xAB, 0, 0xF0, 0, 0, 0, 0, 0xCD};
        QVERIFY(!EncodeSignal(speed, 12.3, data));
        QCOMPARE(Bytes(data), QByteArray("ab7bf000000000cd"));
        QVERIFY(EncodeSignal(speed, 500.0, data)); // 5000 does not fit 12 bits
        QCOMPARE(Bytes(data), QByteArray("abffff00000000cd"));
        QCOMPARE(PhysicalOf(speed, ExtractRaw(speed, data)), 409.5);
        const TSignal& temp = ctrl->Signals[std::size_t(ctrl->SignalIndex(u"Temp"))];
        QVERIFY(EncodeSignal(temp, -200.0, data)); // below what 8 signed bits hold
        QCOMPARE(PhysicalOf(temp, ExtractRaw(temp, data)), -168.0);
    }

    void counterFieldOfABigEndianSignal() {
        const TMessage* ctrl = Message("Ctrl");
        const TSignal& alive = ctrl->Signals[std::size_t(ctrl->SignalIndex(u"Alive"))];
        const TCounterField field = CounterFieldOf(alive);
        uint8_t data[8] = {0, 0, 0, 0, 0, 0, 0, 0xE5};
        IncrementCounterField(data, field);
        QCOMPARE(ExtractRaw(alive, data), 15u);
        IncrementCounterField(data, field);
        QCOMPARE(ExtractRaw(alive, data), 0u); // wraps at four bits
        QCOMPARE(int(data[7]), 0x05);          // the low nibble stays
    }
};

QTEST_APPLESS_MAIN(TstSignalRows)
#include "tst_signal_rows.moc"
