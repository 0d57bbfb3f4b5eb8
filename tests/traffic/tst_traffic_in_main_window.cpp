// The receive list and the send list inside the real main window: keys the
// main window has too, and what the layout in the settings file brings back.
#include "filters/FilterEdit.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Records.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/SendGrid.h"
#include "traffic/Senden.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

namespace {
// A main window whose registry holds the real traffic windows.
std::unique_ptr<TMainForm> TrafficMainWindow(TShellFixture& fx) {
    fx.Registry = TChildWindowRegistry();
    RegisterProtokollWindow(fx.Registry);
    RegisterTrafficWindows(fx.Registry);
    if (!QFile::exists(fx.SettingsPath()))
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n");
    auto form = fx.Create();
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

    // The layout brings back a receive list's view and the send list's rows
    // (as a saved send list holds them: "Auto" off); sections without these
    // keys open as before: "ID Liste", one blank send row.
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
