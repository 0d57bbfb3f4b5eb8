// Several channels at once through the real stand-in library: two
// serial-line devices on pseudo-terminals and a simulated adapter connected
// together, a fourth channel whose device is missing, each channel's state
// in the status bar, one device unplugged: only its channel disconnects.

#include "ShellFixture.h"

#include "app/StatusPanels.h"
#include "displays/LineLog.h"
#include "tests/can/CanTestSupport.h"
#include "tests/support/SlcanDevice.h"

#include <QTest>
#include <thread>

namespace {

QString FieldText(TMainForm& form, int channel) {
    const TStatusPanels* panels = form.StatusPanels();
    return channel < panels->ChannelFieldCount() ? panels->ChannelField(channel)->text() : QString();
}

TChannelLed FieldLed(TMainForm& form, int channel) {
    return form.StatusPanels()->ChannelField(channel)->Led();
}

} // namespace

class TestChannelsAdapter : public QObject {
    Q_OBJECT
private slots:
    void threeAdaptersAtOnceAndOneLost();
    void lostFramesCountOnTheirChannel();

private:
    SimConfigDir FDir;
};

void TestChannelsAdapter::threeAdaptersAtOnceAndOneLost() {
    TSlcanDevice chassis, body;
    QVERIFY(chassis.Ok() && body.Ok());
    TShellFixture fx;
    fx.WriteSettings(
        "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
        "[Kanaele]\r\nAnzahl=4\r\nName1=PT\r\n"
        "Name2=Chassis\r\nDongleSerienNr2=SLCAN1\r\nBaudIdx2=8\r\nDatenrate2=2000\r\nListenOnly2=0\r\n"
        "Name3=Body\r\nDongleSerienNr3=SLCAN2\r\nBaudIdx3=5\r\nListenOnly3=1\r\n"
        "Name4=Diag\r\nDongleSerienNr4=SLCAN3\r\nBaudIdx4=6\r\n");
    auto form = fx.Create({}, StandInLibraryPath());
    form->BrellCAN().SetCfgFile(
        FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                 "[Adapter2]\nSerial=SLCAN1\nSource=slcan\nDevice=" +
                 QByteArray::fromStdString(chassis.SlavePath()) +
                 "\n"
                 "[Adapter3]\nSerial=SLCAN2\nSource=slcan\nDevice=" +
                 QByteArray::fromStdString(body.SlavePath()) +
                 "\n"
                 "[Adapter4]\nSerial=SLCAN3\nSource=slcan\nDevice=/dev/ttyQUARVEL9\n"));
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    QCOMPARE(form->StatusPanels()->ChannelFieldCount(), 4);
    QCOMPARE(FieldText(*form, 0), QString("PT getrennt"));

    form->FActVerbinden->trigger();
    QVERIFY(form->Connected());
    // Each device with its channel's settings.
    QCOMPARE(chassis.SpeedIndex(), 8);
    QCOMPARE(chassis.DataSpeedIndex(), 2);
    QCOMPARE(chassis.ChannelState(), TSlcanDevice::Channel::Normal);
    QCOMPARE(body.SpeedIndex(), 5);
    QCOMPARE(body.DataSpeedIndex(), -1);
    QCOMPARE(body.ChannelState(), TSlcanDevice::Channel::ListenOnly);
    // The missing one says why and the others run on.
    // Memo() shows what waits for the next paint first.
    auto lines = [&]() -> const TLogLines& { return form->ProtocolWindow()->Memo()->Entries(); };
    const qsizetype why =
        lines().Texts().indexOf("Kanal Diag: Das serielle Gerät /dev/ttyQUARVEL9 ist nicht vorhanden.");
    QVERIFY2(why >= 0, qPrintable(lines().Texts().join('\n')));
    QCOMPARE(lines().Kind(why), TLogLineKind::Error);
    QCOMPARE(FieldText(*form, 3), QString("Diag nicht geöffnet"));
    QCOMPARE(FieldLed(*form, 3), TChannelLed::Red);

    // Frames of every channel count in "RxMsg" and come with their channel.
    QTRY_VERIFY_WITH_TIMEOUT(form->RxCount() > 20, 5000); // the simulated vehicle
    for (uint8_t i = 0; i < 10; ++i) {
        chassis.Send(TCanMsg{0x123, 1, {i}, 0, 0});
        body.Send(TCanMsg{0x456, 1, {i}, 0, 0});
    }
    auto seen = [&](uint8_t channel, uint32_t id) {
        return std::count_if(list->Kept.begin(), list->Kept.end(),
                             [&](const TNachricht& m) { return m.Channel == channel && m.Id == id; });
    };
    QTRY_COMPARE(seen(1, 0x123), 10);
    QTRY_COMPARE(seen(2, 0x456), 10);
    QCOMPARE(seen(0, 0x123) + seen(0, 0x456), 0);
    for (int c = 0; c < 3; ++c) {
        QTRY_COMPARE(FieldLed(*form, c), TChannelLed::Green);
        QVERIFY2(FieldText(*form, c).endsWith(" %"), qPrintable(FieldText(*form, c)));
    }
    QCOMPARE(form->StatusPanels()->PanelText(4), QString("System Online"));

    // One device unplugged: its channel goes, the others stay.
    chassis.SetStatusFlags(0x20, true); // error passive
    QTRY_VERIFY_WITH_TIMEOUT(FieldText(*form, 1).startsWith("Chassis passiv"), 3000);
    QCOMPARE(FieldLed(*form, 1), TChannelLed::Yellow);
    body.Vanish();
    QTRY_COMPARE(FieldText(*form, 2), QString("Body verloren"));
    QVERIFY(form->Connected());
    QVERIFY2(lines().Texts().contains(QString("Kanal Body: Das slcan-Gerät %1 ist nicht mehr erreichbar.")
                                          .arg(QString::fromStdString(body.SlavePath()))),
             qPrintable(lines().Texts().join('\n')));
    QVERIFY(lines().Texts().filter("Kanal Body: getrennt").size() == 1);
    QVERIFY(FieldLed(*form, 2) == TChannelLed::Red);
    const int32_t before = form->RxCount();
    chassis.Send(TCanMsg{0x124, 0, {}, 0, 0});
    QTRY_COMPARE(seen(1, 0x124), 1);
    QVERIFY(form->RxCount() > before);
    QCOMPARE(form->StatusPanels()->PanelText(4), QString("System Online")); // channel 1 as before
    QVERIFY(FieldText(*form, 1).startsWith("Chassis passiv") && FieldText(*form, 1).contains("%"));

    form->FActVerbinden->trigger(); // "Trennen": all of them
    QVERIFY(!form->Connected());
    QCOMPARE(chassis.ChannelState(), TSlcanDevice::Channel::Closed);
    QCOMPARE(FieldText(*form, 0), QString("PT getrennt"));
    QCOMPARE(FieldText(*form, 2), QString("Body verloren"));
}

// The application's queue overflows with frames of channel 2: its field
// counts them, channel 1's does not; "Zähler zurücksetzen" starts again.
void TestChannelsAdapter::lostFramesCountOnTheirChannel() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[Kanaele]\r\nAnzahl=2\r\n");
    auto form = fx.Create();
    form->show();
    std::thread library([] {
        std::vector<TCanMsg> msgs(64, TCanMsg{0x100, 1, {0}, 0, 0});
        for (std::size_t sent = 0; sent < TCanEventQueue::DefaultCapacity + 1024; sent += 64)
            TBrellCAN::RxCallback(1, msgs.data(), 64);
    });
    library.join();
    form->RefreshCounters();
    QCOMPARE(FieldText(*form, 1), QString("CAN2 getrennt · 1024 verl."));
    QCOMPARE(FieldLed(*form, 1), TChannelLed::Grey);
    QCOMPARE(FieldText(*form, 0), QString("CAN1 getrennt"));
    QCOMPARE(form->StatusPanels()->LossText(), QString("Verloren: 1024"));
    QTRY_COMPARE(form->RxCount(), int32_t(TCanEventQueue::DefaultCapacity));
    form->FActZaehlerReset->trigger();
    QCOMPARE(FieldText(*form, 1), QString("CAN2 getrennt"));
}

QTEST_MAIN(TestChannelsAdapter)
#include "tst_channels_adapter.moc"
