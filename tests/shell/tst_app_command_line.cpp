// The application's command line: --help and --version answer before the
// GUI starts (also without a display), an unknown option is refused rather
// than taken for an instrument file.

#include <QProcess>
#include <QTest>

class TstAppCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("help, no display") << QStringList{"--help"} << false << 0
                                          << QByteArray("Aufruf: can-quarvel [--help | --version] "
                                                        "[INSTRUMENTDATEI.qvm ...]\n")
                                          << QByteArray();
        QTest::newRow("version, no display")
            << QStringList{"-V"} << false << 0 << QByteArray("CAN-Quarvel 2.") << QByteArray();
        QTest::newRow("help after a file")
            << QStringList{"x.qvm", "-h"} << true << 0 << QByteArray("Aufruf: ") << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--frob"} << true << 2 << QByteArray()
                                        << QByteArray("unbekannte Option --frob\nAufruf: ");
    }

    void answers() {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUARVEL_BIN_DIR "/can-quarvel"), args);
        QVERIFY(p.waitForStarted());
        if (!p.waitForFinished(20000)) { // a main window came up instead
            p.kill();
            p.waitForFinished();
            QFAIL("the application started");
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), status);
        const QByteArray stdOut = p.readAllStandardOutput(), stdErr = p.readAllStandardError();
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), stdOut.constData());
        QVERIFY2(stdErr.contains(err), stdErr.constData());
    }
};

QTEST_GUILESS_MAIN(TstAppCommandLine)
#include "tst_app_command_line.moc"
