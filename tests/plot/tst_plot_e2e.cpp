// The real application under its own Xvfb: a "Signalverlauf" window with two
// signals of a shared database (engine speed and lateral acceleration of a
// recorded car) draws two moving curves while the car's log plays.

#include "tests/support/AppUnderXvfb.h"

#include <QTest>

namespace {

const char* const LogFile = QUARVEL_SOURCE_DIR "/../shared/traffic/camaro-engineon.log";
const char* const Database = QUARVEL_SOURCE_DIR "/../shared/dbc/dbc/cadillac_ct6_powertrain.dbc";

QByteArray Settings() {
    return QByteArray("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n"
                      "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
                      "[Datenbanken]\r\nDatei0=") +
           QByteArray(Database) +
           "\r\n[MDIFormular0]\r\nTyp=TSignalverlaufForm\r\nXPos=0\r\nYPos=0\r\nBreite=1000\r\nHoehe=560\r\n"
           "Zeitfenster=10000\r\nKurven=2\r\n"
           "Kurve0Quelle=Signal\r\nKurve0Name=EngineRPM\r\nKurve0Signal=ECMEngineStatus.EngineRPM\r\n"
           "Kurve0Einheit=RPM\r\nKurve0Farbe=clRed\r\n"
           "Kurve1Quelle=Signal\r\nKurve1Name=LateralAcceleration\r\n"
           "Kurve1Signal=EBCMVehicleDynamic.LateralAcceleration\r\nKurve1Einheit=m/"
           "s2\r\nKurve1Farbe=clBlue\r\n";
}

// Pixels near a pure colour.
int Count(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(color)) + std::abs(qGreen(p) - qGreen(color)) +
                    std::abs(qBlue(p) - qBlue(color)) <
                90)
                ++n;
        }
    return n;
}

} // namespace

class TestPlotEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void twoSignalsMoveDuringPlayback();
};

void TestPlotEndToEnd::twoSignalsMoveDuringPlayback() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!QFile::exists(QLatin1String(LogFile)) || !QFile::exists(QLatin1String(Database)))
        QSKIP("the recorded log or the database is not there");
    TAppUnderXvfb run;
    const QString error = run.Start(Settings());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The window lies at the top left of the main window's client area
    // (below menu and tool bar); the curves are drawn right of the two value
    // axes, above the scroll bar and left of the legend.
    const QRect main = run.Geometry();
    const QRect plot(main.left(), main.top() + 70, 1000, 580);
    const QRect inner(main.left() + 200, main.top() + 170, 500, 370);
    const QImage before = run.Shot(inner);

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F4"});
    QVERIFY2(PollFor([&] { return run.WindowGeometry("Log abspielen").isValid(); }, 10000),
             "no file dialog after F4");
    QThread::msleep(300);
    run.Run("xdotool", {"type", "--delay", "5", QString::fromLatin1(LogFile)});
    run.Run("xdotool", {"key", "Return"});

    // The engine starts a few seconds into the log: both curves are drawn and move.
    const int redBefore = Count(before, qRgb(255, 0, 0)), blueBefore = Count(before, qRgb(0, 0, 255));
    QImage shot;
    QVERIFY2(PollFor(
                 [&] {
                     shot = run.Shot(inner);
                     return Count(shot, qRgb(255, 0, 0)) > redBefore + 200 &&
                            Count(shot, qRgb(0, 0, 255)) > blueBefore + 200;
                 },
                 20000),
             "the two curves were not drawn");
    QThread::msleep(1500);
    const QImage later = run.Shot(inner);
    QVERIFY2(later != shot, "the curves stood still");
    // For a look at it: the whole window.
    run.Shot(plot).save(QStringLiteral("tst_plot_e2e.png"));
}

QTEST_GUILESS_MAIN(TestPlotEndToEnd)
#include "tst_plot_e2e.moc"
