#include "app/core/DisplaySettings.h"
#include "app/core/Nachricht.h"
#include "app/core/StateLines.h"
#include "frames/LibraryRecords.h"

#include <QTest>
#include <cstring>

class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void buildNachricht_data();
    void buildNachricht();
    void idFormatLimits();
    void formatCanId_data();
    void formatCanId();
    void formatDataByte_data();
    void formatDataByte();
    void parseNumber_data();
    void parseNumber();
    void parseByte_data();
    void parseByte();
    void stateLines_data();
    void stateLines();
};

void TestFormats::buildNachricht_data() {
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<uint32_t>("sec");
    QTest::addColumn<uint32_t>("usec");
    QTest::addColumn<int>("dlc");
    QTest::addColumn<int>("outFlags");
    QTest::addColumn<uint32_t>("timeMs");
    QTest::newRow("dlc 0") << 0u << 0u << 0u << 0 << 0 << 0u;
    QTest::newRow("dlc 3 standard") << 3u << 1u << 999999u << 3 << 0 << 1999u;
    QTest::newRow("dlc 8 remote") << (8u | CanMsgRemote) << 2u << 500u << 8 << int(MsgFlagRemote) << 2000u;
    QTest::newRow("dlc 15 extended") << (15u | CanMsgExtended) << 0u << 0u << 15 << int(MsgFlagExtended)
                                     << 0u;
    QTest::newRow("both flags, other bits dropped")
        << (0x100u | CanMsgExtended | CanMsgRemote | 5u) << 0u << 1000u << 5
        << int(MsgFlagExtended | MsgFlagRemote) << 1u;
    QTest::newRow("time wraps") << 1u << 4294968u << 0u << 1 << 0 << uint32_t(4294968000ull);
}

void TestFormats::buildNachricht() {
    QFETCH(uint32_t, flags);
    QFETCH(uint32_t, sec);
    QFETCH(uint32_t, usec);
    QFETCH(int, dlc);
    QFETCH(int, outFlags);
    QFETCH(uint32_t, timeMs);
    const TCanMsg msg{0x1ABCDEF0u, flags, {1, 2, 3, 4, 5, 6, 7, 8}, sec, usec};
    const TNachricht out = frames::FrameFromCanMsg(msg, 0);
    QCOMPARE(out.Id, 0x1ABCDEF0u);
    QCOMPARE(int(out.Dlc), dlc);
    QCOMPARE(int(out.Length), std::min(dlc, 8));
    QCOMPARE(int(out.Flags), outFlags);
    QCOMPARE(out.TimeMs(), timeMs);
    QCOMPARE(out.TimeUs, int64_t(sec) * 1'000'000 + usec);
    // A remote frame carries no data.
    const bool remote = outFlags & MsgFlagRemote;
    for (int i = 0; i < 64; ++i)
        QCOMPARE(int(out.Data[i]), i < dlc && i < 8 && !remote ? i + 1 : 0);
}

void TestFormats::idFormatLimits() {
    TDisplaySettings s;
    QCOMPARE(s.IdHexDigits(), 3);
    QCOMPARE(s.IdMaxValue(), 2047u);
    s.SetIdFormat(TIdFormat::Extended);
    QCOMPARE(s.IdHexDigits(), 8);
    QCOMPARE(s.IdMaxValue(), 536870911u);
    s.SetIdFormat(TIdFormat::Standard);
    QCOMPARE(s.IdHexDigits(), 3);
    QCOMPARE(s.IdMaxValue(), 2047u);
}

void TestFormats::formatCanId_data() {
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<uint32_t>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 std hex") << false << false << 0u << "$000";
    QTest::newRow("0 ext hex") << false << true << 0u << "$00000000";
    QTest::newRow("0 dec") << true << false << 0u << "0";
    QTest::newRow("0x123 dec") << true << false << 0x123u << "291";
    QTest::newRow("0x5 std") << false << false << 0x5u << "$005";
    QTest::newRow("0x7FF std") << false << false << 0x7FFu << "$7FF";
    QTest::newRow("0x123 ext") << false << true << 0x123u << "$00000123";
    QTest::newRow("max ext") << false << true << 536870911u << "$1FFFFFFF";
    QTest::newRow("upper case") << false << true << 0xABCDEFu << "$00ABCDEF";
    QTest::newRow("wide id loses digits") << false << false << 0x1234u << "$234";
    QTest::newRow("dec no limit") << true << false << 4294967295u << "4294967295";
}

void TestFormats::formatCanId() {
    QFETCH(bool, decimal);
    QFETCH(bool, extended);
    QFETCH(uint32_t, id);
    QFETCH(QString, text);
    TDisplaySettings s;
    s.IdDisplayMode = decimal ? TIdDisplayMode::Decimal : TIdDisplayMode::Hexadecimal;
    s.SetIdFormat(extended ? TIdFormat::Extended : TIdFormat::Standard);
    QCOMPARE(s.FormatCanId(id), text);
}

void TestFormats::formatDataByte_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("text");
    const int dec = int(TDataDisplayMode::Decimal), hex = int(TDataDisplayMode::Hexadecimal),
              bin = int(TDataDisplayMode::Binary);
    QTest::newRow("0 dec") << dec << 0 << "0";
    QTest::newRow("0 hex") << hex << 0 << "$00";
    QTest::newRow("0 bin") << bin << 0 << "00000000";
    QTest::newRow("255 dec") << dec << 255 << "255";
    QTest::newRow("0x0A hex") << hex << 0x0A << "$0A";
    QTest::newRow("255 hex") << hex << 255 << "$FF";
    QTest::newRow("0xA5 bin") << bin << 0xA5 << "10100101";
    QTest::newRow("0x01 bin") << bin << 0x01 << "00000001";
}

void TestFormats::formatDataByte() {
    QFETCH(int, mode);
    QFETCH(int, byte);
    QFETCH(QString, text);
    TDisplaySettings s;
    s.DataDisplayMode = TDataDisplayMode(mode);
    QCOMPARE(s.FormatDataByte(uint8_t(byte)), text);
}

void TestFormats::parseNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint32_t>("limit");
    QTest::addColumn<uint32_t>("expected"); // the value starts as 77
    QTest::newRow("hex with blanks") << " $7ff " << 2047u << 2047u;
    QTest::newRow("hex upper") << "$7FF" << 2047u << 2047u;
    QTest::newRow("control chars trimmed") << "\t12\r\n" << 2047u << 12u;
    QTest::newRow("stops at x") << "12x4" << 2047u << 12u;
    QTest::newRow("x12 unchanged") << "x12" << 2047u << 77u;
    QTest::newRow("empty unchanged") << "" << 2047u << 77u;
    QTest::newRow("blank unchanged") << "   " << 2047u << 77u;
    QTest::newRow("minus unchanged") << "-5" << 2047u << 77u;
    QTest::newRow("lone $") << "$" << 2047u << 0u;
    QTest::newRow("lone b") << "b" << 2047u << 0u;
    QTest::newRow("binary stops at 2") << "b1012" << 2047u << 5u;
    QTest::newRow("binary upper B") << "B101" << 2047u << 5u;
    QTest::newRow("limit stops digits") << "$FFFF" << 2047u << 4095u;
    QTest::newRow("not clamped hex") << "$1000" << 2047u << 4096u;
    QTest::newRow("not clamped dec") << "5000" << 2047u << 5000u;
    QTest::newRow("dec stops past limit") << "50000" << 2047u << 5000u;
    QTest::newRow("hex letter in decimal stops") << "12a" << 2047u << 12u;
    QTest::newRow("32-bit wrap") << "$123456789" << 0xFFFFFFFFu << 0x23456789u;
    QTest::newRow("decimal wrap") << "4294967296" << 0xFFFFFFFFu << 0u;
    QTest::newRow("leading zeros") << "0007" << 8u << 7u;
}

void TestFormats::parseNumber() {
    QFETCH(QString, text);
    QFETCH(uint32_t, limit);
    QFETCH(uint32_t, expected);
    uint32_t value = 77;
    ParseNumber(text, value, limit);
    QCOMPARE(value, expected);
}

void TestFormats::parseByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint32_t>("limit");
    QTest::addColumn<int>("expected"); // the value starts as 9
    QTest::newRow("$1FF") << "$1FF" << 255u << 0xFF;
    QTest::newRow("256") << "256" << 255u << 0;
    QTest::newRow("dlc 8") << "8" << 8u << 8;
    QTest::newRow("dlc 15") << "15" << 8u << 15;
    QTest::newRow("unreadable unchanged") << "zz" << 255u << 9;
}

void TestFormats::parseByte() {
    QFETCH(QString, text);
    QFETCH(uint32_t, limit);
    QFETCH(int, expected);
    uint8_t value = 9;
    ParseByte(text, value, limit);
    QCOMPARE(int(value), expected);
}

void TestFormats::stateLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("intValue");     // default -5
    QTest::addColumn<QString>("strValue"); // default "dflt"
    QTest::newRow("case-insensitive, first wins") << "NAME" << -5 << "Analog = 1";
    QTest::newRow("value after first =") << "Term" << -5 << "d0=d1";
    QTest::newRow("decimal") << "MinWert" << -100 << "-100";
    QTest::newRow("above 2^31 keeps pattern") << "Farbe" << int(0x8000000Fu) << "2147483663";
    QTest::newRow("max unsigned") << "Max" << -1 << "4294967295";
    QTest::newRow("too big") << "Huge" << -5 << "4294967296";
    QTest::newRow("hex") << "Hex" << 255 << "$FF";
    QTest::newRow("empty value") << "Leer" << -5 << "dflt";
    QTest::newRow("missing") << "Fehlt" << -5 << "dflt";
    QTest::newRow("line without =") << "Ohne" << -5 << "dflt";
}

void TestFormats::stateLines() {
    QFETCH(QString, name);
    QFETCH(int, intValue);
    QFETCH(QString, strValue);
    const QStringList lines = {"Typ=TWertAnzeigeForm",
                               "name=Analog = 1",
                               "Name=second",
                               "Term=d0=d1",
                               "MinWert=-100",
                               "Farbe=2147483663",
                               "Max=4294967295",
                               "Huge=4294967296",
                               "Hex=$FF",
                               "Leer=",
                               "Ohne"};
    QCOMPARE(ReadStateInt(lines, name, -5), intValue);
    QCOMPARE(ReadStateString(lines, name, QStringLiteral("dflt")), strValue);
}

QTEST_APPLESS_MAIN(TestFormats)
#include "tst_formats.moc"
