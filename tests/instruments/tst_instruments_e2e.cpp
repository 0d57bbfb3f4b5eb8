// The real application under its own Xvfb: restored instruments move once
// connected with F2, and a value display that grows is repainted whole.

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
    void valueDisplayRepaintsWhenItGrows();
};

namespace {
// The value display's client: the rows of the shot holding a long run of
// pure black, which nothing else on the screen has.
QRect BlackClient(const QImage& shot) {
    QRect found;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = shot.pixelColor(x, y) == QColor(Qt::black) ? run + 1 : 0;
            if (run == 60)
                found |= QRect(x - run + 1, y, run, 1);
            else if (run > 60)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}
} // namespace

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

// A new unit text widens the window: the part it grows into must show the
// window's black client at once, not what was behind until something else
// covers it.
void TestInstrumentsEndToEnd::valueDisplayRepaintsWhenItGrows() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TAppUnderXvfb run;
    // In front of a receive list, whose white grid is what would show.
    const QString error = run.Start(
        "[Allgemein]\r\nLizenz=0\r\n[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
        "[MDIFormular0]\r\nTyp=TWertAnzeigeForm\r\nXPos=40\r\nYPos=200\r\nEinheit=x\r\n"
        "[MDIFormular1]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=0\r\nBreite=900\r\nHoehe=600\r\n");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect screen(run.Geometry().left(), run.Geometry().top() + 90, 1200, 600);
    QRect client;
    QVERIFY(PollFor(
        [&] {
            client = BlackClient(run.Shot(screen));
            return client.width() > 100;
        },
        10000));
    const int before = client.width();

    // "Konfigurieren" from the window's menu; Tab Tab leads to "Einheit".
    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    const QPoint centre = screen.topLeft() + client.center();
    run.Run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "3"});
    QThread::msleep(500);
    run.Run("xdotool", {"key", "Down", "Return"});
    QThread::msleep(1000);
    run.Run("xdotool", {"key", "Tab", "Tab"});
    run.Run("xdotool", {"type", "Umdrehungen pro Minute"});
    run.Run("xdotool", {"key", "Return"});
    QVERIFY2(PollFor([&] { return BlackClient(run.Shot(screen)).width() > before + 150; }, 10000),
             "the value display did not grow");
    QThread::msleep(500);
    const QImage grown = run.Shot(screen);

    // Everything painted afresh: the main window one pixel wider and back.
    const QString width = QString::number(run.Geometry().width());
    const QString height = QString::number(run.Geometry().height());
    run.Run("xdotool", {"windowsize", run.Window(), QString::number(run.Geometry().width() + 1), height});
    QThread::msleep(500);
    run.Run("xdotool", {"windowsize", run.Window(), width, height});
    QThread::msleep(1000);
    const QImage repainted = run.Shot(screen);
    const QRect window = BlackClient(repainted).adjusted(-8, -30, 8, 8).intersected(repainted.rect());
    QVERIFY(window.width() > before + 150);
    QVERIFY2(grown.copy(window) == repainted.copy(window), "parts of the grown window were not painted");
}

QTEST_GUILESS_MAIN(TestInstrumentsEndToEnd)
#include "tst_instruments_e2e.moc"
