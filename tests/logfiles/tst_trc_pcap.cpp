// TRC traces and packet captures: files of independent writers (python-can,
// scapy, mergecap) and of every TRC version read frame-exact, ours read back
// by python-can and tshark, single lines, dates, damage.

#include "logfiles/core/LogFile.h"
#include "logfiles/core/TrcLog.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <ctime>

namespace {

QString Fixture(const char* name) {
    return QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/") + QLatin1String(name);
}

struct TRead {
    std::vector<TCanFrame> Frames;
    TLogCounts Counts;
    QString Error;
    int64_t DamagedAt = -1;
};

TRead ReadAll(const QString& path) {
    TRead r;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        r.Frames.push_back(f.Frame);
    r.Counts = reader->Counts();
    r.Error = reader->Error();
    r.DamagedAt = reader->DamagedAt();
    return r;
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
    return path;
}

QString WriteLog(const QTemporaryDir& dir, const QString& name, const std::vector<TCanFrame>& frames) {
    const QString path = dir.filePath(name);
    const auto writer = OpenLogWriter(path, TRxLogStyle::Exchange);
    for (const TCanFrame& f : frames)
        writer->Write(f);
    const QString error = writer->Finish();
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return path;
}

// Frame for frame equal, times counted from each one's first frame and
// apart by at most toleranceUs.
void CompareFrames(const std::vector<TCanFrame>& got, const std::vector<TCanFrame>& want,
                   int64_t toleranceUs = 0) {
    QCOMPARE(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        QVERIFY2(
            frames::SameFrame(got[i], want[i]),
            qPrintable(QStringLiteral("frame %1: %2 flags %3 dlc %4 ch %5, want %6 flags %7 dlc %8 ch %9")
                           .arg(i)
                           .arg(got[i].Id, 0, 16)
                           .arg(got[i].Flags, 0, 16)
                           .arg(got[i].Dlc)
                           .arg(got[i].Channel)
                           .arg(want[i].Id, 0, 16)
                           .arg(want[i].Flags, 0, 16)
                           .arg(want[i].Dlc)
                           .arg(want[i].Channel)));
        const int64_t dt = (got[i].TimeUs - got[0].TimeUs) - (want[i].TimeUs - want[0].TimeUs);
        QVERIFY2(std::abs(dt) <= toleranceUs,
                 qPrintable(QStringLiteral("frame %1 off by %2 us").arg(i).arg(dt)));
    }
}

// The fixtures' marks: every third frame of the original (index 2, 5, ...)
// on the second channel, every fifth (index 4, 9, ...) sent.
std::vector<TCanFrame> Marked(std::vector<TCanFrame> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].Channel = i % 3 == 2 ? 1 : 0;
        if (i % 5 == 4)
            frames[i].Flags |= MsgFlagTx;
    }
    return frames;
}

// What a format without channels, direction, remote frames, CAN FD or DLCs
// above 8 makes of frames.
std::vector<TCanFrame> Without(std::vector<TCanFrame> frames, bool channels, bool tx, bool remote, bool fd,
                               bool bigDlc) {
    std::vector<TCanFrame> out;
    for (TCanFrame f : frames) {
        if ((!remote && f.Remote()) || (!fd && f.Fd()))
            continue;
        if (!channels)
            f.Channel = 0;
        if (!tx)
            f.Flags &= uint8_t(~MsgFlagTx);
        if (!bigDlc && !f.Fd() && f.Dlc > 8)
            f.Dlc = 8;
        out.push_back(f);
    }
    return out;
}

TCanFrame Frame(int64_t timeUs, uint8_t channel, bool tx, TCanFrame f) {
    f.TimeUs = timeUs;
    f.Channel = channel;
    if (tx)
        f.Flags |= MsgFlagTx;
    return f;
}

std::vector<uint8_t> Counting(int from, int count) {
    std::vector<uint8_t> v(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        v[std::size_t(k)] = uint8_t(from + k);
    return v;
}

// The frames of the hand-made TRC files (make_trc_pcap.py), in µs from the start.
std::vector<TCanFrame> HandFrames() {
    const uint8_t first[8] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    const uint8_t last[8] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};
    const std::vector<uint8_t> up12 = Counting(1, 12), up64 = Counting(0, 64), fives(16, 0x5A);
    const uint8_t three[3] = {1, 2, 3};
    return {
        Frame(1059900, 0, false, frames::ClassicFrame(0x300, false, false, 8, first)),
        Frame(1283200, 1, true, frames::ClassicFrame(0x18EFC034, true, false, 3, three)),
        Frame(1298900, 0, false, frames::ClassicFrame(0x100, false, true, 4, nullptr)),
        Frame(1334400, 1, false, frames::FdFrame(0x500, false, 0, 12, up12.data())),
        Frame(1334500, 0, true, frames::FdFrame(0x1ABCDE0, true, MsgFlagBrs, 64, up64.data())),
        Frame(1335000, 0, false, frames::FdFrame(0x7FF, false, MsgFlagBrs | MsgFlagEsi, 16, fives.data())),
        Frame(1336100, 1, false, frames::ClassicFrame(0x10, false, false, 15, last))};
}

// The hand-made files' $STARTTIME 45448.0254362: 2024-06-05 00:36:37.687680 (UTC).
constexpr int64_t HandStartUs = 1717547797687680;

// Output of a program run to its end (standard error passed on), or a failure.
QByteArray Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "FAILED " + program.toUtf8() + ": " + p.errorString().toUtf8();
    return p.readAllStandardOutput();
}

void SetTimeZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TstTrcPcap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetTimeZone("UTC"); } // the hand-made files' start is local time

    void formatsFollowExtension() {
        QCOMPARE(LogFormatOf(QStringLiteral("a.TRC")), TLogFormat::Trc);
        QCOMPARE(LogFormatOf(QStringLiteral("a.pcap")), TLogFormat::Pcap);
        QCOMPARE(LogFormatOf(QStringLiteral("a.pcapng")), TLogFormat::Pcap);
    }

    // Every version holds what its columns can: 1.0 whole milliseconds and
    // no start, direction or bus; 1.1 the direction; 1.2 and 1.3 the bus;
    // 2.0 CAN FD with lengths (no DLC above 8) but no bus; 2.1 everything.
    // Status and event lines pass, error frames are counted.
    void trcVersions_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("channels");
        QTest::addColumn<bool>("tx");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("bigDlc");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<int>("toleranceUs");
        QTest::newRow("1.0") << Fixture("trc-v1.0.trc") << false << false << false << true << false << 600;
        QTest::newRow("1.1") << Fixture("trc-v1.1.trc") << false << true << false << true << true << 0;
        QTest::newRow("1.2") << Fixture("trc-v1.2.trc") << true << true << false << true << true << 0;
        QTest::newRow("1.3") << Fixture("trc-v1.3.trc") << true << true << false << true << true << 0;
        QTest::newRow("2.0") << Fixture("trc-v2.0.trc") << false << true << true << false << true << 0;
        QTest::newRow("2.1") << Fixture("trc-v2.1.trc") << true << true << true << true << true << 0;
    }
    void trcVersions() {
        QFETCH(QString, file);
        QFETCH(bool, channels);
        QFETCH(bool, tx);
        QFETCH(bool, fd);
        QFETCH(bool, bigDlc);
        QFETCH(bool, dated);
        QFETCH(int, toleranceUs);
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        QCOMPARE(read.Counts.ErrorFrames, uint64_t(1));
        const std::vector<TCanFrame> want = Without(HandFrames(), channels, tx, true, fd, bigDlc);
        CompareFrames(read.Frames, want, toleranceUs);
        if (dated)
            QCOMPARE(read.Frames[0].TimeUs, HandStartUs + want[0].TimeUs);
        else
            QCOMPARE(read.Frames[0].TimeUs, int64_t(1060000));
    }

    // python-can's writer (2.1 and 1.0; it writes no remote frames).
    void trcOfPythonCan_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("v21");
        QTest::newRow("2.1") << Fixture("camaro-slice-pycan.trc") << true;
        QTest::newRow("1.0") << Fixture("camaro-slice-pycan-v10.trc") << false;
    }
    void trcOfPythonCan() {
        QFETCH(QString, file);
        QFETCH(bool, v21);
        const std::vector<TCanFrame> original = Marked(ReadAll(Fixture("camaro-slice.log")).Frames);
        QCOMPARE(original.size(), std::size_t(506));
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        CompareFrames(read.Frames, Without(original, v21, v21, false, false, true), v21 ? 0 : 501);
    }

    // Captures: scapy's pcap (CAN FD of every kind, a DLC above 8 in the
    // header's last byte, an error frame), two scapy captures merged by
    // mergecap into a pcapng of two interfaces in nanoseconds, cooked
    // captures in the capturing machine's byte order with sent frames and a
    // packet of another protocol.
    void captures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("scapy pcap") << Fixture("camaro-slice-scapy.pcap") << 0;
        QTest::newRow("mergecap pcapng") << Fixture("camaro-slice-mergecap.pcapng") << 1;
        QTest::newRow("cooked v1") << Fixture("cooked-sll.pcap") << 2;
        QTest::newRow("cooked v2") << Fixture("cooked-sll2.pcapng") << 3;
    }
    void captures() {
        QFETCH(QString, file);
        QFETCH(int, kind);
        const std::vector<TCanFrame> original = ReadAll(Fixture("camaro-slice.log")).Frames;
        std::vector<TCanFrame> want;
        uint64_t errorFrames = 0, other = 0;
        if (kind == 0) {
            want = original;
            const int64_t t = original[200].TimeUs;
            const std::vector<uint8_t> b = Counting(0, 64), aa(8, 0xAA);
            const TCanFrame extra[] = {
                Frame(t, 0, false, frames::FdFrame(0x123, false, 0, 12, b.data())),
                Frame(t, 0, false, frames::FdFrame(0x18DAF110, true, MsgFlagBrs, 64, b.data())),
                Frame(t, 0, false, frames::FdFrame(0x124, false, MsgFlagEsi, 20, b.data())),
                Frame(t, 0, false, frames::FdFrame(0x125, false, MsgFlagBrs | MsgFlagEsi, 8, aa.data())),
                Frame(t, 0, false, frames::ClassicFrame(0x126, false, false, 15, b.data()))};
            want.insert(want.begin() + 201, std::begin(extra), std::end(extra));
            errorFrames = 1;
        } else if (kind == 1) {
            want = original;
            for (std::size_t i = 0; i < want.size(); ++i)
                want[i].Channel = i % 3 == 2 ? 1 : 0;
        } else {
            const int64_t t = 1717547797500000;
            const uint8_t two[2] = {0x11, 0x22};
            const std::vector<uint8_t> b = Counting(0, 12);
            const uint8_t other = kind == 3 ? 1 : 0; // the second interface index seen
            want = {Frame(t, 0, false, frames::ClassicFrame(0x123, false, false, 2, two)),
                    Frame(t + 125, 0, true, frames::ClassicFrame(0x18DAF110, true, false, 8, b.data())),
                    Frame(t + 250, other, false, frames::FdFrame(0x456, false, MsgFlagBrs, 12, b.data())),
                    Frame(t + 375, other, true, frames::ClassicFrame(0x7DF, false, true, 3, nullptr))};
        }
        if (kind >= 2)
            other = 1;
        const TRead read = ReadAll(file);
        QCOMPARE(read.Error, QString());
        QCOMPARE(read.Counts.Skipped, uint64_t(0));
        QCOMPARE(read.Counts.ErrorFrames, errorFrames);
        QCOMPARE(read.Counts.OtherObjects, other);
        CompareFrames(read.Frames, want);
        QCOMPARE(read.Frames[0].TimeUs, want[0].TimeUs);
    }

    // A pcapng interface's name names its channel (the number it ends in),
    // an unnamed one its number; a later section's interface of the same
    // name is the same channel.
    void pcapngInterfaces() {
        QByteArray file;
        const auto u16 = [&](uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
        const auto u32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
        const auto section = [&](bool unnamed) {
            u32(0x0A0D0D0A), u32(28), u32(0x1A2B3C4D), u16(1), u16(0), u32(0xFFFFFFFF), u32(0xFFFFFFFF),
                u32(28);
            u32(1), u32(36), u16(227), u16(0), u32(262144), u16(2), u16(5); // if_name "vcan3"
            file.append("vcan3\0\0\0", 8);
            u16(0), u16(0), u32(36);
            if (unnamed)
                u32(1), u32(20), u16(227), u16(0), u32(262144), u32(20);
        };
        const auto packet = [&](uint32_t interface, uint8_t byte) {
            u32(6), u32(48), u32(interface), u32(0), u32(1000000), u32(16), u32(16);
            file.append("\x00\x00\x01\x23\x01\x00\x00\x00", 8);
            file.append(char(byte));
            file.append(7, '\0');
            u32(48);
        };
        section(true);
        packet(0, 1);
        packet(1, 2);
        section(false);
        packet(0, 3);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("names.pcapng"), file);
        const auto reader = OpenLogReader(path);
        TLogFrame f;
        std::vector<int> channels;
        while (reader->Next(f))
            channels.push_back(f.Frame.Channel);
        QCOMPARE(reader->Error(), QString());
        QCOMPARE(channels, (std::vector<int>{3, 1, 3}));
        QCOMPARE(reader->Channels().size(), std::size_t(2));
        QCOMPARE(reader->Channels()[0].Name, QByteArray("vcan3"));
        QCOMPARE(int(reader->Channels()[1].Index), 1);
    }

    // Written TRC (version 2.1) and pcap read back as what was written, as
    // far as each holds it.
    void writtenReadsBack() {
        QTemporaryDir dir;
        std::vector<TCanFrame> frames = HandFrames();
        for (TCanFrame& f : frames)
            f.TimeUs += HandStartUs;
        const TRead trc = ReadAll(WriteLog(dir, QStringLiteral("x.trc"), frames));
        QCOMPARE(trc.Counts.Skipped, uint64_t(0));
        CompareFrames(trc.Frames, frames);
        QCOMPARE(trc.Frames[0].TimeUs, frames[0].TimeUs);
        const TRead pcap = ReadAll(WriteLog(dir, QStringLiteral("x.pcap"), frames));
        QCOMPARE(pcap.Counts.Skipped, uint64_t(0));
        CompareFrames(pcap.Frames, Without(frames, false, false, true, true, true));
        QCOMPARE(pcap.Frames[0].TimeUs, frames[0].TimeUs);
        // A pcap's seconds are unsigned: the last time a frame may have reads
        // back, years after 2038.
        std::vector<TCanFrame> late = {frames[0]};
        late[0].TimeUs = MaxLogTimeUs;
        QCOMPARE(ReadAll(WriteLog(dir, QStringLiteral("late.pcap"), late)).Frames.at(0).TimeUs, MaxLogTimeUs);
        // Times that count from a start read back as they were.
        std::vector<TCanFrame> relative = frames;
        for (TCanFrame& f : relative)
            f.TimeUs -= HandStartUs;
        const TRead back = ReadAll(WriteLog(dir, QStringLiteral("rel.trc"), relative));
        QCOMPARE(back.Frames[0].TimeUs, relative[0].TimeUs);
        const QByteArray text = Contents(dir.filePath(QStringLiteral("x.trc")));
        QVERIFY(text.startsWith(";$FILEVERSION=2.1\r\n;$STARTTIME=45448.025448460648\r\n"
                                ";$COLUMNS=N,O,T,B,I,d,R,L,D\r\n"));
        QVERIFY(
            text.contains("\r\n      1         0.580 DT 1      0300 Rx - 8    00 11 22 33 44 55 66 77\r\n"));
        QVERIFY(text.contains("\r\n      3       239.580 RR 1      0100 Rx - 4\r\n"));
        QVERIFY(text.contains(" FB 1  01ABCDE0 Tx - 15   00 01 02"));
    }

    // Ours read by python-can (TRC; its reader takes data frames only) and
    // by tshark (pcap, CAN FD frames too).
    void readByIndependentTools() {
        QTemporaryDir dir;
        const std::vector<TCanFrame> frames = Marked(ReadAll(Fixture("camaro-slice.log")).Frames);
        const QString trc = WriteLog(dir, QStringLiteral("ours.trc"), frames);
        const char* const python =
            "import sys, can\n"
            "ms = list(can.TRCReader(sys.argv[1]))\n"
            "for m in ms:\n"
            "    print(round((m.timestamp - ms[0].timestamp) * 1e6), '%x' % m.arbitration_id,\n"
            "          int(m.is_extended_id), m.dlc, m.data.hex(), m.channel, int(m.is_rx))\n";
        QByteArrayList lines =
            Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), python, trc}).split('\n');
        lines.removeLast();
        const std::vector<TCanFrame> data = Without(frames, true, true, false, false, true);
        QCOMPARE(lines.size(), qsizetype(data.size()));
        for (std::size_t i = 0; i < data.size(); ++i) {
            const TCanFrame& f = data[i];
            const QByteArray want =
                QByteArray::number(qint64(f.TimeUs - data[0].TimeUs)) + ' ' + QByteArray::number(f.Id, 16) +
                ' ' + (f.Extended() ? "1 " : "0 ") + QByteArray::number(f.Dlc) + ' ' +
                QByteArray(reinterpret_cast<const char*>(f.Data), f.Length).toHex() + ' ' +
                QByteArray::number(f.Channel + 1) + (f.Flags & MsgFlagTx ? " 0" : " 1");
            QCOMPARE(lines[qsizetype(i)], want);
        }

        const std::vector<TCanFrame> fd = ReadAll(Fixture("camaro-slice-scapy.pcap")).Frames;
        const QString pcap = WriteLog(dir, QStringLiteral("ours.pcap"), fd);
        // The bytes as bytes: no guessing of a network management protocol behind identifier 0.
        QStringList fields = {QStringLiteral("--disable-protocol"),
                              QStringLiteral("autosar-nm"),
                              QStringLiteral("-r"),
                              pcap,
                              QStringLiteral("-T"),
                              QStringLiteral("fields"),
                              QStringLiteral("-E"),
                              QStringLiteral("separator=,")};
        for (const char* field : {"frame.time_epoch", "can.id", "can.flags.xtd", "can.flags.rtr", "can.len",
                                  "canfd.flags.brs", "canfd.flags.esi", "data.data"})
            fields << QStringLiteral("-e") << QLatin1String(field);
        lines = Run(QStringLiteral("tshark"), fields).split('\n');
        lines.removeLast();
        QCOMPARE(lines.size(), qsizetype(fd.size()));
        for (std::size_t i = 0; i < fd.size(); ++i) {
            const TCanFrame& f = fd[i];
            const auto flag = [](bool on) { return on ? QByteArray("1") : QByteArray("0"); };
            QByteArray want =
                QByteArray::number(f.TimeUs / 1'000'000) + '.' +
                QByteArray::number(f.TimeUs % 1'000'000 + 1'000'000).mid(1) + "000," +
                QByteArray::number(f.Id) + ',' + flag(f.Extended()) + ',' +
                (f.Fd() ? QByteArray() : flag(f.Remote())) + ',' + QByteArray::number(f.Length) + ',' +
                (f.Fd() ? flag(f.Flags & MsgFlagBrs) + ',' + flag(f.Flags & MsgFlagEsi) : ",") + ',' +
                // a remote frame's zero bytes too, as a capture on an interface has them
                QByteArray(reinterpret_cast<const char*>(f.Data), f.Length).toHex();
            QCOMPARE(lines[qsizetype(i)], want);
        }
    }

    // A capture cut short gives its packets up to the cut and names the
    // byte where the cut packet begins (pcap and pcapng); a file that is no
    // capture says so; a capture of another network holds no CAN frame.
    void captureDamage() {
        QTemporaryDir dir;
        const QByteArray pcap = Contents(Fixture("camaro-slice-scapy.pcap"));
        const auto u32 = [](const QByteArray& b, qsizetype at) {
            uint32_t v;
            std::memcpy(&v, b.constData() + at, 4);
            return v;
        };
        std::vector<qsizetype> records; // after the file header: 16 bytes, the captured length at 8
        for (qsizetype at = 24; at < pcap.size(); at += 16 + qsizetype(u32(pcap, at + 8)))
            records.push_back(at);
        TRead r = ReadAll(WriteFile(dir, QStringLiteral("cut.pcap"), pcap.left(records[300] + 20)));
        QCOMPARE(r.Frames.size(), std::size_t(299)); // one of the 300 is an error frame
        QCOMPARE(r.DamagedAt, int64_t(records[300]));
        QVERIFY2(r.Error.contains(QStringLiteral("beschädigt bei Byte %1").arg(records[300])),
                 qPrintable(r.Error));

        const QByteArray ng = Contents(Fixture("camaro-slice-mergecap.pcapng"));
        std::vector<qsizetype> packets; // blocks of type 6
        for (qsizetype at = 0; at < ng.size(); at += qsizetype(u32(ng, at + 4)))
            if (u32(ng, at) == 6)
                packets.push_back(at);
        r = ReadAll(WriteFile(dir, QStringLiteral("cut.pcapng"), ng.left(packets[100] + 30)));
        QCOMPARE(r.Frames.size(), std::size_t(100));
        QCOMPARE(r.DamagedAt, int64_t(packets[100]));

        r = ReadAll(WriteFile(dir, QStringLiteral("text.pcap"), "(1.0) can0 123#\n"));
        QCOMPARE(r.Frames.size(), std::size_t(0));
        QCOMPARE(r.DamagedAt, int64_t(0));
        QVERIFY(!r.Error.isEmpty());

        QByteArray ethernet("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8);
        ethernet +=
            QByteArray(8, '\0') + QByteArray("\xff\xff\x00\x00\x01\x00\x00\x00", 8); // snaplen, type 1
        ethernet +=
            QByteArray(8, '\0') + QByteArray("\x3c\x00\x00\x00\x3c\x00\x00\x00", 8) + QByteArray(60, '\0');
        r = ReadAll(WriteFile(dir, QStringLiteral("ethernet.pcap"), ethernet));
        QCOMPARE(r.Frames.size(), std::size_t(0));
        QCOMPARE(r.Counts.OtherObjects, uint64_t(1));
        QCOMPARE(r.Error, QString());
    }

    void trcLines_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("id");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<int>("channel");
        QTest::addColumn<qint64>("timeUs");
        const QByteArray v21 = ";$FILEVERSION=2.1", v20 = ";$FILEVERSION=2.0", v13 = ";$FILEVERSION=1.3";
        const int F = int(TTrcLine::Frame), U = int(TTrcLine::Unknown);
        const auto row = [](const char* name, const QByteArray& header, const QByteArray& line, int kind,
                            uint id = 0, uint flags = 0, int dlc = 0, int channel = 0, qint64 timeUs = 0) {
            QTest::newRow(name) << header << line << kind << id << flags << dlc << channel << timeUs;
        };
        const QByteArray twelve = " 00 01 02 03 04 05 06 07 08 09 0A 0B";
        row("2.1 CAN FD, bus 3", v21, "1 1.5 FB 3 1ABCDE0 Tx - 9" + twelve, F, 0x1ABCDE0,
            MsgFlagFd | MsgFlagBrs | MsgFlagExtended | MsgFlagTx, 9, 2, 1500);
        row("2.1 a byte short", v21, "1 1.5 DT 1 0123 Rx - 3 01 02", U);
        row("2.1 a byte too many", v21, "1 1.5 DT 1 0123 Rx - 1 01 02", U);
        row("2.1 bus 0", v21, "1 1.5 DT 0 0123 Rx - 0", U);
        row("2.1 no direction", v21, "1 1.5 DT 1 0123 Xx - 0", U);
        row("standard identifier beyond 7FF", v21, "1 1.5 DT 1 0800 Rx - 0", U);
        row("2.0 a length no CAN FD frame has", v20, "1 1.5 FD 0123 Rx 13" + twelve + " 0C", U);
        row("2.0 a classic length above 8", v20, "1 1.5 DT 0123 Rx 9 01 02 03 04 05 06 07 08 09", U);
        row("2.0 length of CAN FD", v20, "1 1.5 FE 0123 Rx 12" + twelve, F, 0x123, MsgFlagFd | MsgFlagEsi, 9,
            0, 1500);
        row("2.0 remote frame", v20, "1 1.5 RR 18DAF110 Rx 3", F, 0x18DAF110, MsgFlagExtended | MsgFlagRemote,
            3, 0, 1500);
        row("columns in another order", v21 + "\n;$COLUMNS=O,T,I,d,L,D,B", "2.25 DT 07FF Tx 2 AA BB 4", F,
            0x7FF, MsgFlagTx, 2, 3, 2250);
        row("columns without a version", ";$COLUMNS=N,O,T,I,d,L,D", "1 0.001 DT 0001 Rx 0", F, 1, 0, 0, 0, 1);
        row("columns of an unknown letter", v21 + "\n;$COLUMNS=N,O,X,T", "1 1.5 DT 1 0123 Rx - 0", F, 0x123,
            0, 0, 0, 1500);
        row("2.x event", v21, "1 1.5 EV some text", int(TTrcLine::Status));
        row("2.x error frame", v21, "1 1.5 ER 1  Rx - 04 00", int(TTrcLine::ErrorFrame));
        row("2.x unknown type", v21, "1 1.5 XY 1 0123 Rx - 0", U);
        row("1.3", v13, "1) 12.345 2 Tx 0123 - 1 FF", F, 0x123, MsgFlagTx, 1, 1, 12345);
        row("1.x without reserved column", v13, "1) 12.345 2 Rx 0123 1 FF", F, 0x123, 0, 1, 1, 12345);
        row("1.x without ')'", v13, "1 12.345 2 Rx 0123 - 1 FF", U);
        row("1.x unknown type", ";$FILEVERSION=1.1", "1) 1.0 Ovr 0123 1 FF", U);
        row("1.x bus status", ";$FILEVERSION=1.1", "1) 1.0 Warng FFFFFFFF 4 00 00 00 08 BUSHEAVY",
            int(TTrcLine::Status));
        row("1.0 remote frame", "", "1) 5 18DAF110 3 RTR", F, 0x18DAF110, MsgFlagExtended | MsgFlagRemote, 3,
            0, 5000);
        row("start before 2000", v21 + "\n;$STARTTIME=36000.5", "1 1.5 DT 1 0123 Rx - 0", F, 0x123, 0, 0, 0,
            1500);
        row("start in 2024", v21 + "\n;$STARTTIME=45448.5", "1 1.5 DT 1 0123 Rx - 0", F, 0x123, 0, 0, 0,
            1717588800001500);
        row("beyond the last time", v21, "1 4294967296000.000 DT 1 0123 Rx - 0", U);
    }
    void trcLines() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        TTrcState state;
        TLogFrame frame;
        for (const QByteArray& h : header.split('\n'))
            QCOMPARE(int(ParseTrcLine(h, state, frame)), int(TTrcLine::Header));
        QCOMPARE(int(ParseTrcLine(line, state, frame)), kind);
        if (kind != int(TTrcLine::Frame))
            return;
        QTEST(uint(frame.Frame.Id), "id");
        QTEST(uint(frame.Frame.Flags), "flags");
        QTEST(int(frame.Frame.Dlc), "dlc");
        QTEST(int(frame.Frame.Channel), "channel");
        QTEST(qint64(frame.Frame.TimeUs), "timeUs");
        QCOMPARE(int(frame.Frame.Length), int(frames::LengthOfCode(frame.Frame.Dlc, frame.Frame.Fd())));
    }

    // A written trace is dated with its first frame in local time and reads
    // back exactly, also in the hour that repeats when clocks go back.
    void trcKeepsTheTime_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("firstUs");
        QTest::newRow("Berlin, second 02:30") << QByteArray("Europe/Berlin") << qint64(1729992600500000);
        QTest::newRow("New York, second 01:30") << QByteArray("America/New_York") << qint64(1730615400250000);
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << qint64(1717547797692310);
    }
    void trcKeepsTheTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, firstUs);
        SetTimeZone(tz.constData());
        const auto restore = qScopeGuard([] { SetTimeZone("UTC"); });
        QTemporaryDir dir;
        std::vector<TCanFrame> frames(3);
        for (std::size_t i = 0; i < 3; ++i) {
            frames[i] = frames::ClassicFrame(0x100, false, false, 0, nullptr);
            frames[i].TimeUs = firstUs + int64_t(i) * 1'800'000'001;
        }
        const TRead r = ReadAll(WriteLog(dir, QStringLiteral("x.trc"), frames));
        QCOMPARE(r.Frames.size(), std::size_t(3));
        for (std::size_t i = 0; i < 3; ++i)
            QCOMPARE(r.Frames[i].TimeUs, frames[i].TimeUs);
    }
};

QTEST_GUILESS_MAIN(TstTrcPcap)
#include "tst_trc_pcap.moc"
