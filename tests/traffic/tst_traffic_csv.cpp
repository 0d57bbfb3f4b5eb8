// Receive log and send list files.
#include "tests/support/Records.h"
#include "traffic/core/SendListLayout.h"
#include "traffic/core/TrafficCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Opens without the Text flag so the "\r\n" in the content reaches the disk unchanged, and
// WriteOnly truncates, so a second call replaces the earlier file. The data is flushed when f is
// destroyed, before the caller reads the path. A failing QVERIFY returns from this helper only:
// the test is marked failed, but its caller runs on.
void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

// The slots share no members: each test builds its own stores, rows and temporary directory, so
// they can run singly or in another order.
class TstTrafficCsv : public QObject {
    Q_OBJECT
private slots:
    void receiveLogLines() {
        TIdListStore ids;
        // The gaps between these times are 10 and 20, and the interval field of the expected line
        // is their mean, (10 + 20) / 2 = 15.
        for (uint32_t t : {1000u, 1010u, 1030u})
            ids.Receive(Message(0x123, {0x11, 0x22}, t));
        // An identifier received once has no gap to measure: its interval is 0, and its line ends
        // there without the two closing separators of the first.
        ids.Receive(Message(0x124, {0x11, 0x22}, 5));
        QCOMPARE(RxLogIdListLine(ids.Row(0), ids.Trace(0)), QByteArray("291;2;17;34;0;0;0;0;0;0;0;;15;;"));
        QCOMPARE(RxLogIdListLine(ids.Row(1), ids.Trace(1)), QByteArray("292;2;17;34;0;0;0;0;0;0;0;;0"));

        TProtokollStore log;
        log.Append(Message(5, {0xAA}, 4000, 0, 0)); // a byte past the DLC is written as 0
        TNachricht remote = Message(5, {}, 4000);
        // The two expected log lines differ in the eleventh field alone, which turns from 0 to 1
        // for a remote frame.
        remote.Flags = MsgFlagRemote;
        log.Append(remote);
        QCOMPARE(RxLogProtokollLine(log.Row(0)), QByteArray("5;0;0;0;0;0;0;0;0;0;0;4000;;;"));
        QCOMPARE(RxLogProtokollLine(log.Row(1)), QByteArray("5;0;0;0;0;0;0;0;0;0;1;4000;;;"));
    }

    void sendListRoundTrip() {
        TSendeNachricht row;
        row.Id = 0x7FF;
        row.Dlc = 8;
        for (int k = 0; k < 8; ++k)
            row.Data[k] = uint8_t(k + 1);
        row.Interval = 100;
        // The automatic bit is set here to show that it is not saved: the line ends in 3, and the
        // row read back has flags 3, so a loaded list does not start sending by itself.
        row.Flags = 3 | SendFlagAuto;
        const QByteArray line = SendListLine(row);
        QCOMPARE(line, QByteArray("2047;8;1;2;3;4;5;6;7;8;0;;100;3"));

        TSendeNachricht back;
        QString error;
        QVERIFY(ParseSendListLine(line, back, error));
        QCOMPARE(back.Id, 0x7FFu);
        QCOMPARE(back.Data[7], uint8_t(8));
        QCOMPARE(back.Flags, uint8_t(3));
        QCOMPARE(back.Interval, 100u);
        // The countdown has no field in the line. Parsing has to start it from the interval, here
        // 100.
        QCOMPARE(back.Countdown, 100u);
    }

    // A row on another channel or a CAN FD row gets the receive log's three
    // fields after a fifteenth; a classic row on the first channel none.
    void sendListRowsBeyondTheFirstChannel_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("frameFlags");
        QTest::addColumn<int>("dlc");
        QTest::addColumn<QByteArray>("line");
        // A classic line has all eight data fields whatever the length code says: with code 3 the
        // bytes 3 to 7 are still written and must load back.
        QTest::newRow("classic, channel 1") << 0 << 0 << 3 << QByteArray("256;3;0;1;2;3;4;5;6;7;0;;10;0");
        QTest::newRow("classic, channel 2")
            << 1 << 0 << 3 << QByteArray("256;3;0;1;2;3;4;5;6;7;0;;10;0;;2;;");
        // The channel is stored counting from 1, so channel 0 becomes 1. The next field is the
        // frame kind, 4 for FD and 5 with BRS, and the last holds the whole payload in hex: code 9
        // gives 12 bytes, 24 digits. The eight decimal fields repeat the first bytes.
        QTest::newRow("FD, 12 bytes")
            << 0 << int(MsgFlagFd) << 9
            << QByteArray("256;9;0;1;2;3;4;5;6;7;0;;10;0;;1;4;000102030405060708090A0B");
        QTest::newRow("FD+BRS, 64 bytes, channel 3")
            << 2 << int(MsgFlagFd | MsgFlagBrs) << 15
            << QByteArray("256;15;0;1;2;3;4;5;6;7;0;;10;0;;3;5;"
                          "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
                          "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F");
    }
    void sendListRowsBeyondTheFirstChannel() {
        QFETCH(int, channel);
        QFETCH(int, frameFlags);
        QFETCH(int, dlc);
        QFETCH(QByteArray, line);
        TSendeNachricht row;
        row.Id = 0x100;
        row.Dlc = uint8_t(dlc);
        row.Channel = uint8_t(channel);
        row.FrameFlags = uint8_t(frameFlags);
        row.Interval = 10;
        // Fills just the bytes the row can save. A value beyond them would be missing from the
        // line, and the comparison of all 64 bytes below would fail.
        for (int k = 0; k < RowBytes(row); ++k)
            row.Data[k] = uint8_t(k);
        QCOMPARE(SendListLine(row), line);
        TSendeNachricht back;
        QString error;
        QVERIFY2(ParseSendListLine(line, back, error), qPrintable(error));
        QCOMPARE(int(back.Channel), channel);
        QCOMPARE(int(back.FrameFlags), frameFlags);
        QCOMPARE(int(back.Dlc), dlc);
        QCOMPARE(QByteArray((const char*)back.Data, 64), QByteArray((const char*)row.Data, 64));
        QCOMPARE(SendListLine(back), line);
    }

    // Whatever a load gives, a save writes in a form that loads back the same.
    void rowsWithTheTopBitSetLoadBack_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("saved");
        // The length code, data and flags keep the low 8 bits of -1, which is 255, while
        // identifier and interval keep all 32 and are written signed. The flags come out as 251
        // because the automatic bit, 4, is removed: 255 - 4.
        QTest::newRow("minus one") << QByteArray("-1;-1;-1;0;0;0;0;0;0;0;0;;-1;-1")
                                   << QByteArray("-1;255;255;0;0;0;0;0;0;0;0;;-1;251");
        // Saved in signed form since the decimal reading accepts no number above 2147483647:
        // $80000000 written as 2147483648 would be refused on the next load.
        QTest::newRow("hex patterns") << QByteArray("$80000000;8;0;0;0;0;0;0;0;0;0;;$FFFFFFFE;0")
                                      << QByteArray("-2147483648;8;0;0;0;0;0;0;0;0;0;;-2;0");
    }
    void rowsWithTheTopBitSetLoadBack() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, saved);
        TSendeNachricht row, back;
        QString error;
        QVERIFY2(ParseSendListLine(line, row, error), qPrintable(error));
        QCOMPARE(SendListLine(row), saved);
        QVERIFY2(ParseSendListLine(saved, back, error), qPrintable(error));
        QCOMPARE(back.Id, row.Id);
        QCOMPARE(back.Interval, row.Interval);
        // Saving drops the automatic bit, so it is masked out of the first row before comparing.
        QCOMPARE(back.Flags, uint8_t(row.Flags & ~SendFlagAuto));
    }

    void parseLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<uint32_t>>("expected"); // id, dlc, d0, d1, interval, flags
        QTest::newRow("short line") << QByteArray("16;2;255") << QList<uint32_t>{16, 2, 255, 0, 0, 0};
        QTest::newRow("empty field is 0") << QByteArray("1;;3") << QList<uint32_t>{1, 0, 3, 0, 0, 0};
        QTest::newRow("empty line") << QByteArray("") << QList<uint32_t>{0, 0, 0, 0, 0, 0};
        // -1 and $1FF both end as 255, as only the low byte is kept: 0x1FF & 0xFF = 0xFF.
        QTest::newRow("hex, sign, low bits")
            << QByteArray("$7DF;-1;$1FF;0x10") << QList<uint32_t>{0x7DF, 255, 255, 16, 0, 0};
        // A line of the receive log loads as a send row. Its 1 in the eleventh field does not
        // reach the flags, and the interval is taken from the thirteenth.
        QTest::newRow("id log interval")
            << QByteArray("291;2;17;34;0;0;0;0;0;0;1;;15;;") << QList<uint32_t>{291, 2, 17, 34, 15, 0};
        // Letters in fields 11, 12, 15 and 16 raise no error, unlike those in a field that is
        // converted. Flags of 5 are 4 + 1, so a file written by hand can switch automatic sending
        // on.
        QTest::newRow("flag sets auto")
            << QByteArray("1;0;0;0;0;0;0;0;0;0;x;y;7;5;z;w") << QList<uint32_t>{1, 0, 0, 0, 7, 5};
        // 536870912 is 0x20000000, one more than the largest 29-bit identifier, and is kept as it
        // stands.
        QTest::newRow("no range check")
            << QByteArray("536870912;9") << QList<uint32_t>{536870912, 9, 0, 0, 0, 0};
    }
    void parseLines() {
        QFETCH(QByteArray, line);
        QFETCH(QList<uint32_t>, expected);
        TSendeNachricht row;
        QString error;
        QVERIFY2(ParseSendListLine(line, row, error), qPrintable(error));
        const QList<uint32_t> got{row.Id, row.Dlc, row.Data[0], row.Data[1], row.Interval, row.Flags};
        QCOMPARE(got, expected);
    }

    void strToInt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("12abc") << QByteArray("12abc") << false << 0;
        QTest::newRow("lone $") << QByteArray("$") << false << 0;
        QTest::newRow("sign only") << QByteArray("-") << false << 0;
        QTest::newRow("trailing blank") << QByteArray("5 ") << false << 0;
        QTest::newRow("leading blank") << QByteArray(" 5") << true << 5;
        QTest::newRow("int max") << QByteArray("2147483647") << true << 2147483647;
        QTest::newRow("above int max") << QByteArray("2147483648") << false << 0;
        // Cast from unsigned because the literal 2147483648 does not fit an int; the value
        // streamed must have exactly the column's type.
        QTest::newRow("int min") << QByteArray("-2147483648") << true << int(0x80000000u);
        QTest::newRow("hex pattern") << QByteArray("$FFFFFFFF") << true << -1;
        QTest::newRow("hex too wide") << QByteArray("$100000000") << false << 0;
        // With a sign the value itself must be a signed 32-bit number.
        QTest::newRow("negative hex minimum") << QByteArray("-$80000000") << true << int(0x80000000u);
        QTest::newRow("negative hex below minimum") << QByteArray("-$80000001") << false << 0;
        QTest::newRow("negative hex pattern") << QByteArray("-$FFFFFFFF") << false << 0;
        QTest::newRow("negative 0x") << QByteArray("-0x10") << true << -16;
        // A plus leaves the hex digits a bit pattern, as if there were no sign; only a minus
        // brings in the stricter limit.
        QTest::newRow("plus hex pattern") << QByteArray("+$FFFFFFFF") << true << -1;
    }
    void strToInt() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int32_t v = 0;
        QCOMPARE(StrToIntChecked(text, v), ok);
        // On failure the value column is a mere filler and is not compared.
        if (ok)
            QCOMPARE(v, value);
    }

    void loadStopsAtBadField() {
        QTemporaryDir dir;
        const QString path = dir.filePath("liste.csv");
        // The first line is skipped as the header, the blank line counts as a row of zeros, and
        // "12abc" ends the load. The two rows before it are kept; "7;7" after it is not read.
        WriteFile(path, "ID;DLC\r\n16;2;255\r\n\r\n12abc;1\r\n7;7\r\n");
        const TSendListLoad load = ReadSendListFile(path);
        QCOMPARE(load.Error, QStringLiteral("'12abc' is not a valid integer value"));
        QCOMPARE(load.Rows.size(), std::size_t(2));
        QCOMPARE(load.Rows[0].Data[0], uint8_t(255));
        QCOMPARE(load.Rows[1].Id, 0u);

        WriteFile(path, "ID;DLC"); // header only
        QVERIFY(ReadSendListFile(path).Rows.empty());
        QVERIFY(ReadSendListFile(dir.filePath("missing.csv")).Error.contains("missing.csv"));
    }

    // The send list's rows in the layout: what a damaged section gives.
    void sendListLayout_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QList<uint32_t>>("ids");
        QTest::addColumn<QString>("error");
        // Without "Zeilen" the section counts as having no list, even though a row key is there.
        // "Zeilen=0" in the next case is different: a list that is present and empty.
        QTest::newRow("no rows key") << QStringList{"Typ=TSendenForm", "Zeile0=5"} << false
                                     << QList<uint32_t>{} << QString();
        QTest::newRow("emptied list") << QStringList{"Zeilen=0"} << true << QList<uint32_t>{} << QString();
        QTest::newRow("any case, first key counts")
            << QStringList{"zeilen=2", "ZEILE1=7", "Zeile0=5;1;2", "Zeile0=6", "Zeile01x=9"} << true
            << QList<uint32_t>{5, 7} << QString();
        // Reading stops at the first gap, so Zeile2 is not taken although it exists.
        QTest::newRow("row missing") << QStringList{"Zeilen=3", "Zeile0=5", "Zeile2=7"} << true
                                     << QList<uint32_t>{5} << QStringLiteral("Zeile1 fehlt");
        QTest::newRow("bad field") << QStringList{"Zeilen=2", "Zeile0=5", "Zeile1=12abc;1"} << true
                                   << QList<uint32_t>{5}
                                   << QStringLiteral("Zeile1: '12abc' is not a valid integer value");
        // The count must not be used to reserve memory: two billion rows of at least 64 data bytes
        // would ask for 128 GB. Loading ends at the first missing row instead.
        QTest::newRow("count far beyond the rows") << QStringList{"Zeilen=2000000000", "Zeile0=5"} << true
                                                   << QList<uint32_t>{5} << QStringLiteral("Zeile1 fehlt");
    }
    void sendListLayout() {
        QFETCH(QStringList, lines);
        QFETCH(bool, present);
        QFETCH(QList<uint32_t>, ids);
        QFETCH(QString, error);
        const TSendListLayout layout = LoadSendListLayout(lines);
        QCOMPARE(layout.Present, present);
        QList<uint32_t> read;
        for (const TSendeNachricht& row : layout.Rows)
            read << row.Id;
        QCOMPARE(read, ids);
        QCOMPARE(layout.Error, error);
    }

    void writeAndReportFailure() {
        QTemporaryDir dir;
        const QString path = dir.filePath("log.csv");
        const std::vector<QByteArray> lines{"1;2", "3;4"};
        auto line = [&](std::size_t i) { return lines[i]; };
        // An empty result means success; otherwise the text names the file and the reason.
        QVERIFY(WriteCsvFile(path, RxLogHeader, 2, line).isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray(RxLogHeader) + "\r\n1;2\r\n3;4\r\n");
        const QString error = WriteCsvFile(dir.filePath("no/such/dir/x.csv"), RxLogHeader, 2, line);
        QVERIFY(error.contains("x.csv"));
        // The reason is German, whatever the system said.
        QVERIFY2(error.endsWith(QStringLiteral(": Datei oder Ordner nicht vorhanden")), qPrintable(error));
        // Here path is an existing file used as a folder, which has its own reason text, apart
        // from that of a folder that does not exist.
        const QString throughFile = WriteCsvFile(path + "/x.csv", RxLogHeader, 2, line);
        QVERIFY2(throughFile.endsWith(QStringLiteral("angelegt werden: Ein Teil des Pfades ist kein Ordner")),
                 qPrintable(throughFile));
        const QString missing = ReadSendListFile(dir.filePath("missing.csv")).Error;
        QVERIFY2(missing.endsWith(QStringLiteral(": Datei oder Ordner nicht vorhanden")),
                 qPrintable(missing));
    }
};

// No application object is created, so a test added here cannot rely on one or on its event loop.
QTEST_APPLESS_MAIN(TstTrafficCsv)
#include "tst_traffic_csv.moc"
