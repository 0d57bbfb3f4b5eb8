// Filter expressions from a table: which frames pass, which are held back,
// and what must be rejected with which position.
#include "filters/core/FrameFilter.h"
#include "signals/core/DatabaseSet.h"
#include "signals/core/DbcReader.h"

#include <QTest>
#include <cstring>

namespace {
// A small database: a multi-signal message with a value table, a second
// message with an offset, an extended one.
const char* const Dbc = R"(VERSION ""
BU_: ECU
BO_ 256 Engine: 8 ECU
 SG_ EngineRPM : 0|16@1+ (0.25,0) [0|16383.75] "rpm" Vector__XXX
 SG_ Gear : 16|4@1+ (1,0) [0|15] "" Vector__XXX
BO_ 512 EngineTemp: 2 ECU
 SG_ Coolant : 0|8@1+ (1,-40) [-40|215] "degC" Vector__XXX
BO_ 2566848768 Body: 8 ECU
 SG_ Door : 0|1@1+ (1,0) [0|1] "" Vector__XXX
VAL_ 256 Gear 0 "P" 1 "R" 2 "N" 3 "D" ;
)";

TDatabaseSet MakeDatabases() {
    TDatabaseSet set;
    std::vector<TDiagnostic> diagnostics;
    set.Add(ReadDbc(QByteArrayView(Dbc), QStringLiteral("test.dbc")).Database, diagnostics);
    return set;
}

// "100#112233", "18FF0100x#00" (extended), "100#R" (remote), "100#" (no
// data), "100##1AABB.." (CAN FD, candump's flags digit: 1 BRS, 2 ESI);
// "@2 100#" on the second channel, "100# T" sent by us.
TNachricht Frame(const QString& written) {
    TNachricht m{};
    QString text = written;
    if (text.startsWith(u'@')) {
        m.Channel = uint8_t(text.section(u' ', 0, 0).mid(1).toUInt() - 1);
        text = text.section(u' ', 1);
    }
    if (text.endsWith(u" T")) {
        m.Flags |= MsgFlagTx;
        text.chop(2);
    }
    QString id = text.section(u'#', 0, 0);
    QString data = text.section(u'#', 1);
    if (id.endsWith(u'x')) {
        m.Flags |= MsgFlagExtended;
        id.chop(1);
    }
    m.Id = id.toUInt(nullptr, 16);
    if (data == u"R") {
        m.Flags |= MsgFlagRemote;
        m.Dlc = m.Length = 8;
        return m;
    }
    if (data.startsWith(u'#')) {
        const int flags = data.mid(1, 1).toInt();
        m.Flags |= MsgFlagFd | ((flags & 1) ? MsgFlagBrs : 0) | ((flags & 2) ? MsgFlagEsi : 0);
        data = data.mid(2);
    }
    const QByteArray bytes = QByteArray::fromHex(data.toLatin1());
    m.Dlc = m.Length = uint8_t(bytes.size());
    std::memcpy(m.Data, bytes.constData(), std::size_t(bytes.size()));
    return m;
}

// A 64-byte FD frame, zeros but for its last bytes.
QString Ends(const char* last) {
    const QString tail = QString::fromLatin1(last);
    return QStringLiteral("100##0") + QString(128 - tail.size(), u'0') + tail;
}
} // namespace

class TstFrameFilter : public QObject {
    Q_OBJECT
private slots:
    void decides_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<QStringList>("block");
        auto row = [](const char* name, const char* filter, QStringList pass, QStringList block) {
            QTest::newRow(name) << QString::fromUtf8(filter) << pass << block;
        };
        row("empty passes all", "  ", {"100#", "7FF#R", "18FF0100x#00"}, {});
        row("one id", "100", {"100#", "100#R", "100x#"}, {"101#", "0FF#"});
        row("0x prefix, case", "0x1aB", {"1AB#"}, {"1AC#"});
        row("$ as the lists show it", "$100-$1FF, $18FF0000/$1FFF0000", {"150#", "18FF0001x#"}, {"200#"});
        row("list and range", "100, 200-2FF", {"100#", "200#", "250#", "2FF#"}, {"1FF#", "300#"});
        row("or is a comma", "100 or 7FF", {"100#", "7FF#"}, {"200#"});
        row("code/mask", "18FF0000/1FFF0000", {"18FF0100x#", "18FFFFFFx#"}, {"18FE0100x#", "100#"});
        row("block only", "!100", {"101#", "7FF#"}, {"100#"});
        row("block word, any case", "BLOCK 100-1FF", {"200#"}, {"100#", "1FF#"});
        row("block wins over pass", "100-1FF, !150", {"100#", "160#"}, {"150#", "250#"});
        row("and binds closer", "100-1FF and not 150, 300", {"100#", "300#"}, {"150#", "200#"});
        row("largest ids", "7FF, 1FFFFFFF", {"7FF#", "1FFFFFFFx#"}, {"7FE#"});
        row("data anywhere", "data:11 22", {"100#112233", "100#001122"}, {"100#1100 22", "100#11", "100#R"});
        row("data joined, any byte", "data:11??33", {"100#00113233"}, {"100#113300"});
        row("data and id", "200 and data:FF", {"200#00FF"}, {"200#00", "100#FF"});
        row("data beyond dlc is no data", "data:00", {"100#00"}, {"100#"});
        row("Data keyword any case", "DATA:ab", {"1#AB"}, {"1#AC"});
        row("data up to byte 63", "data:11 22", {Ends("1122"), "100##0001122"}, {Ends("11"), Ends("2211")});
        const QByteArray all64 = "data:" + QByteArray(126, '0') + "AB";
        row("data of 64 bytes", all64.constData(), {Ends("AB")}, {Ends("AC"), "100#00AB"});
        row("channel by number", "@2", {"@2 100#", "@2 100##1AA"}, {"100#", "@3 100#"});
        row("channel keyword", "ch:3, ch:256", {"@3 7FF#", "@256 1#"}, {"@1 7FF#", "@255 1#"});
        row("channel and id", "100 and @2, !@2 and type:tx", {"@2 100#"}, {"@2 100# T", "100#", "@2 101#"});
        row("not on a channel", "not @1", {"@2 100#"}, {"100#"});
        row("CAN FD frames", "type:fd", {"100##0", "100##311"}, {"100#11", "100#R"});
        row("classic frames", "type:classic", {"100#11", "100#R"}, {"100##0"});
        row("bit rate switch", "type:BRS", {"100##1", "100##3"}, {"100##0", "100##2", "100#"});
        row("error state", "type:esi", {"100##2"}, {"100##1"});
        row("sent and received", "type:tx", {"100# T", "100##0 T"}, {"100#"});
        row("received only", "type:rx", {"100#"}, {"100# T"});
        row("kinds of identifier", "type:ext and not type:rtr, type:std and type:rtr", {"100x#", "100#R"},
            {"100#", "100x#R"});
    }
    void decides() {
        QFETCH(QString, filter);
        QFETCH(QStringList, pass);
        QFETCH(QStringList, block);
        TFilterError error;
        const TFrameFilter f = TFrameFilter::Compile(filter, nullptr, error);
        QVERIFY2(error.Ok(), qPrintable(error.ToString()));
        for (const QString& frame : pass)
            QVERIFY2(f.Pass(Frame(frame)), qPrintable(frame));
        for (const QString& frame : block)
            QVERIFY2(!f.Pass(Frame(frame)), qPrintable(frame));
    }

    void decidesWithDatabase_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<QStringList>("block");
        auto row = [](const char* name, const char* filter, QStringList pass, QStringList block) {
            QTest::newRow(name) << QString::fromUtf8(filter) << pass << block;
        };
        // EngineRPM is little-endian in steps of 0.25: 3200 rpm = 12800 = 00 32.
        row("message wildcard", "msg:Engine*", {"100#", "200#"}, {"101#", "100x#"});
        row("message name any case", "msg:engine", {"100#"}, {"200#"});
        row("extended message", "msg:Bo?y", {"18FF0100x#00"}, {"18FF0100#00"});
        row("block a message", "!msg:EngineTemp", {"100#"}, {"200#"});
        row("signal above", "EngineRPM > 3000", {"100#0032"}, {"100#401F", "100#00", "100#R", "101#0032"});
        row("signal equal after scaling", "EngineRPM == 0.25", {"100#0100"}, {"100#0200"});
        row("offset", "Coolant <= -20", {"200#14", "200#00"}, {"200#15"});
        row("label", "Gear == \"R\"", {"100#000001"}, {"100#000002", "100#0000"});
        row("label any case, not equal", "gear != \"r\"", {"100#000003"}, {"100#000001", "200#00"});
        row("qualified name", "Engine.Gear = 3", {"100#000003"}, {"100#000002"});
        row("two signals", "EngineRPM >= 3200 and Gear == \"D\"", {"100#003203"},
            {"100#003202", "100#FF3103"});
        row("signal or id", "Door == 1, 7DF", {"18FF0100x#01", "7DF#"}, {"18FF0100x#00"});
        row("hex and exponent values", "Coolant > 0x30, EngineRPM < 1e1", {"200#59", "100#0400"},
            {"200#58", "100#2800"});
    }
    void decidesWithDatabase() {
        QFETCH(QString, filter);
        QFETCH(QStringList, pass);
        QFETCH(QStringList, block);
        const TDatabaseSet databases = MakeDatabases();
        TFilterError error;
        const TFrameFilter f = TFrameFilter::Compile(filter, &databases, error);
        QVERIFY2(error.Ok(), qPrintable(error.ToString()));
        QVERIFY(f.UsesDatabase());
        for (const QString& frame : pass)
            QVERIFY2(f.Pass(Frame(frame)), qPrintable(frame));
        for (const QString& frame : block)
            QVERIFY2(!f.Pass(Frame(frame)), qPrintable(frame));
    }

    // Channels by their names (any case, "*" and "?"), or by number whatever their names.
    void decidesWithChannels_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("pass");
        QTest::addColumn<QStringList>("block");
        auto row = [](const char* name, const char* filter, QStringList pass, QStringList block) {
            QTest::newRow(name) << QString::fromUtf8(filter) << pass << block;
        };
        row("name", "@PT", {"@1 100#"}, {"@2 100#"});
        row("name any case", "ch:chassis", {"@2 100#"}, {"@1 100#", "@3 100#"});
        row("name with a dash", "@Body-2 and 100", {"@3 100#"}, {"@3 101#", "@1 100#"});
        row("wildcard", "ch:*s*, @b?DY*", {"@2 1#", "@3 1#"}, {"@1 1#", "@4 1#"});
        row("digits are the number", "@4", {"@4 1#"}, {"@1 1#"});
        row("blocking a channel", "!@PT, !@Chassis and type:fd", {"@2 1#", "@3 1##0"}, {"@1 1#", "@2 1##0"});
    }
    void decidesWithChannels() {
        QFETCH(QString, filter);
        QFETCH(QStringList, pass);
        QFETCH(QStringList, block);
        TFilterError error;
        const TFrameFilter f =
            TFrameFilter::Compile(filter, nullptr, error, {"PT", "Chassis", "Body-2", "1"});
        QVERIFY2(error.Ok(), qPrintable(error.ToString()));
        for (const QString& frame : pass)
            QVERIFY2(f.Pass(Frame(frame)), qPrintable(frame));
        for (const QString& frame : block)
            QVERIFY2(!f.Pass(Frame(frame)), qPrintable(frame));
    }

    // Names and signals hold on the channels whose databases give them.
    void databasesOfTheFramesChannel() {
        TDatabaseSet databases;
        std::vector<TDiagnostic> diagnostics;
        databases.Add(ReadDbc(QByteArrayView(Dbc), QStringLiteral("test.dbc")).Database, diagnostics,
                      ChannelBit(1));
        TFilterError error;
        for (const char* text : {"msg:Engine", "EngineRPM > 3000", "Engine.Gear == \"R\""}) {
            const TFrameFilter f = TFrameFilter::Compile(QString::fromUtf8(text), &databases, error);
            QVERIFY2(error.Ok(), qPrintable(error.ToString()));
            QVERIFY2(f.Pass(Frame("@2 100#003201")), text);
            QVERIFY2(!f.Pass(Frame("@1 100#003201")), text);
            QVERIFY2(!f.Pass(Frame("@3 100#003201")), text);
        }
    }

    void rejects_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        auto row = [](const char* filter, bool db, int position, const char* text) {
            QTest::newRow(filter) << QString::fromUtf8(filter) << db << position << QString::fromUtf8(text);
        };
        row("100-", false, 4, "fehlt das Ende");
        row("200-100", false, 0, "Anfang größer");
        row("100/", false, 4, "fehlt die Maske");
        row("100,", false, 4, "fehlt ein Eintrag");
        row(",100", false, 0, "fehlt ein Eintrag");
        row("100 200", false, 4, "„,“, „or“ oder „and“");
        row("100 ; 200", false, 4, "„,“, „or“ oder „and“");
        row("100 and", false, 7, "endet zu früh");
        row("!", false, 1, "endet zu früh");
        row("12G", false, 0, "keine hexadezimale ID");
        row("EngineRPM", false, 0, "fehlt der Vergleich");
        row("20000000", false, 0, "größer als 1FFFFFFF");
        row("$", false, 0, "keine hexadezimale ID");
        row("$10G", false, 0, "keine hexadezimale ID");
        row("100-123456789", false, 4, "größer als 1FFFFFFF");
        row("(100)", false, 0, "„(“ ist hier nicht erlaubt");
        row("data:", false, 5, "fehlen die Datenbytes");
        row("data:1", false, 5, "fehlen die Datenbytes");
        row("data:11 2", false, 8, "„,“, „or“ oder „and“");
        row("data:1? 22", false, 5, "kein Datenbyte");
        const QByteArray data65 = "data:" + QByteArray(130, '0');
        row(data65.constData(), false, 0, "höchstens 64");
        row("@", false, 1, "fehlt ein Kanal");
        row("100, ch:", false, 8, "fehlt ein Kanal");
        row("@0", false, 1, "von 1 bis 256");
        row("@257", false, 1, "von 1 bis 256");
        row("@PT", false, 0, "nur Nummern");
        row("!ch:Gearbox", true, 1, "die Kanäle heißen PT, Chassis");
        row("type:", false, 5, "Nach „type:“");
        row("type:can", false, 5, "Nach „type:“");
        row("msg:", false, 4, "fehlt der Name");
        row("msg:Engine", false, 0, "geladene Datenbank");
        row("EngineRPM > 3000", false, 0, "geladene Datenbank");
        row("msg:Gearbox*", true, 4, "Keine Botschaft");
        row("Speed > 3", true, 0, "Kein Signal");
        row("Body.Gear == 1", true, 0, "Kein Signal");
        row("EngineRPM >", true, 11, "fehlt ein Wert");
        row("EngineRPM > 3,5", true, 13, "Dezimalpunkt");
        row("EngineRPM > drei", true, 12, "keine Zahl");
        row("EngineRPM > inf", true, 12, "keine Zahl");
        row("Gear < \"R\"", true, 7, "nur mit == und !=");
        row("Gear == \"R", true, 8, "Anführungszeichen");
        row("Gear == \"X\"", true, 8, "Wertetabelle");
    }
    void rejects() {
        QFETCH(QString, filter);
        QFETCH(bool, withDatabase);
        QFETCH(int, position);
        QFETCH(QString, text);
        const TDatabaseSet databases = MakeDatabases();
        TFilterError error;
        // Rows with a database know the channels PT and Chassis too.
        const TFrameFilter f =
            TFrameFilter::Compile(filter, withDatabase ? &databases : nullptr, error,
                                  withDatabase ? QStringList{"PT", "Chassis"} : QStringList());
        QVERIFY(!error.Ok());
        QVERIFY2(error.Text.contains(text), qPrintable(error.Text));
        QCOMPARE(error.Position, position);
        QVERIFY(error.ToString().startsWith(QStringLiteral("Zeichen %1: ").arg(position + 1)));
        // A filter that does not compile holds nothing back.
        QVERIFY(!f.Active());
        QVERIFY(f.Pass(Frame("123#")));
    }
};

QTEST_GUILESS_MAIN(TstFrameFilter)
#include "tst_frame_filter.moc"
