// The receive list and the send list inside the real main window: keys the
// main window has too, and what the layout in the settings file brings back.
#include "filters/FilterEdit.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Records.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QRadioButton>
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
};

QTEST_MAIN(TstTrafficInMainWindow)
#include "tst_traffic_in_main_window.moc"
