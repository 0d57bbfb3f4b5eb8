// The real application under its own Xvfb on a serial-line adapter (the
// simulated device on a pseudo-terminal): frames from the device reach the
// receive list and a value display, and a frame sent from the send list
// reaches the device.

#include "tests/support/AppUnderXvfb.h"
#include "tests/support/SlcanDevice.h"

#include <QTest>

namespace {
// Receive list top left, value display beside it, send list below; 500 kBit/s, sending allowed.
const char* const Settings =
    "[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
    "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
    "[MDIFormular0]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=0\r\nBreite=640\r\nHoehe=300\r\n"
    "[MDIFormular1]\r\nTyp=TWertAnzeigeForm\r\nXPos=700\r\nYPos=0\r\nBreite=285\r\nHoehe=90\r\n"
    "Name=Drehzahl\r\nNachrichtenID=192\r\nTerm=(d0 << 8) + d1\r\nEinheit=U/min\r\n"
    "[MDIFormular2]\r\nTyp=TSendenForm\r\nXPos=0\r\nYPos=340\r\nBreite=720\r\nHoehe=260\r\n";
} // namespace

class TestSlcanEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void receivesAndSendsThroughASerialLineAdapter();
};

void TestSlcanEndToEnd::receivesAndSendsThroughASerialLineAdapter() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TSlcanDevice device; // outlives the application's use of it
    QVERIFY(device.Ok());
    TAppUnderXvfb run;
    // The library beside the copied application reads this adapter list.
    QFile adapters(run.FilePath("brellapi.ini"));
    QVERIFY(adapters.open(QIODevice::WriteOnly));
    adapters.write("[Adapter1]\nSerial=USBCAN1\nDescription=USB-CAN seriell\nSource=slcan\nDevice=" +
                   QByteArray::fromStdString(device.SlavePath()) + "\n");
    adapters.close();
    const QString error = run.Start(Settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int left = run.Geometry().left(), top = run.Geometry().top();

    // Below menu and tool bar: the receive list's rows, the value display's digits.
    const QRect receiveRows(left + 2, top + 160, 470, 80);
    const QRect valueDisplay(left + 710, top + 100, 270, 60);
    QImage rowsBefore, valueBefore;
    QVERIFY(PollFor(
        [&] {
            rowsBefore = run.Shot(receiveRows);
            valueBefore = run.Shot(valueDisplay);
            return !rowsBefore.isNull() && !valueBefore.isNull();
        },
        10000));

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
    QVERIFY2(device.WaitFor([&] { return device.ChannelState() == TSlcanDevice::Channel::Normal; }, 10000),
             "the application did not open the device's channel");
    QCOMPARE(device.SpeedIndex(), 6);

    uint16_t rpm = 800;
    auto sendSome = [&] {
        rpm = static_cast<uint16_t>(rpm >= 3600 ? 800 : rpm + 37);
        device.Send(TCanMsg{0x0C0, 2, {static_cast<uint8_t>(rpm >> 8), static_cast<uint8_t>(rpm)}, 0, 0});
        device.Send(TCanMsg{0x18FF0100, 3 | CanMsgExtended, {1, 2, 3}, 0, 0});
    };
    QVERIFY2(PollFor(
                 [&] {
                     sendSome();
                     return run.Shot(receiveRows) != rowsBefore;
                 },
                 15000),
             "the receive list shows nothing");
    QVERIFY2(PollFor(
                 [&] {
                     sendSome();
                     return run.Shot(valueDisplay) != valueBefore;
                 },
                 15000),
             "the value display shows nothing");

    // The send list's one row as it opens (identifier 0, no data): its
    // "Senden" button, the last column.
    QVERIFY(device.Received().empty());
    run.Run("xdotool", {"mousemove", QString::number(left + 510), QString::number(top + 512), "click", "1"});
    QVERIFY2(device.WaitFor([&] { return !device.Received().empty(); }, 10000),
             "the frame from the send list did not reach the device");
    const TCanMsg sent = device.Received().front();
    QCOMPARE(sent.Id, 0u);
    QCOMPARE(sent.Flags, 0u);
}

QTEST_GUILESS_MAIN(TestSlcanEndToEnd)
#include "tst_slcan_e2e.moc"
