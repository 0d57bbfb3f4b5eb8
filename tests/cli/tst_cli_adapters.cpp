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
#include <csignal>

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

// A candump log of count frames gapMs apart: identifiers 0x100 + n, one
// data byte n; every fifth extended, every seventh a remote frame.
QByteArray CandumpLog(int count, int gapMs) {
    QByteArray text;
    for (int n = 0; n < count; ++n) {
        const int64_t us = 1'700'000'000'000'000 + int64_t(n) * gapMs * 1000;
        QByteArray frame = n % 5 == 4
                               ? QByteArray::number(0x18FF0000 + n, 16).toUpper().rightJustified(8, '0')
                               : QByteArray::number(0x100 + n, 16).toUpper();
        frame +=
            n % 7 == 6 ? QByteArray("#R") : "#" + QByteArray::number(n & 0xFF, 16).rightJustified(2, '0');
        text += "(" + QByteArray::number(us / 1'000'000) + "." +
                QByteArray::number(us % 1'000'000).rightJustified(6, '0') + ") can0 " + frame + "\n";
    }
    return text;
}

QByteArray SlcanIni(const TSlcanDevice& device, const char* serial = "PTY1", int number = 1) {
    return "[Adapter" + QByteArray::number(number) + "]\nSerial=" + serial +
           "\nSource=slcan\nDevice=" + QByteArray::fromStdString(device.SlavePath()) + "\n";
}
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

    void replaysWithTheLogsSpacing_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("spanMs"); // from the first frame to the last at the device
        QTest::newRow("as recorded") << QStringList{} << 50 << 196;
        QTest::newRow("twice as fast") << QStringList{"--speed", "2"} << 50 << 98;
        QTest::newRow("a part, twice")
            << QStringList{"--from", "0.1", "--to", "0.18", "--loop", "2"} << 40 << 156;
    }
    void replaysWithTheLogsSpacing() {
        QFETCH(QStringList, options);
        QFETCH(int, frames);
        QFETCH(int, spanMs);
        TSlcanDevice device;
        QVERIFY(device.Ok());
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini(SlcanIni(device)));
        QVERIFY(tool.Write(QStringLiteral("drive.log"), CandumpLog(50, 4)));
        const TRun run = tool.Run(QStringList{"replay", "--adapter", "PTY1", "--bitrate", "250"} + options +
                                  QStringList{tool.Path(QStringLiteral("drive.log"))});
        QCOMPARE(run.Status, 0);
        QVERIFY2(run.Out.startsWith(QByteArray::number(frames) + " frames sent, "), run.Out + run.Err);
        QCOMPARE(device.SpeedIndex(), 5); // 250 kbit/s
        QVERIFY(device.WaitFor([&] { return device.ReceivedFd().size() >= std::size_t(frames); }));
        const std::vector<TCanFdMsg> got = device.ReceivedFd();
        QCOMPARE(got.size(), std::size_t(frames));
        const int first = options.contains("--from") ? 25 : 0;
        for (int i = 0; i < frames; ++i) {
            const int n = first + (options.contains("--from") ? i % 20 : i);
            const TCanFdMsg& m = got[std::size_t(i)];
            QCOMPARE(m.Id, uint32_t(n % 5 == 4 ? 0x18FF0000 + n : 0x100 + n));
            QCOMPARE(bool(m.Flags & CanMsgExtended), n % 5 == 4);
            QCOMPARE(bool(m.Flags & CanMsgRemote), n % 7 == 6);
            if (n % 7 != 6) {
                QCOMPARE(int(m.Length), 1);
                QCOMPARE(m.Data[0], uint8_t(n));
            }
        }
        // The log's spacing, not a burst; loosely, as the machine may be busy.
        const std::vector<int64_t> at = device.ReceivedAtUs();
        const int64_t span = (at.back() - at.front()) / 1000;
        QVERIFY2(span >= spanMs * 9 / 10 && span <= spanMs + 150, qPrintable(QString::number(span)));
    }

    void replayMapsChannelsOntoAdapters_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("onFirst"); // identifiers device 1 got, in order
        QTest::addColumn<QStringList>("onSecond");
        QTest::addColumn<QByteArray>("err");
        // The log's channels in the adapters' order; the FD frame whole, with its bit rate switch.
        QTest::newRow("in order") << QStringList{"--adapter", "PTY1",           "--adapter",
                                                 "PTY2",      "--data-bitrate", "2000"}
                                  << QStringList{"100", "101"} << QStringList{"200", "201"} << QByteArray();
        QTest::newRow("by name") << QStringList{"--map", "can1=PTY1", "--data-bitrate", "2000"}
                                 << QStringList{"200", "201"} << QStringList{}
                                 << QByteArray("2 frames on log channels no adapter is mapped to");
        QTest::newRow("by number") << QStringList{"--map", "1=PTY2", "--map", "2=PTY1"} << QStringList{"201"}
                                   << QStringList{"100", "101"} << QByteArray("1 CAN FD frames not sent");
    }
    void replayMapsChannelsOntoAdapters() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, onFirst);
        QFETCH(QStringList, onSecond);
        QFETCH(QByteArray, err);
        TSlcanDevice first, second;
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini(SlcanIni(first, "PTY1", 1) + SlcanIni(second, "PTY2", 2)));
        QVERIFY(tool.Write(QStringLiteral("two.log"), "(1.000000) can0 100#01\n"
                                                      "(1.001000) can1 200##3112233445566778899AABBCC\n"
                                                      "(1.002000) can0 101#02\n"
                                                      "(1.003000) can1 201#03\n"));
        const TRun run =
            tool.Run(QStringList{"replay"} + options + QStringList{tool.Path(QStringLiteral("two.log"))});
        QVERIFY2(run.Status == 0, run.Err);
        if (!err.isEmpty())
            QVERIFY2(run.Err.contains(err), run.Err);
        const auto ids = [](const TSlcanDevice& d) {
            QStringList s;
            for (const TCanFdMsg& m : d.ReceivedFd())
                s << QString::number(m.Id, 16);
            return s;
        };
        QVERIFY(first.WaitFor([&] { return ids(first).size() >= onFirst.size(); }));
        QVERIFY(second.WaitFor([&] { return ids(second).size() >= onSecond.size(); }));
        QCOMPARE(ids(first), onFirst);
        QCOMPARE(ids(second), onSecond);
        for (const TSlcanDevice* d : {&first, &second})
            for (const TCanFdMsg& m : d->ReceivedFd())
                if (m.Id == 0x200) {
                    QCOMPARE(d->DataSpeedIndex(), 2); // Y2: 2 Mbit/s
                    QVERIFY((m.Flags & CanMsgFd) && (m.Flags & CanMsgBrs));
                    QCOMPARE(int(m.Length), 12);
                    QCOMPARE(QByteArray(reinterpret_cast<const char*>(m.Data), 12).toHex(),
                             QByteArray("112233445566778899aabbcc"));
                }
    }

    void replayFailsSayingWhy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no such adapter")
            << QStringList{"replay", "--adapter", "NOPE", "@log"} << QByteArray("NOPE");
        QTest::newRow("no such log") << QStringList{"replay", "/nonexistent/x.log"}
                                     << QByteArray("/nonexistent/x.log");
        QTest::newRow("speed") << QStringList{"replay", "--speed", "20", "@log"} << QByteArray("usage:");
        QTest::newRow("map") << QStringList{"replay", "--map", "0=PTY1", "@log"} << QByteArray("--map");
        QTest::newRow("filter") << QStringList{"replay", "--filter", "msg:X", "@log"}
                                << QByteArray("--filter");
        QTest::newRow("no log") << QStringList{"replay", "--adapter", "PTY1"} << QByteArray("no log given");
    }
    void replayFailsSayingWhy() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        TSlcanDevice device;
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini(SlcanIni(device)));
        QVERIFY(tool.Write(QStringLiteral("drive.log"), CandumpLog(5, 4)));
        args.replaceInStrings(QStringLiteral("@log"), tool.Path(QStringLiteral("drive.log")));
        const TRun run = tool.Run(args);
        QCOMPARE(run.Status, 2);
        QVERIFY2(run.Err.contains(err), run.Err);
        QVERIFY(device.ReceivedFd().empty());
    }

    void replayStopsOnSigint() {
        TSlcanDevice device;
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini(SlcanIni(device)));
        QVERIFY(tool.Write(QStringLiteral("long.log"), CandumpLog(1000, 10))); // 10 s
        QProcess p;
        p.start(tool.Path(QStringLiteral("can-quarvel-log")),
                {"replay", tool.Path(QStringLiteral("long.log"))});
        QVERIFY(p.waitForStarted());
        QVERIFY(device.WaitFor([&] { return device.ReceivedFd().size() >= 5; }, 5000));
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray out = p.readAllStandardOutput();
        const std::size_t sent = std::size_t(out.left(out.indexOf(' ')).toULongLong());
        QVERIFY2(sent >= 5 && sent < 1000, out);
        QCOMPARE(device.ReceivedFd().size(), sent);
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
