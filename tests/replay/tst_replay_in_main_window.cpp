// "Log senden" in the real main window with the stand-in library: reached
// from the "Datei" menu, the frames it sends counted in "TxMsg" (not in
// "RxMsg") and shown in the receive lists as sent frames, stamped on the
// connection's clock.
#include "replay/LogSenden.h"
#include "replay/ReplayWindows.h"
#include "tests/can/CanTestSupport.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

class TstReplayInMainWindow : public QObject {
    Q_OBJECT
private slots:
    void sentFramesReachTheReceiveLists() {
        TShellFixture fx;
        RegisterReplayWindows(fx.Registry);
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\nListenOnly=0\r\n");
        SimConfigDir dir;
        QByteArray log;
        for (int n = 0; n < 30; ++n)
            log += "(1700000000." + QByteArray::number(100000 + n * 1000) + ") can0 " +
                   QByteArray::number(0x200 + n, 16) + "#11\n";
        const QString path = dir.Write(QStringLiteral("drive.log"), log);
        auto main = fx.Create({}, StandInLibraryPath());
        main->BrellCAN().SetCfgFile(dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=none\n"));
        main->show();
        auto* list = qobject_cast<TTestReceiver*>(main->OpenChildWindow(QStringLiteral("TEmpfangForm")));
        QVERIFY(list);
        main->FActLogSenden->trigger();
        TLogSendenForm* form = nullptr;
        for (TChildForm* w : main->ChildWindows())
            if (auto* f = qobject_cast<TLogSendenForm*>(w))
                form = f;
        QVERIFY(form);
        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        form->SetLog(path);
        form->SendenBtnClick();
        QTRY_VERIFY(form->Engine().Progress().State == TReplayState::Finished);
        form->Poll();
        QCOMPARE(main->TxCount(), 30);
        QCOMPARE(main->RxCount(), 0);
        QCOMPARE(list->Kept.size(), std::size_t(30));
        for (std::size_t n = 0; n < 30; ++n) {
            QCOMPARE(list->Kept[n].Id, uint32_t(0x200 + n));
            QVERIFY(list->Kept[n].Flags & MsgFlagTx);
        }
        // On the connection's clock, which started when the adapter opened.
        QVERIFY(list->Kept.front().TimeUs >= 0 && list->Kept.back().TimeUs < 60'000'000);
        QVERIFY(list->Kept.back().TimeUs - list->Kept.front().TimeUs >= 25'000);
        main->FActVerbinden->trigger();
    }
};

QTEST_MAIN(TstReplayInMainWindow)
#include "tst_replay_in_main_window.moc"
