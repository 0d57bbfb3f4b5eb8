// The real application under its own Xvfb with an analog instrument, an
// oscillogram and a value display restored from the settings file: after
// connecting with F2 each of them changes on screen.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
QByteArray Run(const QString& program, const QStringList& args, const QString& display,
               int timeoutMs = 5000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

template <typename F> bool PollFor(F check, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (check())
            return true;
        QThread::msleep(100);
    }
    return check();
}

struct TProcessGuard {
    QProcess* Process;
    ~TProcessGuard() {
        if (Process->state() != QProcess::NotRunning) {
            Process->terminate();
            if (!Process->waitForFinished(3000)) {
                Process->kill();
                Process->waitForFinished(2000);
            }
        }
    }
};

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
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));

    QTemporaryDir dir;
    const QDir bin(QStringLiteral(QUARVEL_BIN_DIR));
    for (const QString& name : bin.entryList({"can-quarvel", "libbrellapi.so", "readme.txt"}))
        QVERIFY(QFile::copy(bin.filePath(name), dir.filePath(name)));
    QFile::setPermissions(dir.filePath("can-quarvel"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QFile f(dir.filePath("can-quarvel.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Settings);
    }

    int number = 0;
    for (int n = 131; n < 250 && !number; ++n)
        if (!QFile::exists(QString("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
            number = n;
    QVERIFY(number);
    const QString display = QString(":%1").arg(number);
    QProcess xvfb;
    TProcessGuard xvfbGuard{&xvfb};
    xvfb.start("Xvfb", {display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QVERIFY(xvfb.waitForStarted(5000));
    QVERIFY(PollFor([&] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)); }, 10000));

    QProcess app;
    TProcessGuard appGuard{&app};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(dir.filePath("can-quarvel"), {});
    QVERIFY(app.waitForStarted(5000));

    QString window;
    QVERIFY(PollFor(
        [&] {
            window = QString::fromLatin1(
                         Run("xdotool", {"search", "--onlyvisible", "--name", "CAN-Quarvel"}, display))
                         .split('\n', Qt::SkipEmptyParts)
                         .value(0);
            return !window.isEmpty();
        },
        15000));
    const QString geometry = QString::fromLatin1(Run("xdotool", {"getwindowgeometry", window}, display));
    const auto pos = QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
    QVERIFY2(pos.hasMatch(), qPrintable(geometry));
    const int left = pos.captured(1).toInt(), top = pos.captured(2).toInt();

    // Below menu and tool bar, across the three windows.
    auto shot = [&] {
        const QString crop = QString("1100x260+%1+%2").arg(left).arg(top + 100);
        return QImage::fromData(Run("import", {"-window", "root", "-crop", crop, "png:-"}, display), "PNG");
    };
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

    Run("xdotool", {"windowfocus", "--sync", window}, display);
    Run("xdotool", {"key", "F2"}, display);
    // The oscillogram records only while "Aktiv" is checked: a click on it.
    // It sits at (5, 10) in the oscillogram's client area, below the tool bar
    // and the window's title bar.
    for (const TRegion& region : regions) {
        if (QString(region.Name) == "oscillogram")
            Run("xdotool",
                {"mousemove", QString::number(left + 316), QString::number(top + 121), "click", "1"},
                display);
        QVERIFY2(PollFor([&] { return shot().copy(region.Rect) != before.copy(region.Rect); }, 15000),
                 region.Name);
    }
}

QTEST_GUILESS_MAIN(TestInstrumentsEndToEnd)
#include "tst_instruments_e2e.moc"
