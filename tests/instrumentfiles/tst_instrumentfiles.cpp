// Instrument files and the text of LED definitions.

#include "app/core/IniFile.h"
#include "instruments/core/InstrumentFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QIODevice::WriteOnly truncates a file that exists, and without the Text flag the "\r\n" in the
// test texts reach the disk unchanged. The QFile destructor closes and flushes on return, so a
// TIniFile opened on the next line sees the whole text. A failed QVERIFY returns from this helper
// alone; the calling test goes on, already marked as failed.
void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that can't be opened reads as an empty array, so a contains() check on it fails, but a
// negated one would pass.
QByteArray ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Key names of the file in file order.
QStringList KeysInOrder(const QString& path) {
    QStringList keys;
    for (const QByteArray& line : ReadText(path).split('\n')) {
        // Splitting at '\n' leaves the '\r' of each line end behind; trimmed() drops it, so
        // "Typ=x\r" and "[Instrument]\r" compare cleanly.
        const QString l = QString::fromLatin1(line).trimmed();
        // Section lines go in with their brackets, so one list comparison covers both the order of
        // the sections and the keys under each. Comments and blank lines without '=' drop out, and
        // duplicate keys stay visible as duplicates.
        if (l.startsWith(QLatin1Char('[')))
            keys << l;
        else if (l.contains(QLatin1Char('=')))
            keys << l.section(QLatin1Char('='), 0, 0);
    }
    return keys;
}

} // namespace

// Checks reading and writing of instrument files mostly by going through the disk: a test puts
// text or settings into a file in FDir, then reads it with a second TIniFile or as raw bytes. Raw
// bytes pin the format itself (key order, colour names, line ends), the second object pins what a
// later load gets. Qt Test runs the private slots in the order of declaration and calls a "_data"
// slot first to fill the rows of its partner. The tests don't build on each other's files, so each
// can run alone.
class TestInstrumentFiles : public QObject {
    Q_OBJECT

private slots:
    void ledLine_data();
    void ledLine();
    void ledTextRoundTrip();
    void fileWithOnlyGeneralGivesDefaults();
    void scaleKeysRoundTripInTableOrder();
    void valueDisplayOverScaleFileKeepsScaleKeys();
    void bitKeys();
    void longLedListsAndPercentCaptionsSurviveAFile();
    void bitKeysOfALongerListAreNotLeftBehind();
    void valueCountOfAllSections();
    void proposedFileName_data();
    void proposedFileName();

private:
    // Shared by all tests of the object and removed with it. A new test should pick a file name of
    // its own: TIniFile updates a file in place, so keys left by another test would show up in its
    // results.
    QTemporaryDir FDir;
};

// Expected fields are given for failing rows too. Parsing doesn't stop at a bad field: that field
// keeps its default (colour 0xFF, byte 0, bit 0), the others are still read, and the result is
// false.
void TestInstrumentFiles::ledLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("byteNr");
    QTest::addColumn<int>("bitNr");

    const QString forty(40, QLatin1Char('x'));
    // Colours hold red in the low byte and blue in the third, so clRed is 0xFF and clBlue further
    // down is 0xFF0000.
    QTest::newRow("plain") << "LED0=Lampe;clRed;0;0" << true << "Lampe" << 0xFFu << 0 << 0;
    QTest::newRow("lower-case key") << "led5=Licht;clYellow;3;4" << true << "Licht" << 0xFFFFu << 3 << 4;
    QTest::newRow("no equals sign") << "LED7" << true << "" << 0xFFu << 0 << 0;
    QTest::newRow("separator at the end") << "LED1=Motor;" << true << "Motor" << 0xFFu << 0 << 0;
    QTest::newRow("colour without name") << "LED0=X;$00030201;1;7" << true << "X" << 0x030201u << 1 << 7;
    QTest::newRow("colour name any case") << "LED0=X;CLBLUE;0;1" << true << "X" << 0xFF0000u << 0 << 1;
    QTest::newRow("decimal colour") << "LED0=X;65280;0;1" << true << "X" << 0xFF00u << 0 << 1;
    // 258 is 0x102; the byte number is eight bits wide and keeps 0x02. This counts as readable, so
    // the line is still accepted.
    QTest::newRow("258 keeps low byte") << "LED0=X;clRed;258;7" << true << "X" << 0xFFu << 2 << 7;
    // "$" marks hex, so $10 is 16. The -1 is cut to eight bits like any other number and becomes
    // 255.
    QTest::newRow("hex and negative") << "LED0=X;clRed;$10;-1" << true << "X" << 0xFFu << 16 << 255;
    QTest::newRow("further fields ignored") << "LED0=X;clRed;1;2;junk" << true << "X" << 0xFFu << 1 << 2;
    QTest::newRow("caption cut to 40")
        << "LED0=" + forty + "yz;clRed;1;1" << true << forty << 0xFFu << 1 << 1;
    // The second '=' acts as a separator like ';', giving the fields A, clLime, clRed, 1. "clRed"
    // lands in the byte field and is no number, so the byte stays 0, while the bit is read as 1.
    QTest::newRow("equals in caption splits") << "LED0=A=clLime;clRed;1" << false << "A" << 0xFF00u << 0 << 1;
    // The extra ';' shifts everything by one: "vorne" is tried as the colour and "clRed" as the
    // byte, both keep their defaults, and the 1 becomes the bit. The 2 is a fifth field and is
    // ignored.
    QTest::newRow("semicolon in caption") << "LED0=Tür;vorne;clRed;1;2" << false << "Tür" << 0xFFu << 0 << 1;
    QTest::newRow("bad bit") << "LED0=X;clRed;1;zwei" << false << "X" << 0xFFu << 1 << 0;
    // A number field is a number as a whole, nothing before or after it.
    QTest::newRow("NUL and junk after the byte")
        << QStringLiteral("LED0=X;clRed;1") + QChar(0) + QStringLiteral("junk;3") << false << "X" << 0xFFu
        << 0 << 3;
    // Only one hex prefix is allowed. The byte stays 0, yet the bit after it is still read as 3.
    QTest::newRow("$ and 0x together") << "LED0=X;clRed;$0x1F;3" << false << "X" << 0xFFu << 0 << 3;
    QTest::newRow("blank after $") << "LED0=X;clRed;$ 1F;3" << false << "X" << 0xFFu << 0 << 3;
    // Blanks are dropped at the ends of a field but not inside it, which separates this row from
    // the one above. $1F is 31, and "0x" is accepted as a prefix as well as "$".
    QTest::newRow("blanks around are fine") << "LED0=X;clRed; $1F ;0x3" << true << "X" << 0xFFu << 31 << 3;
    QTest::newRow("percent signs in caption")
        << "LED0=a%1 b%2;clRed;2;5" << true << "a%1 b%2" << 0xFFu << 2 << 5;
}

void TestInstrumentFiles::ledLine() {
    QFETCH(QString, line);
    QFETCH(bool, ok);
    // A new definition for each row, so a field the parser could not read shows its default and
    // not the value of the row before.
    TLedDefinition led;
    // Recognising a line is separate from reading it: rows with unreadable fields must pass here
    // as well.
    QVERIFY(IsLedStateLine(line));
    QCOMPARE(LedDefinitionFromStateLine(line, led), ok);
    QTEST(led.Bezeichnung, "caption");
    QTEST(static_cast<uint>(led.Farbe), "colour");
    QTEST(static_cast<int>(led.ByteNr), "byteNr");
    QTEST(static_cast<int>(led.BitNr), "bitNr");
}

void TestInstrumentFiles::ledTextRoundTrip() {
    const TLedDefinition led{QStringLiteral("Blinker links"), 0x030201u, 5, 6};
    const QString text = LedDefinitionToText(led);
    // 0x030201 has no colour name, so it is written as "$" and eight hex digits, a form the reader
    // takes back without loss.
    QCOMPARE(text, QStringLiteral("Blinker links;$00030201;5;6"));
    TLedDefinition back;
    QVERIFY(LedDefinitionFromText(text, back));
    QCOMPARE(back.Bezeichnung, led.Bezeichnung);
    QCOMPARE(back.Farbe, led.Farbe);
    QCOMPARE(back.ByteNr, led.ByteNr);
    QCOMPARE(back.BitNr, led.BitNr);
    // 0xFF00 does have a name, so the text carries clLime and not $0000FF00.
    QCOMPARE(LedDefinitionToText({QStringLiteral("Motor"), 0xFF00u, 2, 7}),
             QStringLiteral("Motor;clLime;2;7"));
}

void TestInstrumentFiles::fileWithOnlyGeneralGivesDefaults() {
    const QString path = FDir.filePath(QStringLiteral("nur-allgemein.qvm"));
    // The file has neither an [Instrument] nor a [BitIndikator] section, and its CanID is not a
    // number. Missing keys and unreadable values must both end in defaults.
    WriteText(path, "[Allgemein]\r\nTyp=TAnalogInstrumentForm\r\nCanID=junk\r\n");
    const TIniFile file(path);
    const TInstrumentGeneral g = ReadInstrumentGeneral(file);
    QCOMPARE(g.Typ, QStringLiteral("TAnalogInstrumentForm"));
    // Without a Name key the instrument takes the full path of the file as its name.
    QCOMPARE(g.Name, path);
    QCOMPARE(g.CanID, 0u);
    QCOMPARE(g.Term, QStringLiteral("d0"));

    const TScaleInstrumentSettings s = ReadScaleInstrumentSettings(file);
    QCOMPARE(s.Einheit, QStringLiteral("Einheit"));
    QCOMPARE(s.BaseColor, 0u);
    QCOMPARE(s.WidgetSize, 0);
    QCOMPARE(s.MinSkala, 0);
    QCOMPARE(s.MaxSkala, 1000);
    QCOMPARE(s.SkalenTeilung, 10);
    QCOMPARE(s.SkalenUnterTeilung, 5);
    QCOMPARE(s.IndMin, 1);
    QCOMPARE(s.IndMax, 1);
    QVERIFY(!s.EnableMinRange && !s.EnableMidRange && !s.EnableMaxRange);
    QCOMPARE(s.MinRangeColor + s.MidRangeColor + s.MaxRangeColor, 0u);

    const TValueDisplaySettings v = ReadValueDisplaySettings(file);
    QCOMPARE(v.Einheit, QStringLiteral("Einheit"));
    QCOMPARE(v.PrecDigits, 0);
    QVERIFY(ReadLedDefinitions(file).empty());

    // A file that does not exist reads the same way.
    QCOMPARE(ReadInstrumentGeneral(TIniFile(FDir.filePath(QStringLiteral("fehlt.qvm")))).Name,
             FDir.filePath(QStringLiteral("fehlt.qvm")));
}

void TestInstrumentFiles::scaleKeysRoundTripInTableOrder() {
    const QString path = FDir.filePath(QStringLiteral("analog.qvm"));
    // The CAN ID needs all 29 bits of an extended identifier, so a loss of high bits on the way
    // through the file would show.
    TInstrumentGeneral g{QStringLiteral("TAnalogInstrumentForm"), QStringLiteral("Drehzahl"), 0x1ABCDEF0u,
                         QStringLiteral("d0*256+d1")};
    TScaleInstrumentSettings s;
    s.Einheit = QStringLiteral("U/min");
    s.BaseColor = 0x8000000Fu; // button face, a system colour
    s.WidgetSize = 2;
    s.MinSkala = -50;
    s.MaxSkala = 8000;
    s.SkalenTeilung = 8;
    s.SkalenUnterTeilung = 4;
    s.IndMin = 1000;
    s.IndMax = 6000;
    // Only the middle range is switched on, so a mix-up of the three Enable keys shows when they
    // are read back.
    s.EnableMidRange = true;
    s.MaxRangeColor = 0xFFu;
    {
        // The block ends the life of the writing object before the file is read. Values are
        // checked through another TIniFile, so they must have reached the disk and not just the
        // memory of the writer.
        TIniFile file(path);
        WriteInstrumentGeneral(file, g);
        WriteScaleInstrumentSettings(file, s);
        QVERIFY(file.UpdateFile());
    }
    // Colours are stored as signed 32-bit decimals: 0x8000000F is -2147483648 + 15 = -2147483633.
    // The reader has to turn this back into the same unsigned value, which the BaseColor
    // comparison below checks.
    QVERIFY(ReadText(path).contains("BaseColor=-2147483633\r\n"));
    QCOMPARE(KeysInOrder(path), QStringList({"[Allgemein]",
                                             "Typ",
                                             "Name",
                                             "CanID",
                                             "Term",
                                             "[Instrument]",
                                             "Einheit",
                                             "BaseColor",
                                             "WidgetSize",
                                             "MinSkala",
                                             "MaxSkala",
                                             "SkalenTeilung",
                                             "SkalenUnterTeilung",
                                             "IndMin",
                                             "IndMax",
                                             "EnableMinRange",
                                             "EnableMidRange",
                                             "EnableMaxRange",
                                             "MinRangeColor",
                                             "MidRangeColor",
                                             "MaxRangeColor"}));

    const TIniFile file(path);
    const TInstrumentGeneral rg = ReadInstrumentGeneral(file);
    QCOMPARE(rg.Name, g.Name);
    QCOMPARE(rg.CanID, g.CanID);
    QCOMPARE(rg.Term, g.Term);
    const TScaleInstrumentSettings r = ReadScaleInstrumentSettings(file);
    QCOMPARE(r.Einheit, s.Einheit);
    QCOMPARE(r.BaseColor, s.BaseColor);
    QCOMPARE(r.WidgetSize, s.WidgetSize);
    QCOMPARE(r.MinSkala, s.MinSkala);
    QCOMPARE(r.MaxSkala, s.MaxSkala);
    QCOMPARE(r.SkalenTeilung, s.SkalenTeilung);
    QCOMPARE(r.SkalenUnterTeilung, s.SkalenUnterTeilung);
    QCOMPARE(r.IndMin, s.IndMin);
    QCOMPARE(r.IndMax, s.IndMax);
    QCOMPARE(r.EnableMinRange, false);
    QCOMPARE(r.EnableMidRange, true);
    QCOMPARE(r.MaxRangeColor, s.MaxRangeColor);
}

void TestInstrumentFiles::valueDisplayOverScaleFileKeepsScaleKeys() {
    const QString path = FDir.filePath(QStringLiteral("ueber.qvm"));
    TScaleInstrumentSettings scale;
    // Both values differ from the defaults 1000 and 10, so finding them at the end proves that the
    // keys survived and were not just filled in again.
    scale.MaxSkala = 300;
    scale.SkalenTeilung = 6;
    {
        TIniFile file(path);
        WriteInstrumentGeneral(file, {QStringLiteral("TAnalogInstrumentForm"), QStringLiteral("A"), 1, "d0"});
        WriteScaleInstrumentSettings(file, scale);
        QVERIFY(file.UpdateFile());
    }
    TValueDisplaySettings value;
    value.Einheit = QStringLiteral("km/h");
    value.PrecDigits = 2;
    {
        // Opens the file that the scale instrument left. The value display writes its own keys, of
        // which Einheit is common to both kinds, and must leave MaxSkala and SkalenTeilung alone.
        TIniFile file(path);
        WriteInstrumentGeneral(file, {QStringLiteral("TWertAnzeigeForm"), QStringLiteral("B"), 2, "d1"});
        WriteValueDisplaySettings(file, value);
        QVERIFY(file.UpdateFile());
    }
    const TIniFile file(path);
    QCOMPARE(ReadInstrumentGeneral(file).Typ, QStringLiteral("TWertAnzeigeForm"));
    QCOMPARE(ReadValueDisplaySettings(file).PrecDigits, 2);
    QCOMPARE(ReadValueDisplaySettings(file).Einheit, QStringLiteral("km/h"));
    QCOMPARE(ReadScaleInstrumentSettings(file).MaxSkala, 300);
    QCOMPARE(ReadScaleInstrumentSettings(file).SkalenTeilung, 6);
    // Updated in place: one Einheit line, no second section.
    QCOMPARE(ReadText(path).count("Einheit="), 1);
    QCOMPARE(ReadText(path).count("[Instrument]"), 1);
}

void TestInstrumentFiles::bitKeys() {
    const QString path = FDir.filePath(QStringLiteral("bits.qvm"));
    // Any case, any order, gaps; a stray huge position and keys without a
    // number are skipped; unreadable fields keep their defaults.
    WriteText(path, "[Allgemein]\r\nTyp=TBitIndikatorForm\r\n[BitIndikator]\r\n"
                    "bit2=Tuer;clLime;4;0\r\nBit0=Blinker;$00030201;1;7\r\nBit5000=Weit;clRed;0;0\r\n"
                    "Bitx=Nichts;clRed;0;0\r\nBIT3=Kaputt;keineFarbe;2;3\r\nOther=1\r\n");
    const TLedDefinitions leds = ReadLedDefinitions(TIniFile(path));
    // The size is the highest accepted position plus one: Bit3 gives 4.
    QCOMPARE(leds.size(), size_t(4));
    QCOMPARE(leds[0].Bezeichnung, QStringLiteral("Blinker"));
    QCOMPARE(leds[0].Farbe, 0x030201u);
    QCOMPARE(leds[0].ByteNr, 1);
    QCOMPARE(leds[0].BitNr, 7);
    // Position 1 has no key in the file. It is filled with a default whose caption counts from 1,
    // hence "LED 2", in red.
    QCOMPARE(leds[1].Bezeichnung, QStringLiteral("LED 2"));
    QCOMPARE(leds[1].Farbe, 255u);
    QCOMPARE(leds[2].Bezeichnung, QStringLiteral("Tuer"));
    QCOMPARE(leds[2].ByteNr, 4);
    QCOMPARE(leds[3].Bezeichnung, QStringLiteral("Kaputt"));
    // "keineFarbe" is no colour, so red stays, but the byte and bit behind it are still taken.
    QCOMPARE(leds[3].Farbe, 255u);
    QCOMPARE(leds[3].ByteNr, 2);
    QCOMPARE(leds[3].BitNr, 3);
}

// More LEDs than the dialog adds (a window takes any number from its state
// lines) and captions with "%1".."%4" come back from a file as saved.
void TestInstrumentFiles::longLedListsAndPercentCaptionsSurviveAFile() {
    const QString path = FDir.filePath(QStringLiteral("lang.qvm"));
    TLedDefinitions leds;
    // Captions run from "c%0_0" to "c%4_39", so each marker from %0 to %4 occurs. Bits are
    // numbered through the bytes: entry 39 is byte 4, bit 7.
    for (int i = 0; i < 40; ++i)
        leds.push_back({QStringLiteral("c%") + QString::number(i % 5) + u'_' + QString::number(i),
                        TColor(0x010203 * i), uint8_t(i / 8), uint8_t(i % 8)});
    // Chained QString::arg calls would take a "%1" inside an inserted caption for a place marker
    // and put the colour there. The raw line checked below shows the caption untouched, with
    // colour 2 * 0x010203 = 0x020406.
    leds[2].Bezeichnung = QStringLiteral("a%1");
    {
        TIniFile file(path);
        WriteLedDefinitions(file, leds);
        QVERIFY(file.UpdateFile());
    }
    QVERIFY(ReadText(path).contains("Bit2=a%1;$00020406;0;2\r\n"));
    const TLedDefinitions back = ReadLedDefinitions(TIniFile(path));
    QCOMPARE(back.size(), leds.size());
    for (size_t i = 0; i < leds.size(); ++i) {
        QCOMPARE(back[i].Bezeichnung, leds[i].Bezeichnung);
        QCOMPARE(back[i].Farbe, leds[i].Farbe);
        QCOMPARE(back[i].ByteNr, leds[i].ByteNr);
        QCOMPARE(back[i].BitNr, leds[i].BitNr);
    }
    // A gap far behind a short list is still filled; beyond 1024 positions
    // only as many as the file has Bit keys.
    WriteText(path, "[BitIndikator]\r\nBit0=A\r\nBit1000=B\r\nBit1024=C\r\n");
    // WriteText has replaced the 40 entries from above. Bit1000 is the highest position kept,
    // which gives 1001 entries; Bit1024 would be entry 1025 and is dropped, since three keys don't
    // raise the limit.
    const TLedDefinitions gaps = ReadLedDefinitions(TIniFile(path));
    QCOMPARE(gaps.size(), size_t(1001));
    QCOMPARE(gaps[999].Bezeichnung, QStringLiteral("LED 1000"));
    QCOMPARE(gaps[1000].Bezeichnung, QStringLiteral("B"));
}

void TestInstrumentFiles::bitKeysOfALongerListAreNotLeftBehind() {
    const QString path = FDir.filePath(QStringLiteral("kuerzer.qvm"));
    // Each of the three colours has a name, the system colour included, so the raw text below
    // shows names instead of hex.
    const TLedDefinitions three{{"A", 255, 0, 0}, {"B", 0xFF00, 1, 1}, {"C", 0x8000000F, 7, 7}};
    {
        TIniFile file(path);
        // The last argument leaves out the Term key, although the settings passed in do hold a
        // term.
        WriteInstrumentGeneral(file, {QStringLiteral("TBitIndikatorForm"), "Bits", 0x123, "d0"}, false);
        WriteLedDefinitions(file, three);
        QVERIFY(file.UpdateFile());
    }
    QVERIFY(!ReadText(path).contains("Term="));
    // Also shows that the file could be read: the missing "Term=" above would hold for an empty
    // text too.
    QVERIFY(ReadText(path).contains("Bit0=A;clRed;0;0\r\nBit1=B;clLime;1;1\r\nBit2=C;clBtnFace;7;7\r\n"));
    QCOMPARE(ReadLedDefinitions(TIniFile(path)).size(), size_t(3));
    QCOMPARE(ReadLedDefinitions(TIniFile(path))[2].Farbe, 0x8000000Fu);
    {
        TIniFile file(path);
        // Writing a shorter list has to remove Bit1 and Bit2. If they stayed, the next load would
        // return three LEDs again.
        WriteLedDefinitions(file, {three[1]});
        QVERIFY(file.UpdateFile());
    }
    const TLedDefinitions back = ReadLedDefinitions(TIniFile(path));
    QCOMPARE(back.size(), size_t(1));
    // The former second entry now stands at Bit0, so the old Bit0 was overwritten as well.
    QCOMPARE(back[0].Bezeichnung, QStringLiteral("B"));
}

void TestInstrumentFiles::valueCountOfAllSections() {
    const QString path = FDir.filePath(QStringLiteral("werte.qvm"));
    WriteText(path, "[Allgemein]\r\nTyp=TWertAnzeigeForm\r\nName=N\r\nCanID=1\r\nTerm=d0\r\n"
                    "; comment\r\n\r\n[Instrument]\r\nEinheit=V\r\nBaseColor=0\r\nPrecDigits=1\r\n"
                    "[Extra]\r\na=1\r\nb=2\r\n");
    // Four values in [Allgemein], three in [Instrument] and two in [Extra], a section no
    // instrument reads here. Section lines, the comment and the blank line don't count.
    QCOMPARE(CountInstrumentFileValues(TIniFile(path)), 9);
}

void TestInstrumentFiles::proposedFileName_data() {
    QTest::addColumn<QString>("dateiName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The ".qvm" ending is added only where the name has to be built from the instrument's name.
    QTest::newRow("from name") << ""
                               << "Bit Indikator"
                               << "Bit Indikator.qvm";
    QTest::newRow("file name wins") << "/tmp/a.qvm"
                                    << "B"
                                    << "/tmp/a.qvm";
    // A file name that is set is returned unchanged, even without an ending, so the result is not
    // "Tacho.qvm".
    QTest::newRow("loaded name as is") << "Tacho"
                                       << "Tacho"
                                       << "Tacho";
}

void TestInstrumentFiles::proposedFileName() {
    QFETCH(QString, dateiName);
    QFETCH(QString, name);
    QTEST(ProposedInstrumentFileName(dateiName, name), "expected");
}

// Starts a QCoreApplication only, so the tests run without a display. The .moc include below must
// stay: a class with Q_OBJECT in a .cpp file gets its meta-object code from there.
QTEST_GUILESS_MAIN(TestInstrumentFiles)
#include "tst_instrumentfiles.moc"
