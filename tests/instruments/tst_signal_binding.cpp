// The binding of an instrument to a database signal (Qt Core): resolving
// and the missing report, decoding, what choosing a signal suggests, and the
// text of a LED's signal key.

#include "../support/Records.h"
#include "../support/SignalFixtures.h"

#include "app/core/IniFile.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/SignalBinding.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

class TestSignalBinding : public QObject {
    Q_OBJECT

private slots:
    // Missing is reported once until the name changes or it resolved in
    // between; a changed set needs a new lookup before decoding.
    void resolveAndReport() {
        TDatabaseSet set;
        TSignalBinding binding;
        QVERIFY(!binding.NeedsResolve(set)); // not bound: nothing to look up
        binding.SetName(QStringLiteral("Extra.Zaehler"));
        QVERIFY(binding.NeedsResolve(set));
        QVERIFY(binding.Resolve(set));
        QVERIFY(!binding.Resolve(set));
        QVERIFY(!binding.IsResolved(set));

        LoadDbc(set, ExtraDbc, QStringLiteral("extra.dbc"));
        QVERIFY(binding.NeedsResolve(set));
        QVERIFY(!binding.Resolve(set));
        QVERIFY(binding.IsResolved(set));
        TSignalValue value;
        QVERIFY(binding.Decode(Message(0x400, {0x34, 0x12}), value));
        QCOMPARE(value.Phys, 4660.0);

        LoadDbc(set, MotorDbc, QStringLiteral("motor.dbc"));
        QVERIFY(!binding.IsResolved(set)); // pointers of before are not used
        QVERIFY(!binding.Resolve(set));
        QVERIFY(set.Remove(QStringLiteral("extra.dbc")));
        QVERIFY(binding.Resolve(set)); // gone again after it had resolved: said again
        binding.SetName(QStringLiteral("Motor.Nichts"));
        QVERIFY(binding.Resolve(set)); // another name: said for it
    }

    // What choosing a signal suggests: the database's range, else the bit
    // length's, widened to a round scale; the decimals the factor needs.
    void signalDefaults_data() {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("scaleMin");
        QTest::addColumn<int>("scaleMax");
        QTest::addColumn<int>("divisions");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("unit");
        QTest::newRow("database range, 0..63.75") << "Motor.Temp" << 0 << 70 << 7 << 2 << "degC";
        QTest::newRow("no range: the bit length's, 0..15") << "Motor.Gang" << 0 << 16 << 8 << 0 << "";
        QTest::newRow("one bit") << "Motor.Warnung" << 0 << 1 << 1 << 0 << "";
        QTest::newRow("factor 0.01 on 16 bits") << "Mux.Strom" << 0 << 700 << 7 << 2 << "A";
    }
    void signalDefaults() {
        QFETCH(QString, signal);
        TDatabaseSet set;
        LoadDbc(set, MotorDbc, QStringLiteral("motor.dbc"));
        const TSignalRef ref = set.FindSignal(signal);
        QVERIFY(ref);
        const TSignalDefaults d = SignalDefaultsOf(*ref.Message, ref.Signal);
        QCOMPARE(d.Reference, signal);
        QCOMPARE(d.Name, ref.Get().Name);
        QCOMPARE(d.CanID, ref.Message->Id);
        QTEST(d.ScaleMin, "scaleMin");
        QTEST(d.ScaleMax, "scaleMax");
        QTEST(d.Divisions, "divisions");
        QTEST(d.Decimals, "decimals");
        QTEST(d.Unit, "unit");
    }

    // A readable scale: outward to a round whole step, at most ten of them,
    // each main tick a round number, within 32 bits.
    void roundScale_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("divisions");
        QTest::newRow("14 bits, factor 1") << 0.0 << 16383.0 << 0 << 18000 << 9;
        QTest::newRow("16384 exactly") << 0.0 << 16384.0 << 0 << 18000 << 9;
        QTest::newRow("rpm 0..8000") << 0.0 << 8000.0 << 0 << 8000 << 8;
        QTest::newRow("percent") << 0.0 << 100.0 << 0 << 100 << 10;
        QTest::newRow("temperature -40..215") << -40.0 << 215.0 << -50 << 250 << 6;
        QTest::newRow("signed 12 bits") << -2047.0 << 2047.0 << -2500 << 2500 << 10;
        QTest::newRow("steps of 25") << 0.0 << 250.0 << 0 << 250 << 10;
        QTest::newRow("small fraction") << 0.0 << 0.3 << 0 << 1 << 1;
        QTest::newRow("empty range") << 5.0 << 5.0 << 5 << 6 << 1;
        QTest::newRow("reversed") << 100.0 << 0.0 << 0 << 100 << 10;
        QTest::newRow("float32 bit range") << -3.4e38 << 3.4e38 << -2000000000 << 2000000000 << 8;
        QTest::newRow("at the top of 32 bits")
            << 2147483647.0 << 2147483647.0 << 2147483646 << 2147483647 << 1;
        QTest::newRow("not a number") << std::nan("") << 1.0 << 0 << 1 << 1;
    }
    void roundScale() {
        QFETCH(double, low);
        QFETCH(double, high);
        const TRoundScale scale = RoundScale(low, high);
        QTEST(scale.Min, "min");
        QTEST(scale.Max, "max");
        QTEST(scale.Divisions, "divisions");
        QVERIFY(scale.SubDivisions >= 1);
        // Every main tick falls on a whole number.
        QCOMPARE((int64_t(scale.Max) - scale.Min) % scale.Divisions, int64_t(0));
    }

    void nearestInt32_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("half to even") << 2.5 << 2;
        QTest::newRow("negative") << -12.75 << -13;
        QTest::newRow("above the range") << 1e12 << INT32_MAX;
        QTest::newRow("below the range") << -1e12 << INT32_MIN;
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void nearestInt32() {
        QFETCH(double, value);
        QTEST(NearestInt32(value), "expected");
    }

    // The new keys go beside the old ones and come back; an unbound
    // instrument's save removes an old "Signal"; a file of before has none.
    void instrumentFileKeys() {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.qvm");
        {
            TIniFile file(path);
            TLedDefinitions leds(2);
            leds[0].Bezeichnung = QStringLiteral("A");
            leds[1].Signal = QStringLiteral("Motor.Gang");
            leds[1].SignalValue = 15;
            WriteLedDefinitions(file, leds);
            WriteInstrumentSignal(file, QStringLiteral("Motor.Temp"));
            QVERIFY(file.UpdateFile());
        }
        TIniFile file(path);
        QCOMPARE(file.ReadSectionValues("BitIndikator"),
                 QStringList({"Bit0=A;clBlack;0;0", "Bit1=;clBlack;0;0", "Signal1=Motor.Gang=15"}));
        const TLedDefinitions leds = ReadLedDefinitions(file);
        QCOMPARE(leds.size(), size_t(2));
        QVERIFY(leds[0].Signal.isEmpty() && !leds[0].SignalValue);
        QCOMPARE(LedSignalText(leds[1]), QStringLiteral("Motor.Gang=15"));
        QCOMPARE(ReadInstrumentSignal(file), QStringLiteral("Motor.Temp"));

        WriteInstrumentSignal(file, QString());
        WriteLedDefinitions(file, {leds[0]});
        QVERIFY(ReadInstrumentSignal(file).isEmpty());
        QCOMPARE(CountInstrumentFileValues(file), 1);
    }

    // The LED key's text: a 64-bit pattern survives as a signed number;
    // what does not read leaves the LED on its bit.
    void ledSignalText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("written"); // empty: unbound
        QTest::newRow("one bit") << "Motor.Warnung" << true << "Motor.Warnung";
        QTest::newRow("entry") << " Motor.Gang = 15 " << true << "Motor.Gang=15";
        QTest::newRow("negative entry") << "M.S=-2" << true << "M.S=-2";
        QTest::newRow("all 64 bits") << "M.S=18446744073709551615" << true << "M.S=-1";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("no dot") << "Warnung" << false << "";
        QTest::newRow("no signal") << "Motor." << false << "";
        QTest::newRow("blank in the name") << "Mo tor.X" << false << "";
        QTest::newRow("unreadable value") << "M.S=x" << false << "";
    }
    void ledSignalText() {
        QFETCH(QString, text);
        TLedDefinition led;
        led.Signal = QStringLiteral("Old.One");
        QTEST(LedSignalFromText(text, led), "readable");
        QTEST(LedSignalText(led), "written");
    }
};

QTEST_MAIN(TestSignalBinding)
#include "tst_signal_binding.moc"
