// can-quarvel-log record: the program and the adapter library copied side by
// side into a folder of their own, with a brellapi.ini that lists a serial-
// line adapter on a pseudo-terminal (played by the test) or simulated ones.
#include "logfiles/core/LogFile.h"
#include "tests/support/PyCanDump.h"
#include "tests/support/SlcanDevice.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct TRun {
    int Status = -1;
    QByteArray Err;
};

class TToolDir {
public:
    TToolDir() {
        for (const char* name : {"can-quarvel-log", "libbrellapi.so"})
            FOk = FOk && QFile::copy(QStringLiteral(QUARVEL_BIN_DIR "/") + QLatin1String(name),
                                     FDir.filePath(QLatin1String(name)));
    }
    bool Ok() const { return FOk && FDir.isValid(); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString Tool() const { return Path(QStringLiteral("can-quarvel-log")); }
    bool Ini(const QByteArray& text) const {
        QFile f(Path(QStringLiteral("brellapi.ini")));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
    TRun Run(const QStringList& args) const {
        QProcess p;
        p.start(Tool(), args);
        if (!p.waitForStarted())
            return {};
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
    }

private:
    QTemporaryDir FDir;
    bool FOk = true;
};

struct TRead {
    std::vector<TCanFrame> Frames;
    QString Error;
};

TRead ReadAll(const QString& path) {
    TRead r;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        r.Frames.push_back(f.Frame);
    r.Error = reader->Error();
    return r;
}

// The frames the device sends: standard, extended, remote and (on an FD
// bus) CAN FD frames of 12 and 64 bytes.
std::vector<TCanFdMsg> DeviceFrames(int count, bool fd) {
    std::vector<TCanFdMsg> out;
    for (int n = 0; n < count; ++n) {
        TCanFdMsg m{};
        m.Id = n % 5 == 4 ? 0x18FF0000u + uint32_t(n) : 0x100u + uint32_t(n);
        m.Flags = n % 5 == 4 ? CanMsgExtended : 0;
        m.Length = 8;
        if (n % 7 == 6) {
            m.Flags |= CanMsgRemote;
            m.Length = 0;
        } else if (fd && n % 3 == 2) {
            m.Flags |= CanMsgFd | (n % 2 ? CanMsgBrs : 0);
            m.Length = n % 2 ? 64 : 12;
        }
        for (int i = 0; i < m.Length; ++i)
            m.Data[i] = uint8_t(n + i);
        m.Flags |= m.Flags & CanMsgFd ? 0 : (m.Flags & CanMsgRemote ? 0 : m.Length);
        out.push_back(m);
    }
    return out;
}

} // namespace

class TstCliRecord : public QObject {
    Q_OBJECT
private slots:
    // Frames a serial-line adapter receives, end to end into each format;
    // the rates and the mode as asked.
    void recordsWhatTheAdapterReceives_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("fd");
        QTest::newRow("blf") << "bus.blf" << QStringList{"--bitrate", "250"} << false;
        QTest::newRow("asc, CAN FD") << "bus.asc" << QStringList{"--data-bitrate", "2000"} << true;
        QTest::newRow("candump, listening only, a filter naming the channel")
            << "bus.log" << QStringList{"--listen-only", "--filter", "@PT, !105"} << false;
    }
    void recordsWhatTheAdapterReceives() {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        QFETCH(bool, fd);
        TSlcanDevice device;
        QVERIFY(device.Ok());
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini("[Adapter1]\nSerial=PTY1\nSource=slcan\nDevice=" +
                         QByteArray::fromStdString(device.SlavePath()) + "\n"));
        QProcess p;
        p.start(tool.Tool(), QStringList{"record", "--adapter", "PTY1=PT", "--seconds", "1.5"} + options +
                                 QStringList{tool.Path(name)});
        QVERIFY(p.waitForStarted());
        const bool listenOnly = options.contains("--listen-only");
        const auto open = listenOnly ? TSlcanDevice::Channel::ListenOnly : TSlcanDevice::Channel::Normal;
        QVERIFY(device.WaitFor([&] { return device.ChannelState() == open; }, 10000));
        const std::vector<TCanFdMsg> sent = DeviceFrames(200, fd);
        for (const TCanFdMsg& m : sent)
            QVERIFY(device.SendFd(m));
        QVERIFY(p.waitForFinished(20000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitCode(), 0);
        const int passed = options.contains("--filter") ? 199 : 200;
        QVERIFY2(err.contains("PT (PTY1): " + QByteArray::number(passed) + " frames written, 0 lost"), err);
        QCOMPARE(device.SpeedIndex(), options.contains("250") ? 5 : 6);
        if (fd)
            QVERIFY(device.DataSpeedIndex() >= 0);

        const TRead back = ReadAll(tool.Path(name));
        QCOMPARE(back.Error, QString());
        QCOMPARE(back.Frames.size(), std::size_t(passed));
        std::size_t k = 0;
        for (const TCanFdMsg& m : sent) {
            if (passed < 200 && m.Id == 0x105)
                continue;
            const TCanFrame& f = back.Frames[k++];
            QCOMPARE(f.Id, m.Id);
            QCOMPARE(f.Channel, uint8_t(0));
            QCOMPARE(f.Extended(), bool(m.Flags & CanMsgExtended));
            QCOMPARE(f.Remote(), bool(m.Flags & CanMsgRemote));
            QCOMPARE(f.Fd(), bool(m.Flags & CanMsgFd));
            QCOMPARE(bool(f.Flags & MsgFlagBrs), bool(m.Flags & CanMsgBrs));
            QCOMPARE(int(f.Length), f.Remote() ? int(f.Length) : int(m.Length));
            QVERIFY(std::memcmp(f.Data, m.Data, f.Remote() ? 0 : m.Length) == 0);
            // Calendar times of now.
            QVERIFY(qAbs(f.TimeUs / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60'000);
        }
        QFile file(tool.Path(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (name.endsWith(QLatin1String(".log"))) // the channel by its name
            QVERIFY(file.readLine().contains(") PT "));
        else
            QCOMPARE(PyCanDump(tool.Path(name)).size(), qsizetype(passed));
    }

    // SIGINT or SIGTERM end a recording cleanly, kill -9 leaves the files
    // readable to a recent point: four full simulated buses, rotating BLF
    // files, each read whole by us and by python-can.
    void endsBySignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGKILL") << int(SIGKILL);
    }
    void endsBySignal() {
        QFETCH(int, signal);
        TToolDir tool;
        QVERIFY(tool.Ok());
        QByteArray ini;
        for (int a = 1; a <= 4; ++a)
            ini += "[Adapter" + QByteArray::number(a) + "]\nSerial=SIM0000" + QByteArray::number(a) +
                   "\nSource=load\nLoadDlc=8\nLoadId=0x" + QByteArray::number(0x100 * a, 16) + "\n";
        QVERIFY(tool.Ini(ini));
        QProcess p;
        QStringList args{"record", "--bitrate", "1000", "--rotate-mb", "0.2"};
        for (int a = 1; a <= 4; ++a)
            args << "--adapter" << QStringLiteral("SIM0000%1").arg(a);
        p.start(tool.Tool(), args << tool.Path(QStringLiteral("bus.blf")));
        QVERIFY(p.waitForStarted());
        QTest::qWait(2500);
        const int64_t killedMs = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(20000));
        const QByteArray err = p.readAllStandardError();
        const QStringList files =
            QDir(tool.Path(QString())).entryList({QStringLiteral("bus_*.blf")}, QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 2, qPrintable(files.join(' ')));
        uint64_t frames = 0;
        int64_t lastUs = 0;
        std::array<uint32_t, 4> next{}; // the load's count per channel, without a gap across files
        for (const QString& file : files) {
            const TRead back = ReadAll(tool.Path(file));
            QVERIFY2(back.Error.isEmpty(), qPrintable(file + ": " + back.Error));
            // Killed, the newest file may have its header alone: begun, nothing flushed yet.
            QVERIFY(!back.Frames.empty() || (signal == SIGKILL && file == files.back()));
            for (const TCanFrame& f : back.Frames) {
                QVERIFY(f.Channel < 4);
                uint32_t count;
                std::memcpy(&count, f.Data, 4);
                QCOMPARE(count, next[f.Channel]);
                ++next[f.Channel];
            }
            QCOMPARE(PyCanDump(tool.Path(file)).size(), qsizetype(back.Frames.size()));
            frames += back.Frames.size();
            if (!back.Frames.empty())
                lastUs = back.Frames.back().TimeUs;
        }
        if (signal == SIGKILL) {
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QVERIFY2(killedMs - lastUs / 1000 < 2000, qPrintable(QString::number(killedMs - lastUs / 1000)));
            return;
        }
        QCOMPARE(p.exitCode(), 0);
        uint64_t reported = 0;
        const QRegularExpression line(
            QStringLiteral("can\\d \\(SIM0000\\d\\): (\\d+) frames written, 0 lost"));
        for (auto m = line.globalMatch(QString::fromUtf8(err)); m.hasNext();)
            reported += m.next().captured(1).toULongLong();
        QCOMPARE(reported, frames);
        QVERIFY2(frames > 4 * 8000, qPrintable(QString::number(frames)));
    }

    // A disk that fills up ends the recording with the system's reason and
    // exit status 2; the file reads to its end. In a mount namespace with a
    // small file system (skipped where none can be made).
    void diskFull() {
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini("[Adapter1]\nSerial=SIM00001\nSource=load\nLoadDlc=8\n"));
        const QString script = QStringLiteral(
            "d=%1/m; mkdir $d && mount -t tmpfs -o size=192k none $d || exit 99; "
            "%2 record --bitrate 1000 --seconds 20 $d/full.blf; echo \"status $?\"; cp $d/full.blf %1/");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                            script.arg(tool.Path(QString()), tool.Tool())});
        if (!p.waitForFinished(60000) || p.exitCode() == 99)
            QSKIP("no mount namespace here");
        const QByteArray out = p.readAll();
        QVERIFY2(out.contains("full.blf: No space left on device; the recording stopped there\n"), out);
        QVERIFY2(out.contains("status 2\n"), out);
        const TRead back = ReadAll(tool.Path(QStringLiteral("full.blf")));
        QCOMPARE(back.Error, QString());
        QVERIFY(back.Frames.size() > 10000);
        QCOMPARE(PyCanDump(tool.Path(QStringLiteral("full.blf"))).size(), qsizetype(back.Frames.size()));
    }

    void refusesSayingWhy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no output") << QStringList{"record"} << QByteArray("no output file given");
        QTest::newRow("format") << QStringList{"record", "x.csv"} << QByteArray("unknown output format");
        QTest::newRow("two rotations")
            << QStringList{"record", "--rotate-mb", "1", "--rotate-minutes", "1", "x.blf"}
            << QByteArray("exclude each other");
        QTest::newRow("keep alone") << QStringList{"record", "--keep", "3", "x.blf"}
                                    << QByteArray("--keep needs");
        QTest::newRow("filter") << QStringList{"record", "--filter", "msg:X", "x.blf"}
                                << QByteArray("--filter");
        QTest::newRow("seconds") << QStringList{"record", "--seconds", "-1", "x.blf"}
                                 << QByteArray("--seconds");
        QTest::newRow("pcap of two adapters")
            << QStringList{"record", "--adapter", "A", "--adapter", "B", "x.pcap"}
            << QByteArray("one channel");
        QTest::newRow("no such adapter")
            << QStringList{"record", "--adapter", "NOPE", "@dir/x.blf"} << QByteArray("NOPE: ");
        QTest::newRow("no such folder")
            << QStringList{"record", "--seconds", "1", "/nonexistent/x.blf"}
            << QByteArray("cannot write /nonexistent/x.blf: No such file or directory");
    }
    void refusesSayingWhy() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, err);
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini("[Adapter1]\nSerial=SIM00001\nSource=none\n"));
        args.replaceInStrings(QStringLiteral("@dir"), tool.Path(QString()));
        const TRun run = tool.Run(args);
        QCOMPARE(run.Status, 2);
        QVERIFY2(run.Err.contains(err), run.Err);
        QVERIFY(!QFile::exists(tool.Path(QStringLiteral("x.blf"))));
    }

    // The adapter library's reason in English, as the tool speaks (the
    // library's own default is German).
    void missingAdapterSaysWhyInEnglish() {
        TToolDir tool;
        QVERIFY(tool.Ok());
        QVERIFY(tool.Ini("[Adapter1]\nSerial=SL1\nSource=slcan\nDevice=/dev/ttyQUARVEL9\n"));
        const TRun run = tool.Run({"record", "--adapter", "SL1", "--seconds", "1", tool.Path("x.blf")});
        QCOMPARE(run.Status, 2);
        QVERIFY2(run.Err.contains("SL1: The serial device /dev/ttyQUARVEL9 does not exist.\n"), run.Err);
        QVERIFY2(!run.Err.contains("Gerät"), run.Err);
        QVERIFY(!QFile::exists(tool.Path(QStringLiteral("x.blf"))));
    }
};

QTEST_GUILESS_MAIN(TstCliRecord)
#include "tst_cli_record.moc"
