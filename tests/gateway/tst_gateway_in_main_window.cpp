// "Gateway" in the real main window with the stand-in library: its rules
// from the settings file, opened from the "Ansicht" menu, the forwarded
// frames in the receive list as sent frames on the target channel and in
// "TxMsg"; the main window closing with the gateway open.
#include "gateway/Gateway.h"
#include "gateway/GatewayWindows.h"
#include "tests/can/CanTestSupport.h"
#include "tests/shell/ShellFixture.h"

#include <QTest>

class TstGatewayInMainWindow : public QObject {
    Q_OBJECT
private slots:
    void forwardsWhileOpen() {
        TShellFixture fx;
        RegisterGatewayWindows(fx.Registry);
        fx.WriteSettings(
            "[Allgemein]\r\nLizenz=0\r\nDongleSerienNr=SIM00001\r\n[CAN]\r\nBaudIdx=6\r\n"
            "ListenOnly=0\r\n[Kanaele]\r\nAnzahl=2\r\nName1=PT\r\nName2=Chassis\r\n"
            "DongleSerienNr2=SIM00002\r\nBaudIdx2=6\r\nListenOnly2=0\r\n"
            "[Gateway]\r\nRegeln=1\r\nRegel0Von=PT\r\nRegel0Nach=Chassis\r\nRegel0Filter=0C0\r\n");
        SimConfigDir dir;
        auto main = fx.Create({}, StandInLibraryPath());
        main->BrellCAN().SetCfgFile(dir.Ini("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                                            "[Adapter2]\nSerial=SIM00002\nSource=none\n"));
        main->show();
        main->FActEmpfangsFenster->trigger();
        main->FActGateway->trigger();
        TGatewayForm* gateway = nullptr;
        TTestReceiver* list = nullptr;
        for (TChildForm* w : main->ChildWindows()) {
            if (auto* g = qobject_cast<TGatewayForm*>(w))
                gateway = g;
            if (auto* r = qobject_cast<TTestReceiver*>(w))
                list = r;
        }
        QVERIFY(gateway && list);
        QCOMPARE(gateway->Rules().size(), std::size_t(1));

        main->FActVerbinden->trigger();
        QVERIFY(main->Connected());
        QTest::qWait(500);
        main->FActVerbinden->trigger();
        QTest::qWait(200); // the window's last look at what was sent
        const uint64_t forwarded = gateway->Engine().Counts(0).Forwarded;
        QVERIFY(forwarded >= 20); // every 10 ms
        int shownSent = 0, onPt = 0;
        for (const TNachricht& m : list->Kept) {
            if (m.Id != 0x0C0)
                continue;
            if (m.Flags & MsgFlagTx) {
                QCOMPARE(int(m.Channel), 1);
                ++shownSent;
            } else {
                QCOMPARE(int(m.Channel), 0);
                ++onPt;
            }
        }
        QCOMPARE(uint64_t(shownSent), forwarded);
        QVERIFY(onPt >= shownSent);
        QCOMPARE(uint64_t(main->TxCount()), forwarded);

        // Closing with the gateway open: the driver goes before the windows.
        main.reset();
        const TIniFile file(fx.SettingsPath());
        QCOMPARE(file.ReadString(QStringLiteral("Gateway"), QStringLiteral("Regel0Filter"), QString()),
                 QStringLiteral("0C0"));
    }
};

QTEST_MAIN(TstGatewayInMainWindow)
#include "tst_gateway_in_main_window.moc"
