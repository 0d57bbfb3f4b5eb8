// The real application under its own Xvfb: connect with F2, watch the
// "RxMsg" panel count, disconnect, close through the "Datei" menu and check
// the settings file it wrote.

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Runs a tool to its end (bounded) and returns its standard output.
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

// Polls until check() holds or the time is up.
template <typename F> bool PollFor(F check, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (check())
            return true;
        QThread::msleep(50);
    }
    return check();
}

// Kills what it holds when the test leaves, however it leaves.
struct TProcessGuard {
    QProcess* Process;
    ~TProcessGuard() {
        // Terminate first so that Xvfb removes its lock and socket files.
        if (Process->state() != QProcess::NotRunning) {
            Process->terminate();
            if (!Process->waitForFinished(3000)) {
                Process->kill();
                Process->waitForFinished(2000);
            }
        }
    }
};

} // namespace

class TestShellEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void connectCountDisconnectClose();
};

void TestShellEndToEnd::connectCountDisconnectClose() {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    QElapsedTimer total;
    total.start();

    // A fresh copy of the bin folder keeps the settings file to this test.
    QTemporaryDir dir;
    const QDir bin(QStringLiteral(QUARVEL_BIN_DIR));
    for (const QString& name : bin.entryList({"can-quarvel", "libbrellapi.so", "readme.txt", "brellapi.ini"}))
        QVERIFY(QFile::copy(bin.filePath(name), dir.filePath(name)));
    QFile::setPermissions(dir.filePath("can-quarvel"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString ini = dir.filePath("can-quarvel.ini");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Allgemein]\r\nLizenz=0\r\n[Eigenes]\r\nBleibt=1\r\n");
    }

    // Our own X server on a free display.
    int number = 0;
    for (int n = 91; n < 200 && !number; ++n)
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
    env.remove("QT_QPA_PLATFORM");
    env.insert("QT_QPA_PLATFORM", "xcb");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(dir.filePath("can-quarvel"), {});
    QVERIFY(app.waitForStarted(5000));

    QString window;
    QVERIFY(PollFor(
        [&] {
            window = QString::fromLatin1(
                         Run("xdotool", {"search", "--onlyvisible", "--name", "CAN-Quarvel for"}, display))
                         .split('\n', Qt::SkipEmptyParts)
                         .value(0);
            return !window.isEmpty();
        },
        15000));
    const QString geometry = QString::fromLatin1(Run("xdotool", {"getwindowgeometry", window}, display));
    const auto pos = QRegularExpression("Position: (\\d+),(\\d+)").match(geometry);
    const auto size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(geometry);
    QVERIFY2(pos.hasMatch() && size.hasMatch(), qPrintable(geometry));
    const int left = pos.captured(1).toInt(), top = pos.captured(2).toInt();
    const int width = size.captured(1).toInt(), height = size.captured(2).toInt();

    // The status bar: the bottom 26 pixels of the window.
    auto statusBar = [&] {
        const QString crop = QString("%1x%2+%3+%4").arg(width).arg(26).arg(left).arg(top + height - 26);
        return QImage::fromData(Run("import", {"-window", "root", "-crop", crop, "png:-"}, display), "PNG");
    };
    const QImage idle = statusBar();
    QVERIFY(!idle.isNull());

    Run("xdotool", {"windowfocus", "--sync", window}, display);
    Run("xdotool", {"key", "F2"}, display);
    QImage connected;
    QVERIFY2(PollFor(
                 [&] {
                     connected = statusBar();
                     return !connected.isNull() && connected != idle;
                 },
                 10000),
             "the status bar did not change after F2");
    // "RxMsg" keeps counting: the panels change again while connected.
    QVERIFY2(PollFor(
                 [&] {
                     const QImage later = statusBar();
                     return !later.isNull() && later != connected;
                 },
                 10000),
             "the status bar stopped changing while connected");

    Run("xdotool", {"key", "F2"}, display); // disconnect
    QImage stopped = statusBar();
    QVERIFY2(PollFor(
                 [&] {
                     const QImage again = statusBar();
                     const bool still = again == stopped;
                     stopped = again;
                     return still;
                 },
                 10000),
             "the status bar kept changing after disconnecting");

    // Close through the "Datei" menu: Alt+D opens it, B is "&Beenden".
    Run("xdotool", {"key", "alt+d"}, display);
    QThread::msleep(100); // menus open asynchronously; a missed key is retried below
    Run("xdotool", {"key", "b"}, display);
    QVERIFY(PollFor(
        [&] {
            if (app.state() == QProcess::NotRunning)
                return true;
            app.waitForFinished(500);
            if (app.state() == QProcess::NotRunning)
                return true;
            Run("xdotool", {"key", "Escape"}, display);
            Run("xdotool", {"key", "alt+d"}, display);
            QThread::msleep(100);
            Run("xdotool", {"key", "b"}, display);
            return false;
        },
        15000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    QFile f(ini);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    QVERIFY2(text.contains(QRegularExpression("DongleSerienNr=\\S+")), qPrintable(text));
    QVERIFY(text.contains("Lizenz=0"));
    QVERIFY(text.contains("BaudIdx=3"));
    QVERIFY(text.contains("[AppliFenster]"));
    QVERIFY(text.contains(QString("Breite=%1").arg(width)));
    QVERIFY(text.contains("[Eigenes]\r\nBleibt=1"));
    QVERIFY2(total.elapsed() < 60000, "the run took longer than a minute");
}

QTEST_GUILESS_MAIN(TestShellEndToEnd)
#include "tst_shell_e2e.moc"
