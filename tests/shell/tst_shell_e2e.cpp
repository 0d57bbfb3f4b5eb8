// The real application under its own Xvfb: connect with F2, watch the
// "RxMsg" panel count, disconnect, close through the "Datei" menu and check
// the settings file it wrote.

#include "tests/support/AppUnderXvfb.h"

#include <QTest>

class TestShellEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void connectCountDisconnectClose();
};

void TestShellEndToEnd::connectCountDisconnectClose() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TAppUnderXvfb run;
    const QString error = run.Start("[Allgemein]\r\nLizenz=0\r\n[Eigenes]\r\nBleibt=1\r\n");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect window = run.Geometry();

    // The status bar: the bottom 26 pixels of the window.
    auto statusBar = [&] { return run.Shot(QRect(window.left(), window.bottom() - 25, window.width(), 26)); };
    const QImage idle = statusBar();
    QVERIFY(!idle.isNull());

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F2"});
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

    run.Run("xdotool", {"key", "F2"}); // disconnect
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
    QProcess& app = run.App();
    auto closeThroughMenu = [&] {
        run.Run("xdotool", {"key", "alt+d"});
        QThread::msleep(100); // menus open asynchronously; a missed key is retried below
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
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    QFile f(run.FilePath("can-quarvel.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    QVERIFY2(text.contains(QRegularExpression("DongleSerienNr=\\S+")), qPrintable(text));
    QVERIFY(text.contains("Lizenz=0"));
    QVERIFY(text.contains("BaudIdx=3"));
    QVERIFY(text.contains("[AppliFenster]"));
    QVERIFY(text.contains(QString("Breite=%1").arg(window.width())));
    QVERIFY(text.contains("[Eigenes]\r\nBleibt=1"));
}

QTEST_GUILESS_MAIN(TestShellEndToEnd)
#include "tst_shell_e2e.moc"
