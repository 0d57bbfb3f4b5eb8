// The strings, words and tables the driver component hands to the adapter
// library.
#include "can/BrellCanDrv.h"

#include <QTest>

// Each slot works on a fresh TBrellCAN with no library loaded, so the builders are checked purely
// as functions of the settings. Expected strings are compared byte for byte, which pins the order
// of the parts as well as their values.
class TestBrellCanStrings : public QObject {
    Q_OBJECT

private slots:
    void defaults() {
        TBrellCAN c;
        QCOMPARE(c.BuildInitString(), QByteArray("CanRxDMode=1;CanRxDFifoSize=4096;CanTxDFifoSize=255;"
                                                 "CanRxDBufferSize=50;ComDrvType=1"));
        QCOMPARE(c.BuildOptionsString(), QByteArray("AutoConnect=1;AutoReopen=1"));
        // The open string is empty because neither a serial number nor an extra part is set,
        // although the default interface is USB (ComDrvType=1).
        QCOMPARE(c.BuildOpenString(), QByteArray());
        QCOMPARE(c.CanSpeed(), CAN_125K_BIT);
        QCOMPARE(c.BaudRate(), SER_921k6_BAUD);
        QVERIFY(c.EventMasks().IsEmpty());
        QVERIFY(!c.IsLoaded());
    }

    // The main window's instance.
    void mainWindowValues() {
        TBrellCAN c;
        c.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
        c.SetPnPEnable(false);
        c.SetRxDFifoSize(10000);
        c.SetOpenStr("TimeStampMode=4");
        c.SetDeviceSnr("SIM00001");
        QCOMPARE(
            c.BuildInitString(),
            QByteArray(
                "CanRxDMode=1;CanRxDFifoSize=10000;CanTxDFifoSize=255;CanRxDBufferSize=50;ComDrvType=1"));
        // SetPnPEnable(false) also removes AutoReopen from the string instead of writing it as 0.
        QCOMPARE(c.BuildOptionsString(), QByteArray("AutoConnect=0"));
        QCOMPARE(c.BuildOpenString(), QByteArray("Snr=SIM00001;TimeStampMode=4"));
        // The two events are bits 1 and 3, so the low byte is 0x0A; the high byte holds the other
        // two of the four bits, 0x05.
        QCOMPARE(EventMaskWord(c.EventMasks()), uint16_t(0x050A));
    }

    void initString_data() {
        QTest::addColumn<int>("bufferSize");
        QTest::addColumn<QString>("cfgFile");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<uint32_t>("logFlags");
        QTest::addColumn<int>("interfaceType");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QByteArray>("expected");
        // A buffer size of 0 changes two parts: CanRxDBufferSize disappears and CanRxDMode turns
        // from 1 to 0.
        QTest::newRow("buffer 0 carries no buffer size")
            << 0 << ""
            << "" << 0u << int(INTERFACE_USB) << ""
            << QByteArray("CanRxDMode=0;CanRxDFifoSize=4096;CanTxDFifoSize=255;ComDrvType=1");
        // Flags are written in decimal, so 0x81 becomes 129. The extra text comes last, after
        // ComDrvType.
        QTest::newRow("all parts in order")
            << 7 << "a.cfg"
            << "x.log" << 0x81u << int(INTERFACE_SERIEL) << "Foo=1"
            << QByteArray(
                   "CanRxDMode=1;CanRxDFifoSize=4096;CanTxDFifoSize=255;CanRxDBufferSize=7;CfgFile=a.cfg;"
                   "LogFile=x.log;LogFlags=129;ComDrvType=0;Foo=1");
        // With an empty log file name the flags are left out even though all of them are set.
        QTest::newRow("log flags only with a log file")
            << 50 << ""
            << "" << 0xFFu << int(INTERFACE_USB) << ""
            << QByteArray(
                   "CanRxDMode=1;CanRxDFifoSize=4096;CanTxDFifoSize=255;CanRxDBufferSize=50;ComDrvType=1");
        QTest::newRow("all log flags") << 50 << ""
                                       << "l" << 0xFFu << int(INTERFACE_USB) << ""
                                       << QByteArray("CanRxDMode=1;CanRxDFifoSize=4096;CanTxDFifoSize=255;"
                                                     "CanRxDBufferSize=50;LogFile=l;LogFlags=255;"
                                                     "ComDrvType=1");
    }

    void initString() {
        QFETCH(int, bufferSize);
        QFETCH(QString, cfgFile);
        QFETCH(QString, logFile);
        QFETCH(uint32_t, logFlags);
        QFETCH(int, interfaceType);
        QFETCH(QString, extra);
        QFETCH(QByteArray, expected);
        TBrellCAN c;
        // Sizes and enums travel through the table as int and are cast back to the setter's type
        // here.
        c.SetCanRxDBufferSize(static_cast<uint16_t>(bufferSize));
        c.SetCfgFile(cfgFile);
        c.SetLogFile(logFile);
        c.SetLogFlags(TLogFlags::FromBits(logFlags));
        c.SetInterfaceType(static_cast<TInterfaceType>(interfaceType));
        c.SetInitParameterStr(extra);
        QCOMPARE(c.BuildInitString(), expected);
    }

    void optionsString_data() {
        QTest::addColumn<bool>("pnp");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QByteArray>("expected");
        // Reopen is true in this row, yet the result ends after AutoConnect=0.
        QTest::newRow("pnp off ignores reopen") << false << true << "" << QByteArray("AutoConnect=0");
        QTest::newRow("pnp and reopen") << true << true << "" << QByteArray("AutoConnect=1;AutoReopen=1");
        // Reopen off leaves its part out rather than writing AutoReopen=0, and the extra text
        // follows directly.
        QTest::newRow("pnp only") << true << false << "X=2" << QByteArray("AutoConnect=1;X=2");
    }

    void optionsString() {
        QFETCH(bool, pnp);
        QFETCH(bool, reopen);
        QFETCH(QString, extra);
        QFETCH(QByteArray, expected);
        TBrellCAN c;
        c.SetPnPEnable(pnp);
        c.SetAutoReOpen(reopen);
        c.SetOptionsStr(extra);
        QCOMPARE(c.BuildOptionsString(), expected);
    }

    void openString_data() {
        QTest::addColumn<int>("interfaceType");
        QTest::addColumn<QString>("snr");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QByteArray>("expected");
        // Port=3 and the baud rate come from the fixed calls in openString(), not from the table.
        // The serial number given here must not show up in the result.
        QTest::newRow("serial port carries no serial number") << int(INTERFACE_SERIEL) << "SIM00001"
                                                              << "" << QByteArray("Port=3;BaudRate=115200");
        QTest::newRow("serial port with extra") << int(INTERFACE_SERIEL) << ""
                                                << "A=1" << QByteArray("Port=3;BaudRate=115200;A=1");
        // The separator precedes the extra text even when no serial number stands before it. With
        // both parts empty the string stays empty, as defaults() checks.
        QTest::newRow("usb without serial number starts with ;")
            << int(INTERFACE_USB) << ""
            << "TimeStampMode=4" << QByteArray(";TimeStampMode=4");
        QTest::newRow("usb serial only") << int(INTERFACE_USB) << "ABC"
                                         << "" << QByteArray("Snr=ABC");
    }

    void openString() {
        QFETCH(int, interfaceType);
        QFETCH(QString, snr);
        QFETCH(QString, extra);
        QFETCH(QByteArray, expected);
        TBrellCAN c;
        c.SetInterfaceType(static_cast<TInterfaceType>(interfaceType));
        // Port and baud rate are set for the USB rows too, which shows that they do not leak into
        // a USB open string.
        c.SetPort(3);
        c.SetBaudRate(SER_115k2_BAUD);
        c.SetDeviceSnr(snr);
        c.SetOpenStr(extra);
        QCOMPARE(c.BuildOpenString(), expected);
    }

    void eventMaskWord_data() {
        QTest::addColumn<uint32_t>("set");
        QTest::addColumn<uint16_t>("word");
        // No event selected puts all four bits into the high byte. Each of the four events thus
        // appears in exactly one half of the word.
        QTest::newRow("empty") << 0u << uint16_t(0x0F00);
        QTest::newRow("main window") << ((1u << STATUS_CHANGE_EVENT) | (1u << RX_MESSAGES_EVENT))
                                     << uint16_t(0x050A);
        QTest::newRow("all") << 0x0Fu << uint16_t(0x000F);
        // Bit 0 is selected, so the low byte is 0x01 and the high byte is 0x0F without that bit,
        // 0x0E.
        QTest::newRow("pnp only") << (1u << PNP_CHANGE_EVENT) << uint16_t(0x0E01);
        QTest::newRow("rx filter only") << (1u << RX_FILTER_MESSAGES_EVENT) << uint16_t(0x0B04);
    }

    void eventMaskWord() {
        QFETCH(uint32_t, set);
        QFETCH(uint16_t, word);
        QCOMPARE(EventMaskWord(TEventMasks::FromBits(set)), word);
    }

    void tables() {
        // The enum value is the index: the enum has to run from 0 without holes, in this order,
        // and the array needs an entry for each value up to CAN_1M_BIT. A value inserted in the
        // middle shifts all later ones.
        const uint16_t kbits[] = {10, 20, 50, 100, 125, 250, 500, 800, 1000};
        for (int i = 0; i <= CAN_1M_BIT; ++i)
            QCOMPARE(CanSpeedKBits(static_cast<TCanSpeed>(i)), kbits[i]);
        // The same holds here: 17 entries for the values 0 up to SER_1000k_BAUD.
        const uint32_t baud[] = {4800,   9600,   10400,  14400,  19200,  28800,  38400,  57600,  115200,
                                 125000, 153600, 230400, 250000, 460800, 500000, 921600, 1000000};
        for (int i = 0; i <= SER_1000k_BAUD; ++i)
            QCOMPARE(SerialBaudRateValue(static_cast<TSerialBaudRate>(i)), baud[i]);
    }

    // Without a library the wrappers report -1 and do nothing.
    void wrappersWhileUnloaded() {
        TBrellCAN c;
        // The zeroed message is a valid argument, so the -1 from SendMessages is due to the
        // unloaded library and not to a bad pointer or count.
        TCanMsg m{};
        QCOMPARE(c.CloseAdapter(), -1);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), -1);
        QCOMPARE(c.SendMessages(0, &m, 1), -1);
        c.SetCanSpeed(CAN_1M_BIT); // applies nothing, keeps the value
        QCOMPARE(c.CanSpeed(), CAN_1M_BIT);
        // Stopping without a loaded library has to return normally and leave the object unloaded.
        c.StopDriver();
        QVERIFY(!c.IsLoaded());
    }
};

// No display is needed. The moc include that follows is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBrellCanStrings)
#include "tst_brellcan_strings.moc"
