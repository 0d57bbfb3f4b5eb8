// "Aufzeichnung" in the real main window with the stand-in library: reached
// from the "Datei" menu and the tool bar, begun by connecting and ended by
// disconnecting; the file holds exactly the frames the receive lists
// counted, from the connection's first to its last, and the one sent from
// the GUI thread.
#include "recording/Aufzeichnung.h"
#include "recording/RecordingWindows.h"
#include "tests/can/CanTestSupport.h"
#include "tests/shell/ShellFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <cstring>
#include <vector>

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

        // What the GUI thread is handed, as the receive lists count it.
        std::vector<TCanFrame> shown;
        connect(&main->BrellCAN(), &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame* frames, int32_t n) {
                    shown.insert(shown.end(), frames, frames + n);
                });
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
        // Whatever the library still hands over after the close reaches the
        // GUI thread and is counted.
        SimLibrary lib(StandInLibraryPath(), true);
        QTRY_VERIFY(lib.ReceiveGetCount(0) == 0 && lib.EventStatus() != 0);
        QTRY_VERIFY(!main->BrellCAN().EventsPending());
        QTest::qWait(50);

        const auto reader = OpenLogReader(path);
        TLogFrame f;
        std::vector<TCanFrame> received;
        int sent = 0;
        while (reader->Next(f))
            (f.Frame.Flags & MsgFlagTx) ? void(++sent) : received.push_back(f.Frame);
        QCOMPARE(reader->Error(), QString());
        QCOMPARE(sent, 1);
        QVERIFY(received.size() > 50);
        QCOMPARE(main->BrellCAN().RxLoss().Frames(), 0u);
        QCOMPARE(int(shown.size()), main->RxCount());
        QVERIFY2(
            received.size() == shown.size(),
            qPrintable(QStringLiteral("%1 in the file, %2 counted").arg(received.size()).arg(shown.size())));
        // Frame for frame, on the connection's clock in the one and the
        // calendar in the other.
        const int64_t offsetUs = received.front().TimeUs - shown.front().TimeUs;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const TCanFrame& a = received[i];
            const TCanFrame& b = shown[i];
            QVERIFY2(a.Id == b.Id && a.Length == b.Length && std::memcmp(a.Data, b.Data, a.Length) == 0 &&
                         a.TimeUs - offsetUs == b.TimeUs,
                     qPrintable(QStringLiteral("frame %1").arg(i)));
        }
    }
};

QTEST_MAIN(TstRecordingInMainWindow)
#include "tst_recording_in_main_window.moc"
