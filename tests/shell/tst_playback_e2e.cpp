// The real application under its own Xvfb: "Log abspielen..." (F4) plays a
// recorded vehicle log; the "ID Liste" fills, an instrument on one of the
// log's identifiers moves and the playback's progress bar advances.

#include "tests/support/AppUnderXvfb.h"

#include <QTest>

namespace {
// A receive list on the left, a value display on the engine speed of the
// log (identifier 0x0C9, bytes 1 and 2) on the right.
const char* const Settings =
    "[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n"
    "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
    "[MDIFormular0]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=0\r\nBreite=560\r\nHoehe=500\r\n"
    "[MDIFormular1]\r\nTyp=TWertAnzeigeForm\r\nXPos=700\r\nYPos=0\r\nBreite=285\r\nHoehe=90\r\n"
    "Name=Motor\r\nNachrichtenID=201\r\nTerm=(d1 << 8) + d2\r\nEinheit=roh\r\n";

const char* const LogFile = QUARVEL_SOURCE_DIR "/../shared/traffic/camaro-engineon.log";

} // namespace

class TestPlaybackEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void playbackFillsListAndMovesInstrument();
};

void TestPlaybackEndToEnd::playbackFillsListAndMovesInstrument() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!QFile::exists(QLatin1String(LogFile)))
        QSKIP("the recorded logs are not there");
    TAppUnderXvfb run;
    const QString error = run.Start(Settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect main = run.Geometry();
    // Below menu and tool bar: the list's rows and the value display's digits.
    auto listShot = [&] { return run.Shot(QRect(main.left() + 4, main.top() + 200, 400, 250)); };
    auto valueShot = [&] { return run.Shot(QRect(main.left() + 705, main.top() + 110, 270, 60)); };
    const QImage emptyList = listShot();
    const QImage noValue = valueShot();

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F4"});
    QVERIFY2(PollFor([&] { return run.WindowGeometry("Log abspielen").isValid(); }, 10000),
             "no file dialog after F4");
    QThread::msleep(300);
    run.Run("xdotool", {"type", "--delay", "5", QString::fromLatin1(LogFile)});
    run.Run("xdotool", {"key", "Return"});

    // The player window's progress bar advances.
    QRect player;
    QVERIFY2(PollFor(
                 [&] {
                     player = run.WindowGeometry("Log-Wiedergabe");
                     return player.isValid();
                 },
                 10000),
             "no playback window");
    const QImage bar1 = run.Shot(player);
    QVERIFY2(PollFor([&] { return run.Shot(player) != bar1; }, 5000), "the progress bar did not move");
    QVERIFY2(PollFor([&] { return listShot() != emptyList; }, 10000), "the ID list stayed empty");
    // The engine starts a few seconds into the log.
    QVERIFY2(PollFor([&] { return valueShot() != noValue; }, 15000), "the instrument did not move");
    const QImage value1 = valueShot();
    QVERIFY2(PollFor([&] { return valueShot() != value1; }, 10000), "the instrument stood still");
}

QTEST_GUILESS_MAIN(TestPlaybackEndToEnd)
#include "tst_playback_e2e.moc"
