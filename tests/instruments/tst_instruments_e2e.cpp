// The real application under its own Xvfb with an analog instrument, an
// oscillogram and a value display restored from the settings file: after
// connecting with F2 each of them changes on screen.

#include "tests/support/AppUnderXvfb.h"

#include <QTest>

namespace {
// Windows placed side by side in the main window's area, all showing the
// simulated engine speed.
const char* const Settings =
    "[Allgemein]\r\nLizenz=0\r\n[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=700\r\n"
    "[MDIFormular0]\r\nTyp=TAnalogInstrumentForm\r\nXPos=0\r\nYPos=0\r\nBreite=258\r\n"
    "Hoehe=278\r\nName=Motor\r\nNachrichtenID=192\r\nEinheit=x100 U/min\r\n"
    "Term=((d0 << 8) + d1) / 100\r\nMinWert=0\r\nMaxWert=40\r\nSkalenTeilung=8\r\n"
    "[MDIFormular1]\r\nTyp=TOszillogrammForm\r\nXPos=300\r\nYPos=0\r\nBreite=420\r\n"
    "Hoehe=172\r\nName=Verlauf\r\nNachrichtenID=192\r\nTerm=(d0 << 8) + d1\r\n"
    "MinWert=0\r\nMaxWert=4000\r\n"
    "[MDIFormular2]\r\nTyp=TWertAnzeigeForm\r\nXPos=760\r\nYPos=0\r\nBreite=285\r\n"
    "Hoehe=90\r\nName=Drehzahl\r\nNachrichtenID=192\r\nTerm=(d0 << 8) + d1\r\nEinheit=U/min\r\n";
} // namespace

class TestInstrumentsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void instrumentsMoveWhenConnected();
};

void TestInstrumentsEndToEnd::instrumentsMoveWhenConnected() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TAppUnderXvfb run;
    const QString error = run.Start(Settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const int left = run.Geometry().left(), top = run.Geometry().top();

    // Below menu and tool bar, across the three windows.
    auto shot = [&] { return run.Shot(QRect(left, top + 100, 1100, 260)); };
    struct TRegion {
        const char* Name;
        QRect Rect;
    };
    const TRegion regions[] = {{"analog instrument", QRect(0, 0, 250, 250)},
                               {"oscillogram", QRect(305, 0, 400, 150)},
                               {"value display", QRect(765, 0, 270, 60)}};
    QImage before;
    QVERIFY(PollFor(
        [&] {
            before = shot();
            return !before.isNull();
        },
        10000));

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
    // The oscillogram records only while "Aktiv" is checked: a click on it.
    // It sits at (5, 10) in the oscillogram's client area, below the tool bar
    // and the window's title bar.
    for (const TRegion& region : regions) {
        if (QString(region.Name) == "oscillogram")
            run.Run("xdotool",
                    {"mousemove", QString::number(left + 316), QString::number(top + 121), "click", "1"});
        QVERIFY2(PollFor([&] { return shot().copy(region.Rect) != before.copy(region.Rect); }, 15000),
                 region.Name);
    }
}

QTEST_GUILESS_MAIN(TestInstrumentsEndToEnd)
#include "tst_instruments_e2e.moc"
