// The keys of brellapi.ini that set up a real bus.
#include "brellapi/realbus/BusSettings.h"

#include <QTest>

using namespace realbus;

class TestBusSettings : public QObject {
    Q_OBJECT

private slots:
    void readsKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("problem"); // part of it; empty: none
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("device");
        QTest::addColumn<uint>("baud");
        QTest::addColumn<bool>("stamps");
        QTest::newRow("interface") << "interface"
                                   << "can1" << true << ""
                                   << "can1"
                                   << "" << 115200u << false;
        QTest::newRow("device") << "device"
                                << "/dev/ttyUSB3" << true << ""
                                << ""
                                << "/dev/ttyUSB3" << 115200u << false;
        QTest::newRow("baud") << "serialbaud"
                              << "921600" << true << ""
                              << ""
                              << "" << 921600u << false;
        QTest::newRow("baud not a number") << "serialbaud"
                                           << "fast" << true << "SerialBaud=„fast“"
                                           << ""
                                           << "" << 115200u << false;
        QTest::newRow("baud not offered") << "serialbaud"
                                          << "12345" << true << "keine unterstützte Baudrate"
                                          << ""
                                          << "" << 115200u << false;
        QTest::newRow("baud hexadecimal") << "serialbaud"
                                          << "0x1C200" << true << "keine unterstützte"
                                          << ""
                                          << "" << 115200u << false;
        QTest::newRow("baud far too long") << "serialbaud" << QString(40, '9') << true << "keine unterstützte"
                                           << ""
                                           << "" << 115200u << false;
        QTest::newRow("time stamps on") << "devicetimestamps"
                                        << "1" << true << ""
                                        << ""
                                        << "" << 115200u << true;
        QTest::newRow("time stamps odd") << "devicetimestamps"
                                         << "yes" << true << "weder 0 noch 1"
                                         << ""
                                         << "" << 115200u << false;
        QTest::newRow("another key") << "replayfile"
                                     << "x.log" << false << ""
                                     << ""
                                     << "" << 115200u << false;
    }

    void readsKeys() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, known);
        QFETCH(QString, problem);
        BusSettings s;
        std::string text;
        QCOMPARE(ReadBusKey(key.toStdString(), value.toStdString(), s, text), known);
        if (problem.isEmpty())
            QVERIFY2(text.empty(), text.c_str());
        else
            QVERIFY2(QString::fromStdString(text).contains(problem), text.c_str());
        QTEST(QString::fromStdString(s.InterfaceName), "interfaceName");
        QTEST(QString::fromStdString(s.Device), "device");
        QTEST(uint(s.SerialBaud), "baud");
        QTEST(s.DeviceTimeStamps, "stamps");
    }

    void namesWhatIsMissing() {
        BusSettings s;
        QCOMPARE(MissingBusKey(BusKind::SocketCan, s), std::string("Source=socketcan ohne Interface"));
        QCOMPARE(MissingBusKey(BusKind::Slcan, s), std::string("Source=slcan ohne Device"));
        s.InterfaceName = "can0";
        s.Device = "/dev/ttyACM0";
        QVERIFY(MissingBusKey(BusKind::SocketCan, s).empty());
        QVERIFY(MissingBusKey(BusKind::Slcan, s).empty());
    }

    void offersTheMachinesInterfaces() {
        const auto found = SocketCanAdapters({"can0", "verylongcanname"}, 9);
        QCOMPARE(found.size(), std::size_t(2));
        QCOMPARE(found[0].Serial, std::string("can0"));
        QCOMPARE(found[0].Description, std::string("SocketCAN can0"));
        QCOMPARE(found[1].Serial, std::string("verylongc"));
        QCOMPARE(found[1].InterfaceName, std::string("verylongcanname"));
    }
};

QTEST_GUILESS_MAIN(TestBusSettings)
#include "tst_bus_settings.moc"
