// The receive list and the send list inside the real main window: keys the
// main window has too, and what the layout in the settings file brings back.
#include "app/StatusPanels.h"
#include "filters/FilterEdit.h"
#include "tests/can/CanTestSupport.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Records.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/SendGrid.h"
#include "traffic/Senden.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

namespace {
// A main window whose registry holds the real traffic windows; with a
// library path it drives that adapter library.
std::unique_ptr<TMainForm> TrafficMainWindow(TShellFixture& fx, const QString& libraryPath = QString()) {
    fx.Registry = TChildWindowRegistry();
    RegisterProtokollWindow(fx.Registry);
    RegisterTrafficWindows(fx.Registry);
    if (!QFile::exists(fx.SettingsPath()))
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create({}, libraryPath);
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

template <typename T> std::vector<T*> WindowsOf(const TMainForm& main) {
    std::vector<T*> out;
    for (TChildForm* w : main.ChildWindows())
        if (auto* t = qobject_cast<T*>(w))
            out.push_back(t);
    return out;
}

void Receive(TEmpfangForm& form, uint32_t id, std::initializer_list<uint8_t> data, uint32_t timeMs) {
    TNachricht m = Message(id, data, timeMs);
    bool owned = true;
    form.ReceiveMessage(&m, owned);
}
} // namespace

class TstTrafficInMainWindow : public QObject {
    Q_OBJECT
private slots:
    // F3 is the main window's "Öffnen...": while a receive list's search bar
    // is open it goes on searching there (Shift+F3 back), and opens an
    // instrument file everywhere else.
    void searchKeysBesideTheMainWindowsOwn() {
        TShellFixture fx;
        auto main = TrafficMainWindow(fx);
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        auto* list = qobject_cast<TEmpfangForm*>(main->OpenChildWindow("TEmpfangForm"));
        QVERIFY(list);
        list->ProtokollRadio()->click();
        for (uint32_t i = 0; i < 300; ++i)
            Receive(*list, i % 100 == 42 ? 0x7E8 : 0x100, {uint8_t(i)}, i);
        list->RefreshTimerTimer();
        list->Grid()->setFocus();
        QTest::keyClick(list->Grid(), Qt::Key_F, Qt::ControlModifier);
        TProtokollSuche* search = list->Suche();
        QVERIFY(search->isVisible());
        QTest::keyClicks(search->Edit(), QStringLiteral("7E8"));

        QTest::keyClick(search->Edit(), Qt::Key_F3);
        QTRY_COMPARE(list->Grid()->CurrentRow(), qsizetype(42));
        list->Grid()->setFocus();
        QTest::keyClick(list->Grid(), Qt::Key_F3);
        QTRY_COMPARE(list->Grid()->CurrentRow(), qsizetype(142));
        QTest::keyClick(list->Grid(), Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(list->Grid()->CurrentRow(), qsizetype(42));
        QVERIFY(fx.Dialogs->OpenRequests.empty());

        // The bar closed, F3 is "Öffnen..." again, in the list as elsewhere.
        search->Edit()->setFocus();
        QTest::keyClick(search->Edit(), Qt::Key_Escape);
        QVERIFY(!search->isVisible());
        fx.Dialogs->OpenAnswers = {QString(), QString()};
        QTest::keyClick(list->Grid(), Qt::Key_F3);
        QCOMPARE(fx.Dialogs->OpenRequests.size(), std::size_t(1));
        QCOMPARE(fx.Dialogs->OpenRequests[0].Title, QStringLiteral("Instrument laden"));
        QCOMPARE(list->Grid()->CurrentRow(), qsizetype(42));
        QTest::keyClick(main.get(), Qt::Key_F3);
        QCOMPARE(fx.Dialogs->OpenRequests.size(), std::size_t(2));
    }

    // With the stand-in library: a classic and a CAN FD channel, each with
    // its simulated vehicle. The "ID Liste" at its default size has a row
    // per channel for an identifier both buses carry, and shows the FD
    // bus's 64-byte frame whole, eight lines of eight bytes, beside its
    // channel and kind; "Protokoll" keeps it whole with its channel.
    void fdFramesOfTwoChannelsFromTheLibrary() {
        TShellFixture fx;
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\n[CAN]\r\nBaudIdx=6\r\n"
                         "ListenOnly=0\r\n[Kanaele]\r\nAnzahl=2\r\nName1=PT\r\nName2=FD\r\n"
                         "DongleSerienNr2=SIM00002\r\nBaudIdx2=6\r\nDatenrate2=2000\r\nListenOnly2=0\r\n");
        SimConfigDir dir;
        auto main = TrafficMainWindow(fx, StandInLibraryPath());
        main->BrellCAN().SetCfgFile(
            dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                    "[Adapter2]\nSerial=SIM00002\nSource=vehicle\nDataBitRate=2000\n"));
        auto* ids = qobject_cast<TEmpfangForm*>(main->OpenChildWindow("TEmpfangForm"));
        auto* log = qobject_cast<TEmpfangForm*>(main->OpenChildWindow("TEmpfangForm"));
        QVERIFY(ids && log);
        log->ProtokollRadio()->click();
        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        const TIdListStore& store = ids->IdListe();
        const auto rowOf = [&store](uint8_t channel, uint32_t id, bool extended) {
            bool found = false;
            const std::size_t row = store.Find(channel, id, extended, found);
            return found ? int(row) : -1;
        };
        // The status block comes every 100 ms on the FD bus.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(1, 0x18FF0200, true) >= 0 && rowOf(0, 0x0C0, false) >= 0, 5000);
        main->FActVerbinden->trigger();
        ids->RefreshTimerTimer();
        log->RefreshTimerTimer();

        // The engine speed on both buses: two rows, one per channel; the
        // FD bus's own frames on its channel only.
        const int pt = rowOf(0, 0x0C0, false), fd = rowOf(1, 0x0C0, false);
        QVERIFY(pt >= 0 && fd >= 0 && pt != fd);
        QCOMPARE(ids->CellText(TEmpfangForm::ColKanal, std::size_t(pt)), QStringLiteral("PT"));
        QCOMPARE(ids->CellText(TEmpfangForm::ColKanal, std::size_t(fd)), QStringLiteral("FD"));
        QCOMPARE(ids->CellText(TEmpfangForm::ColArt, std::size_t(pt)), QString());
        QCOMPARE(rowOf(0, 0x18FF0200, true), -1);
        QCOMPARE(rowOf(0, 0x180, false), -1);

        const std::size_t block = std::size_t(rowOf(1, 0x18FF0200, true));
        const TNachricht& frame = store.Row(block);
        QCOMPARE(int(frame.Length), 64);
        QVERIFY(frame.Fd());
        QCOMPARE(ids->CellText(TEmpfangForm::ColArt, block), QStringLiteral("FD BRS"));
        QCOMPARE(ids->CellText(TEmpfangForm::ColKanal, block), QStringLiteral("FD"));
        QCOMPARE(ids->RowLineCount(block), 8);
        const TDisplaySettings& shown = main->DisplaySettings();
        for (int k = 0; k < 8; ++k) {
            const QStringList lines = ids->CellText(TEmpfangForm::ColD0 + k, block).split(u'\n');
            QCOMPARE(lines.size(), 8);
            for (int line = 0; line < 8; ++line)
                QCOMPARE(lines[line], shown.FormatDataByte(frame.Data[line * 8 + k]));
        }
        // Readable at the window's default size: the bytes' columns, the
        // kind and the channel fit without scrolling sideways, and the
        // grid gives the frame's eight lines.
        TRxGrid* grid = ids->Grid();
        grid->SetCurrentCell(TEmpfangForm::ColId, qsizetype(block));
        const QRect last = grid->CellRect(TEmpfangForm::ColD0 + 7, qsizetype(block));
        QCOMPARE(last.height(), 8 * TRxGrid::RowHeight);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        QVERIFY2(grid->CellRect(TEmpfangForm::ColArt, qsizetype(block)).right() < grid->viewport()->width(),
                 qPrintable(QStringLiteral("%1 wide").arg(grid->viewport()->width())));
        QVERIFY(grid->CellRect(TEmpfangForm::ColKanal, qsizetype(block)).left() >= 0);

        // "Protokoll": the FD bus's status blocks with their 64 bytes and channel, among the rest.
        const TProtokollStore& kept = log->Protokoll();
        int blocks = 0, channels[2] = {};
        for (std::size_t i = 0; i < kept.Count(); ++i) {
            const TRxFrame r = kept.Row(i);
            ++channels[r.Channel & 1];
            if (r.Id == 0x18FF0200) {
                QCOMPARE(int(r.Length), 64);
                QCOMPARE(int(r.Channel), 1);
                QCOMPARE(log->RowLineCount(i), 8);
                ++blocks;
            }
        }
        QVERIFY(blocks > 0);
        QVERIFY(channels[0] > 0 && channels[1] > 0);
    }

    // The layout brings back a receive list's view and the send list's rows
    // (as a saved send list holds them: "Auto" off); sections without these
    // keys open as before: "ID Liste", one blank send row.
    // With the stand-in library, a row every millisecond: while the adapter
    // is lost automatic sending waits and says so, "TxMsg" counts what the
    // adapter took, and sending goes on after connecting again. The bus
    // load counts the frames sent.
    void automaticSendingAcrossALostAdapter() {
        TShellFixture fx;
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\nListenOnly=0\r\n");
        SimConfigDir dir;
        auto main = TrafficMainWindow(fx, StandInLibraryPath());
        main->BrellCAN().SetCfgFile(dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=none\nUnplugAfterMs=600\n"));
        main->FActProtokoll->trigger();
        auto* send = qobject_cast<TSendenForm*>(main->OpenChildWindow("TSendenForm"));
        send->Rows()[0].Dlc = 8;
        send->Rows()[0].Flags = SendFlagAuto;
        send->Rows()[0].Interval = 1;
        send->GeneralChecker()->setChecked(true);
        QVERIFY(send->WaitNote()->isVisible());
        QTest::qWait(50);
        send->CollectSent();
        QCOMPARE(main->TxCount(), 0);

        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        QVERIFY(send->WaitNote()->isHidden());
        main->RefreshBusLoad();
        QTest::qWait(250);
        main->RefreshBusLoad();
        // About 1,000 frames of 8 bytes a second on 1 Mbit/s, nothing else.
        QVERIFY2(main->StatusPanels()->BusLoadText() != QStringLiteral("Buslast 0,0 %"),
                 qPrintable(main->StatusPanels()->BusLoadText()));
        QTRY_VERIFY_WITH_TIMEOUT(!main->Connected(), 3000); // unplugged
        QVERIFY(send->WaitNote()->isVisible());
        QVERIFY(main->ProtocolWindow()->Lines().contains(QStringLiteral(
            "Der simulierte Adapter SIM00001 ist nicht mehr erreichbar (UnplugAfterMs=600).")));
        QTest::qWait(100);
        send->CollectSent();
        const int32_t counted = main->TxCount();
        {
            SimLibrary lib(StandInLibraryPath(), true);
            const auto onBus = int32_t(lib.Counter(BRELLSIM_OBJ_TX_ON_BUS));
            // The frames queued when the adapter went were taken but not carried.
            QVERIFY2(onBus > 200 && counted >= onBus && counted <= onBus + 2,
                     qPrintable(QStringLiteral("%1 counted, %2 on the bus").arg(counted).arg(onBus)));
        }
        send->NachrichtSenden(0);
        QTest::qWait(100);
        send->CollectSent();
        QCOMPARE(main->TxCount(), counted);
        QVERIFY(main->ProtocolWindow()->Lines().contains(
            QStringLiteral("Senden Nr.: 0 nicht gesendet: kein Adapter verbunden")));

        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        QVERIFY(send->WaitNote()->isHidden());
        QTRY_VERIFY(main->TxCount() > counted + 20);
        main->FActVerbinden->trigger();
    }

    void layoutKeepsViewAndSendRows() {
        TShellFixture fx;
        {
            auto main = TrafficMainWindow(fx);
            main->OpenChildWindow("TEmpfangForm");
            auto* list = qobject_cast<TEmpfangForm*>(main->OpenChildWindow("TEmpfangForm"));
            list->ProtokollRadio()->click();
            auto* send = qobject_cast<TSendenForm*>(main->OpenChildWindow("TSendenForm"));
            TSendeNachricht a;
            a.Id = 0x7FF;
            a.Dlc = 8;
            for (int k = 0; k < 8; ++k)
                a.Data[k] = uint8_t(k + 1);
            a.Interval = 100;
            a.Flags = 3 | SendFlagAuto;
            TSendeNachricht b;
            b.Id = 0x18FF0001;
            b.Dlc = 2;
            send->Rows() = {a, b};
            QVERIFY(main->close());
        }
        {
            const TIniFile file(fx.SettingsPath());
            QStringList keys;
            for (const QString& section : file.ReadSections())
                keys << file.ReadSectionValues(section).filter(
                    QRegularExpression(QStringLiteral("^(Ansicht|Zeile)")));
            QCOMPARE(keys, (QStringList{QStringLiteral("Zeilen=2"),
                                        QStringLiteral("Zeile0=2047;8;1;2;3;4;5;6;7;8;0;;100;3"),
                                        QStringLiteral("Zeile1=419364865;2;0;0;0;0;0;0;0;0;0;;0;0"),
                                        QStringLiteral("Ansicht=Protokoll")}));
        }
        {
            auto main = TrafficMainWindow(fx);
            const auto lists = WindowsOf<TEmpfangForm>(*main);
            QCOMPARE(lists.size(), std::size_t(2));
            QCOMPARE(lists[0]->Ansicht(), TEmpfangForm::TAnsicht::Protokoll); // the last one used comes first
            QVERIFY(lists[0]->ProtokollRadio()->isChecked());
            QCOMPARE(lists[1]->Ansicht(), TEmpfangForm::TAnsicht::IdListe);
            const auto sends = WindowsOf<TSendenForm>(*main);
            QCOMPARE(sends.size(), std::size_t(1));
            const std::vector<TSendeNachricht>& rows = sends[0]->Rows();
            QCOMPARE(rows.size(), std::size_t(2));
            QCOMPARE(rows[0].Id, 0x7FFu);
            QCOMPARE(rows[0].Data[7], uint8_t(8));
            QCOMPARE(rows[0].Flags, uint8_t(3));
            QCOMPARE(rows[0].Interval, 100u);
            QCOMPARE(rows[1].Id, 0x18FF0001u);
            QCOMPARE(sends[0]->Grid()->model()->rowCount(), 2);
            QVERIFY(fx.Dialogs->Errors.isEmpty());
            main->close();
        }
        fx.WriteSettings(
            "[Allgemein]\r\nLizenz=0\r\n"
            "[MDIFormular0]\r\nTyp=TSendenForm\r\nXPos=0\r\nYPos=0\r\nBreite=600\r\nHoehe=200\r\n"
            "[MDIFormular1]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=0\r\nBreite=600\r\nHoehe=200\r\n");
        auto main = TrafficMainWindow(fx);
        QCOMPARE(WindowsOf<TEmpfangForm>(*main).at(0)->Ansicht(), TEmpfangForm::TAnsicht::IdListe);
        const std::vector<TSendeNachricht>& rows = WindowsOf<TSendenForm>(*main).at(0)->Rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].Id, 0u);
    }
};

QTEST_MAIN(TstTrafficInMainWindow)
#include "tst_traffic_in_main_window.moc"
