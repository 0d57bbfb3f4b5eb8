// The real application under its own Xvfb with two simulated channels:
// connect with F2, both channels' lights turn green in the status bar; the
// second adapter is unplugged after a while and only its light turns red,
// the first stays green; the settings file keeps both channels.

#include "tests/support/AppUnderXvfb.h"

#include <QTest>

namespace {

// Pixels of a light's colour (the status field paints it, antialiased at
// its edge, so the middle holds the colour itself).
int CountColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

constexpr QRgb Green = 0x1ea032;
constexpr QRgb Red = 0xd01010;

} // namespace

class TestChannelsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void twoSimulatedChannels();
};

void TestChannelsEndToEnd::twoSimulatedChannels() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TAppUnderXvfb run;
    QFile library(run.FilePath("brellapi.ini"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                  "[Adapter2]\nSerial=SIM00002\nSource=vehicle\nDataBitRate=2000\nUnplugAfterMs=4000\n");
    library.close();
    const QString error = run.Start(
        "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
        "[Kanaele]\r\nAnzahl=2\r\nName1=PT\r\nName2=Chassis\r\nDongleSerienNr2=SIM00002\r\n"
        "BaudIdx2=6\r\nDatenrate2=2000\r\nListenOnly2=0\r\n");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect window = run.Geometry();
    auto statusBar = [&] { return run.Shot(QRect(window.left(), window.bottom() - 25, window.width(), 26)); };
    // Where a look at the screen is wanted: QUARVEL_SHOT_DIR.
    const QString shots = qEnvironmentVariable("QUARVEL_SHOT_DIR");
    auto keep = [&](const QString& name) {
        if (!shots.isEmpty())
            run.Shot(QRect(QPoint(0, 0), window.bottomRight())).save(shots + "/" + name);
    };

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
    // Two green lights: both channels online.
    QImage connected;
    QVERIFY2(PollFor(
                 [&] {
                     connected = statusBar();
                     return CountColour(connected, Green) >= 2 * 20;
                 },
                 10000),
             "the two channels' lights did not turn green");
    QCOMPARE(CountColour(connected, Red), 0);
    keep("channels-connected.png");

    // The second adapter is unplugged: one light red, one green.
    QImage lost;
    QVERIFY2(PollFor(
                 [&] {
                     lost = statusBar();
                     return CountColour(lost, Red) >= 20;
                 },
                 10000),
             "the unplugged channel's light did not turn red");
    QVERIFY(CountColour(lost, Green) >= 20);
    QVERIFY(CountColour(lost, Green) < CountColour(connected, Green));
    keep("channels-one-lost.png");

    // Closed through the "Datei" menu (Alt+D, "&Beenden"), which writes the file.
    QProcess& app = run.App();
    auto closeThroughMenu = [&] {
        run.Run("xdotool", {"key", "alt+d"});
        QThread::msleep(100);
        run.Run("xdotool", {"key", "b"});
    };
    closeThroughMenu();
    QVERIFY(PollFor(
        [&] {
            if (app.state() == QProcess::NotRunning || app.waitForFinished(500))
                return true;
            run.Run("xdotool", {"key", "Escape"});
            closeThroughMenu();
            return false;
        },
        15000));
    QCOMPARE(app.exitCode(), 0);
    QFile f(run.FilePath("can-quarvel.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    QVERIFY2(written.contains("Name2=Chassis\r\n") && written.contains("Datenrate2=2000\r\n") &&
                 written.contains("[AppliFenster]"),
             written.constData());
}

QTEST_GUILESS_MAIN(TestChannelsEndToEnd)
#include "tst_channels_e2e.moc"
