// The shared signal picker: what it lists, how typing filters, what it
// returns through the dialogs seam.
#include "signals/SignalPicker.h"
#include "tests/support/SmallDbc.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class TstSignalPicker : public QObject {
    Q_OBJECT
private slots:
    // Numbers as the application shows them in German.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void listsEverySignalWithUnitRangeAndComment() {
        TDatabaseSet set;
        LoadSmallDbc(set);
        // A second file with the same identifiers: its messages are not the ones decoded, not listed.
        TDbcReadResult again = ReadDbc(QByteArrayView(SmallDbcText()), QStringLiteral("again.dbc"));
        std::vector<TDiagnostic> clashes;
        set.Add(again.Database, clashes);
        TSignalPicker picker(set);
        QCOMPARE(picker.ShownCount(), 4);
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColSignal), QStringLiteral("EngineRPM"));
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColMessage), QStringLiteral("EngineData"));
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColId), QStringLiteral("0x0C9"));
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColUnit), QStringLiteral("rpm"));
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColRange), QStringLiteral("0,00 .. 16383,75"));
        {
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            const TSignalPicker english(set);
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            QCOMPARE(english.ShownText(0, TSignalPicker::ColRange), QStringLiteral("0.00 .. 16383.75"));
        }
        QCOMPARE(picker.ShownText(0, TSignalPicker::ColComment), QStringLiteral("Crankshaft speed"));
        QCOMPARE(picker.ShownText(3, TSignalPicker::ColId), QStringLiteral("0x18FEF100 x"));
        QVERIFY(picker.OkButton()->isEnabled()); // the first row is chosen
    }

    void filterAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        const QStringList engine = {"EngineRPM", "Gear", "CoolantTemp"};
        QTest::newRow("signal name, any case") << "rpm" << QStringList{"EngineRPM"};
        QTest::newRow("message name") << "enginedata" << engine;
        QTest::newRow("hex identifier") << "0C9" << engine;
        QTest::newRow("hex with 0x") << "0x0c9" << engine;
        QTest::newRow("hex as the list shows it") << "$0C9" << engine;
        QTest::newRow("decimal identifier") << "201" << engine;
        QTest::newRow("extended identifier") << "18FEF100" << QStringList{"Odometer"};
        QTest::newRow("every word must match") << "engine  temp" << QStringList{"CoolantTemp"};
        QTest::newRow("nothing") << "brake" << QStringList{};
        QTest::newRow("unit is no filter") << "degC" << QStringList{};
    }
    void filterAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        TDatabaseSet set;
        LoadSmallDbc(set);
        TSignalPicker picker(set);
        QTest::keyClicks(picker.FilterEdit(), typed);
        QStringList names;
        for (int r = 0; r < picker.ShownCount(); ++r)
            names << picker.ShownText(r, TSignalPicker::ColSignal);
        QCOMPARE(names, shown);
        QCOMPARE(picker.OkButton()->isEnabled(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(picker.Choice()->Signal, shown.first());
    }

    void returnsNamesThroughTheSeam() {
        TDatabaseSet set;
        LoadSmallDbc(set);
        int runs = 0;
        // The test answers as the dialogs seam would: type, step down, OK.
        auto choose = [&runs](QDialog& d) {
            ++runs;
            auto& picker = dynamic_cast<TSignalPicker&>(d);
            QTest::keyClicks(picker.FilterEdit(), "engine");
            QTest::keyClick(picker.FilterEdit(), Qt::Key_Down);
            return int(QDialog::Accepted);
        };
        const std::optional<TSignalChoice> chosen = PickSignal(set, nullptr, choose);
        QCOMPARE(runs, 1);
        QVERIFY(chosen);
        QCOMPARE(chosen->QualifiedName(), QStringLiteral("EngineData.Gear"));
        QCOMPARE(chosen->Id, EngineId);
        QVERIFY(!chosen->Extended);
        QVERIFY(set.FindSignal(chosen->QualifiedName()));

        // The bound signal is chosen at the start; cancel returns nothing.
        const auto keep = PickSignal(
            set, nullptr, [](QDialog&) { return int(QDialog::Accepted); }, QStringLiteral("Distance"),
            QStringLiteral("Odometer"));
        QCOMPARE(keep->QualifiedName(), QStringLiteral("Distance.Odometer"));
        QVERIFY(keep->Extended);
        QVERIFY(!PickSignal(set, nullptr, [](QDialog&) { return int(QDialog::Rejected); }));
        // No database loaded: an empty list says so, OK stays off.
        TSignalPicker empty((TDatabaseSet()));
        QCOMPARE(empty.ShownCount(), 0);
        QVERIFY(!empty.OkButton()->isEnabled());
    }

    // Return takes the row named as typed, in any case, even where the
    // filter also shows longer names before it; otherwise the first row.
    void exactNameIsPreferred_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("exact") << "VehicleSpeed"
                               << "Speed.VehicleSpeed";
        QTest::newRow("any case") << "vehiclespeed"
                                  << "Speed.VehicleSpeed";
        QTest::newRow("message and signal") << "Lkas.LKASVehicleSpeed"
                                            << "Lkas.LKASVehicleSpeed";
        QTest::newRow("blanks around") << " VehicleSpeed "
                                       << "Speed.VehicleSpeed";
        QTest::newRow("no such name: the first") << "Speed"
                                                 << "Lkas.LKASVehicleSpeed";
    }
    void exactNameIsPreferred() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        TDatabaseSet set;
        const TDbcReadResult read = ReadDbc(
            QByteArrayView("VERSION \"\"\n\nBU_: ECU\n\n"
                           "BO_ 100 Lkas: 8 ECU\n SG_ LKASVehicleSpeed : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                           "BO_ 200 Speed: 8 ECU\n SG_ VehicleSpeed : 0|8@1+ (1,0) [0|0] \"\" ECU\n"),
            QStringLiteral("speed.dbc"));
        std::vector<TDiagnostic> diagnostics;
        set.Add(read.Database, diagnostics);
        const auto result = PickSignal(set, nullptr, [&typed](QDialog& d) {
            auto& picker = dynamic_cast<TSignalPicker&>(d);
            d.show(); // Return reaches the default button of a dialog on screen
            QTest::keyClicks(picker.FilterEdit(), typed);
            QTest::keyClick(picker.FilterEdit(), Qt::Key_Return);
            return d.result();
        });
        QVERIFY(result);
        QCOMPARE(result->QualifiedName(), chosen);
    }

    // Where a window takes many, rows are ticked (space bar or the program),
    // ticks stay through filtering and come back in the order ticked;
    // without any tick the selected row is the choice. One choice has no
    // check boxes.
    void manyAtOnce() {
        TDatabaseSet set;
        LoadSmallDbc(set);
        const auto chosen = PickSignals(set, nullptr, [](QDialog& d) {
            auto& picker = dynamic_cast<TSignalPicker&>(d);
            d.show();
            QTest::keyClicks(picker.FilterEdit(), "engine");
            picker.SelectShown(2);
            picker.List()->setFocus();
            QTest::keyClick(picker.List(), Qt::Key_Space); // CoolantTemp
            picker.SetShownChecked(0, true);               // EngineRPM
            picker.FilterEdit()->clear();
            QTest::keyClicks(picker.FilterEdit(), "odo");
            if (picker.ShownChecked(0))
                return int(QDialog::Rejected);
            picker.SetShownChecked(0, true); // Odometer
            picker.FilterEdit()->setText("engine");
            if (!picker.ShownChecked(0) || picker.ShownChecked(1) || !picker.ShownChecked(2))
                return int(QDialog::Rejected);
            QTest::keyClick(picker.FilterEdit(), Qt::Key_Return);
            return d.result();
        });
        QStringList names;
        for (const TSignalChoice& c : chosen)
            names << c.QualifiedName();
        QCOMPARE(names, QStringList({"EngineData.CoolantTemp", "EngineData.EngineRPM", "Distance.Odometer"}));

        const auto selected = PickSignals(set, nullptr, [](QDialog& d) {
            QTest::keyClicks(dynamic_cast<TSignalPicker&>(d).FilterEdit(), "gear");
            return int(QDialog::Accepted);
        });
        QCOMPARE(selected.size(), std::size_t(1));
        QCOMPARE(selected[0].QualifiedName(), QStringLiteral("EngineData.Gear"));
        QVERIFY(PickSignals(set, nullptr, [](QDialog&) { return int(QDialog::Rejected); }).empty());

        TSignalPicker one(set);
        QVERIFY(!(one.List()->model()->flags(one.List()->model()->index(0, 0)) & Qt::ItemIsUserCheckable));
        one.SetShownChecked(0, true);
        QVERIFY(!one.ShownChecked(0));
    }
};

QTEST_MAIN(TstSignalPicker)
#include "tst_signal_picker.moc"
