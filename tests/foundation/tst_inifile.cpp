#include "app/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray Fixture = "; comment line\r\n"
                           "[Allgemein]\r\n"
                           "Name = \"\xD6ldruck links\" \r\n"
                           "Single='a b'\r\n"
                           "Mixed=\"ab'\r\n"
                           "Inner=a \"b\" c\r\n"
                           "  Padded  =   text with blanks   \r\n"
                           "Empty=\r\n"
                           "Nbsp=\t\xA0x\xA0 \r\n"
                           "Dec=-42\r\n"
                           "Plus=+7\r\n"
                           "Dollar=$FFFFFFFF\r\n"
                           "Hex=0x1F\r\n"
                           "HEX2=0X10\r\n"
                           "TooBig=2147483648\r\n"
                           "Junk=12abc\r\n"
                           "Bool0=0\r\n"
                           "Bool5=5\r\n"
                           "Eq=a=b\r\n"
                           "\r\n"
                           "[Instrument]\r\n"
                           "Dec=99\r\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readValues_data();
    void readValues();
    void longValueIsCut();
    void sectionsAndValues();
    void lfOnlyAndMissingFiles();
    void updateKeepsOtherLines();
    void codePage1252_data();
    void codePage1252();
    void eraseSection();
    void failedWrite_data();
    void failedWrite();
    void textToInt32_data();
    void textToInt32();

private:
    QTemporaryDir FDir;
    QString FPath;
};

void TestIniFile::init() {
    FPath = FDir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction()));
    WriteBytes(FPath, Fixture);
}

void TestIniFile::readValues_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // default "dflt"
    QTest::addColumn<int>("number");   // default -9
    QTest::addColumn<bool>("flag");    // default true
    QTest::newRow("quotes and blanks, any case") << "ALLGEMEIN"
                                                 << "name" << QStringLiteral("Öldruck links") << -9 << true;
    QTest::newRow("single quotes") << "Allgemein"
                                   << "Single"
                                   << "a b" << -9 << true;
    QTest::newRow("unmatched quotes kept") << "Allgemein"
                                           << "Mixed"
                                           << "\"ab'" << -9 << true;
    QTest::newRow("inner quotes kept") << "Allgemein"
                                       << "Inner"
                                       << "a \"b\" c" << -9 << true;
    QTest::newRow("padded key") << "Allgemein"
                                << "padded"
                                << "text with blanks" << -9 << true;
    QTest::newRow("empty value") << "Allgemein"
                                 << "Empty"
                                 << "" << -9 << true;
    QTest::newRow("no-break spaces kept") << "Allgemein"
                                          << "Nbsp" << QStringLiteral("\u00A0x\u00A0") << -9 << true;
    QTest::newRow("negative decimal") << "Allgemein"
                                      << "Dec"
                                      << "-42" << -42 << true;
    QTest::newRow("plus sign") << "Allgemein"
                               << "Plus"
                               << "+7" << 7 << true;
    QTest::newRow("dollar hex is -1") << "Allgemein"
                                      << "Dollar"
                                      << "$FFFFFFFF" << -1 << true;
    QTest::newRow("0x hex") << "Allgemein"
                            << "Hex"
                            << "0x1F" << 31 << true;
    QTest::newRow("0X hex") << "Allgemein"
                            << "hex2"
                            << "0X10" << 16 << true;
    QTest::newRow("decimal out of range") << "Allgemein"
                                          << "TooBig"
                                          << "2147483648" << -9 << true;
    QTest::newRow("junk number") << "Allgemein"
                                 << "Junk"
                                 << "12abc" << -9 << true;
    QTest::newRow("bool 0") << "Allgemein"
                            << "Bool0"
                            << "0" << 0 << false;
    QTest::newRow("bool non-zero") << "Allgemein"
                                   << "Bool5"
                                   << "5" << 5 << true;
    QTest::newRow("value after first =") << "Allgemein"
                                         << "Eq"
                                         << "a=b" << -9 << true;
    QTest::newRow("same key, other section") << "instrument"
                                             << "DEC"
                                             << "99" << 99 << true;
    QTest::newRow("missing key") << "Instrument"
                                 << "Nope"
                                 << "dflt" << -9 << true;
    QTest::newRow("missing section") << "Nope"
                                     << "Dec"
                                     << "dflt" << -9 << true;
    QTest::newRow("comment is no key") << "Allgemein"
                                       << "; comment line"
                                       << "dflt" << -9 << true;
}

void TestIniFile::readValues() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(bool, flag);
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("dflt")), text);
    QCOMPARE(ini.ReadInteger(section, key, -9), number);
    QCOMPARE(ini.ReadBool(section, key, true), flag);
    if (number == -9) // unreadable numbers fall back to either default
        QCOMPARE(ini.ReadBool(section, key, false), false);
}

void TestIniFile::longValueIsCut() {
    TIniFile ini(FPath);
    ini.WriteString("Allgemein", "Long", QString(3000, u'x') + u'y');
    QVERIFY(ini.UpdateFile());
    QCOMPARE(TIniFile(FPath).ReadString("Allgemein", "Long", {}), QString(2047, u'x'));
}

void TestIniFile::sectionsAndValues() {
    WriteBytes(FPath, "[B]\r\nk=1\r\n[a]\r\n[MDIFormular7]\r\nTyp=T\r\nX = ' 5 '\r\nnoeq\r\n"
                      ";c=1\r\n[b]\r\nk=2\r\n");
    const TIniFile ini(FPath);
    QCOMPARE(ini.ReadSections(), QStringList({"B", "a", "MDIFormular7"}));
    // A line without "=" goes on as it stands; comments do not.
    QCOMPARE(ini.ReadSectionValues("mdiformular7"), QStringList({"Typ=T", "X= 5 ", "noeq"}));
    QCOMPARE(ini.ReadSectionValues("a"), QStringList());
    QCOMPARE(ini.ReadSectionValues("none"), QStringList());
    QVERIFY(ini.SectionExists("A"));
    QVERIFY(!ini.SectionExists("C"));
    QCOMPARE(ini.ReadInteger("b", "k", 0), 1); // the first of two like-named sections
}

void TestIniFile::lfOnlyAndMissingFiles() {
    WriteBytes(FPath, "[S]\nA=1\nB=2");
    QCOMPARE(TIniFile(FPath).ReadInteger("S", "B", 0), 2);

    WriteBytes(FPath, QByteArray("\x00\xff\x01[\x00=\xfe\r\r\n]]=", 13));
    const TIniFile garbage(FPath);
    QCOMPARE(garbage.ReadInteger("S", "A", 3), 3);

    const QString missing = FDir.filePath("missing.ini");
    TIniFile fresh(missing);
    QCOMPARE(fresh.ReadSections(), QStringList());
    QVERIFY(fresh.UpdateFile()); // nothing to write
    QVERIFY(!QFile::exists(missing));
    fresh.WriteInteger("CAN", "BaudIdx", 6);
    fresh.WriteBool("CAN", "ListenOnly", false);
    QVERIFY(fresh.UpdateFile());
    QCOMPARE(ReadBytes(missing), QByteArray("[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"));
}

void TestIniFile::updateKeepsOtherLines() {
    WriteBytes(FPath, "; keep me\r\n"
                      "[Allgemein]\r\n"
                      "Lizenz = 1\r\n"
                      "  odd line without equals  \r\n"
                      "RxRefresh=100\r\n"
                      "; CAN follows\r\n"
                      "\r\n"
                      "\r\n"
                      "[CAN]\r\n"
                      "BaudIdx=3\r\n"
                      "[Unknown]\r\n"
                      "Foo=\"bar\"\r\n");
    TIniFile ini(FPath);
    ini.WriteBool("allgemein", "LIZENZ", false);
    ini.WriteString("Allgemein", "DongleSerienNr", "HW123");
    ini.WriteInteger("CAN", "BaudIdx", -2147483647 - 1);
    ini.WriteInteger("CAN", "ListenOnly", 1);
    ini.WriteString("MDIFormular0", "Typ", "TEmpfangForm");
    QVERIFY(ini.UpdateFile());
    QCOMPARE(ReadBytes(FPath), QByteArray("; keep me\r\n"
                                          "[Allgemein]\r\n"
                                          "Lizenz =0\r\n"
                                          "  odd line without equals  \r\n"
                                          "RxRefresh=100\r\n"
                                          "DongleSerienNr=HW123\r\n"
                                          "; CAN follows\r\n"
                                          "\r\n"
                                          "\r\n"
                                          "[CAN]\r\n"
                                          "BaudIdx=-2147483648\r\n"
                                          "ListenOnly=1\r\n"
                                          "[Unknown]\r\n"
                                          "Foo=\"bar\"\r\n"
                                          "[MDIFormular0]\r\n"
                                          "Typ=TEmpfangForm\r\n"));
    // A line break in a value must not start a line of its own.
    ini.WriteString("CAN", "Evil", "x\r\n[Allgemein]\r\nLizenz=1");
    QVERIFY(ini.UpdateFile());
    const TIniFile again(FPath);
    QCOMPARE(again.ReadSections(), QStringList({"Allgemein", "CAN", "Unknown", "MDIFormular0"}));
    QCOMPARE(again.ReadBool("Allgemein", "Lizenz", true), false);
}

void TestIniFile::codePage1252_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("umlauts") << QStringLiteral("ÄÖÜäöüß") << QByteArray("\xC4\xD6\xDC\xE4\xF6\xFC\xDF");
    QTest::newRow("euro and quotes") << QStringLiteral("€ „x“ – ™") << QByteArray("\x80 \x84x\x93 \x96 \x99");
    QTest::newRow("degree, micro") << QStringLiteral("°µ") << QByteArray("\xB0\xB5");
    QTest::newRow("not in code page") << QStringLiteral("Ωx😀") << QByteArray("?x?");
}

void TestIniFile::codePage1252() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToWindows1252(text), bytes);
    TIniFile ini(FPath);
    ini.WriteString("Instrument", "Einheit", text);
    QVERIFY(ini.UpdateFile());
    QVERIFY(ReadBytes(FPath).endsWith("\r\nEinheit=" + bytes + "\r\n"));
    const QString back = TIniFile(FPath).ReadString("Instrument", "Einheit", {});
    QCOMPARE(back, FromWindows1252(bytes));
    if (!bytes.contains('?'))
        QCOMPARE(back, text);
}

void TestIniFile::eraseSection() {
    WriteBytes(FPath, "[MDIFormular0]\r\nTyp=A\r\n\r\n[Keep]\r\nk=1\r\n[mdiformular0]\r\nTyp=B\r\n"
                      "[MDIFormular1]\r\nTyp=C\r\n");
    TIniFile ini(FPath);
    ini.EraseSection("MDIFORMULAR0");
    ini.EraseSection("NotThere");
    QVERIFY(!ini.SectionExists("MDIFormular0"));
    ini.WriteString("MDIFormular0", "Typ", "D");
    QVERIFY(ini.UpdateFile());
    QCOMPARE(ReadBytes(FPath), QByteArray("[Keep]\r\nk=1\r\n[MDIFormular1]\r\nTyp=C\r\n"
                                          "[MDIFormular0]\r\nTyp=D\r\n"));
}

void TestIniFile::failedWrite_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing directory") << "missing"
                                       << "Datei oder Ordner nicht vorhanden";
    QTest::newRow("read-only directory") << "readonly"
                                         << "Keine Berechtigung";
    QTest::newRow("write fails midway") << "sizelimit"
                                        << "Die Datei ist zu groß";
}

void TestIniFile::failedWrite() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath("settings.ini");
    WriteBytes(path, Fixture);
    if (how == "missing")
        path = dir.filePath("gone/settings.ini");

    TIniFile ini(path);
    ini.WriteString("Allgemein", "Big", QString(100000, u'z'));
    QString error;
    bool ok;
    if (how == "readonly") {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        if (::access(qPrintable(dir.path()), W_OK) == 0) {
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("directory permissions do not bind this user");
        }
        ok = ini.UpdateFile(&error);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else if (how == "sizelimit") {
        // As if the disk filled up while writing.
        rlimit old;
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 4096;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
        ok = ini.UpdateFile(&error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    } else {
        ok = ini.UpdateFile(&error);
    }
    QVERIFY(!ok);
    // The system's reason, in German, not lost on the way.
    QCOMPARE(error, QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(path, reason));
    QCOMPARE(ReadBytes(dir.filePath("settings.ini")), Fixture);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"settings.ini"}));
    // The changes stay in memory; a later write can still succeed.
    QCOMPARE(ini.ReadString("Allgemein", "Big", {}).size(), 2047);
}

void TestIniFile::textToInt32_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unsignedDecimal");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("min") << "-2147483648" << false << true << int(0x80000000u);
    QTest::newRow("below min") << "-2147483649" << false << false << 0;
    QTest::newRow("unsigned pattern") << "4294967295" << true << true << -1;
    QTest::newRow("unsigned too big") << "4294967296" << true << false << 0;
    QTest::newRow("hex too big") << "$100000000" << false << false << 0;
    QTest::newRow("lone $") << "$" << false << false << 0;
    QTest::newRow("lone 0x") << "0x" << false << false << 0;
    QTest::newRow("lone sign") << "-" << false << false << 0;
    QTest::newRow("signed hex") << "-$10" << false << false << 0;
    QTest::newRow("blanks around") << " 12 " << false << true << 12;
    QTest::newRow("blank inside") << "1 2" << false << false << 0;
    QTest::newRow("empty") << "" << false << false << 0;
}

void TestIniFile::textToInt32() {
    QFETCH(QString, text);
    QFETCH(bool, unsignedDecimal);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int32_t v = 0;
    QCOMPARE(TextToInt32(text, v, unsignedDecimal), ok);
    QCOMPARE(v, value);
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
