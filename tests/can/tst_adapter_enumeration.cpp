// The adapter enumeration lists the stand-in library's simulated adapters.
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
        QTest::newRow("two adapters, long texts cut")
            << QByteArray("[Adapter1]\nSerial=ABCDEFGHIJKL\nDescription=" + QByteArray(70, 'd') +
                          "\n[adapter2]\n serial = B2 \n")
            << QStringList{"ABCDEFGHI", "B2"} << QStringList{QString(64, 'd'), "Brell-CAN Simulator"};
    }

    void listsSimulatedAdapters() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, serials);
        QFETCH(QStringList, descriptions);
        SimConfigDir dir;
        if (!ini.isNull())
            dir.Ini(ini);
        auto e = CreateAdapterEnumeration(dir.Path());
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
        QVERIFY(!e->SerialNumber(uint32_t(serials.size()), none));
    }
};

QTEST_GUILESS_MAIN(TestAdapterEnumeration)
#include "tst_adapter_enumeration.moc"
