// The channel table in the settings file: a round trip of several channels,
// a file of one channel left as it was, damaged sections brought into range.

#include "app/core/ChannelBusLoads.h"
#include "app/core/ChannelConnections.h"
#include "app/core/Channels.h"
#include "app/core/IniFile.h"
#include "app/core/SettingsFile.h"
#include "brellapi/brellapi.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <utility>

namespace {

void WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TChannel Channel(const char* name, const char* serial, int baudIndex, uint32_t dataKbits, bool listenOnly,
                 bool active) {
    return {QString::fromLatin1(name), QString::fromLatin1(serial), baudIndex, dataKbits, listenOnly, active};
}

// The library as the connections see it: records the calls, fails the
// indices it is told to, with a line.
class TFakePorts : public TAdapterPorts {
public:
    QStringList Calls;
    QStringList Notices;
    std::map<uint32_t, QString> FailOpen; // index -> the library's line (may be empty)
    int LoadLibrary() override {
        Calls << "load";
        return 0;
    }
    int OpenAdapter(uint32_t index, const QString& serial, uint32_t kbits, uint32_t dataKbits) override {
        Calls << QStringLiteral("open %1 %2 %3/%4").arg(index).arg(serial).arg(kbits).arg(dataKbits);
        const auto fail = FailOpen.find(index);
        if (fail == FailOpen.end())
            return 0;
        if (!fail->second.isEmpty())
            Notices << fail->second;
        return -2;
    }
    int32_t CloseAdapter(uint32_t index) override {
        Calls << QStringLiteral("close %1").arg(index);
        return 0;
    }
    int32_t SelectMode(uint32_t index, uint8_t mode, uint16_t command) override {
        Calls << QStringLiteral("mode %1 %2 0x%3").arg(index).arg(mode).arg(command, 0, 16);
        return 0;
    }
    QStringList TakeNotices() override { return std::exchange(Notices, {}); }
};

QStringList Texts(const std::vector<TConnectionLine>& lines, TLogLineKind kind) {
    QStringList out;
    for (const TConnectionLine& l : lines)
        if (l.Kind == kind)
            out << l.Text;
    return out;
}

} // namespace

class TestChannels : public QObject {
    Q_OBJECT
private slots:
    // Shown numbers as the German interface shows them (the application sets the locale).
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void severalChannelsRoundTrip();
    void oneChannelFileStaysAsItWas_data();
    void oneChannelFileStaysAsItWas();
    void damagedSectionIsBroughtIntoRange_data();
    void damagedSectionIsBroughtIntoRange();
    void namesAndAdding();
    void connectOpensEveryChannelThatIsOn();
    void oneChannelSaysWhatTheLibrarySays();
    void busLoadPerChannelAtItsRates();
};

void TestChannels::severalChannelsRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[Eigenes]\r\nBehalten=ja\r\n[CAN]\r\nBaudIdx=2\r\n");
    TGeneralSettings s;
    s.Channels.First() = Channel("PT", "SIM00001", 6, 2000, false, true);
    s.Channels.Append(Channel("Chassis", "can0", 8, 0, true, true));
    s.Channels.Append(Channel("Body_2.b", "", 4, 8000, false, false));
    {
        TIniFile file(path);
        WriteGeneralSettings(file, s);
        QVERIFY(file.UpdateFile());
    }
    const TIniFile file(path);
    QVERIFY(ReadGeneralSettings(file).Channels == s.Channels);
    // Channel 1 keeps the keys it always had.
    QCOMPARE(file.ReadString("Allgemein", "DongleSerienNr", ""), QString("SIM00001"));
    QCOMPARE(file.ReadString("CAN", "BaudIdx", ""), QString("6"));
    QCOMPARE(file.ReadString("CAN", "Datenrate", ""), QString("2000"));
    QCOMPARE(file.ReadString("Kanaele", "Anzahl", ""), QString("3"));
    QCOMPARE(file.ReadString("Kanaele", "Datenrate3", ""), QString("8000"));
    QCOMPARE(file.ReadString("Eigenes", "Behalten", ""), QString("ja"));

    // Back to one classic channel: the new keys go again.
    TGeneralSettings one = ReadGeneralSettings(file);
    one.Channels = TChannelTable();
    TIniFile again(path);
    WriteGeneralSettings(again, one);
    QVERIFY(!again.SectionExists("Kanaele"));
    QCOMPARE(again.ReadString("CAN", "Datenrate", "none"), QString("none"));
}

void TestChannels::oneChannelFileStaysAsItWas_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("everyKey");
    QTest::newRow("some keys") << QByteArray("[Allgemein]\r\nLizenz=1\r\nDongleSerienNr=\r\n[CAN]\r\n"
                                             "BaudIdx=3\r\nListenOnly=1\r\n")
                               << false;
    QTest::newRow("every key")
        << QByteArray(
               "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\nRxRefresh=100\r\nRxASCIIAnzeige=1\r\n"
               "[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n[AppliFenster]\r\nXPos=100\r\nYPos=80\r\nBreite=800\r\n"
               "Hoehe=600\r\n[MDIFormular0]\r\nTyp=TWertAnzeigeForm\r\nXPos=10\r\n")
        << true;
}

// A file of today's keys is written back byte for byte.
void TestChannels::oneChannelFileStaysAsItWas() {
    QFETCH(QByteArray, content);
    QFETCH(bool, everyKey);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, content);
    TIniFile file(path);
    const TGeneralSettings s = ReadGeneralSettings(file);
    QCOMPARE(s.Channels.Count(), 1);
    QCOMPARE(s.Channels.First().Name, QString("CAN1"));
    WriteGeneralSettings(file, s);
    QVERIFY(file.UpdateFile());
    const QByteArray written = ReadFile(path);
    QVERIFY(!written.contains("Kanaele") && !written.contains("Datenrate"));
    if (everyKey)
        QCOMPARE(written, content);
    TIniFile second(path);
    WriteGeneralSettings(second, ReadGeneralSettings(second));
    QVERIFY(second.UpdateFile());
    QCOMPARE(ReadFile(path), written);
}

void TestChannels::damagedSectionIsBroughtIntoRange_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("baudIndexes");
    QTest::addColumn<QList<int>>("dataKbits");
    QStringList sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen << QStringLiteral("CAN%1").arg(i);
    QTest::newRow("more than the library opens")
        << QByteArray("Anzahl=99\r\n") << sixteen << (QList<int>{6} + QList<int>(15, 3))
        << (QList<int>{5000} + QList<int>(15, 0));
    QTest::newRow("none") << QByteArray("Anzahl=0\r\nName1=PT\r\n") << QStringList{"PT"} << QList<int>{6}
                          << QList<int>{5000};
    QTest::newRow("names taken, empty or not allowed")
        << QByteArray("Anzahl=4\r\nName1=PT\r\nName2=pt\r\nName3= \r\nName4=Tür vorn\r\n")
        << QStringList{"PT", "CAN2", "CAN3", "CAN4"} << QList<int>{6, 3, 3, 3} << QList<int>{5000, 0, 0, 0};
    QTest::newRow("a default name taken before")
        << QByteArray("Anzahl=3\r\nName1=CAN3\r\nName2=CAN3\r\nName3=x\r\n")
        << QStringList{"CAN3", "CAN2", "x"} << QList<int>{6, 3, 3} << QList<int>{5000, 0, 0};
    QTest::newRow("rates out of range")
        << QByteArray("Anzahl=3\r\nBaudIdx2=9\r\nDatenrate2=-5\r\nBaudIdx3=8\r\nDatenrate3=99999\r\n")
        << QStringList{"CAN1", "CAN2", "CAN3"} << QList<int>{6, 3, 8} << QList<int>{5000, 0, 0};
}

void TestChannels::damagedSectionIsBroughtIntoRange() {
    QFETCH(QByteArray, section);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[CAN]\r\nBaudIdx=6\r\nDatenrate=5000\r\n[Kanaele]\r\n" + section);
    const TChannelTable t = ReadGeneralSettings(TIniFile(path)).Channels;
    QTEST(t.Names(), "names");
    QList<int> baud, data;
    for (const TChannel& c : t.All()) {
        baud << c.BaudIndex;
        data << int(c.DataKbits);
    }
    QTEST(baud, "baudIndexes");
    QTEST(data, "dataKbits");
}

void TestChannels::namesAndAdding() {
    TChannelTable t;
    t.First().Name = "CAN2";
    t.First().BaudIndex = 8;
    t.First().DataKbits = 2000;
    QVERIFY(t.Add());
    // The first default name nobody has, the rates of the channel before.
    QCOMPARE(t.At(1).Name, QString("CAN3"));
    QCOMPARE(t.At(1).BaudIndex, 8);
    QCOMPARE(t.At(1).DataKbits, 2000u);
    QVERIFY(t.At(1).DongleSerial.isEmpty());
    QVERIFY(t.NameProblem(1, "can2").contains("Kanal 1"));
    QVERIFY(t.NameProblem(1, "CAN3").isEmpty());
    QVERIFY(!t.NameProblem(1, "a b").isEmpty());
    QVERIFY(!t.NameProblem(1, QString(16, 'x')).isEmpty());
    while (t.Count() < MaxChannels)
        QVERIFY(t.Add());
    QVERIFY(!t.Add());
    while (t.Count() > 1)
        QVERIFY(t.Remove(0));
    QVERIFY(!t.Remove(0));
    QCOMPARE(DataRateName(0), QString("aus"));
    QCOMPARE(DataRateName(500), QString("500 kBit/s"));
    QCOMPARE(DataRateName(2500), QString("2,5 MBit/s"));
    QCOMPARE(ChannelRatesText(t.First()), QString("1 MBit/s / 2 MBit/s"));
}

// Channel 2 is off, channel 3's adapter does not open: channels 1 and 4
// connect, each at its own index and rates; the loss of one leaves the
// other connected, the loss of the last is the loss of all.
void TestChannels::connectOpensEveryChannelThatIsOn() {
    TChannelTable t;
    t.First() = Channel("PT", "SIM00001", 6, 2000, true, true);
    t.Append(Channel("Body", "SIM00002", 4, 0, false, false));
    t.Append(Channel("Diag", "ttyACM0", 4, 0, false, true));
    t.Append(Channel("Chassis", "", 8, 0, false, true));
    TFakePorts ports;
    ports.FailOpen[2] = "Das serielle Gerät /dev/ttyACM0 ist nicht vorhanden.";
    TChannelConnections c(ports);
    std::vector<TConnectionLine> lines;
    QVERIFY(c.Connect(t, lines));
    QCOMPARE(ports.Calls, QStringList({"load", "open 0 SIM00001 500/2000", "mode 0 4 0xfff",
                                       "open 2 ttyACM0 125/0", "open 3  1000/0", "mode 3 1 0xfff"}));
    QCOMPARE(Texts(lines, TLogLineKind::Error),
             QStringList{"Kanal Diag: Das serielle Gerät /dev/ttyACM0 ist nicht vorhanden."});
    QCOMPARE(c.OpenCount(), 2);
    QCOMPARE(c.Link(1).State, TLinkState::Off);
    QCOMPARE(c.Link(2).State, TLinkState::Failed);
    QCOMPARE(ChannelFieldOf(2, t.At(2), c.Link(2), {}, 0).Led, TChannelLed::Red);

    lines.clear();
    ports.Calls.clear();
    QVERIFY(!c.TakeStatus(3, BrellDrvRunning, BrellCanErrorPassive, lines).ChannelLost);
    QCOMPARE(ChannelFieldOf(3, t.At(3), c.Link(3), {}, 0).Text, QString("Chassis passiv 0 %"));
    ports.Notices << "Der simulierte Adapter SIM00003 ist nicht mehr erreichbar.";
    const TChannelReaction lost = c.TakeStatus(3, BrellDrvPortFailed, BrellCanOk, lines);
    QVERIFY(lost.ChannelLost && !lost.AllLost);
    QCOMPARE(ports.Calls, QStringList{"close 3"});
    QCOMPARE(Texts(lines, TLogLineKind::Error).size(), 2);
    QVERIFY(Texts(lines, TLogLineKind::Error)[1].startsWith("Kanal Chassis: getrennt"));
    QCOMPARE(ChannelFieldOf(3, t.At(3), c.Link(3), {}, 7).Text, QString("Chassis verloren · 7 verl."));
    QVERIFY(c.AnyOpen());
    c.TakeStatus(0, BrellDrvRunning, BrellCanOk, lines);
    QVERIFY(c.TakeStatus(0, BrellDrvPortFailed, BrellCanOk, lines).AllLost);
    QVERIFY(!c.AnyOpen());
    // A report of an index no channel has changes nothing.
    QCOMPARE(c.TakeStatus(9, BrellDrvPortFailed, BrellCanOk, lines).Channel, -1);
}

// One channel: the library's lines as they are, and nothing more.
void TestChannels::oneChannelSaysWhatTheLibrarySays() {
    TChannelTable t;
    TFakePorts ports;
    ports.FailOpen[0] = QString();
    TChannelConnections c(ports);
    std::vector<TConnectionLine> lines;
    QVERIFY(!c.Connect(t, lines));
    QVERIFY(lines.empty());
    ports.FailOpen[0] = "Die SocketCAN-Schnittstelle can0 ist nicht aktiv (down).";
    QVERIFY(!c.Connect(t, lines));
    QCOMPARE(Texts(lines, TLogLineKind::Error),
             QStringList{"Die SocketCAN-Schnittstelle can0 ist nicht aktiv (down)."});
    ports.FailOpen.clear();
    lines.clear();
    QVERIFY(c.Connect(t, lines));
    c.TakeStatus(0, BrellDrvRunning, BrellCanOk, lines);
    ports.Notices << "weg";
    const TChannelReaction r = c.TakeStatus(0, BrellDrvPortFailed, BrellCanOk, lines);
    QVERIFY(r.ChannelLost && r.AllLost);
    QCOMPARE(Texts(lines, TLogLineKind::Error), QStringList{"weg"});
    t.First().Active = false;
    lines.clear();
    QVERIFY(!c.Connect(t, lines));
    QCOMPARE(Texts(lines, TLogLineKind::Error).size(), 1);
}

// 1,000 64-byte frames with bit rate switch in a second: 29 bits at the
// nominal and 572 at the data bit rate each, 344 ms of a 500 kBit/s / 2
// MBit/s bus; on a channel without a data bit rate they would not fit.
void TestChannels::busLoadPerChannelAtItsRates() {
    TChannelTable t;
    t.First().BaudIndex = 6;
    t.Append(Channel("FD", "", 6, 2000, false, true));
    t.Append(Channel("Classic", "", 6, 0, false, true));
    TChannelBusLoads loads;
    uint8_t data[64] = {};
    std::vector<TCanFrame> frames;
    for (uint8_t channel : {uint8_t(1), uint8_t(2)})
        for (int i = 0; i < 1000; ++i) {
            frames.push_back(frames::FdFrame(0x100, false, MsgFlagBrs, 64, data));
            frames.back().Channel = channel;
        }
    frames.push_back(frames::ClassicFrame(0x100, false, false, 8, data)); // channel 1
    loads.Add(frames.data(), int32_t(frames.size()));
    const auto r = loads.Take(t, 1000);
    QCOMPARE(qRound(r[1].Percent * 10), 344);
    QCOMPARE(qRound(r[1].FramesPerSec), 1000);
    QVERIFY(r[2].Overload);
    QCOMPARE(qRound(r[0].FramesPerSec), 1);
    QCOMPARE(r[3].FramesPerSec, 0.0);
}

QTEST_GUILESS_MAIN(TestChannels)
#include "tst_channels.moc"
