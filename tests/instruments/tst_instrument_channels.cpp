// Instruments on CAN FD frames and on channels: a signal, a term and a LED
// in byte 40 of a 64-byte frame; an instrument bound to one channel or to
// any; the databases of the frame's channel deciding what a frame is; the
// channel kept in state lines and instrument files, and files without it.

#include "../support/FakeServices.h"
#include "../support/Records.h"
#include "../support/SignalFixtures.h"

#include "app/ChannelBox.h"
#include "app/core/IniFile.h"
#include "displays/CaptionLed.h"
#include "displays/LEDDisplay.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/LinesLabel.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The simulated FD bus's status block: engine speed in bytes 40 and 41,
// big-endian; a second database gives the same identifier another layout.
const char* const StatusDbc = R"(VERSION ""

BU_: ECU

BO_ 2566849024 Status: 64 ECU
 SG_ EngineSpeed : 327|16@0+ (1,0) [0|8000] "rpm" Vector__XXX
)";
const char* const ChassisDbc = R"(VERSION ""

BU_: ECU

BO_ 2566849024 Fahrwerk: 64 ECU
 SG_ Hoehe : 320|8@1+ (1,0) [0|255] "mm" Vector__XXX
)";
constexpr uint32_t StatusId = 0x18FF0200;

// A 64-byte FD frame (fewer bytes: the next FD length) whose byte i is i,
// engine speed 3000 rpm in bytes 40 and 41, on a channel.
TNachricht StatusFrame(uint8_t channel, uint32_t length = 64) {
    uint8_t data[64];
    for (int i = 0; i < 64; ++i)
        data[i] = uint8_t(i);
    data[40] = 0x0B;
    data[41] = 0xB8;
    TNachricht m = frames::FdFrame(StatusId, true, MsgFlagBrs, length, data);
    m.Channel = channel;
    return m;
}

void Receive(TEmpfangPrototypForm& window, TNachricht msg) {
    bool owned = true;
    window.ReceiveMessage(&msg, owned);
}

QStringList Saved(TEmpfangPrototypForm& window) {
    QStringList lines;
    window.SaveState(lines);
    return lines;
}

void AddDbc(TDatabaseSet& set, const char* text, const QString& name, TChannelMask channels) {
    const TDbcReadResult read = ReadDbc(QByteArrayView(text), name);
    std::vector<TDiagnostic> diagnostics;
    set.Add(read.Database, diagnostics, channels);
}

} // namespace

class TestInstrumentChannels : public QObject {
    Q_OBJECT

    TFakeMainServices services;

private slots:
    void init() {
        services.FreshDialogs();
        services.ProtocolLines.clear();
        services.DatabaseSet.Clear();
        services.ChannelTable = TChannelTable();
        services.ChannelTable.At(0).Name = QStringLiteral("PT");
        QVERIFY(services.ChannelTable.Add());
        services.ChannelTable.At(1).Name = QStringLiteral("Chassis");
    }

    // Byte 40 of a 64-byte FD frame: a bound value display, a term and a LED;
    // a shorter frame does not carry the signal, and its byte 40 reads 0.
    void byteFortyOfAnFdFrame() {
        AddDbc(services.DatabaseSet, StatusDbc, QStringLiteral("status.dbc"), AllChannels);
        TWertAnzeigeForm bound(services);
        bound.LoadState({"Name=Drehzahl", "NachrichtenID=0", "Signal=Status.EngineSpeed"});
        QVERIFY(bound.SignalActive());
        Receive(bound, StatusFrame(0));
        QCOMPARE(bound.LEDDisplay->Value(), 3000.0);
        Receive(bound, StatusFrame(0, 32));
        QCOMPARE(bound.LEDDisplay->Value(), 3000.0); // not carried: the value stays

        TWertAnzeigeForm term(services);
        term.LoadState({"Name=T", QStringLiteral("NachrichtenID=%1").arg(StatusId), "Term=(d40 << 8) + d41"});
        Receive(term, StatusFrame(1));
        QCOMPARE(term.LEDDisplay->Value(), 3000.0);
        Receive(term, StatusFrame(1, 24));
        QCOMPARE(term.LEDDisplay->Value(), 0.0);

        TBitIndikatorForm leds(services);
        QVERIFY(leds.LoadState({QStringLiteral("NachrichtenID=%1").arg(StatusId), "LED0=Bit;clRed;40;3",
                                "LED1=Letztes;clRed;63;0", "LED2=Zu weit;clRed;64;0"}));
        Receive(leds, StatusFrame(0));
        QVERIFY(leds.LedAnzeigen()[0]->State());  // 0x0B
        QVERIFY(leds.LedAnzeigen()[1]->State());  // byte 63 is 63
        QVERIFY(!leds.LedAnzeigen()[2]->State()); // no byte 64
        Receive(leds, StatusFrame(0, 32));
        QVERIFY(!leds.LedAnzeigen()[0]->State() && !leds.LedAnzeigen()[1]->State());
    }

    // One channel or any, for a term, a signal and the LEDs; a channel the
    // table does not have takes nothing and is said once.
    void boundToAChannel_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("takesPt");
        QTest::addColumn<bool>("takesChassis");
        QTest::newRow("any channel") << "" << true << true;
        QTest::newRow("Chassis") << "Chassis" << false << true;
        QTest::newRow("any case") << "pt" << true << false;
        QTest::newRow("not configured") << "Body" << false << false;
    }
    void boundToAChannel() {
        QFETCH(QString, channel);
        QFETCH(bool, takesPt);
        QFETCH(bool, takesChassis);
        AddDbc(services.DatabaseSet, StatusDbc, QStringLiteral("status.dbc"), AllChannels);
        const QStringList kanal = channel.isEmpty() ? QStringList() : QStringList{"Kanal=" + channel};
        TWertAnzeigeForm term(services), bound(services);
        term.LoadState(QStringList{"Name=T", QStringLiteral("NachrichtenID=%1").arg(StatusId), "Term=d2"} +
                       kanal);
        bound.LoadState(QStringList{"Name=S", "Signal=Status.EngineSpeed"} + kanal);
        TBitIndikatorForm leds(services);
        QVERIFY(leds.LoadState(
            QStringList{QStringLiteral("NachrichtenID=%1").arg(StatusId), "LED0=Bit;clRed;2;1"} + kanal));
        for (const auto& [onChannel, takes] : {std::pair{0, takesPt}, std::pair{1, takesChassis}}) {
            term.LEDDisplay->SetValue(-1);
            bound.LEDDisplay->SetValue(-1);
            Receive(term, StatusFrame(uint8_t(onChannel)));
            Receive(bound, StatusFrame(uint8_t(onChannel)));
            Receive(leds, StatusFrame(uint8_t(onChannel)));
            QCOMPARE(term.LEDDisplay->Value(), takes ? 2.0 : -1.0);
            QCOMPARE(bound.LEDDisplay->Value(), takes ? 3000.0 : -1.0);
            QCOMPARE(leds.LedAnzeigen()[0]->State(), takes);
            leds.LedAnzeigen()[0]->SetState(false);
        }
        QCOMPARE(services.ProtocolLines.size(), channel == "Body" ? 3 : 0);
        if (channel == "Body")
            QCOMPARE(
                services.ProtocolLines[0],
                QStringLiteral("T: Kanal \"Body\" ist nicht eingerichtet, das Instrument zeigt nichts."));
    }

    // The same identifier on two channels, each decoded by its channel's
    // database: an instrument on any channel takes only the frames whose
    // message is its signal's.
    void theFrameChannelsDatabaseDecides() {
        AddDbc(services.DatabaseSet, StatusDbc, QStringLiteral("status.dbc"), ChannelBit(0));
        AddDbc(services.DatabaseSet, ChassisDbc, QStringLiteral("chassis.dbc"), ChannelBit(1));
        TWertAnzeigeForm speed(services), height(services);
        speed.LoadState({"Name=S", "Signal=Status.EngineSpeed"});
        height.LoadState({"Name=H", "Signal=Fahrwerk.Hoehe"});
        QVERIFY(speed.SignalActive() && height.SignalActive());
        Receive(speed, StatusFrame(1));
        Receive(height, StatusFrame(0));
        QCOMPARE(speed.LEDDisplay->Value(), 0.0);
        QCOMPARE(height.LEDDisplay->Value(), 0.0);
        Receive(speed, StatusFrame(0));
        Receive(height, StatusFrame(1));
        QCOMPARE(speed.LEDDisplay->Value(), 3000.0);
        QCOMPARE(height.LEDDisplay->Value(), 11.0);
        // Bound to the channel whose databases lack the signal: the term stands in.
        TWertAnzeigeForm wrong(services);
        wrong.LoadState({"Name=W", "Kanal=Chassis", "Signal=Status.EngineSpeed"});
        QVERIFY(!wrong.SignalActive());
    }

    // "Kanal=" in the state lines and "Kanal" in [Allgemein] of instrument
    // files, only for one channel; lines and files without them: any
    // channel, as before. A rename of the channel is followed.
    void channelKeptInStateLinesAndFiles() {
        TWertAnzeigeForm window(services);
        window.LoadState({"Name=T", "NachrichtenID=291", "Kanal=Chassis", "Term=d0"});
        const QStringList lines = Saved(window);
        QVERIFY(lines.contains(QStringLiteral("Kanal=Chassis")));
        TWertAnzeigeForm copy(services);
        copy.LoadState(lines);
        QCOMPARE(Saved(copy), lines);

        TWertAnzeigeForm old(services);
        old.LoadState({"Name=T", "NachrichtenID=291", "Term=d0"});
        QVERIFY(old.ChannelName().isEmpty());
        QVERIFY(!Saved(old).join(u'\n').contains(QStringLiteral("Kanal")));

        services.ChannelTable.At(1).Name = QStringLiteral("Fahrwerk");
        window.ChannelsChanged();
        QCOMPARE(window.ChannelName(), QStringLiteral("Fahrwerk"));
        Receive(window, Message(291, {9}, 0, 0));
        QCOMPARE(window.LEDDisplay->Value(), 0.0);
        TNachricht onSecond = Message(291, {9});
        onSecond.Channel = 1;
        Receive(window, onSecond);
        QCOMPARE(window.LEDDisplay->Value(), 9.0);

        // Files: saved by the dialog, loaded into a window; any channel removes the key.
        QTemporaryDir dir;
        const QString path = dir.filePath("t.qvm");
        TWerteKonfigForm dialog(services, window.ClassName(), &window);
        window.FillDialog(dialog);
        QVERIFY(!dialog.ChannelEdit->isHidden());
        QCOMPARE(dialog.Channel(), QStringLiteral("Fahrwerk"));
        services.FakeDialogs.SaveAnswers = {path};
        dialog.SpeichernBtnClick();
        QCOMPARE(TIniFile(path).ReadString("Allgemein", "Kanal", ""), QStringLiteral("Fahrwerk"));
        TWertAnzeigeForm opened(services);
        opened.ApplyInstrumentFile(TIniFile(path));
        QCOMPARE(opened.ChannelName(), QStringLiteral("Fahrwerk"));
        dialog.SetChannel(QString());
        services.FakeDialogs.SaveAnswers = {path};
        dialog.SpeichernBtnClick();
        QCOMPARE(TIniFile(path).ReadString("Allgemein", "Kanal", "none"), QStringLiteral("none"));
        TWertAnzeigeForm anyAgain(services);
        anyAgain.ApplyInstrumentFile(TIniFile(path));
        QVERIFY(anyAgain.ChannelName().isEmpty());

        // The bit indicator's lines likewise.
        TBitIndikatorForm leds(services);
        QVERIFY(leds.LoadState({"Name=B", "NachrichtenID=1", "Kanal=PT", "LED0=A;clRed;0;0"}));
        QCOMPARE(Saved(leds), QStringList({"Name=B", "NachrichtenID=1", "Kanal=PT", "LED0=A;clRed;0;0"}));
    }

    // The term's preview takes the last frame on the dialog's channel, or on any.
    void previewOfTheChosenChannel() {
        TNachricht frame = Message(0x0C9, {0, 7});
        frame.Channel = 1;
        services.LastFrames = {{0x0C9, frame}};
        TWertAnzeigeForm window(services);
        TWerteKonfigForm dialog(services, window.ClassName(), &window);
        dialog.SetCanId(0x0C9);
        dialog.BerechnungsTermEdit->setText(QStringLiteral("d1"));
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 7"));
        dialog.SetChannel(QStringLiteral("PT"));
        dialog.BerechnungsTermEdit->setText(QStringLiteral("d1 + 1"));
        QCOMPARE(dialog.TermVorschauLabel->text(),
                 QStringLiteral("Vorschau: noch keine Nachricht mit dieser ID empfangen"));
        dialog.SetChannel(QStringLiteral("Chassis"));
        dialog.BerechnungsTermEdit->setText(QStringLiteral("d1"));
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 7"));
        services.LastFrames.clear();
    }

    // The dialogs offer the channel only where there is a choice; a channel
    // the table lacks stays chosen, marked.
    void dialogOffersTheChannel() {
        TWertAnzeigeForm window(services);
        TWerteKonfigForm dialog(services, window.ClassName(), &window);
        QVERIFY(!dialog.ChannelEdit->isHidden());
        QCOMPARE(dialog.ChannelEdit->count(), 3); // any, PT, Chassis
        TBitKonfigForm bits(services);
        bits.SetChannel(QStringLiteral("Body"));
        QCOMPARE(bits.ChannelEdit->currentText(), QStringLiteral("Body (fehlt)"));
        QCOMPARE(bits.Channel(), QStringLiteral("Body"));

        services.ChannelTable = TChannelTable();
        TWerteKonfigForm single(services, window.ClassName(), &window);
        QVERIFY(single.ChannelEdit->isHidden() && single.ChannelLabel->isHidden());
        single.SetChannel(QStringLiteral("PT"));
        QVERIFY(!single.ChannelEdit->isHidden());
    }
};

QTEST_MAIN(TestInstrumentChannels)
#include "tst_instrument_channels.moc"
