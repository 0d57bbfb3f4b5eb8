// can-quarvel-log's commands on adapters: the program and the adapter
// library copied side by side into a folder of their own, with a
// brellapi.ini beside them that lists simulated and serial-line adapters
// (pseudo-terminal devices played by the test).
#include "tests/support/SlcanDevice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

// The tool as installed: its library beside it, the library's ini beside that.
class TToolDir {
public:
    TToolDir() {
        for (const char* name : {"can-quarvel-log", "libbrellapi.so"})
            FOk = FOk && QFile::copy(QStringLiteral(QUARVEL_BIN_DIR "/") + QLatin1String(name),
                                     FDir.filePath(QLatin1String(name)));
    }
    bool Ok() const { return FOk && FDir.isValid(); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    bool Write(const QString& name, const QByteArray& bytes) const {
        QFile f(Path(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    bool Ini(const QByteArray& text) const { return Write(QStringLiteral("brellapi.ini"), text); }

    TRun Run(const QStringList& args, int timeoutMs = 30000) const {
        QProcess p;
        p.start(Path(QStringLiteral("can-quarvel-log")), args);
        if (!p.waitForStarted())
            return {};
        p.closeWriteChannel();
        p.waitForFinished(timeoutMs);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                p.readAllStandardError()};
    }

private:
    QTemporaryDir FDir;
    bool FOk = true;
};
} // namespace

class TstCliAdapters : public QObject {
    Q_OBJECT
private slots:
    void listsTheLibrarysAdapters_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("two") << QByteArray("[Adapter1]\nSerial=SIM00001\n"
                                           "[Adapter2]\nSerial=USBCAN1\nDescription=USB-CAN seriell\n"
                                           "Source=slcan\nDevice=/dev/null\n")
                             << 0 << QByteArray("SIM00001\tBrell-CAN Simulator\nUSBCAN1\tUSB-CAN seriell\n");
        QTest::newRow("none attached") << QByteArray("[Other]\n") << 1 << QByteArray();
    }
    void listsTheLibrarysAdapters() {
        QFETCH(QByteArray, ini);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini(ini));
        const TRun run = tool.Run({QStringLiteral("list")});
        QCOMPARE(run.Status, status);
        QCOMPARE(run.Out, out);
        if (status != 0)
            QVERIFY(run.Err.contains("no adapter attached"));
    }

    void listWithoutALibrary() {
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(QFile::remove(tool.Path(QStringLiteral("libbrellapi.so"))));
        const TRun run = tool.Run({QStringLiteral("list")});
        QCOMPARE(run.Status, 2);
        QVERIFY(run.Err.contains("no adapter library (libbrellapi.so)"));
    }
};

QTEST_GUILESS_MAIN(TstCliAdapters)
#include "tst_cli_adapters.moc"
