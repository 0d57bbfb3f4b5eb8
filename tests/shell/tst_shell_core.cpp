// Logic of the application shell without widgets: child-window order,
// status reactions, message distribution and the settings file.

#include "app/core/ActivationOrder.h"
#include "app/core/ConnectionStatus.h"
#include "app/core/IniFile.h"
#include "app/core/LogLines.h"
#include "app/core/MessageDistributor.h"
#include "app/core/SettingsFile.h"
#include "app/core/StatusTexts.h"
#include "app/core/WindowFit.h"
#include "tests/support/Records.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the record during the call and keeps nothing, like an instrument.
struct TReadingReceiver {
    std::vector<uint32_t> Seen;
    void ReceiveMessage(TNachricht* msg, bool& owned) {
        QVERIFY(owned);
        Seen.push_back(msg->Id);
    }
};

// Keeps a copy of every record, like a receive list.
struct TKeepingReceiver {
    std::vector<TNachricht> Kept;
    void ReceiveMessage(TNachricht* msg, bool&) { Kept.push_back(*msg); }
};

// Calls both receivers through one interface, in the order given.
struct TAnyReceiver {
    TReadingReceiver* Reading = nullptr;
    TKeepingReceiver* Keeping = nullptr;
    void ReceiveMessage(TNachricht* msg, bool& owned) {
        if (Reading)
            Reading->ReceiveMessage(msg, owned);
        if (Keeping)
            Keeping->ReceiveMessage(msg, owned);
    }
};

void WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestShellCore : public QObject {
    Q_OBJECT
private slots:
    void activationOrder_data();
    void activationOrder();
    void statusSequence();
    void bitRateNames_data();
    void bitRateNames();
    void distributionReachesEveryReceiverInOrder();
    void distributionCountsWithoutReceivers();
    void generalSettingsDefaultsOnMissingOrBrokenFile_data();
    void generalSettingsDefaultsOnMissingOrBrokenFile();
    void generalSettingsRoundTrip();
    void childSectionsRestoreOrderAndRewrite();
    void databaseFilesRoundTrip();
    void settingsPathFallsBackWhenNotWritable();
    void settingsBesideAReadOnlyProgramAreReadUntilOursExist();
    void outOfRangeSettingsAreClamped_data();
    void outOfRangeSettingsAreClamped();
    void windowFitsTheArea_data();
    void windowFitsTheArea();
    void childSectionsAreBounded();
    void logLinesKeepWarningsApart_data();
    void logLinesKeepWarningsApart();
};

void TestShellCore::activationOrder_data() {
    QTest::addColumn<QString>("events"); // c = created, a = activated, r = removed; then window number
    QTest::addColumn<QString>("expected");
    QTest::newRow("never focused keep creation order") << "c1 c2 c3"
                                                       << "1 2 3";
    QTest::newRow("most recent focus first") << "c1 a1 c2 a2 c3 a3"
                                             << "3 2 1";
    QTest::newRow("refocus moves to front") << "c1 a1 c2 a2 c3 a3 a1"
                                            << "1 3 2";
    QTest::newRow("focused before never focused") << "c1 c2 a2 c3"
                                                  << "2 1 3";
    QTest::newRow("removed window leaves") << "c1 a1 c2 a2 c3 a3 r3"
                                           << "2 1";
    QTest::newRow("unknown window ignored") << "c1 a9 r9"
                                            << "1";
}

void TestShellCore::activationOrder() {
    QFETCH(QString, events);
    QFETCH(QString, expected);
    int windows[10];
    TActivationOrder order;
    for (const QString& e : events.split(' ')) {
        const void* w = &windows[e.mid(1).toInt()];
        switch (e[0].toLatin1()) {
        case 'c':
            order.Created(w);
            break;
        case 'a':
            order.Activated(w);
            break;
        case 'r':
            order.Removed(w);
            break;
        }
    }
    QStringList got;
    for (const void* w : order.Order())
        got << QString::number(static_cast<const int*>(w) - windows);
    QCOMPARE(got.join(' '), expected);
}

void TestShellCore::statusSequence() {
    struct TStep {
        uint8_t Driver;
        bool Lost, Running;
    };
    // 0, 2, 6, 8: no loss, running at 8; 8 again: nothing; 3: lost; 4: not lost again.
    const TStep steps[] = {{0, false, false}, {2, false, false}, {6, false, false}, {8, false, true},
                           {8, false, false}, {3, true, false},  {4, false, false}};
    TConnectionStatus status;
    for (const TStep& s : steps) {
        const TStatusReaction r = status.TakeStatus(s.Driver, 1);
        QCOMPARE(r.AdapterLost, s.Lost);
        QCOMPARE(r.Running, s.Running);
        QCOMPARE(status.DriverState, s.Driver);
        QCOMPARE(status.CanState, uint8_t(1));
    }
}

void TestShellCore::distributionReachesEveryReceiverInOrder() {
    TReadingReceiver instrument;
    TKeepingReceiver list;
    TAnyReceiver first{&instrument, nullptr}, second{nullptr, &list};
    std::vector<TAnyReceiver*> receivers{&first, &second};
    TMessageDistributor distributor;
    const TCanFrame batch[5] = {Message(0x100, {1}, 0, 0, 1), Message(0x101, {2}, 0, 0, 2),
                                Message(0x102, {3}, 0, 0, 8), Message(0x103, {4}, 0, 0, 0),
                                Message(0x1FFFFFFF, {5}, 0, MsgFlagExtended, 8)};
    distributor.Distribute(batch, 5, receivers);
    QCOMPARE(distributor.RxCount(), 5);
    QCOMPARE(instrument.Seen, (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x1FFFFFFF}));
    QCOMPARE(list.Kept.size(), size_t(5));
    // The kept copies stay intact although the record buffer is reused.
    QCOMPARE(list.Kept[0].Id, 0x100u);
    QCOMPARE(list.Kept[0].Data[0], uint8_t(1));
    QCOMPARE(list.Kept[2].Dlc, uint8_t(8));
    QCOMPARE(list.Kept[4].Flags & MsgFlagExtended, int(MsgFlagExtended));

    distributor.Distribute(batch, 0, receivers);
    distributor.Distribute(batch, -3, receivers);
    QCOMPARE(distributor.RxCount(), 5);
}

void TestShellCore::distributionCountsWithoutReceivers() {
    TMessageDistributor distributor;
    const std::vector<TAnyReceiver*> none;
    const TCanFrame batch[3] = {Message(1, {0}, 0, 0, 0), Message(2, {0}, 0, 0, 0), Message(3, {0}, 0, 0, 0)};
    distributor.Distribute(batch, 3, none);
    distributor.Distribute(batch, 2, none);
    QCOMPARE(distributor.RxCount(), 5);
    distributor.ResetRxCount();
    QCOMPARE(distributor.RxCount(), 0);
}

void TestShellCore::generalSettingsDefaultsOnMissingOrBrokenFile_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff\xfe[[[=\n=\n[Allgemein\nLizenz");
    QTest::newRow("truncated") << QByteArray("[Allgemein]\r\nLizenz=");
    QTest::newRow("not numbers") << QByteArray(
        "[CAN]\r\nBaudIdx=abc\r\nListenOnly=ja\r\n[AppliFenster]\r\nXPos=x\r\n");
}

void TestShellCore::generalSettingsDefaultsOnMissingOrBrokenFile() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    if (!content.isEmpty())
        WriteFile(path, content);
    const TGeneralSettings s = ReadGeneralSettings(TIniFile(path));
    QCOMPARE(s.ShowInfoAtStart, true);
    QCOMPARE(s.Channels.First().DongleSerial, QString());
    QCOMPARE(s.Channels.First().BaudIndex, 3);
    QCOMPARE(s.Channels.First().ListenOnly, true);
    QCOMPARE(s.RxRefreshMs, 0);
    QCOMPARE(s.RxShowAscii, false);
    QCOMPARE(s.Left, 0);
    QCOMPARE(s.Width, 0);
    QVERIFY(ReadChildWindowSections(TIniFile(path)).empty());
}

void TestShellCore::generalSettingsRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[Eigenes]\r\nBehalten=ja\r\n[Allgemein]\r\nUnbekannt=7\r\n");
    TGeneralSettings s;
    s.ShowInfoAtStart = false;
    s.Channels.First().DongleSerial = "HW123456";
    s.Channels.First().BaudIndex = 6;
    s.Channels.First().ListenOnly = false;
    s.RxRefreshMs = 250;
    s.RxShowAscii = true;
    s.Left = 100;
    s.Top = -20;
    s.Width = 800;
    s.Height = 600;
    {
        TIniFile file(path);
        WriteGeneralSettings(file, s);
        QVERIFY(file.UpdateFile());
    }
    const TIniFile file(path);
    const TGeneralSettings r = ReadGeneralSettings(file);
    QCOMPARE(r.ShowInfoAtStart, false);
    QCOMPARE(r.Channels.First().DongleSerial, s.Channels.First().DongleSerial);
    QCOMPARE(r.Channels.First().BaudIndex, 6);
    QCOMPARE(r.Channels.First().ListenOnly, false);
    QCOMPARE(r.RxRefreshMs, 250);
    QCOMPARE(r.RxShowAscii, true);
    QCOMPARE(QList<int>({r.Left, r.Top, r.Width, r.Height}), QList<int>({100, -20, 800, 600}));
    QCOMPARE(file.ReadString("Allgemein", "Lizenz", ""), QString("0"));
    QCOMPARE(file.ReadString("Eigenes", "Behalten", ""), QString("ja"));
    QCOMPARE(file.ReadString("Allgemein", "Unbekannt", ""), QString("7"));
}

void TestShellCore::childSectionsRestoreOrderAndRewrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[MDIFormular0]\r\nTyp=TSendenForm\r\nXPos=1\r\n"
                    "[Eigenes]\r\nX=1\r\n"
                    "[MDIFormular1]\r\nTyp=TWertAnzeigeForm\r\nXPos=2\r\nYPos=3\r\nBreite=272\r\nHoehe=94\r\n"
                    "Name=Drehzahl\r\nFarbe=4294967295\r\n"
                    "[mdiformular2]\r\nTyp=TSendenForm\r\nXPos=3\r\n"
                    "[MDIFormular7]\r\nTyp=TEmpfangForm\r\n"
                    "[MDIFormularX]\r\nTyp=TProtokollForm\r\n");
    {
        const auto sections = ReadChildWindowSections(TIniFile(path));
        QStringList types;
        for (const auto& s : sections)
            types << s.Type;
        // Last section first.
        QCOMPARE(types, QStringList({"TProtokollForm", "TEmpfangForm", "TSendenForm", "TWertAnzeigeForm",
                                     "TSendenForm"}));
        const TChildWindowSection& display = sections[3];
        QCOMPARE(QList<int>({display.Left, display.Top, display.Width, display.Height}),
                 QList<int>({2, 3, 272, 94}));
        // LoadState gets every line, the position keys included.
        QCOMPARE(display.Lines, QStringList({"Typ=TWertAnzeigeForm", "XPos=2", "YPos=3", "Breite=272",
                                             "Hoehe=94", "Name=Drehzahl", "Farbe=4294967295"}));
        QCOMPARE(sections[1].Width, 0); // missing keys read 0
    }
    {
        TIniFile file(path);
        TChildWindowSection a{"TAnalogInstrumentForm", 5, 6, 300, 200, {"Name=Öl=Temp", "NachrichtenID=256"}};
        TChildWindowSection b{"TEmpfangForm", 0, 120, 651, 193, {}};
        WriteChildWindowSections(file, {a, b});
        QVERIFY(file.UpdateFile());
    }
    const TIniFile file(path);
    QStringList children;
    for (const QString& s : file.ReadSections())
        if (s.startsWith("MDIFormular", Qt::CaseInsensitive))
            children << s;
    QCOMPARE(children, QStringList({"MDIFormular0", "MDIFormular1"}));
    QCOMPARE(file.ReadSectionValues("MDIFormular0"),
             QStringList({"Typ=TAnalogInstrumentForm", "XPos=5", "YPos=6", "Breite=300", "Hoehe=200",
                          "Name=Öl=Temp", "NachrichtenID=256"}));
    QCOMPARE(file.ReadString("MDIFormular1", "Typ", ""), QString("TEmpfangForm"));
    QCOMPARE(file.ReadString("Eigenes", "X", ""), QString("1"));
}

// The databases' own section: paths in order (also one the file's code page
// cannot hold), the rest of the file kept, no section when none is loaded.
void TestShellCore::databaseFilesRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, "[Allgemein]\r\nLizenz=0\r\n[Datenbanken]\r\nDatei0=/alt.dbc\r\nDatei1=/alt2.dbc\r\n");
    QCOMPARE(ReadDatabaseFiles(TIniFile(path)), QStringList({"/alt.dbc", "/alt2.dbc"}));
    // A file without channels: every database on every channel.
    QCOMPARE(ReadDatabaseChannels(TIniFile(path), 2), std::vector<QStringList>(2));
    const QStringList paths = {"/home/jörg/Motor CAN.dbc", QString::fromUtf8("/daten/Двигатель #1.dbc"),
                               "/x/file%20name.dbc"};
    {
        TIniFile file(path);
        WriteDatabaseFiles(file, paths);
        QVERIFY(file.UpdateFile());
    }
    {
        const TIniFile file(path);
        QCOMPARE(ReadDatabaseFiles(file), paths);
        QCOMPARE(file.ReadString("Datenbanken", "Datei0", ""), paths[0]); // plain where it fits
        QVERIFY(!file.ReadString("Datenbanken", "Datei2", "").isEmpty());
        QCOMPARE(file.ReadString("Allgemein", "Lizenz", ""), QString("0"));
    }
    // Channels beside the files that do not apply to every channel only.
    const std::vector<QStringList> channels = {{}, {"PT", "Chassis"}, {"Body"}};
    {
        TIniFile file(path);
        WriteDatabaseFiles(file, paths, channels);
        QVERIFY(file.UpdateFile());
    }
    {
        const TIniFile file(path);
        QCOMPARE(ReadDatabaseFiles(file), paths);
        QCOMPARE(ReadDatabaseChannels(file, 3), channels);
        QCOMPARE(file.ReadString("Datenbanken", "Kanaele0", "none"), QString("none"));
        QCOMPARE(file.ReadString("Datenbanken", "Kanaele1", ""), QString("PT,Chassis"));
    }
    WriteFile(path, "[Datenbanken]\r\nDatei0=/a.dbc\r\nKanaele0= PT ,, Body\r\n");
    QCOMPARE(ReadDatabaseChannels(TIniFile(path), 1), std::vector<QStringList>({{"PT", "Body"}}));
    {
        TIniFile file(path);
        WriteDatabaseFiles(file, {});
        QVERIFY(file.UpdateFile());
    }
    QVERIFY(!TIniFile(path).SectionExists("Datenbanken"));
    QVERIFY(ReadDatabaseFiles(TIniFile(path)).isEmpty());
}

void TestShellCore::settingsPathFallsBackWhenNotWritable() {
    QTemporaryDir dir;
    const QString exe = dir.filePath("can-quarvel");
    QCOMPARE(SettingsFilePath(exe, "/config"), exe + ".ini");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool readOnly = !QFileInfo(dir.path()).isWritable(); // root writes anyway
    if (readOnly)
        QCOMPARE(SettingsFilePath(exe, "/config"), QString("/config/can-quarvel.ini"));
    QCOMPARE(SettingsFilePath("/nonexistent-dir/can-quarvel", "/config"), QString("/config/can-quarvel.ini"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Installed (bin/ with share/can-quarvel/ beside it): never the program
    // folder, though it is writable here, and for root too.
    QVERIFY(QDir(dir.path()).mkpath("bin") && QDir(dir.path()).mkpath("share/can-quarvel"));
    QCOMPARE(SettingsFilePath(dir.filePath("bin/can-quarvel"), "/config"),
             QString("/config/can-quarvel.ini"));
}

// An installed copy (or one whose folder is not writable) keeps its settings
// in the user's folder; until it has written them there, it reads the file
// beside the program, where the old copy kept them.
void TestShellCore::settingsBesideAReadOnlyProgramAreReadUntilOursExist() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("bin") && QDir(dir.path()).mkpath("share/can-quarvel"));
    const QString exe = dir.filePath("bin/can-quarvel"), config = dir.filePath("config");
    const QString own = SettingsFilePath(exe, config);
    const QString seed = SettingsSeedPath(exe, own);
    QCOMPARE(own, config + "/can-quarvel.ini");
    QCOMPARE(seed, exe + ".ini");
    QCOMPARE(SettingsReadPath(own, seed), own); // nothing beside the program
    WriteFile(seed, "[CAN]\r\nBaudIdx=6\r\n");
    QCOMPARE(SettingsReadPath(own, seed), seed);
    QCOMPARE(ReadGeneralSettings(TIniFile(SettingsReadPath(own, seed))).Channels.First().BaudIndex, 6);
    QVERIFY(QDir().mkpath(config));
    WriteFile(own, "[CAN]\r\nBaudIdx=2\r\n");
    QCOMPARE(SettingsReadPath(own, seed), own);
    // A copy that keeps its settings beside itself has no seed.
    const QString plain = dir.filePath("can-quarvel");
    QCOMPARE(SettingsSeedPath(plain, SettingsFilePath(plain, config)), QString());
}

void TestShellCore::outOfRangeSettingsAreClamped_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("refreshMs");
    QTest::addColumn<QString>("serial");
    QTest::newRow("in range") << QByteArray("[CAN]\r\nBaudIdx=8\r\n[Allgemein]\r\nRxRefresh=5000\r\n"
                                            "DongleSerienNr=USBCAN123\r\n")
                              << 8 << 5000 << "USBCAN123";
    QTest::newRow("far beyond") << QByteArray(
                                       "[CAN]\r\nBaudIdx=999\r\n[Allgemein]\r\nRxRefresh=2147483647\r\n"
                                       "DongleSerienNr=" +
                                       QByteArray(5000, 'A') + "\r\n")
                                << 3 << 5000 << "AAAAAAAAA";
    QTest::newRow("below") << QByteArray("[CAN]\r\nBaudIdx=-1\r\n[Allgemein]\r\nRxRefresh=-5\r\n") << 3 << 0
                           << "";
}

// What the application cannot use is brought into range as it is read, so
// the next close writes the values it used.
void TestShellCore::outOfRangeSettingsAreClamped() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    WriteFile(path, content + "[CAN]\r\nListenOnly=7\r\n");
    const TGeneralSettings s = ReadGeneralSettings(TIniFile(path));
    QTEST(int(s.Channels.First().BaudIndex), "baudIndex");
    QTEST(int(s.RxRefreshMs), "refreshMs");
    QTEST(s.Channels.First().DongleSerial, "serial");
    TIniFile file(path);
    WriteGeneralSettings(file, s);
    QCOMPARE(file.ReadString("CAN", "ListenOnly", ""), QString("1"));
}

void TestShellCore::windowFitsTheArea_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("fitted");
    const QRect area(0, 30, 1280, 994); // a panel above
    QTest::newRow("inside") << QRect(100, 80, 800, 600) << QRect(100, 80, 800, 600);
    QTest::newRow("missing size") << QRect(0, 0, 0, 0) << QRect(0, 30, 740, 525);
    QTest::newRow("huge") << QRect(0, 0, 2147483647, 2147483647) << area;
    QTest::newRow("far left and up") << QRect(-99999, -99999, 800, 600) << QRect(0, 30, 800, 600);
    QTest::newRow("beyond the bottom right") << QRect(1200, 900, 800, 600) << QRect(480, 424, 800, 600);
    QTest::newRow("negative size") << QRect(10, 40, -50, -50) << QRect(10, 40, 740, 525);
}

void TestShellCore::windowFitsTheArea() {
    QFETCH(QRect, wanted);
    const QRect area(0, 30, 1280, 994);
    QTEST(FitWindow(wanted.x(), wanted.y(), wanted.width(), wanted.height(), area, QSize(740, 525)),
          "fitted");
    // An area smaller than the minimum: the window keeps its minimum at the area's corner.
    QCOMPARE(FitWindow(wanted.x(), wanted.y(), wanted.width(), wanted.height(), QRect(0, 0, 600, 400),
                       QSize(740, 525))
                 .topLeft(),
             QPoint(0, 0));
}

// A file with thousands of window sections restores the first hundred (the
// most recently used), from the last of them to the first, and counts the rest.
void TestShellCore::childSectionsAreBounded() {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    QByteArray text = "[Allgemein]\r\nLizenz=0\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "[MDIFormular" + QByteArray::number(i) +
                "]\r\nTyp=TWertAnzeigeForm\r\nXPos=" + QByteArray::number(i) +
                "\r\nYPos=0\r\nBreite=272\r\nHoehe=94\r\nName=W" + QByteArray::number(i) + "\r\n";
    WriteFile(path, text);
    std::size_t skipped = 0;
    const auto sections = ReadChildWindowSections(TIniFile(path), &skipped);
    QCOMPARE(sections.size(), MaxChildWindows);
    QCOMPARE(skipped, 5000 - MaxChildWindows);
    QCOMPARE(sections.front().Left, int(MaxChildWindows) - 1);
    QCOMPARE(sections.back().Left, 0);
    QVERIFY(sections.back().Lines.contains("Name=W0"));
    // The next close leaves only the windows then open.
    TIniFile file(path);
    WriteChildWindowSections(file, {sections.back()});
    QCOMPARE(file.ReadSections(), QStringList({"Allgemein", "MDIFormular0"}));
}

void TestShellCore::logLinesKeepWarningsApart_data() {
    QTest::addColumn<int>("maxRoutine");
    QTest::addColumn<int>("maxNotable");
    QTest::addColumn<QString>("kinds");   // one line each: r routine, w warning, e error
    QTest::addColumn<QList<int>>("kept"); // numbers of the lines kept, in order
    QTest::newRow("routine only") << 3 << 2 << "rrrrr" << QList<int>{2, 3, 4};
    QTest::newRow("an error outlives a flood") << 3 << 2 << "rerrrrrr" << QList<int>{1, 5, 6, 7};
    QTest::newRow("warnings bounded on their own") << 3 << 2 << "ewerw" << QList<int>{2, 3, 4};
    QTest::newRow("both bounds at once") << 2 << 1 << "rerwrr" << QList<int>{3, 4, 5};
    QTest::newRow("under the bounds") << 3 << 2 << "wrer" << QList<int>{0, 1, 2, 3};
}

// Whether trimmed after each line or once after all, the log keeps the
// newest routine lines and, apart from them, the newest warnings and errors.
void TestShellCore::logLinesKeepWarningsApart() {
    QFETCH(int, maxRoutine);
    QFETCH(int, maxNotable);
    QFETCH(QString, kinds);
    QFETCH(QList<int>, kept);
    auto kindOf = [](QChar c) {
        return c == 'e' ? TLogLineKind::Error : c == 'w' ? TLogLineKind::Warning : TLogLineKind::Routine;
    };
    TLogLines each(maxRoutine, maxNotable), once(maxRoutine, maxNotable), batch(kinds.size(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) {
        const QString text = kinds[i] + QString::number(i);
        each.Append(text, kindOf(kinds[i]));
        each.Trim();
        batch.Append(text, kindOf(kinds[i]));
    }
    once.Append(batch);
    QCOMPARE(once.Trim(), qsizetype(kinds.size() - kept.size()));
    for (const TLogLines* lines : {&each, &once}) {
        QList<int> numbers;
        for (qsizetype i = 0; i < lines->Size(); ++i) {
            numbers << int(lines->Number(i));
            QCOMPARE(lines->Text(i), kinds[numbers.last()] + QString::number(numbers.last()));
            QCOMPARE(lines->Kind(i), kindOf(kinds[numbers.last()]));
        }
        QCOMPARE(numbers, kept);
        // A number no longer held finds the line after it.
        QCOMPARE(lines->IndexOf(kept.first() - 1), qsizetype(0));
        QCOMPARE(lines->IndexOf(kept.last() + 1), lines->Size());
    }
}

void TestShellCore::bitRateNames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("below") << -1 << "";
    QTest::newRow("10 k") << 0 << " 10 kBit/s";
    QTest::newRow("100 k") << 3 << "100 kBit/s";
    QTest::newRow("800 k") << 7 << "800 kBit/s";
    QTest::newRow("1 M") << 8 << "  1 MBit/s";
    QTest::newRow("above") << 9 << "";
}

// The status bar and the settings dialog name the rates the driver sets.
void TestShellCore::bitRateNames() {
    QFETCH(int, index);
    QTEST(BaudRateName(index), "name");
}

QTEST_GUILESS_MAIN(TestShellCore)
#include "tst_shell_core.moc"
