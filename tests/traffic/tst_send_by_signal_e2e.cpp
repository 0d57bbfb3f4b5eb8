// The real application under its own Xvfb on a serial-line adapter (the
// simulated device on a pseudo-terminal) with a CAN database loaded: a send
// list row added from the database and edited by signal reaches the device
// with the expected bytes, and its counter counts with each automatic send.

#include "tests/support/AppUnderXvfb.h"
#include "tests/support/SlcanDevice.h"

#include <QTest>

namespace {
const char* const Database = QUARVEL_SOURCE_DIR "/../shared/dbc/dbc/tesla_can.dbc";

constexpr int GeneralX = 498, GeneralY = 465; // the "General Auto Aktiv" check box

// The send list alone, below where the receive list would be; sending allowed.
QByteArray Settings() {
    return QByteArray("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
                      "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
                      "[MDIFormular0]\r\nTyp=TSendenForm\r\nXPos=0\r\nYPos=340\r\nBreite=720\r\nHoehe=260\r\n"
                      "[Datenbanken]\r\nDatei0=") +
           Database + "\r\n";
}

QString WindowNamed(const TAppUnderXvfb& run, const QString& name) {
    return QString::fromLatin1(run.Run("xdotool", {"search", "--onlyvisible", "--name", name}))
        .split('\n', Qt::SkipEmptyParts)
        .value(0);
}

std::vector<TCanMsg> FramesWithId(const TSlcanDevice& device, uint32_t id) {
    std::vector<TCanMsg> frames;
    for (const TCanMsg& m : device.Received())
        if (m.Id == id)
            frames.push_back(m);
    return frames;
}
} // namespace

class TestSendBySignalEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void rowFromTheDatabaseEditedBySignal();
};

void TestSendBySignalEndToEnd::rowFromTheDatabaseEditedBySignal() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!QFile::exists(QLatin1String(Database)))
        QSKIP("the shared databases are not there");
    TSlcanDevice device;
    QVERIFY(device.Ok());
    TAppUnderXvfb run;
    QFile adapters(run.FilePath("brellapi.ini"));
    QVERIFY(adapters.open(QIODevice::WriteOnly));
    adapters.write("[Adapter1]\nSerial=USBCAN1\nDescription=USB-CAN seriell\nSource=slcan\nDevice=" +
                   QByteArray::fromStdString(device.SlavePath()) + "\n");
    adapters.close();
    const QString error = run.Start(Settings());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int left = run.Geometry().left(), top = run.Geometry().top();
    const QByteArray shots = qgetenv("QUARVEL_SCREENSHOT_DIR"); // a folder for the pictures, to look at them
    auto shot = [&](const char* name) {
        if (!shots.isEmpty())
            run.Shot(run.Geometry()).save(QDir(QString::fromLocal8Bit(shots)).filePath(name));
    };

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
    QVERIFY2(device.WaitFor([&] { return device.ChannelState() == TSlcanDevice::Channel::Normal; }, 10000),
             "the application did not open the device's channel");

    // The first row's identifier cell: its context menu, first entry.
    const QString idX = QString::number(left + 40), rowY = QString::number(top + 512);
    run.Run("xdotool", {"mousemove", idX, rowY, "click", "3"});
    QThread::msleep(500);
    run.Run("xdotool", {"key", "Down", "Return"});
    QVERIFY2(
        PollFor([&] { return !WindowNamed(run, QString::fromUtf8("Botschaft wählen")).isEmpty(); }, 10000),
        "no message picker");
    QThread::msleep(300);
    run.Run("xdotool", {"type", "--delay", "5", "GTW_epasControl"});
    shot("tst_send_by_signal_e2e_picker.png");
    run.Run("xdotool", {"key", "Return"});
    QVERIFY(
        PollFor([&] { return WindowNamed(run, QString::fromUtf8("Botschaft wählen")).isEmpty(); }, 10000));

    // A double click on the identifier of the new row opens the signal editor.
    QThread::msleep(300);
    run.Run("xdotool", {"mousemove", idX, rowY, "click", "--repeat", "2", "--delay", "80", "1"});
    QVERIFY2(PollFor([&] { return !WindowNamed(run, "Signale bearbeiten").isEmpty(); }, 10000),
             "no signal editor");
    QThread::msleep(300);
    // In the database's order: checksum 171, its counter mark, counter 9 marked
    // as counter, control type two entries down ("WITH_TORQUE").
    run.Run("xdotool", {"key", "ctrl+a"});
    run.Run("xdotool", {"type", "171"});
    run.Run("xdotool", {"key", "Tab", "Tab", "ctrl+a"});
    run.Run("xdotool", {"type", "9"});
    run.Run("xdotool", {"key", "Tab", "space", "Tab", "Down", "Down"});
    shot("tst_send_by_signal_e2e_editor.png");
    run.Run("xdotool", {"key", "Return"});
    QVERIFY(PollFor([&] { return WindowNamed(run, "Signale bearbeiten").isEmpty(); }, 10000));
    shot("tst_send_by_signal_e2e_list.png");

    // Its "Senden" cell. Power mode keeps its start value 4 (the lowest of
    // its range) in byte 0, counter and control type share byte 1, the
    // checksum is byte 2.
    run.Run("xdotool", {"mousemove", QString::number(left + 510), rowY, "click", "1"});
    QVERIFY2(device.WaitFor([&] { return !FramesWithId(device, 0x101).empty(); }, 10000),
             "the frame did not reach the device");
    const TCanMsg sent = FramesWithId(device, 0x101).front();
    QCOMPARE(sent.Flags, 3u);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sent.Data), 3).toHex(), QByteArray("2089ab"));

    // Interval 20 ms, "Auto" on (left of the interval), "General Auto Aktiv".
    run.Run("xdotool", {"mousemove", QString::number(left + 454), rowY, "click", "1"});
    run.Run("xdotool", {"type", "20"});
    run.Run("xdotool", {"key", "Return", "Left", "space"});
    run.Run("xdotool",
            {"mousemove", QString::number(left + GeneralX), QString::number(top + GeneralY), "click", "1"});
    QVERIFY2(device.WaitFor([&] { return FramesWithId(device, 0x101).size() >= 25; }, 15000),
             "no automatic sends");
    shot("tst_send_by_signal_e2e_auto.png");
    const std::vector<TCanMsg> frames = FramesWithId(device, 0x101);
    for (std::size_t i = 2; i < frames.size(); ++i) {
        const QString at = QString::number(i);
        QVERIFY2((frames[i].Data[1] & 0x0F) == ((frames[i - 1].Data[1] + 1) & 0x0F), qPrintable(at));
        QVERIFY2((frames[i].Data[1] & 0xF0) == 0x80 && frames[i].Data[0] == 0x20 && frames[i].Data[2] == 0xAB,
                 qPrintable(at));
    }
}

QTEST_GUILESS_MAIN(TestSendBySignalEndToEnd)
#include "tst_send_by_signal_e2e.moc"
