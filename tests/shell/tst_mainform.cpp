// The main window headless: start, connect paths, distribution, status,
// child windows, settings file, dialogs and the protocol window.

#include "ShellFixture.h"

#include "app/DatenbankKanaele.h"
#include "app/Einstellungen.h"
#include "app/Info.h"
#include "app/Kanaele.h"
#include "app/StatusPanels.h"
#include "app/WindowMenu.h"
#include "displays/LineLog.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Records.h"
#include "tests/support/SmallDbc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <thread>

namespace {

// The windows' entries of the "Fenster" menu.
QStringList WindowMenuTexts(TMainForm& form) {
    QStringList out;
    const TWindowMenu& w = *form.Windows();
    for (QAction* a : form.WindowMenu()->actions())
        if (!a->isSeparator() && a != w.NextAction && a != w.PreviousAction && a != w.CascadeAction &&
            a != w.TileAction)
            out << a->text();
    return out;
}

// A test window that cannot grow, as the instruments fitted around their face.
void RegisterFixedWindow(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TFestForm"), true, [](TMainServices& s) -> TChildForm* {
                           auto* w = new TTestReceiver(s, QStringLiteral("TFestForm"), QStringLiteral("Fest"),
                                                       false);
                           w->resize(180, 120);
                           w->setMaximumSize(180, 120);
                           return w;
                       }});
}

// A main window on screen and active, so that its shortcuts work.
std::unique_ptr<TMainForm> ActiveMainWindow(TShellFixture& fx) {
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

QStringList ChildSections(const QString& path) {
    QStringList out;
    const TIniFile file(path);
    for (const QString& s : file.ReadSections())
        if (s.startsWith("MDIFormular", Qt::CaseInsensitive))
            out << s + "=" + file.ReadString(s, "Typ", "");
    return out;
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ReceiveLog().clear();
        TTestReceiver::NextLoadResult = true;
    }
    void firstStartDefaults();
    void infoAtStart_data();
    void infoAtStart();
    void connectPaths_data();
    void connectPaths();
    void adapterListChoosesSerial();
    void batchReachesReceiversInChildWindowOrder();
    void fdFrameOnSecondChannelArrivesWhole();
    void distributionSurvivesNestedLoops();
    void queueOverflowIsShownAndToldOnce();
    void statusEventsDriveThePanels();
    void statusBarFitsTheDefaultWidth_data();
    void statusBarFitsTheDefaultWidth();
    void channelFieldsFitTheDefaultWidth();
    void openChildWindowReusesOnlyNonReceivers();
    void closingWindowRemovesOnlyItsEntry();
    void windowMenuKeepsTheSize();
    void largeWindowOpensWithinTheArea();
    void nextWindowShortcut();
    void windowMenuArrangesWindows();
    void maximisedModeSparesWindowsThatCannotGrow();
    void windowShortcutsBesideAnActiveChild();
    void protocolCapAndReset();
    void displayActionsRefreshWindows();
    void settingsDialog_data();
    void settingsDialog();
    void channelsDialogFromTheSettingsDialog();
    void refreshRateAsTyped_data();
    void refreshRateAsTyped();
    void infoFromMenuIsCentredOnTheScreen();
    void settingsRoundTrip();
    void oneChannelFileComesBackByteForByte();
    void failedLoadStateIsReportedOnce();
    void unwritableSettingsFileIsReportedAndCloses();
    void instrumentOpening_data();
    void instrumentOpening();
    void databasesLoadedRememberedAndRemoved();
    void databaseChannelsChosenAndKept();
    void databaseWarningsAtStartAreOneLinePerFile();
    void outOfRangeSettingsAreFittedAndWrittenBack();
    void thousandsOfWindowSectionsRestoreAHundred();
    void settingsBesideTheProgramAreReadUntilOursExist();
};

void TestMainForm::firstStartDefaults() {
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    auto form = fx.Create();
    QCOMPARE(fx.DialogsRun, 1); // the Info dialog
    QCOMPARE(form->windowTitle(), QString("CAN-Quarvel for Brell-CAN"));
    // Larger than the minimum size, within the screen.
    const QSize available = form->screen()->availableGeometry().size();
    QVERIFY(form->width() >= std::min(1024, available.width()));
    QVERIFY(form->height() >= std::min(740, available.height()));
    QVERIFY(form->width() <= available.width() && form->height() <= available.height());
    QCOMPARE(form->pos(), QPoint(0, 0));
    const TStatusPanels* panels = form->StatusPanels();
    QCOMPARE(panels->PanelText(0), QString("100 kBit/s"));
    QCOMPARE(panels->PanelText(1), QString("RxMsg: 0"));
    QCOMPARE(panels->PanelText(2), QString("TxMsg: 0"));
    QCOMPARE(panels->PanelText(3), QString("CAN: Ok"));
    QCOMPARE(panels->PanelText(4), QString("Treiber DLL nicht geladen"));
    QVERIFY(form->GeneralSettings().Channels.First().ListenOnly);
    QVERIFY(form->FActHexID->isChecked() && form->FActHexDaten->isChecked() &&
            form->FActStandardID->isChecked());
    QCOMPARE(form->DisplaySettings().IdHexDigits(), 3);
    QCOMPARE(form->FActVerbinden->text(), QString("&Verbinden"));
    QCOMPARE(form->FActVerbinden->shortcut(), QKeySequence(Qt::Key_F2));
    QVERIFY(form->FActStandardID->isEnabled());
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestMainForm::infoAtStart_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("showAfter");
    QTest::newRow("start, ticked") << true << true << true << false;
    QTest::newRow("start, unticked") << true << false << true << true;
    QTest::newRow("start, ticked, closed otherwise") << true << true << false << true;
    QTest::newRow("menu, ticked") << false << true << true << true;
}

void TestMainForm::infoAtStart() {
    QFETCH(bool, atStart);
    QFETCH(bool, ticked);
    QFETCH(bool, accepted);
    QFETCH(bool, showAfter);
    TShellFixture fx;
    QString version, text;
    fx.DialogAnswer = [&](QDialog& d) {
        auto& info = dynamic_cast<TInfoForm&>(d);
        version = info.VersionLabel->text();
        text = info.Memo->toPlainText();
        info.CheckBox->setChecked(ticked);
        return int(accepted ? QDialog::Accepted : QDialog::Rejected);
    };
    if (!atStart)
        fx.WriteSettings("[Allgemein]\r\nLizenz=1\r\n");
    if (!atStart) {
        fx.DialogAnswer = [](QDialog&) { return int(QDialog::Accepted); };
        auto form = fx.Create();
        fx.DialogAnswer = [&](QDialog& d) {
            dynamic_cast<TInfoForm&>(d).CheckBox->setChecked(ticked);
            return int(QDialog::Accepted);
        };
        form->FActInfo->trigger();
        QCOMPARE(form->GeneralSettings().ShowInfoAtStart, showAfter);
        return;
    }
    auto form = fx.Create();
    QCOMPARE(form->GeneralSettings().ShowInfoAtStart, showAfter);
    QCOMPARE(version, QString("2.0.0.4"));
    // The quick guide covers what a new user looks for.
    for (const char* topic :
         {"Verbinden", "Log abspielen", "Buslast", "Änderungen", "Zeitverhalten", "Datenbank laden...",
          "Signal...", "Signalverlauf", "Nachricht aus Datenbank...", "Signale bearbeiten...", ".asc", ".blf",
          "Filter", "Strg+F", "can-quarvel-log"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
}

void TestMainForm::connectPaths_data() {
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("failCount");
    QTest::addColumn<QString>("storedSerial");
    QTest::addColumn<QString>("serialAfter");
    QTest::addColumn<bool>("popupShown");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("protocol");
    QTest::newRow("count fails") << 1 << true << ""
                                 << "" << false << ""
                                 << "Fehler beim Ermitteln der Dongle Anzahl.";
    QTest::newRow("none") << 0 << false << "OLD"
                          << "OLD" << false << "Es sind keine CAN-Dongle angeschlossen."
                          << "";
    QTest::newRow("one replaces stored") << 1 << false << "OLD"
                                         << "SER000000" << false << ""
                                         << "";
    QTest::newRow("two, none stored") << 2 << false << ""
                                      << "" << true << ""
                                      << "";
    QTest::newRow("two, stored kept") << 2 << false << "GONE"
                                      << "GONE" << false << ""
                                      << "";
}

void TestMainForm::connectPaths() {
    QFETCH(int, devices);
    QFETCH(bool, failCount);
    QFETCH(QString, storedSerial);
    QFETCH(QString, serialAfter);
    QFETCH(bool, popupShown);
    QFETCH(QString, error);
    QFETCH(QString, protocol);
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=" + storedSerial.toLatin1() + "\r\n");
    QVector<TAdapterInfo> list;
    for (int i = 0; i < devices; ++i)
        list.push_back({QStringLiteral("SER000000%1XYZ").arg(i), QStringLiteral("Adapter %1").arg(i)});
    auto form = fx.Create(list);
    fx.Adapters->Fail = failCount;
    form->show();
    form->FActProtokoll->trigger();
    form->FActVerbinden->trigger();
    QCOMPARE(form->GeneralSettings().Channels.First().DongleSerial, serialAfter); // at most 9 characters
    QCOMPARE(form->DongleListPopup()->isVisible(), popupShown);
    QCOMPARE(dialogs.Errors, error.isEmpty() ? QStringList() : QStringList(error));
    QCOMPARE(form->ProtocolWindow()->Lines(), protocol.isEmpty() ? QStringList() : QStringList(protocol));
    // No library here: nothing connects, the panels tell the library's state.
    QVERIFY(!form->Connected());
    QCOMPARE(form->FActVerbinden->text(), QString("&Verbinden"));
    form->DongleListPopup()->hide();
}

void TestMainForm::adapterListChoosesSerial() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=B2\r\n");
    auto form = fx.Create({{"A1", "Adapter eins"}, {"B2", "Adapter zwei"}});
    form->DongleListPopupPopup();
    QList<QAction*> entries = form->DongleListPopup()->actions();
    // The adapters, then "Kanäle...".
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3], form->FActKanaele);
    QCOMPARE(entries[0]->text(), QString("Adapter eins, Ser.Nr.: A1"));
    QVERIFY(!entries[0]->isChecked());
    QVERIFY(entries[1]->isChecked());
    QVERIFY(entries[0]->isEnabled());
    entries[0]->trigger();
    QCOMPARE(form->GeneralSettings().Channels.First().DongleSerial, QString("A1"));
    QVERIFY(!form->Connected()); // choosing does not connect

    fx.Adapters->Devices.clear();
    form->DongleListPopupPopup();
    entries = form->DongleListPopup()->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->text(), QString("Kein Dongle verfügbar"));
    QVERIFY(!entries[0]->isEnabled());

    fx.Adapters->Fail = true;
    form->DongleListPopupPopup();
    QCOMPARE(form->DongleListPopup()->actions().size(), 2); // no adapter entry
}

void TestMainForm::batchReachesReceiversInChildWindowOrder() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    const TCanFrame batch[5] = {Message(1, {0}), Message(2, {0}), Message(3, {0}), Message(4, {0}),
                                Message(5, {0})};

    // No receivers: still counted. The panel follows at the next refresh,
    // once for all batches since the last one.
    const int writesBefore = form->StatusPanels()->PanelWrites(1);
    form->BrellCANCanRxDEvent(0, batch, 3);
    form->BrellCANCanRxDEvent(0, batch, 2);
    QCOMPARE(form->RxCount(), 5);
    QCOMPARE(form->StatusPanels()->PanelWrites(1), writesBefore);
    QTRY_COMPARE(form->StatusPanels()->PanelText(1), QString("RxMsg: 5"));
    QCOMPARE(form->StatusPanels()->PanelWrites(1), writesBefore + 1);

    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    form->OpenChildWindow("TSendenForm");
    auto* gauge = static_cast<TTestReceiver*>(form->OpenChildWindow("TAnalogInstrumentForm"));
    form->BrellCANCanRxDEvent(0, batch, 2);
    // The analog instrument had the focus last, the send list is skipped.
    QCOMPARE(ReceiveLog(),
             QStringList({"Analog Instrument:1", "Empfang:1", "Analog Instrument:2", "Empfang:2"}));
    QCOMPARE(list->Kept.size(), size_t(2));
    QCOMPARE(list->Kept[1].Id, 2u);
    for (bool owned : gauge->OwnedSeen)
        QVERIFY(owned);

    ReceiveLog().clear();
    form->MdiArea()->setActiveSubWindow(list);
    form->BrellCANCanRxDEvent(0, batch + 4, 1);
    QCOMPARE(ReceiveLog(), QStringList({"Empfang:5", "Analog Instrument:5"}));
    form->BrellCANCanRxDEvent(0, batch, 0);
    QCOMPARE(form->RxCount(), 8);
    QTRY_COMPARE(form->StatusPanels()->PanelText(1), QString("RxMsg: 8"));

    // A closed window gets nothing more.
    ReceiveLog().clear();
    gauge->close();
    form->BrellCANCanRxDEvent(0, batch, 1);
    QCOMPARE(ReceiveLog(), QStringList({"Empfang:1"}));
}

// One 64-byte CAN FD frame of the second adapter, as a library thread hands
// it to the driver's callback, reaches every receiver window whole: all its
// bytes, its flags, its length code and its channel.
void TestMainForm::fdFrameOnSecondChannelArrivesWhole() {
    TShellFixture fx;
    auto form = ActiveMainWindow(fx);
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    TCanFdMsg fd{};
    fd.Id = 0x18DAF110;
    fd.Flags = CanMsgFd | CanMsgBrs | CanMsgEsi | CanMsgExtended | 15;
    fd.Length = 64;
    for (int i = 0; i < 64; ++i)
        fd.Data[i] = uint8_t(0xC0 ^ i);
    fd.TimeSec = 3;
    fd.TimeUSec = 250;
    std::thread library([&fd] { TBrellCAN::RxFdCallback(1, &fd, 1); });
    library.join();
    QTRY_COMPARE(list->Kept.size(), std::size_t(1));
    const TNachricht& got = list->Kept[0];
    QCOMPARE(got.Id, 0x18DAF110u);
    QCOMPARE(int(got.Flags), int(MsgFlagFd | MsgFlagBrs | MsgFlagEsi | MsgFlagExtended));
    QCOMPARE(int(got.Dlc), 15);
    QCOMPARE(int(got.Length), 64);
    QCOMPARE(int(got.Channel), 1);
    QCOMPARE(got.TimeUs, int64_t(3'000'250));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.Data), 64),
             QByteArray(reinterpret_cast<const char*>(fd.Data), 64));
    QCOMPARE(form->RxCount(), 1);
}

// A receiver that runs a modal loop (the term error box) while a batch is
// being distributed: the next batch is distributed inside it, a window goes
// away and another comes meanwhile, and the outer batch then goes on with
// its own record to the windows that are still there.
void TestMainForm::distributionSurvivesNestedLoops() {
    TShellFixture fx;
    auto form = ActiveMainWindow(fx);
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    form->OpenChildWindow("TAnalogInstrumentForm");
    auto* boxed = static_cast<TTestReceiver*>(form->OpenChildWindow("TOszillogrammForm"));
    TChildForm* opened = nullptr;
    boxed->Hook = [&](const TNachricht& m) {
        if (m.Id != 1)
            return;
        QEventLoop box;
        QTimer::singleShot(0, &box, [&] {
            const TCanFrame more[2] = {Message(7, {0}), Message(8, {0})};
            form->BrellCANCanRxDEvent(0, more, 2);
            delete list;
            opened = form->OpenChildWindow("TWertAnzeigeForm");
            box.quit();
        });
        box.exec();
    };
    ReceiveLog().clear();
    const TCanFrame batch[3] = {Message(1, {0}), Message(2, {0}), Message(3, {0})};
    form->BrellCANCanRxDEvent(0, batch, 3);
    QVERIFY(opened);
    QCOMPARE(ReceiveLog(),
             QStringList({"Oszillogramm:1", "Oszillogramm:7", "Analog Instrument:7", "Empfang:7",
                          "Oszillogramm:8", "Analog Instrument:8", "Empfang:8", "Analog Instrument:1",
                          "Oszillogramm:2", "Analog Instrument:2", "Oszillogramm:3", "Analog Instrument:3"}));
    QCOMPARE(form->RxCount(), 5);
}

// Frames the driver's queue could not take are counted in the status bar
// and told once in the protocol window per episode; the count starts again
// with the other counters.
void TestMainForm::queueOverflowIsShownAndToldOnce() {
    TShellFixture fx;
    auto form = ActiveMainWindow(fx);
    form->FActProtokoll->trigger();
    const QString told = QStringLiteral("Nachrichten verloren: Empfangspuffer der Anwendung übergelaufen");
    // A library thread delivers while the GUI thread is busy elsewhere.
    auto flood = [](int frames) {
        std::thread library([frames] {
            std::vector<TCanMsg> msgs(64, Frame(0x100, {0}));
            for (int sent = 0; sent < frames; sent += 64)
                TBrellCAN::RxCallback(0, msgs.data(), 64);
        });
        library.join();
    };
    const int capacity = int(TCanEventQueue::DefaultCapacity);
    flood(capacity + 1024);
    form->RefreshCounters();
    QCOMPARE(form->StatusPanels()->LossText(), QString("Verloren: 1024"));
    QCOMPARE(form->ProtocolWindow()->Lines().count(told), 1);
    QTRY_COMPARE(form->RxCount(), capacity);
    form->RefreshCounters();
    QCOMPARE(form->ProtocolWindow()->Lines().count(told), 1);

    flood(capacity + 64); // emptied in between: a new episode
    QTRY_COMPARE(form->StatusPanels()->LossText(), QString("Verloren: 1088"));
    QCOMPARE(form->ProtocolWindow()->Lines().count(told), 2);
    QTRY_COMPARE(form->RxCount(), 2 * capacity);

    form->FActZaehlerReset->trigger();
    QCOMPARE(form->LostCount(), 0u);
    QCOMPARE(form->StatusPanels()->LossText(), QString()); // not connected, nothing to tell
}

void TestMainForm::statusEventsDriveThePanels() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->BrellCANCanStatusEvent(0, {6, 2, 0});
    QCOMPARE(form->StatusPanels()->PanelText(3), QString("CAN: Error warning"));
    QCOMPARE(form->StatusPanels()->PanelText(4), QString("System Online"));
    QCOMPARE(form->ConnectionImage(), 0);
    form->BrellCANCanStatusEvent(0, {8, 0, 0});
    QCOMPARE(form->ConnectionImage(), 2);
    form->BrellCANCanStatusEvent(0, {3, 4, 0}); // lost
    QCOMPARE(form->ConnectionImage(), 0);
    QCOMPARE(form->StatusPanels()->PanelText(3), QString("CAN: Bus Off"));
    QCOMPARE(form->StatusPanels()->PanelText(4), QString("Port kann nicht geöffnet werden"));
    QVERIFY(form->FActStandardID->isEnabled());
    form->BrellCANCanStatusEvent(0, {9, 6, 0}); // beyond the tables: no text
    QCOMPARE(form->StatusPanels()->PanelText(3), QString());
    QCOMPARE(form->StatusPanels()->PanelText(4), QString());
}

// At the default width every panel shows its text whole, the bus load too,
// while connected (the lost-frames field shown) as well.
// At the first start's width every panel and tool button shows whole; at
// the minimum width the driver panel may give way.
void TestMainForm::statusBarFitsTheDefaultWidth_data() {
    QTest::addColumn<bool>("minimum");
    QTest::newRow("first start") << false;
    QTest::newRow("minimum width") << true;
}

void TestMainForm::statusBarFitsTheDefaultWidth() {
    QFETCH(bool, minimum);
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    if (minimum)
        form->resize(form->minimumSize());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->width() == 740, minimum);
    if (!minimum) {
        // The tool buttons at the first start's own width (1024; the test
        // screen's 800 pixels hold one button fewer, the rest goes into the
        // tool bar's extension menu).
        const QSize shown = form->size();
        form->resize(1024, shown.height());
        QCoreApplication::processEvents();
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (!a->isSeparator())
                    QVERIFY2(bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible(),
                             qPrintable(a->text()));
        form->resize(shown);
        QCoreApplication::processEvents();
    }
    struct TState {
        const char *Rx, *Loss, *Driver, *Load;
    };
    // The start as it shows at the first start's width (the test screen's
    // 800 pixels bound it); at the minimum width every combination.
    std::vector<TState> states = {{"RxMsg: 0", "", "Treiber DLL nicht geladen", "Buslast 0,0 %"}};
    if (minimum)
        for (const char* loss : {"", "Verloren: 0"})
            for (const char* driver : {"System Online", "Treiber DLL nicht geladen"})
                for (const char* load : {"Buslast 100,0 %", "Buslast > 100 %"})
                    states.push_back({"RxMsg: 12345678", loss, driver, load});
    TStatusPanels* panels = form->StatusPanels();
    for (const TState& state : states) {
        panels->SetLossText(QString::fromUtf8(state.Loss), false);
        panels->SetPanelText(TStatusPanels::PanelRx, QString::fromUtf8(state.Rx));
        panels->SetPanelText(TStatusPanels::PanelDriver, QString::fromUtf8(state.Driver));
        panels->SetBusLoadText(QString::fromUtf8(state.Load));
        form->layout()->activate();
        panels->layout()->activate();
        QCoreApplication::processEvents();
        for (QLabel* label : panels->findChildren<QLabel*>()) {
            if (label->isHidden() || label->text().isEmpty())
                continue;
            const QString what = label->text();
            const QRect inWindow(label->mapTo(form.get(), QPoint(0, 0)), label->size());
            QVERIFY2(form->rect().contains(inWindow), qPrintable(what));
            // At the minimum width the rest panel may give way; it then ends
            // in "..." and tells the rest as tooltip.
            if (minimum && qobject_cast<TRestPanel*>(label)) {
                QVERIFY(label->width() > 0);
                continue;
            }
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(what),
                     qPrintable(what));
        }
    }
}

// Four channels at the default width: their fields show whole beside the
// panels (only the driver panel gives way); longer texts make the fields
// give way, never the window grow or the counters and CAN state shrink.
void TestMainForm::channelFieldsFitTheDefaultWidth() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[Kanaele]\r\nAnzahl=4\r\nName1=PT\r\nName2=Chassis\r\n"
                     "Name3=Body\r\nName4=Diag\r\n");
    auto form = fx.Create();
    form->show();
    form->resize(1024, 740);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TStatusPanels* panels = form->StatusPanels();
    QCOMPARE(panels->ChannelFieldCount(), 4);
    panels->SetPanelText(TStatusPanels::PanelRx, "RxMsg: 1234567");
    panels->SetPanelText(TStatusPanels::PanelCan, "CAN: Error passiv");
    panels->SetPanelText(TStatusPanels::PanelDriver, "System Online");
    const std::vector<std::vector<TChannelField>> states = {
        {{"PT 23 %", "PT 100 %", {}, TChannelLed::Green},
         {"Chassis passiv 100 %", "Chassis passiv 100 %", {}, TChannelLed::Yellow},
         {"Body Bus Off", "Body Bus Off", {}, TChannelLed::Red},
         {"Diag 5 % · 12 verl.", "Diag 100 % · 12 verl.", {}, TChannelLed::Yellow}},
        {{"PT 23 % · 123456 verl.", "PT 100 % · 123456 verl.", {}, TChannelLed::Yellow},
         {"Chassis passiv > 100 % · 99999 verl.",
          "Chassis passiv 100 % · 99999 verl.",
          {},
          TChannelLed::Yellow},
         {"Body nicht geöffnet", "Body nicht geöffnet", {}, TChannelLed::Red},
         {"Diag Warnung 100 % · 12345 verl.", "Diag Warnung 100 % · 12345 verl.", {}, TChannelLed::Yellow}}};
    for (std::size_t row = 0; row < states.size(); ++row) {
        panels->SetChannelFields(states[row]);
        form->layout()->activate();
        panels->layout()->activate();
        QCoreApplication::processEvents();
        QCOMPARE(form->width(), 1024);
        for (int c = 0; c < 4; ++c) {
            const TChannelLabel* field = panels->ChannelField(c);
            const QRect inWindow(field->mapTo(form.get(), QPoint(0, 0)), field->size());
            QVERIFY2(form->rect().contains(inWindow), qPrintable(field->text()));
            if (row == 0) // the usual texts whole
                QVERIFY2(field->contentsRect().width() >=
                             field->fontMetrics().horizontalAdvance(field->text()),
                         qPrintable(field->text()));
        }
        for (QLabel* label : panels->findChildren<QLabel*>())
            if (QStringList{"RxMsg: 1234567", "TxMsg: 0", "CAN: Error passiv"}.contains(label->text()))
                QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                         qPrintable(label->text()));
    }
}

void TestMainForm::openChildWindowReusesOnlyNonReceivers() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    form->FActEmpfangsFenster->trigger();
    form->FActEmpfangsFenster->trigger();
    form->FActSendeFenster->trigger();
    TChildForm* send = form->ChildWindows().front();
    send->showMinimized();
    form->FActAnalogInstrumentFenster->trigger();
    form->FActSendeFenster->trigger();
    QCOMPARE(form->ChildWindows().front(), send);
    QVERIFY(!send->isMinimized());
    form->FActProtokoll->trigger();
    TProtokollForm* protocol = form->ProtocolWindow();
    QVERIFY(protocol);
    form->FActOszillogrammFenster->trigger();
    form->FActProtokoll->trigger();
    QCOMPARE(form->ProtocolWindow(), protocol);
    QCOMPARE(form->MdiArea()->subWindowList().size(), 6);
    QCOMPARE(WindowMenuTexts(*form),
             QStringList({"Empfang", "Empfang", "Senden", "Analog Instrument", "Protokoll", "Oszillogramm"}));
    QVERIFY(!form->OpenChildWindow("TGibtEsNicht"));
}

void TestMainForm::closingWindowRemovesOnlyItsEntry() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    form->FActEmpfangsFenster->trigger();
    form->FActProtokoll->trigger();
    auto* gauge = static_cast<TTestReceiver*>(form->OpenChildWindow("TAnalogInstrumentForm"));
    gauge->SetCaption("Drehzahl");
    QCOMPARE(WindowMenuTexts(*form), QStringList({"Empfang", "Protokoll", "Drehzahl"}));
    form->ProtocolWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!form->ProtocolWindow());
    QCOMPARE(WindowMenuTexts(*form), QStringList({"Empfang", "Drehzahl"}));
    form->ProtokollAddLine("verloren"); // no window: dropped
    form->FActProtokoll->trigger();
    QVERIFY(form->ProtocolWindow()->Lines().isEmpty());
    // The menu entry brings its window to the front.
    gauge->showMinimized();
    for (QAction* a : form->WindowMenu()->actions())
        if (a->text() == "Drehzahl")
            a->trigger();
    QVERIFY(!gauge->isMinimized());
    QCOMPARE(form->MdiArea()->activeSubWindow(), gauge);
}

// Choosing a window from the menu restores it to the size it had, whether
// it was maximised, minimised, or restored from either before.
void TestMainForm::windowMenuKeepsTheSize() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->resize(1000, 800);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    auto* other = form->OpenChildWindow("TAnalogInstrumentForm");
    list->setMinimumSize(200, 100);
    list->resize(558, 316);
    const QSize normal = list->size();
    auto choose = [&] {
        form->MdiArea()->setActiveSubWindow(other);
        list->MenuEntry()->trigger();
        QCOMPARE(form->MdiArea()->activeSubWindow(), list);
    };
    choose();
    QCOMPARE(list->size(), normal);
    for (int round = 0; round < 2; ++round) {
        list->showMaximized();
        list->showNormal();
        QCOMPARE(list->size(), normal);
        choose();
        QCOMPARE(list->size(), normal);
        list->showMaximized();
        choose();
        QVERIFY(!list->isMaximized());
        QCOMPARE(list->size(), normal);
        list->showMinimized();
        choose();
        QVERIFY(!list->isMinimized());
        QCOMPARE(list->size(), normal);
    }
}

// A window that asks for more room than the main window's default area (as
// the plot does) opens inside it, not with its left edge cut off.
void TestMainForm::largeWindowOpensWithinTheArea() {
    TShellFixture fx;
    fx.Registry.Register({QStringLiteral("TGrossForm"), true, [](TMainServices& s) -> TChildForm* {
                              auto* w = new TTestReceiver(s, QStringLiteral("TGrossForm"),
                                                          QStringLiteral("Gross"), false);
                              w->resize(900, 480);
                              return w;
                          }});
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect area = form->MdiArea()->viewport()->rect();
    QVERIFY2(area.width() < 900, "the default main window is wider than the case needs");
    form->OpenChildWindow("TEmpfangForm");
    TChildForm* large = form->OpenChildWindow("TGrossForm");
    QVERIFY2(area.contains(large->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                              .arg(large->x())
                                                              .arg(large->y())
                                                              .arg(large->width())
                                                              .arg(large->height())
                                                              .arg(area.width())
                                                              .arg(area.height())));
}

void TestMainForm::nextWindowShortcut() {
    TShellFixture fx;
    auto form = ActiveMainWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (int i = 0; i < 3; ++i)
        form->FActEmpfangsFenster->trigger();
    const QList<QMdiSubWindow*> created = form->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(form->MdiArea()->activeSubWindow(), created[2]);
    QSet<QMdiSubWindow*> visited;
    QSignalSpy nextTriggered(form->FActNextMDI, &QAction::triggered);
    QSignalSpy activated(form->MdiArea(), &QMdiArea::subWindowActivated);
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* before = form->MdiArea()->activeSubWindow();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Tab,
                        Qt::ControlModifier);
        QVERIFY(form->MdiArea()->activeSubWindow() != before);
        visited.insert(form->MdiArea()->activeSubWindow());
    }
    // The action handles the key, and only once per press.
    QCOMPARE(nextTriggered.size(), 3);
    QCOMPARE(activated.size(), 3);
    QCOMPARE(visited.size(), 3); // one step per key press, around all windows
    QMdiSubWindow* before = form->MdiArea()->activeSubWindow();
    form->FActNextMDI->trigger();
    form->FActPrevMDI->trigger();
    QCOMPARE(form->MdiArea()->activeSubWindow(), before);
}

// The menu's own entries, the shortcut as the menu shows it, cascade and tile.
void TestMainForm::windowMenuArrangesWindows() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->resize(1000, 800);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const TWindowMenu& menu = *form->Windows();
    QCOMPARE(menu.NextAction->text(), QString("Nächstes Fenster"));
    QCOMPARE(menu.PreviousAction->text(), QString("Vorheriges Fenster"));
    QCOMPARE(menu.PreviousAction->shortcut().toString(QKeySequence::PortableText), QString("Ctrl+Shift+Tab"));
    QCOMPARE(menu.CascadeAction->text(), QString("Überlappend"));
    QCOMPARE(menu.TileAction->text(), QString("Nebeneinander"));
    QVERIFY(form->WindowMenu()->actions().contains(menu.CascadeAction));
    QVERIFY(form->WindowMenu()->actions().contains(menu.TileAction));

    for (int i = 0; i < 3; ++i)
        form->OpenChildWindow("TEmpfangForm");
    const QList<QMdiSubWindow*> windows = form->MdiArea()->subWindowList();
    windows[0]->showMaximized();
    menu.TileAction->trigger();
    const QRect area = form->MdiArea()->viewport()->rect();
    for (QMdiSubWindow* w : windows) {
        QVERIFY(!w->isMaximized());
        QVERIFY(area.contains(w->geometry()));
        for (QMdiSubWindow* other : windows)
            QVERIFY(w == other || !w->geometry().intersects(other->geometry()));
    }
    // Cascade keeps the sizes the windows have (the area's own cascade would
    // give each one of its choosing), the front window in front.
    const QSize sizes[] = {{420, 300}, {300, 200}, {360, 240}};
    for (int i = 0; i < 3; ++i)
        windows[i]->resize(sizes[i]);
    form->MdiArea()->setActiveSubWindow(windows[1]);
    menu.CascadeAction->trigger();
    QSet<int> lefts, tops;
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow* w = windows[i];
        QVERIFY(area.contains(w->geometry()));
        QCOMPARE(w->size(), sizes[i]);
        lefts.insert(w->x());
        tops.insert(w->y());
    }
    QCOMPARE(lefts.size(), 3);
    QCOMPARE(tops.size(), 3);
    QCOMPARE(form->MdiArea()->subWindowList(QMdiArea::StackingOrder).last(), windows[1]);
    QCOMPARE(form->MdiArea()->activeSubWindow(), windows[1]);
}

// While a window is maximised, a new window and the next one Ctrl+Tab
// reaches are maximised too, except a window that cannot grow: it keeps its
// own size in front of the maximised one.
void TestMainForm::maximisedModeSparesWindowsThatCannotGrow() {
    TShellFixture fx;
    RegisterFixedWindow(fx.Registry);
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->resize(1000, 800);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    TChildForm* list = form->OpenChildWindow("TEmpfangForm");
    list->showMaximized();
    TChildForm* fixed = form->OpenChildWindow("TFestForm");
    QCOMPARE(form->MdiArea()->activeSubWindow(), fixed);
    QVERIFY(!fixed->isMaximized());
    QCOMPARE(fixed->size(), QSize(180, 120));
    QVERIFY(list->isMaximized());

    // Back to the list, then a new resizable window: maximised like the list.
    form->MdiArea()->setActiveSubWindow(list);
    TChildForm* second = form->OpenChildWindow("TEmpfangForm");
    QVERIFY(second->isMaximized());
    // A window opened while the fixed one is in front of the maximised ones
    // joins them.
    form->MdiArea()->setActiveSubWindow(fixed);
    TChildForm* third = form->OpenChildWindow("TEmpfangForm");
    QVERIFY(third->isMaximized());
    // Stepping on through all of them: the fixed one stays as it is.
    for (int i = 0; i < 4; ++i) {
        form->FActNextMDI->trigger();
        QMdiSubWindow* active = form->MdiArea()->activeSubWindow();
        QCOMPARE(active->isMaximized(), active != fixed);
    }
    QCOMPARE(fixed->size(), QSize(180, 120));
}

// With a child window active, Ctrl+W still opens a value display (the
// child's own "Close" would claim it too); Ctrl+F4 closes the child.
void TestMainForm::windowShortcutsBesideAnActiveChild() {
    TShellFixture fx;
    auto form = ActiveMainWindow(fx);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QPointer<TChildForm> list = form->OpenChildWindow("TEmpfangForm");
    QCOMPARE(form->MdiArea()->activeSubWindow(), list.data());
    auto focus = [&]() -> QWidget* {
        return QApplication::focusWidget() ? QApplication::focusWidget() : list;
    };
    QVERIFY(list->isAncestorOf(focus()) || focus() == list);

    QTest::keyClick(focus(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(form->ChildWindows().size(), size_t(2));
    QCOMPARE(form->ChildWindows().front()->ClassName(), QString("TWertAnzeigeForm"));
    QVERIFY(list);

    form->MdiArea()->setActiveSubWindow(list);
    QTest::keyClick(focus(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(!list);
    QCOMPARE(form->ChildWindows().size(), size_t(1));
}

void TestMainForm::protocolCapAndReset() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    form->FActProtokoll->trigger();
    for (int i = 1; i <= 300; ++i)
        form->ProtokollAddLine(QStringLiteral("Zeile %1").arg(i));
    // The lines reach the memo in one go at the next frame, unasked.
    const TLineLog* memo = form->ProtocolWindow()->findChild<TLineLog*>();
    auto lastLine = [memo] { return memo->Lines().value(memo->Lines().size() - 1); };
    QTRY_COMPARE(lastLine(), QString("Zeile 300"));
    QCOMPARE(memo->Lines().size(), 256);
    QCOMPARE(memo->Lines().first(), QString("Zeile 45"));
    // A batch onto a full memo, then one read before its frame.
    for (int i = 301; i <= 400; ++i)
        form->ProtokollAddLine(QStringLiteral("Zeile %1").arg(i));
    QTRY_COMPARE(lastLine(), QString("Zeile 400"));
    for (int i = 401; i <= 410; ++i)
        form->ProtokollAddLine(QStringLiteral("Zeile %1").arg(i));
    QStringList lines = form->ProtocolWindow()->Lines();
    QCOMPARE(lines.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(lines[i], QStringLiteral("Zeile %1").arg(155 + i));

    form->IncrementTxCount();
    form->IncrementTxCount();
    QTRY_COMPARE(form->StatusPanels()->PanelText(2), QString("TxMsg: 2"));
    const TCanFrame one = Message(7, {0});
    form->BrellCANCanRxDEvent(0, &one, 1);
    form->FResetMnu->trigger(); // works without a library
    QCOMPARE(form->ProtocolWindow()->Lines().last(), QString("Dongle-Reset senden"));
    QCOMPARE(form->RxCount(), 0);
    QCOMPARE(form->TxCount(), 0);
    QCOMPARE(form->StatusPanels()->PanelText(1), QString("RxMsg: 0"));
    form->IncrementTxCount();
    form->FActZaehlerReset->trigger();
    QCOMPARE(form->StatusPanels()->PanelText(2), QString("TxMsg: 0"));
}

void TestMainForm::displayActionsRefreshWindows() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    form->FActDezID->trigger();
    QCOMPARE(form->DisplaySettings().IdDisplayMode, TIdDisplayMode::Decimal);
    QVERIFY(!form->FActHexID->isChecked());
    form->FActBinDaten->trigger();
    QCOMPARE(form->DisplaySettings().DataDisplayMode, TDataDisplayMode::Binary);
    QVERIFY(!form->FActHexDaten->isChecked() && !form->FActDezDaten->isChecked());
    form->FActErweiterteID->trigger();
    QCOMPARE(form->DisplaySettings().IdHexDigits(), 8);
    QCOMPARE(form->DisplaySettings().IdMaxValue(), 0x1FFFFFFFu);
    QVERIFY(!form->FActStandardID->isChecked());
    QCOMPARE(list->DisplayChanges, 3);
}

void TestMainForm::settingsDialog_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Abbrechen") << false;
}

void TestMainForm::settingsDialog() {
    QFETCH(bool, accept);
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
    QString shownBaud, shownDataRate;
    int entries = 0;
    bool baudEnabled = false;
    fx.DialogAnswer = [&](QDialog& d) {
        auto& s = dynamic_cast<TEinstellungenForm&>(d);
        shownBaud = s.CANBaudCombo->currentText();
        entries = s.CANBaudCombo->count();
        baudEnabled = s.CANBaudCombo->isEnabled();
        s.CANBaudCombo->setCurrentIndex(8);
        shownDataRate = s.DataRateCombo->currentText();
        s.DataRateCombo->setCurrentIndex(s.DataRateCombo->findText("2 MBit/s"));
        s.ListenOnlyCheck->setChecked(false);
        s.ASCIISpalteCheck->setChecked(true);
        s.RxRefreshRateSpin->setValue(250);
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    form->FActEinstellungen->trigger();
    QCOMPARE(shownBaud, QString("100 kBit/s"));
    QCOMPARE(shownDataRate, QString("aus"));
    QCOMPARE(form->GeneralSettings().Channels.First().DataKbits, accept ? 2000u : 0u);
    QCOMPARE(entries, 9);
    QVERIFY(baudEnabled);
    const TGeneralSettings& g = form->GeneralSettings();
    QCOMPARE(g.Channels.First().BaudIndex, accept ? 8 : 3);
    QCOMPARE(g.Channels.First().ListenOnly, !accept);
    QCOMPARE(g.RxShowAscii, accept);
    QCOMPARE(g.RxRefreshMs, accept ? 250 : 0);
    QCOMPARE(list->RxChanges, accept ? 1 : 0);
    QCOMPARE(form->StatusPanels()->PanelText(0), accept ? QString("  1 MBit/s") : QString("100 kBit/s"));
}

// "Kanäle..." in the settings dialog starts from channel 1 as the dialog
// shows it; the channel dialog's "OK" takes the table, whose names the
// windows hear of, and the next start reads it back.
void TestMainForm::channelsDialogFromTheSettingsDialog() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    {
        auto form = fx.Create({{"A1", "Adapter eins"}, {"B2", "Adapter zwei"}});
        form->show();
        auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
        QString problemTwice, problemName;
        bool okWhileProblem = true;
        fx.DialogAnswer = [&](QDialog& d) {
            if (auto* s = dynamic_cast<TEinstellungenForm*>(&d)) {
                s->CANBaudCombo->setCurrentIndex(6);
                s->KanaeleBtn->click(); // runs the channel dialog, answered below
                [&] { QCOMPARE(s->CANBaudCombo->currentIndex(), 6); }();
                return int(QDialog::Rejected); // the channel dialog's OK stands
            }
            auto& k = dynamic_cast<TKanaeleForm&>(d);
            [&] {
                QCOMPARE(k.ChannelList->topLevelItemCount(), 1);
                QCOMPARE(k.BaudCombo->currentIndex(), 6);
                QVERIFY(!k.RemoveBtn->isEnabled());
                k.AdapterCombo->setCurrentIndex(k.AdapterCombo->findData("A1"));
                emit k.AdapterCombo->activated(k.AdapterCombo->currentIndex());
                k.AddBtn->click();
                QCOMPARE(k.CurrentChannel(), 1);
                QCOMPARE(k.NameEdit->text(), QString("CAN2"));
                k.AdapterCombo->setCurrentIndex(k.AdapterCombo->findData("A1"));
                emit k.AdapterCombo->activated(k.AdapterCombo->currentIndex());
                problemTwice = k.ProblemLabel->text();
                okWhileProblem = k.OKBtn->isEnabled();
                k.AdapterCombo->setCurrentIndex(k.AdapterCombo->findData("B2"));
                emit k.AdapterCombo->activated(k.AdapterCombo->currentIndex());
                k.NameEdit->setText("can1");
                emit k.NameEdit->textEdited("can1");
                problemName = k.ProblemLabel->text();
                k.NameEdit->setText("Chassis");
                emit k.NameEdit->textEdited("Chassis");
                k.DataRateCombo->setCurrentIndex(k.DataRateCombo->findData(2000u));
                emit k.DataRateCombo->activated(k.DataRateCombo->currentIndex());
                QVERIFY(k.OKBtn->isEnabled());
                QCOMPARE(k.ChannelList->topLevelItem(1)->text(TKanaeleForm::ColName), QString("Chassis"));
            }();
            k.OKBtn->click();
            return k.result();
        };
        form->FActEinstellungen->trigger();
        QVERIFY2(problemTwice.contains("denselben Adapter"), qPrintable(problemTwice));
        QVERIFY(!okWhileProblem);
        QVERIFY2(problemName.contains("Kanal 1"), qPrintable(problemName));
        const TChannelTable& t = form->Channels();
        QCOMPARE(t.Names(), QStringList({"CAN1", "Chassis"}));
        QCOMPARE(t.First().DongleSerial, QString("A1"));
        QCOMPARE(t.First().BaudIndex, 6);
        QCOMPARE(t.At(1).DongleSerial, QString("B2"));
        QCOMPARE(t.At(1).DataKbits, 2000u);
        QCOMPARE(list->ChannelChanges, 1);
        form->close();
    }
    auto again = fx.Create();
    QCOMPARE(again->Channels().Names(), QStringList({"CAN1", "Chassis"}));
    QCOMPARE(again->Channels().At(1).DongleSerial, QString("B2"));
}

void TestMainForm::refreshRateAsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rate");
    QTest::newRow("emptied") << "" << 0;
    QTest::newRow("250") << "250" << 250;
}

// "Auffrischrate" takes what the field shows when OK is clicked; an emptied
// field is no number and counts as 0.
void TestMainForm::refreshRateAsTyped() {
    QFETCH(QString, typed);
    QFETCH(int, rate);
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\nRxRefresh=100\r\n");
    auto form = fx.Create();
    form->show();
    fx.DialogAnswer = [&](QDialog& d) {
        auto& s = dynamic_cast<TEinstellungenForm&>(d);
        s.PageControl->setCurrentIndex(1);
        s.show();
        QApplication::setActiveWindow(&s);
        [&] { QVERIFY(QTest::qWaitForWindowActive(&s)); }();
        s.RxRefreshRateSpin->setFocus();
        QTest::keyClick(s.RxRefreshRateSpin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s.RxRefreshRateSpin, Qt::Key_Backspace);
        QTest::keyClicks(s.RxRefreshRateSpin, typed);
        QTest::mouseClick(s.OKBtn, Qt::LeftButton);
        return s.result();
    };
    form->FActEinstellungen->trigger();
    QCOMPARE(form->GeneralSettings().RxRefreshMs, rate);
}

// From the menu too, the Info dialog is centred on the screen, not on the
// main window.
void TestMainForm::infoFromMenuIsCentredOnTheScreen() {
    TShellFixture fx;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[AppliFenster]\r\nXPos=0\r\nYPos=0\r\n");
    auto form = fx.Create();
    form->show();
    QRect shown;
    fx.DialogAnswer = [&](QDialog& d) {
        d.show();
        shown = d.geometry();
        return int(QDialog::Accepted);
    };
    form->FActInfo->trigger();
    const QRect screen = form->screen()->availableGeometry();
    QVERIFY(form->geometry().center() != screen.center());
    // Within the window frame's few pixels, which only the platform knows.
    QVERIFY2((shown.center() - screen.center()).manhattanLength() <= 6,
             qPrintable(QString("%1,%2").arg(shown.center().x()).arg(shown.center().y())));
}

// A settings file of one channel, as every file before channels were
// there: the same layout, and after a close the same bytes.
void TestMainForm::oneChannelFileComesBackByteForByte() {
    TShellFixture fx;
    const QByteArray file =
        "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\nRxRefresh=100\r\nRxASCIIAnzeige=1\r\n"
        "[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
        "[AppliFenster]\r\nXPos=50\r\nYPos=80\r\nBreite=750\r\nHoehe=600\r\n"
        "[MDIFormular0]\r\nTyp=TWertAnzeigeForm\r\nXPos=10\r\nYPos=10\r\nBreite=272\r\nHoehe=94\r\n"
        "[MDIFormular1]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=120\r\nBreite=651\r\nHoehe=193\r\n";
    fx.WriteSettings(file);
    {
        auto form = fx.Create();
        form->show();
        QCOMPARE(form->Channels().Count(), 1);
        QCOMPARE(form->StatusPanels()->ChannelFieldCount(), 0);
        QCOMPARE(form->StatusPanels()->PanelText(0), QString("500 kBit/s"));
        form->close();
    }
    QFile written(fx.SettingsPath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), file);
}

void TestMainForm::settingsRoundTrip() {
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    fx.WriteSettings(
        "[Allgemein]\r\nLizenz=0\r\nRxRefresh=100\r\nEigenerSchluessel=bleibt\r\n"
        "[CAN]\r\nBaudIdx=6\r\nListenOnly=0\r\n"
        "[AppliFenster]\r\nXPos=50\r\nYPos=80\r\nBreite=750\r\nHoehe=600\r\n"
        "[MDIFormular0]\r\nTyp=TWertAnzeigeForm\r\nXPos=10\r\nYPos=10\r\nBreite=272\r\nHoehe=94\r\n"
        "Name=Drehzahl\r\nLED7\r\n"
        "[MDIFormular1]\r\nTyp=TSendenForm\r\nXPos=20\r\nYPos=30\r\nBreite=400\r\nHoehe=200\r\n"
        "[Fremd]\r\nA=1\r\n"
        "[MDIFormular2]\r\nTyp=TSendenForm\r\nXPos=300\r\nYPos=300\r\nBreite=420\r\nHoehe=220\r\n"
        "[MDIFormular3]\r\nTyp=TUnbekanntForm\r\n"
        "[MDIFormular7]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=120\r\nBreite=651\r\nHoehe=193\r\n");
    auto form = fx.Create();
    QCOMPARE(form->pos(), QPoint(50, 80)); // the test screen is 800 x 800
    QCOMPARE(form->size(), QSize(750, 600));
    QCOMPARE(form->GeneralSettings().Channels.First().BaudIndex, 6);
    form->show();
    const std::vector<TChildForm*> windows = form->ChildWindows();
    // Restored from the last section to the first: MDIFormular0 ends up in front.
    QCOMPARE(windows.size(), size_t(3));
    QCOMPARE(windows[0]->ClassName(), QString("TWertAnzeigeForm"));
    QCOMPARE(windows[1]->ClassName(), QString("TSendenForm"));
    QCOMPARE(windows[2]->ClassName(), QString("TEmpfangForm"));
    QCOMPARE(windows[1]->geometry(), QRect(20, 30, 400, 200)); // the upper of the two send-list sections
    QCOMPARE(windows[2]->geometry(), QRect(0, 120, 651, 193));
    auto* display = static_cast<TTestReceiver*>(windows[0]);
    QCOMPARE(display->Loaded, QStringList({"Typ=TWertAnzeigeForm", "XPos=10", "YPos=10", "Breite=272",
                                           "Hoehe=94", "Name=Drehzahl", "LED7"}));
    display->SavedLines = QStringList({"Name=Öl", "Farbe=4294967295"});
    form->MdiArea()->setActiveSubWindow(windows[2]);
    form->FActProtokoll->trigger();

    QVERIFY(form->close());
    QCOMPARE(ChildSections(fx.SettingsPath()),
             QStringList({"MDIFormular0=TProtokollForm", "MDIFormular1=TEmpfangForm",
                          "MDIFormular2=TWertAnzeigeForm", "MDIFormular3=TSendenForm"}));
    const TIniFile file(fx.SettingsPath());
    QCOMPARE(file.ReadString("MDIFormular2", "Name", ""), QString("Öl"));
    QCOMPARE(file.ReadString("MDIFormular2", "Farbe", ""), QString("4294967295"));
    QCOMPARE(file.ReadString("MDIFormular1", "Breite", ""), QString("651"));
    QCOMPARE(file.ReadString("Allgemein", "EigenerSchluessel", ""), QString("bleibt"));
    QCOMPARE(file.ReadString("Fremd", "A", ""), QString("1"));
    QCOMPARE(file.ReadString("Allgemein", "RxRefresh", ""), QString("100"));
    QCOMPARE(file.ReadString("CAN", "ListenOnly", ""), QString("0"));
    QCOMPARE(file.ReadString("AppliFenster", "Breite", ""), QString("750"));
    QVERIFY(dialogs.Errors.isEmpty());
}

void TestMainForm::failedLoadStateIsReportedOnce() {
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    TTestReceiver::NextLoadResult = false;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[MDIFormular0]\r\nTyp=TBitIndikatorForm\r\n"
                     "[MDIFormular1]\r\nTyp=TWertAnzeigeForm\r\n[MDIFormular2]\r\nTyp=TEmpfangForm\r\n");
    auto form = fx.Create();
    form->show();
    QCOMPARE(form->ChildWindows().size(), size_t(3)); // the others are still restored
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY(dialogs.Errors[0].contains("Bit Indikator"));
    QVERIFY(dialogs.Errors[0].contains("Wert Anzeige"));
}

void TestMainForm::unwritableSettingsFileIsReportedAndCloses() {
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
    form->show();
    // A directory where the file should be: no write can succeed, even as root.
    QFile::remove(fx.SettingsPath());
    QVERIFY(QDir().mkdir(fx.SettingsPath()));
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(dialogs.Errors.size(), 1);
    // With the system's reason (renaming the new file over a folder).
    QCOMPARE(dialogs.Errors[0],
             QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: Das ist ein "
                            "Ordner\n%1")
                 .arg(QDir::toNativeSeparators(fx.SettingsPath())));
    form->close();
    QCOMPARE(dialogs.Errors.size(), 1);
}

void TestMainForm::instrumentOpening_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("windowsAfter");
    QTest::addColumn<QString>("info");
    QTest::newRow("analog, 4+3+2 keys")
        << QByteArray("[Allgemein]\r\nTyp=TAnalogInstrumentForm\r\nA=1\r\nB=2\r\nC=3\r\n"
                      "[Instrument]\r\nName=Druck\r\nCanID=$100\r\nTerm=d0\r\n"
                      "[Weiteres]\r\nX=1\r\nY=2\r\n")
        << 1 << "Werte: 9";
    QTest::newRow("unknown type") << QByteArray("[Allgemein]\r\nTyp=TKeinFenster\r\n") << 0 << "";
    QTest::newRow("no type") << QByteArray("[Instrument]\r\nName=x\r\n") << 0 << "";
    QTest::newRow("protocol window") << QByteArray("[Allgemein]\r\nTyp=TProtokollForm\r\n") << 1 << "";
}

void TestMainForm::instrumentOpening() {
    QFETCH(QByteArray, content);
    QFETCH(int, windowsAfter);
    QFETCH(QString, info);
    TShellFixture fx;
    TFakeDialogs& dialogs = *fx.Dialogs;
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    const QString instrument = fx.Dir.filePath("i.qvm");
    {
        QFile f(instrument);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    auto form = fx.Create();
    form->show();
    dialogs.OpenAnswers = {QString(), instrument, instrument};
    form->FActInstrumentOeffnen->trigger(); // cancelled
    QCOMPARE(form->ChildWindows().size(), size_t(0));
    form->FActInstrumentOeffnen->trigger();
    QCOMPARE(dialogs.OpenRequests[0].Title, QString("Instrument laden"));
    QCOMPARE(dialogs.OpenRequests[0].DefaultSuffix, QString("qvm"));
    QCOMPARE(dialogs.OpenRequests[0].Filter, QString("Instrument (*.qvm);;Alle Dateien (*.*)"));
    QCOMPARE(dialogs.OpenRequests[1].FileName, QString());
    QCOMPARE(int(form->ChildWindows().size()), windowsAfter);
    QCOMPARE(dialogs.Infos, info.isEmpty() ? QStringList() : QStringList(info));
    form->FActInstrumentOeffnen->trigger();
    QCOMPARE(dialogs.OpenRequests[2].FileName, instrument); // the last file is offered again
    if (!info.isEmpty()) {
        QCOMPARE(int(form->ChildWindows().size()), 2); // a second, equal window
        for (TChildForm* w : form->ChildWindows())
            QCOMPARE(static_cast<TTestReceiver*>(w)->Applied, QString("Druck"));
    }
    if (content.contains("TProtokollForm"))
        QVERIFY(form->ProtocolWindow());
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"

// Databases named in the settings file load at start (one that is gone gives
// one protocol line), "Datenbank laden..." adds more, the menu removes them,
// every child window hears of each change, and the file keeps what is loaded.
void TestMainForm::databasesLoadedRememberedAndRemoved() {
    TShellFixture fx;
    const QString small = fx.Dir.filePath("small.dbc"), copy = fx.Dir.filePath("copy.dbc");
    const QString gone = fx.Dir.filePath("gone.dbc");
    QVERIFY(WriteSmallDbc(small) && WriteSmallDbc(copy));
    fx.WriteSettings(QStringLiteral("[Allgemein]\r\nLizenz=0\r\n"
                                    "[MDIFormular0]\r\nTyp=TEmpfangForm\r\n"
                                    "[Datenbanken]\r\nDatei0=%1\r\nDatei1=%2\r\n")
                         .arg(gone, small)
                         .toUtf8());
    auto form = fx.Create();
    form->show();
    QVERIFY(form->ProtocolWindow()); // opened to tell of the missing file
    const QStringList lines = form->ProtocolWindow()->Lines();
    QCOMPARE(lines.filter("gone.dbc").size(), 1);
    QCOMPARE(lines.filter(QRegularExpression("Datenbank geladen: .*small.dbc")).size(), 1);
    QCOMPARE(form->LoadedDatabases().Files(), QStringList({small}));
    QVERIFY(form->Databases().Find(0, EngineId, false));
    QVERIFY(form->DatabaseRemoveMenu()->menuAction()->isEnabled());
    QVERIFY(!form->DatabaseChannelsAction()->isVisible()); // one channel: nothing to choose
    TTestReceiver* list = nullptr;
    for (TChildForm* w : form->ChildWindows())
        if (auto* r = qobject_cast<TTestReceiver*>(w))
            list = r;
    QVERIFY(list);

    // A second file defines the same identifiers: told with file and line, the first wins.
    fx.Dialogs->OpenManyAnswers.push_back({copy});
    form->FActDatenbankLaden->trigger();
    QCOMPARE(form->LoadedDatabases().Files(), QStringList({small, copy}));
    QCOMPARE(list->DatabaseChanges, 1);
    QVERIFY(!form->ProtocolWindow()->Lines().filter("copy.dbc:").isEmpty());
    QVERIFY(form->Databases().Find(0, EngineId, false)->File.endsWith("small.dbc"));
    fx.Dialogs->OpenManyAnswers.push_back({}); // cancelled
    form->FActDatenbankLaden->trigger();
    QCOMPARE(list->DatabaseChanges, 1);

    emit form->DatabaseRemoveMenu()->aboutToShow();
    QStringList entries;
    for (QAction* a : form->DatabaseRemoveMenu()->actions())
        if (!a->isSeparator())
            entries << a->text();
    QCOMPARE(entries, QStringList({"small.dbc", "copy.dbc", "Alle entfernen"}));
    form->DatabaseRemoveMenu()->actions().first()->trigger();
    QCOMPARE(form->LoadedDatabases().Files(), QStringList({copy}));
    QCOMPARE(list->DatabaseChanges, 2);
    QVERIFY(form->Databases().Find(0, EngineId, false)->File.endsWith("copy.dbc")); // now from the copy

    QVERIFY(form->WriteSettings());
    QCOMPARE(ReadDatabaseFiles(TIniFile(fx.SettingsPath())), QStringList({copy}));
    form->RemoveAllDatabases();
    QCOMPARE(list->DatabaseChanges, 3);
    QVERIFY(!form->DatabaseRemoveMenu()->menuAction()->isEnabled());
    QVERIFY(form->WriteSettings());
    QVERIFY(!TIniFile(fx.SettingsPath()).SectionExists("Datenbanken")); // none loaded: no section
}

// With two channels the dialog lets each database apply to one channel: the
// same identifier is then two messages, without a clash; the settings file
// keeps the choice beside each file and the next start reads it back.
void TestMainForm::databaseChannelsChosenAndKept() {
    TShellFixture fx;
    const QString small = fx.Dir.filePath("small.dbc"), copy = fx.Dir.filePath("copy.dbc");
    QVERIFY(WriteSmallDbc(small) && WriteSmallDbc(copy));
    {
        TIniFile file(fx.SettingsPath());
        TGeneralSettings s;
        s.ShowInfoAtStart = false;
        s.Channels.First().Name = QStringLiteral("PT");
        QVERIFY(s.Channels.Add());
        s.Channels.At(1).Name = QStringLiteral("Chassis");
        WriteGeneralSettings(file, s);
        WriteDatabaseFiles(file, {small, copy});
        QVERIFY(file.UpdateFile());
    }
    {
        auto form = fx.Create();
        form->show();
        QVERIFY(form->DatabaseChannelsAction()->isVisible());
        QVERIFY(form->Databases().Find(1, EngineId, false)->File.endsWith("small.dbc"));
        const int protocolLines = int(form->ProtocolWindow() ? form->ProtocolWindow()->Lines().size() : 0);
        fx.DialogAnswer = [](QDialog& d) {
            auto& f = dynamic_cast<TDatenbankKanaeleForm&>(d);
            for (int row = 0; row < 2; ++row) {
                f.Table->item(row, TDatenbankKanaeleForm::ColAll)->setCheckState(Qt::Unchecked);
                f.Table->item(row, TDatenbankKanaeleForm::FirstChannelColumn + row)
                    ->setCheckState(Qt::Checked);
            }
            return int(QDialog::Accepted);
        };
        form->DatabaseChannelsAction()->trigger();
        QVERIFY(form->Databases().Find(0, EngineId, false)->File.endsWith("small.dbc"));
        QVERIFY(form->Databases().Find(1, EngineId, false)->File.endsWith("copy.dbc"));
        QCOMPARE(int(form->ProtocolWindow() ? form->ProtocolWindow()->Lines().size() : 0), protocolLines);
        QVERIFY(form->WriteSettings());
        const TIniFile file(fx.SettingsPath());
        QCOMPARE(ReadDatabaseChannels(file, 2), std::vector<QStringList>({{"PT"}, {"Chassis"}}));
        form->close();
    }
    auto again = fx.Create();
    again->show();
    QVERIFY(again->Databases().Find(1, EngineId, false)->File.endsWith("copy.dbc"));
    QVERIFY(again->Databases().Find(0, EngineId, false)->File.endsWith("small.dbc"));
}

// What a file's warnings are was told when the user loaded it: at a start,
// one line per file counts them and says where to see them; loading the file
// again lists them one by one. Warnings alone do not open the window.
void TestMainForm::databaseWarningsAtStartAreOneLinePerFile() {
    TShellFixture fx;
    const QString warned = fx.Dir.filePath("warned.dbc");
    {
        QFile f(warned);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(SmallDbcText()) + "CM_ BO_ 901 \"a\";\nCM_ BO_ 902 \"b\";\nCM_ BO_ 903 \"c\";\n");
    }
    fx.WriteSettings(
        QStringLiteral("[Allgemein]\r\nLizenz=0\r\n[Datenbanken]\r\nDatei0=%1\r\n").arg(warned).toUtf8());
    auto form = fx.Create();
    form->show();
    QVERIFY(form->Databases().Find(0, EngineId, false));
    QVERIFY(!form->ProtocolWindow());
    form->close();

    fx.WriteSettings(QStringLiteral("[Allgemein]\r\nLizenz=0\r\n[MDIFormular0]\r\nTyp=TProtokollForm\r\n"
                                    "[Datenbanken]\r\nDatei0=%1\r\n")
                         .arg(warned)
                         .toUtf8());
    form = fx.Create();
    form->show();
    QVERIFY(form->ProtocolWindow());
    QStringList lines = form->ProtocolWindow()->Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains("3 Warnungen") &&
                 lines[0].contains(QStringLiteral("can-quarvel-log check \"%1\"").arg(warned)),
             qPrintable(lines[0]));
    QCOMPARE(form->ProtocolWindow()->Memo()->Entries().Kind(0), TLogLineKind::Warning);

    fx.Dialogs->OpenManyAnswers.push_back({warned});
    form->FActDatenbankLaden->trigger();
    lines = form->ProtocolWindow()->Lines();
    QCOMPARE(lines.filter(QStringLiteral("%1:").arg(warned)).size(), 3);
    QVERIFY(!lines.last().contains("can-quarvel-log"));
}

// Values no window could use: the main window lies within the screen, a
// child window within the area, the settings take their ranges, and the
// close writes what was used.
void TestMainForm::outOfRangeSettingsAreFittedAndWrittenBack() {
    TShellFixture fx;
    fx.WriteSettings(
        "[Allgemein]\r\nLizenz=0\r\nRxRefresh=-5\r\nDongleSerienNr=" + QByteArray(5000, 'A') +
        "\r\n[CAN]\r\nBaudIdx=999\r\nListenOnly=7\r\n"
        "[AppliFenster]\r\nXPos=-99999\r\nYPos=-99999\r\nBreite=2147483647\r\nHoehe=2147483647\r\n"
        "[MDIFormular0]\r\nTyp=TEmpfangForm\r\nXPos=-99999\r\nYPos=99999\r\n"
        "Breite=2147483647\r\nHoehe=2147483647\r\n");
    auto form = fx.Create();
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    // With its frame: the status bar stays on the screen (sideways only the
    // frame's borders may stick out).
    const QRect frame = form->frameGeometry().adjusted(form->geometry().x() - form->frameGeometry().x(), 0,
                                                       form->frameGeometry().x() - form->geometry().x(), 0);
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    QCOMPARE(form->GeneralSettings().Channels.First().BaudIndex, 3);
    QCOMPARE(form->GeneralSettings().RxRefreshMs, 0);
    QCOMPARE(form->GeneralSettings().Channels.First().DongleSerial, QString(9, 'A'));
    QCOMPARE(form->StatusPanels()->ConnectionPanel()->BaudName(), QString("100 kBit/s"));
    QCOMPARE(form->ChildWindows().size(), size_t(1));
    const QRect area(QPoint(0, 0), form->MdiArea()->viewport()->size());
    QVERIFY(area.contains(form->ChildWindows().front()->geometry()));

    const int left = form->x(); // the frame's
    QVERIFY(form->close());
    const TIniFile file(fx.SettingsPath());
    QCOMPARE(file.ReadInteger("AppliFenster", "XPos", -1), left);
    QVERIFY(file.ReadInteger("AppliFenster", "Hoehe", 0) <= screen.height());
    QCOMPARE(file.ReadString("CAN", "BaudIdx", ""), QString("3"));
    QCOMPARE(file.ReadString("CAN", "ListenOnly", ""), QString("1"));
    QCOMPARE(file.ReadString("Allgemein", "RxRefresh", ""), QString("0"));
    QCOMPARE(file.ReadString("Allgemein", "DongleSerienNr", ""), QString(9, 'A'));
    QCOMPARE(file.ReadInteger("MDIFormular0", "XPos", -1), 0);
    QVERIFY(file.ReadInteger("MDIFormular0", "Breite", 0) <= area.width());
}

// Thousands of window sections kept the application from starting for
// minutes: the first hundred are restored, and the protocol window says
// how many were not.
void TestMainForm::thousandsOfWindowSectionsRestoreAHundred() {
    TShellFixture fx;
    QByteArray text = "[Allgemein]\r\nLizenz=0\r\n";
    for (int i = 0; i < 150; ++i)
        text += "[MDIFormular" + QByteArray::number(i) + "]\r\nTyp=TWertAnzeigeForm\r\nXPos=0\r\nYPos=0\r\n";
    fx.WriteSettings(text);
    auto form = fx.Create();
    form->show();
    QVERIFY(form->ProtocolWindow());
    QCOMPARE(form->ChildWindows().size(), MaxChildWindows + 1);
    const QStringList lines = form->ProtocolWindow()->Lines();
    QCOMPARE(lines,
             QStringList{"Einstellungsdatei: 50 weitere Fenster nicht wiederhergestellt (höchstens 100)"});
    QCOMPARE(form->ProtocolWindow()->Memo()->Entries().Kind(0), TLogLineKind::Warning);
}

// A program folder that is not ours to write keeps the settings elsewhere;
// until they are there, the file beside the program is read, and the first
// close carries it over, its other sections too.
void TestMainForm::settingsBesideTheProgramAreReadUntilOursExist() {
    TShellFixture fx;
    fx.SeedPath = fx.Dir.filePath("bin/can-quarvel.ini");
    QVERIFY(QDir(fx.Dir.path()).mkpath("bin"));
    const QByteArray seed = "[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n[Eigenes]\r\nX=1\r\n"
                            "[MDIFormular0]\r\nTyp=TEmpfangForm\r\n";
    {
        QFile f(fx.SeedPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(seed);
    }
    auto form = fx.Create();
    form->show();
    QCOMPARE(form->GeneralSettings().Channels.First().BaudIndex, 6);
    QCOMPARE(form->ChildWindows().size(), size_t(1));
    form->GeneralSettings().RxRefreshMs = 250;
    QVERIFY(form->close());
    const TIniFile own(fx.SettingsPath());
    QCOMPARE(own.ReadString("CAN", "BaudIdx", ""), QString("6"));
    QCOMPARE(own.ReadString("Allgemein", "RxRefresh", ""), QString("250"));
    QCOMPARE(own.ReadString("Eigenes", "X", ""), QString("1"));
    QCOMPARE(ChildSections(fx.SettingsPath()), QStringList{"MDIFormular0=TEmpfangForm"});
    QFile f(fx.SeedPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), seed); // the program's folder is left alone

    // From now on our own file counts.
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=2\r\n");
    form = fx.Create();
    QCOMPARE(form->GeneralSettings().Channels.First().BaudIndex, 2);
}
