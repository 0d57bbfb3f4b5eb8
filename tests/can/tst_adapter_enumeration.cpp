// The adapter enumeration asks the adapter library for its adapters.
#include "app/core/FTDI.h"

#include "CanTestSupport.h"

#include <QTest>

class TestAdapterEnumeration : public QObject {
    Q_OBJECT

private slots:
    void listsSimulatedAdapters_data() {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("descriptions");
        QTest::newRow("no file: the default adapter")
            << QByteArray() << QStringList{"SIM00001"} << QStringList{"Brell-CAN Simulator"};
        QTest::newRow("file without adapters")
            << QByteArray("[Other]\nSerial=X\n") << QStringList{} << QStringList{};
        QTest::newRow("a real adapter is listed as configured")
            << QByteArray(
                   "[Adapter1]\nSerial=SL1\nDescription=USB-CAN seriell\nSource=slcan\nDevice=/dev/ttyQ\n")
            << QStringList{"SL1"} << QStringList{"USB-CAN seriell"};
        // The serial of 12 characters comes back as its first 9, the description of 70 as 64. The
        // second section shows that a lower-case section name and blanks around key and value are
        // accepted, and that a missing Description gives the default text.
        QTest::newRow("two adapters, long texts cut")
            << QByteArray("[Adapter1]\nSerial=ABCDEFGHIJKL\nDescription=" + QByteArray(70, 'd') +
                          "\n[adapter2]\n serial = B2 \n")
            << QStringList{"ABCDEFGHI", "B2"} << QStringList{QString(64, 'd'), "Brell-CAN Simulator"};
    }

    void listsSimulatedAdapters() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, serials);
        QFETCH(QStringList, descriptions);
        // A copy of the library of its own, which reads the brellapi.ini beside it.
        SimConfigDir dir;
        // Only a null array, as in the first row, means no file; an empty but non-null one would
        // still be written.
        if (!ini.isNull())
            dir.Ini(ini);
        const QString library = dir.Path() + "/libbrellapi.so";
        QVERIFY(QFile::copy(StandInLibraryPath(), library));
        auto e = CreateAdapterEnumeration(library);
        // No row expects 99, so a call that returns true without setting its result is noticed.
        uint32_t count = 99, infoCount = 99;
        QVERIFY(e->DeviceCount(count));
        QVERIFY(e->CreateDeviceInfoList(infoCount));
        QCOMPARE(count, uint32_t(serials.size()));
        QCOMPARE(infoCount, count);
        QVector<TAdapterInfo> list;
        QVERIFY(e->GetDeviceInfoList(list));
        QCOMPARE(list.size(), serials.size());
        for (int i = 0; i < serials.size(); ++i) {
            QString serial;
            QVERIFY(e->SerialNumber(uint32_t(i), serial));
            QCOMPARE(serial, serials[i]);
            QCOMPARE(list[i].SerialNumber, serials[i]);
            QCOMPARE(list[i].Description, descriptions[i]);
        }
        QString none;
        // The first index past the end must fail: 2 with two adapters, 0 when the file lists none.
        QVERIFY(!e->SerialNumber(uint32_t(serials.size()), none));
    }

    void failsWithoutALibrary() {
        for (const QString& path : {QString(), QString("/nonexistent/libbrellapi.so")}) {
            auto e = CreateAdapterEnumeration(path);
            uint32_t count = 0;
            QVector<TAdapterInfo> list;
            QString serial;
            QVERIFY(!e->DeviceCount(count));
            QVERIFY(!e->CreateDeviceInfoList(count));
            QVERIFY(!e->GetDeviceInfoList(list));
            QVERIFY(!e->SerialNumber(0, serial));
        }
    }
};

QTEST_GUILESS_MAIN(TestAdapterEnumeration)
#include "tst_adapter_enumeration.moc"
