// The main window with the real stand-in adapter library: connect with the
// connect action, watch messages arrive, disconnect; reception while a term
// error box is open; a receive FIFO overrun in the library.

#include "ShellFixture.h"

#include "app/Einstellungen.h"
#include "app/StatusPanels.h"
#include "displays/LineLog.h"
#include "instruments/InstrumentWindows.h"
#include "tests/can/CanTestSupport.h"
#include "tests/support/FakeServices.h"
#include "tests/support/SlcanDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// Error boxes are modal: while one is open its event loop runs.
class TModalErrors : public TFakeDialogs {
public:
    std::function<void()> WhileOpen;
    int OpenMs = 0;
    void ShowError(QWidget* parent, const QString& text) override {
        TFakeDialogs::ShowError(parent, text);
        QEventLoop box;
        QTimer::singleShot(OpenMs, &box, &QEventLoop::quit);
        if (WhileOpen)
            QTimer::singleShot(OpenMs / 2, &box, WhileOpen);
        box.exec();
    }
};

// Waits until everything received has been handed to the windows.
void Drain(TMainForm& form) {
    // The bus has stopped (its count stands still between two looks), the
    // library has handed over everything (its FIFO empty, no callback under
    // way), then the application has taken it all.
    SimLibrary lib(StandInLibraryPath(), true);
    auto busStill = [&lib, last = UINT32_MAX]() mutable {
        const uint32_t now = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES);
        return std::exchange(last, now) == now;
    };
    QTRY_VERIFY(busStill());
    QTRY_VERIFY(lib.ReceiveGetCount(0) == 0 && lib.EventStatus() != 0);
    QTRY_VERIFY(!form.BrellCAN().EventsPending());
    QTest::qWait(50);
}

} // namespace

class TestShellAdapter : public QObject {
    Q_OBJECT
private slots:
    void connectReceiveDisconnect();
    void termErrorBoxDoesNotStopReception();
    void libraryOverrunIsShownAndToldOnce();
    void serialLineAdapterAndItsLinesForTheUser();
    void libraryLinesInTheInterfaceLanguage();
    void serialLineStatusFlagsReachTheStatusBar();

private:
    SimConfigDir FDir;
};

void TestShellAdapter::connectReceiveDisconnect() {
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=5\r\n");
    auto form = fx.Create({}, QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));

    form->FActVerbinden->trigger();
    QVERIFY2(form->Connected(), qPrintable(form->BrellCAN().LoadErrorText()));
    QVERIFY(!form->GeneralSettings().Channels.First().DongleSerial.isEmpty());
    QCOMPARE(form->BrellCAN().CanSpeed(), CAN_250K_BIT);
    QCOMPARE(form->FActVerbinden->text(), QString("&Trennen"));
    QVERIFY(!form->FActStandardID->isEnabled());
    QVERIFY(form->ConnectionImage() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(form->RxCount() > 10, 10000);
    QTRY_COMPARE(form->StatusPanels()->PanelText(4), QString("System Online"));
    QVERIFY(form->StatusPanels()->PanelText(1).startsWith("RxMsg: "));
    QVERIFY(!list->Kept.empty());

    // While connected the bit rate and listen-only mode cannot change.
    bool baudEnabled = true;
    fx.DialogAnswer = [&](QDialog& d) {
        auto& s = dynamic_cast<TEinstellungenForm&>(d);
        baudEnabled = s.CANBaudCombo->isEnabled() || s.ListenOnlyCheck->isEnabled();
        s.CANBaudCombo->setCurrentIndex(0);
        s.ListenOnlyCheck->setChecked(false);
        return int(QDialog::Accepted);
    };
    form->FActEinstellungen->trigger();
    QVERIFY(!baudEnabled);
    QCOMPARE(form->GeneralSettings().Channels.First().BaudIndex, 5);
    QVERIFY(form->GeneralSettings().Channels.First().ListenOnly);

    // Entries of the adapter list are disabled while connected.
    form->DongleListPopupPopup();
    QVERIFY(!form->DongleListPopup()->actions().isEmpty());
    for (QAction* a : form->DongleListPopup()->actions())
        QVERIFY(a->isSeparator() || a == form->FActKanaele || !a->isEnabled());

    form->FActVerbinden->trigger();
    QVERIFY(!form->Connected());
    QCOMPARE(form->ConnectionImage(), 0);
    QVERIFY(form->FActStandardID->isEnabled());
    Drain(*form); // what came before the disconnect still arrives
    const int32_t count = form->RxCount();
    QTest::qWait(200);
    QCOMPARE(form->RxCount(), count); // nothing more arrives
    QVERIFY(dialogs.Errors.isEmpty());
}

// An instrument whose term divides by zero shows its error box; while the
// box is open the other windows go on receiving, and afterwards every frame
// the bus carried has been counted.
void TestShellAdapter::termErrorBoxDoesNotStopReception() {
    TModalErrors dialogs;
    dialogs.OpenMs = 800;
    TShellFixture fx;
    fx.Dialogs = &dialogs;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\n");
    auto form = fx.Create({}, StandInLibraryPath());
    form->BrellCAN().SetCfgFile(FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=load\nLoadId=0x100\n"));
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    TChildWindowRegistry real;
    RegisterInstrumentWindows(real);
    auto* display =
        qobject_cast<TEmpfangPrototypForm*>(form->OpenChildWindow(*real.Find("TWertAnzeigeForm")));
    QVERIFY(display);
    display->LoadState({"NachrichtenID=256", "Term=100 / d0"});
    std::size_t listedBefore = 0, listedWhileOpen = 0;
    int32_t countBefore = 0, countWhileOpen = 0;
    list->Hook = [&](const TNachricht&) {
        if (listedBefore == 0 && !dialogs.Errors.isEmpty()) {
            listedBefore = list->Kept.size();
            countBefore = form->RxCount();
        }
    };
    dialogs.WhileOpen = [&] {
        listedWhileOpen = list->Kept.size();
        countWhileOpen = form->RxCount();
    };

    form->FActVerbinden->trigger();
    QVERIFY2(form->Connected(), qPrintable(form->BrellCAN().LoadErrorText()));
    QTRY_COMPARE(dialogs.Errors.size(), 1);
    QTRY_VERIFY(countWhileOpen > 0);
    // About 400 ms into the box: thousands of frames at 1 Mbit/s.
    QVERIFY2(countWhileOpen - countBefore > 2000, qPrintable(QString::number(countWhileOpen - countBefore)));
    QVERIFY(listedWhileOpen - listedBefore > 2000);
    QTest::qWait(500);
    form->DisconnectAdapter();
    Drain(*form);
    SimLibrary lib(StandInLibraryPath(), true);
    QCOMPARE(uint32_t(form->RxCount()), lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
    QCOMPARE(form->LostCount(), 0u);
    QCOMPARE(dialogs.Errors.size(), 1); // the instrument went inactive before its box
    form->BrellCAN().StopDriver();
}

// The library's worker is late once: its receive FIFO overruns. The status
// bar counts exactly the frames the library lost, the protocol window tells
// it once, and every other frame arrives.
void TestShellAdapter::libraryOverrunIsShownAndToldOnce() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\n");
    auto form = fx.Create({}, StandInLibraryPath());
    form->BrellCAN().SetCfgFile(
        FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=load\nStallAfterMs=200\nStallForMs=700\n"));
    form->show();
    form->FActProtokoll->trigger();
    form->FActVerbinden->trigger();
    QVERIFY2(form->Connected(), qPrintable(form->BrellCAN().LoadErrorText()));
    QTRY_VERIFY_WITH_TIMEOUT(form->LostCount() > 0, 5000);
    QTest::qWait(300);
    form->DisconnectAdapter();
    Drain(*form);
    SimLibrary lib(StandInLibraryPath(), true);
    const uint32_t lost = lib.Counter(BRELL_OBJ_RX_FIFO_LOST);
    // 700 ms of a full bus are about 14,600 frames; the FIFO holds 10,000.
    QVERIFY2(lost > 2000, qPrintable(QString::number(lost)));
    form->RefreshCounters();
    QCOMPARE(form->LostCount(), uint64_t(lost));
    QCOMPARE(form->StatusPanels()->LossText(), QStringLiteral("Verloren: %1").arg(lost));
    QCOMPARE(form->ProtocolWindow()->Lines().count(
                 QStringLiteral("Nachrichten verloren: Empfangspuffer des Adapters übergelaufen")),
             1);
    QCOMPARE(uint32_t(form->RxCount()) + lost, lib.Counter(BRELLSIM_OBJ_BUS_FRAMES));
    form->BrellCAN().StopDriver();
}

// A serial-line adapter: a device that is not there fails the connect and
// the protocol window opens to say why; the simulated device connects,
// delivers, is reset and, unplugged, is lost with a line that says so.
void TestShellAdapter::serialLineAdapterAndItsLinesForTheUser() {
    TFakeDialogs dialogs;
    TSlcanDevice device;
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n");
    auto form = fx.Create({}, StandInLibraryPath());
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));

    form->BrellCAN().SetCfgFile(
        FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=slcan\nDevice=/dev/ttyQUARVEL9\n"));
    QVERIFY(!form->ProtocolWindow());
    form->FActVerbinden->trigger();
    QVERIFY(!form->Connected());
    QVERIFY(form->ProtocolWindow());
    QCOMPARE(form->ProtocolWindow()->Lines(),
             QStringList{"Das serielle Gerät /dev/ttyQUARVEL9 ist nicht vorhanden."});

    form->BrellCAN().SetCfgFile(FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=slcan\nDevice=" +
                                         QByteArray::fromStdString(device.SlavePath()) + "\n"));
    form->FActVerbinden->trigger();
    QVERIFY2(form->Connected(), qPrintable(form->ProtocolWindow()->Lines().join("\n")));
    QCOMPARE(device.SpeedIndex(), 6);
    QCOMPARE(device.ChannelState(), TSlcanDevice::Channel::Normal);
    for (uint8_t i = 0; i < 20; ++i)
        device.Send(TCanMsg{0x0C0, 2, {0x0B, i}, 0, 0});
    QTRY_COMPARE(form->RxCount(), 20);
    QCOMPARE(list->Kept.back().Data[1], uint8_t(19));

    form->ResetMnuClick();
    const auto commands = device.Commands();
    QCOMPARE(std::count(commands.begin(), commands.end(), std::string("O")), 2);

    device.Vanish();
    QTRY_VERIFY(!form->Connected());
    QCOMPARE(form->StatusPanels()->PanelText(4), QString("Port kann nicht geöffnet werden"));
    // Both lines that say why stay, marked, however many routine lines follow.
    for (int i = 0; i < 2000; ++i)
        form->ProtokollAddLine(QStringLiteral("Senden Nr.: %1").arg(i % 5));
    const TLogLines& entries = form->ProtocolWindow()->Memo()->Entries();
    for (const QString& why : {QString("Das serielle Gerät /dev/ttyQUARVEL9 ist nicht vorhanden."),
                               QString("Das slcan-Gerät %1 ist nicht mehr erreichbar.")
                                   .arg(QString::fromStdString(device.SlavePath()))}) {
        const qsizetype at = entries.Texts().indexOf(why);
        QVERIFY2(at >= 0, qPrintable(why));
        QCOMPARE(entries.Kind(at), TLogLineKind::Error);
    }
    QCOMPARE(entries.Texts().filter("Senden Nr.").size(), TProtokollForm::MaxLines);
    form->BrellCAN().StopDriver();
    QVERIFY(dialogs.Errors.isEmpty());
}

// With the English interface the library says why in English; the next
// window in German has it German again from the same loaded library.
void TestShellAdapter::libraryLinesInTheInterfaceLanguage() {
    TFakeDialogs dialogs;
    const QByteArray ini = "[Adapter1]\nSerial=SIM00001\nSource=slcan\nDevice=/dev/ttyQUARVEL9\n";
    for (const TLanguage language : {TLanguage::English, TLanguage::German}) {
        TShellFixture fx;
        fx.Language = language;
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
        auto form = fx.Create({}, StandInLibraryPath());
        form->BrellCAN().SetCfgFile(FDir.Ini(ini));
        form->FActVerbinden->trigger();
        QVERIFY(!form->Connected());
        QVERIFY(form->ProtocolWindow());
        QCOMPARE(form->ProtocolWindow()->Lines(),
                 QStringList{language == TLanguage::English
                                 ? "The serial device /dev/ttyQUARVEL9 does not exist."
                                 : "Das serielle Gerät /dev/ttyQUARVEL9 ist nicht vorhanden."});
        form->BrellCAN().StopDriver();
    }
}

// A serial-line device answering the status poll with error flags for a
// while, after one reply was lost on the line: the status bar shows each CAN
// state and counts a data overrun as lost.
void TestShellAdapter::serialLineStatusFlagsReachTheStatusBar() {
    TSlcanDevice device;
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n");
    auto form = fx.Create({}, StandInLibraryPath());
    form->show();
    form->BrellCAN().SetCfgFile(FDir.Ini("[Adapter1]\nSerial=SIM00001\nSource=slcan\nDevice=" +
                                         QByteArray::fromStdString(device.SlavePath()) + "\n"));
    device.MissStatusPolls(1, false);
    form->FActVerbinden->trigger();
    QVERIFY(form->Connected());
    const struct {
        uint8_t Flags;
        const char* Text;
    } steps[] = {{0x04, "CAN: Error warning"}, {0x20, "CAN: Error passiv"}, {0x00, "CAN: Ok"}};
    for (const auto& step : steps) {
        device.SetStatusFlags(step.Flags, true);
        QTRY_COMPARE_WITH_TIMEOUT(form->StatusPanels()->PanelText(3), QString(step.Text), 3000);
    }
    QCOMPARE(form->LostCount(), 0u);
    device.SetStatusFlags(0x08, true); // data overrun
    QTRY_VERIFY_WITH_TIMEOUT(form->LostCount() > 0, 3000);
    QCOMPARE(form->StatusPanels()->LossText(), RxLostText(form->LostCount()));
    QCOMPARE(form->StatusPanels()->PanelText(3), QString("CAN: Ok"));
    form->BrellCAN().StopDriver();
}

QTEST_MAIN(TestShellAdapter)
#include "tst_shell_adapter.moc"
