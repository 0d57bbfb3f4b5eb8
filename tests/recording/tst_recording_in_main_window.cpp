// "Aufzeichnung" in the real main window with the stand-in library: reached
// from the "Datei" menu and the tool bar, begun by connecting and ended by
// disconnecting; every frame the receive lists counted and the one sent
// from the GUI thread are in the file.
#include "recording/Aufzeichnung.h"
#include "recording/RecordingWindows.h"
#include "tests/can/CanTestSupport.h"
#include "tests/shell/ShellFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

class TstRecordingInMainWindow : public QObject {
    Q_OBJECT
private slots:
    void recordsWhileConnected() {
        TShellFixture fx;
        RegisterRecordingWindows(fx.Registry);
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\nListenOnly=0\r\n");
        SimConfigDir dir;
        auto main = fx.Create({}, StandInLibraryPath());
        main->BrellCAN().SetCfgFile(dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"));
        main->show();
        QCOMPARE(main->FActAufzeichnung->shortcut(), QKeySequence(Qt::Key_F5));
        const QList<QAction*> menu = main->menuBar()->actions().first()->menu()->actions();
        QVERIFY(menu.contains(main->FActAufzeichnung));
        bool onToolBar = false;
        for (QAction* a : main->findChild<QToolBar*>()->actions())
            onToolBar = onToolBar || a->text() == QStringLiteral("Aufzeichnung");
        QVERIFY(onToolBar);

        main->FActAufzeichnung->trigger();
        TAufzeichnungForm* form = nullptr;
        for (TChildForm* w : main->ChildWindows())
            if (auto* f = qobject_cast<TAufzeichnungForm*>(w))
                form = f;
        QVERIFY(form);
        const QString path = dir.Path() + QStringLiteral("/drive.blf");
        form->FileField()->setText(path);
        form->WithConnectionBox()->setChecked(true);
        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        QVERIFY(form->Recording());
        QTest::qWait(600);
        const uint8_t data[3] = {0x02, 0x01, 0x0C};
        const TCanFrame request = frames::ClassicFrame(0x7DF, false, false, 3, data);
        QCOMPARE(main->SendMessages(&request, 1), 0);
        QTest::qWait(300);
        main->FActVerbinden->trigger();
        QVERIFY(!main->Connected());
        QVERIFY(!form->Recording());

        const auto reader = OpenLogReader(path);
        TLogFrame f;
        int received = 0, sent = 0;
        while (reader->Next(f))
            ++((f.Frame.Flags & MsgFlagTx) ? sent : received);
        QCOMPARE(reader->Error(), QString());
        QCOMPARE(sent, 1);
        QVERIFY(received > 50);
        // The recording has the frames up to the disconnect from the library's
        // thread; the GUI thread counted those it had taken from its queue.
        QVERIFY2(received >= main->RxCount() && received <= main->RxCount() + 100,
                 qPrintable(QStringLiteral("%1 in the file, %2 counted").arg(received).arg(main->RxCount())));
    }
};

QTEST_MAIN(TstRecordingInMainWindow)
#include "tst_recording_in_main_window.moc"
