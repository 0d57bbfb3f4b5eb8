// The real application under its own Xvfb: restored instruments move once
// connected with F2, a value display that grows is repainted whole, and with
// a classic and a CAN FD channel, value displays show the engine speed from
// bytes 40 and 41 of the FD bus's 64-byte frames through a database of that
// channel and through a term, where a display on the classic channel shows
// nothing.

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
    void fdSignalFromByteFortyOnItsChannel();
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
    // The menu may take a while to come up on a busy machine: try again
    // until the dialog is there.
    const QPoint centre = screen.topLeft() + client.center();
    QRect dialog;
    for (int attempt = 0; attempt < 4 && dialog.isNull(); ++attempt) {
        run.Run("xdotool", {"key", "Escape"});
        run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
        run.Run("xdotool",
                {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "3"});
        QThread::msleep(500);
        run.Run("xdotool", {"key", "Down", "Return"});
        PollFor([&] { return !(dialog = run.WindowGeometry("Instrumenten Konfiguration")).isNull(); }, 4000);
    }
    QVERIFY2(!dialog.isNull(), "the configuration dialog did not open");
    QThread::msleep(300);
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
    // The repaint may lag on a busy machine; what is wrong never turns right.
    QImage repainted;
    QRect window;
    const bool same = PollFor(
        [&] {
            repainted = run.Shot(screen);
            window = BlackClient(repainted).adjusted(-8, -30, 8, 8).intersected(repainted.rect());
            return window.width() > before + 150 && grown.copy(window) == repainted.copy(window);
        },
        5000);
    QVERIFY(window.width() > before + 150);
    QVERIFY2(same, "parts of the grown window were not painted");
}

namespace {
// Pixels of the value display's lit segments (aqua).
int LitPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) < 60 && qGreen(p) > 200 && qBlue(p) > 200;
        }
    return n;
}
} // namespace

void TestInstrumentsEndToEnd::fdSignalFromByteFortyOnItsChannel() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TAppUnderXvfb run;
    // Channel PT a classic bus, channel FD a CAN FD bus of its own: only it
    // carries the status block 0x18FF0200 (engine speed in bytes 40, 41).
    QFile library(run.FilePath("brellapi.ini"));
    QVERIFY(library.open(QIODevice::WriteOnly));
    library.write("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                  "[Adapter2]\nSerial=SIM00002\nSource=vehicle\nDataBitRate=2000\n");
    library.close();
    QFile dbc(run.FilePath("status.dbc"));
    QVERIFY(dbc.open(QIODevice::WriteOnly));
    dbc.write("VERSION \"\"\n\nBU_: SIM\n\nBO_ 2566849024 Status: 64 SIM\n"
              " SG_ EngineSpeed : 327|16@0+ (1,0) [0|8000] \"rpm\" Vector__XXX\n");
    dbc.close();
    const QByteArray display = "Typ=TWertAnzeigeForm\r\nYPos=0\r\nBreite=300\r\nHoehe=90\r\nEinheit=U/min\r\n"
                               "NachrichtenID=419365376\r\nTerm=(d40 << 8) + d41\r\n";
    const QString error = run.Start(
        "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
        "[Kanaele]\r\nAnzahl=2\r\nName1=PT\r\nName2=FD\r\nDongleSerienNr2=SIM00002\r\n"
        "BaudIdx2=6\r\nDatenrate2=2000\r\nListenOnly2=0\r\n"
        "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1100\r\nHoehe=600\r\n"
        "[Datenbanken]\r\nDatei0=" +
        run.FilePath("status.dbc").toUtf8() + "\r\nKanaele0=FD\r\n" +
        "[MDIFormular0]\r\nName=Signal\r\nXPos=0\r\nSignal=Status.EngineSpeed\r\n" + display +
        "[MDIFormular1]\r\nName=Term FD\r\nXPos=360\r\nKanal=FD\r\n" + display +
        "[MDIFormular2]\r\nName=Term PT\r\nXPos=720\r\nKanal=PT\r\n" + display);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect window = run.Geometry();
    // The three displays side by side below menu and tool bar.
    auto displayShot = [&](int i) {
        return run.Shot(QRect(window.left() + 360 * i, window.top() + 90, 330, 120));
    };
    int zero = 0;
    QVERIFY(PollFor(
        [&] {
            zero = LitPixels(displayShot(0));
            return zero > 0;
        },
        10000));
    // Before any frame: only the unit lit, in all three.
    QCOMPARE(LitPixels(displayShot(1)), zero);
    QCOMPARE(LitPixels(displayShot(2)), zero);

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
    // 800 .. 3600 rpm: three or four digits lit, against one.
    QVERIFY2(
        PollFor([&] { return LitPixels(displayShot(0)) > 2 * zero && LitPixels(displayShot(1)) > 2 * zero; },
                15000),
        "the FD channel's displays show no engine speed");
    // The signal and the term (d40 << 8) + d41 show the same number (below the title bars).
    const QRect digits(0, 25, 330, 60);
    QVERIFY2(PollFor([&] { return displayShot(0).copy(digits) == displayShot(1).copy(digits); }, 5000),
             "the signal and the term differ");
    QThread::msleep(1000);
    QCOMPARE(LitPixels(displayShot(2)), zero);
    if (const QString shots = qEnvironmentVariable("QUARVEL_SHOT_DIR"); !shots.isEmpty())
        run.Shot(QRect(QPoint(0, 0), window.bottomRight())).save(shots + "/fd-byte-40.png");
}

QTEST_GUILESS_MAIN(TestInstrumentsEndToEnd)
#include "tst_instruments_e2e.moc"
