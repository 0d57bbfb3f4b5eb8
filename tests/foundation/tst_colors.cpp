#include "app/core/Colors.h"

#include <QTest>

class TestColors : public QObject {
    Q_OBJECT

private slots:
    void tables();
    void roundTrip_data();
    void roundTrip();
    void reading_data();
    void reading();
    void displayNames_data();
    void displayNames();
};

void TestColors::tables() {
    int standard = 0, system = 0;
    const TColorName* s = StandardColorNames(standard);
    const TColorName* y = SystemColorNames(system);
    QCOMPARE(standard, 20);
    QCOMPARE(system, 27);
    QCOMPARE(QLatin1String(s[0].Name), QLatin1String("clBlack"));
    QCOMPARE(QLatin1String(s[15].Name), QLatin1String("clWhite"));
    QCOMPARE(QLatin1String(s[16].Name), QLatin1String("clMoneyGreen"));
    QCOMPARE(s[9].Value, 0x0000FFu); // red in the low byte
    // Every name reads back as its value and its value writes as its name.
    for (int i = 0; i < system; ++i) {
        QVERIFY(IsSystemColor(y[i].Value));
        QCOMPARE(ColorToString(y[i].Value), QLatin1String(y[i].Name));
    }
    QCOMPARE(SystemColorIndex(0x8000000Fu), 15);
}

void TestColors::roundTrip_data() {
    QTest::addColumn<uint32_t>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("red") << 0x0000FFu << "clRed";
    QTest::newRow("lime") << 0x00FF00u << "clLime";
    QTest::newRow("sky blue") << 0xF0CAA6u << "clSkyBlue";
    QTest::newRow("unnamed") << 0x00030201u << "$00030201";
    QTest::newRow("unnamed upper hex") << 0x00ABCDEFu << "$00ABCDEF";
    QTest::newRow("button face") << 0x8000000Fu << "clBtnFace";
    QTest::newRow("3D dark shadow") << 0x80000015u << "cl3DDkShadow";
    QTest::newRow("gradient") << 0x8000001Cu << "clGradientInactiveCaption";
    QTest::newRow("unnamed system index") << 0x80000019u << "$80000019";
    QTest::newRow("default") << 0x20000000u << "clDefault";
    QTest::newRow("none") << 0x1FFFFFFFu << "clNone";
}

void TestColors::roundTrip() {
    QFETCH(uint32_t, color);
    QFETCH(QString, text);
    QCOMPARE(ColorToString(color), text);
    TColor back = 12345;
    QVERIFY(StringToColor(text, back));
    QCOMPARE(back, color);
}

void TestColors::reading_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint32_t>("color"); // starts as 12345
    QTest::newRow("name any case") << "CLRED" << true << 0x0000FFu;
    QTest::newRow("system name any case") << "clbtnface" << true << 0x8000000Fu;
    QTest::newRow("dollar hex") << "$00030201" << true << 0x00030201u;
    QTest::newRow("0x hex") << "0xFF0000" << true << 0xFF0000u;
    QTest::newRow("decimal") << "255" << true << 255u;
    QTest::newRow("negative system colour") << "-2147483633" << true << 0x8000000Fu;
    QTest::newRow("unsigned system colour") << "2147483663" << true << 0x8000000Fu;
    QTest::newRow("unknown name") << "clOrange" << false << 12345u;
    QTest::newRow("empty") << "" << false << 12345u;
    QTest::newRow("hex too wide") << "$100000000" << false << 12345u;
}

void TestColors::reading() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint32_t, color);
    TColor c = 12345;
    QCOMPARE(StringToColor(text, c), ok);
    QCOMPARE(c, color);
}

void TestColors::displayNames_data() {
    QTest::addColumn<uint32_t>("color");
    QTest::addColumn<QString>("name");
    QTest::newRow("black") << 0x000000u << "Black";
    QTest::newRow("money green") << 0xC0DCC0u << "Money Green";
    QTest::newRow("med gray") << 0xA4A0A0u << "Med Gray";
    QTest::newRow("btn face") << 0x8000000Fu << "Btn Face";
    QTest::newRow("unnamed") << 0x00030201u << "$00030201";
}

void TestColors::displayNames() {
    QFETCH(uint32_t, color);
    QFETCH(QString, name);
    QCOMPARE(ColorDisplayName(color), name);
}

QTEST_APPLESS_MAIN(TestColors)
#include "tst_colors.moc"
