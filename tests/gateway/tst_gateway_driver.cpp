// The gateway behind the adapter driver with the stand-in library: the
// simulated vehicle on channel 1, channel 2 on a bus of its own with a third
// adapter listening there. The frames a filter passes reach that bus, one
// under a new identifier, with their bytes, and nothing else does.
#include "can/BrellCanDrv.h"
#include "gateway/core/GatewayEngine.h"
#include "signals/core/DatabaseSet.h"
#include "tests/can/CanTestSupport.h"

#include <QTest>
#include <map>

class TstGatewayDriver : public QObject {
    Q_OBJECT
private slots:
    void forwardsUnderAFilter() {
        SimConfigDir config;
        TBrellCAN c(nullptr);
        c.SetLibraryPath(StandInLibraryPath());
        c.SetCfgFile(config.Ini("[Adapter1]\nSerial=SIM00001\nSource=vehicle\n"
                                "[Adapter2]\nSerial=SIM00002\nSource=none\nBus=B\n"
                                "[Adapter3]\nSerial=SIM00003\nSource=none\nBus=B\n"));
        c.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
        c.SetPnPEnable(false);
        c.SetRxDFifoSize(10000);

        TChannelTable channels;
        channels.Add();
        channels.Add();
        TGatewayRule passed, renamed;
        passed.From = renamed.From = QStringLiteral("CAN1");
        passed.To = renamed.To = QStringLiteral("CAN2");
        passed.Filter = QStringLiteral("0C0, 18FF0100");
        renamed.Filter = QStringLiteral("0D0");
        renamed.NewId = true;
        renamed.Id = 0x123;
        QStringList problems;
        auto engine = std::make_shared<TGatewayEngine>(c);
        engine->SetRoutes(CompileGatewayRoutes({passed, renamed}, {0, 1}, channels,
                                               std::make_shared<const TDatabaseSet>(), problems));
        QCOMPARE(problems, QStringList({QString(), QString()}));
        c.SetForwardTap(engine);

        std::map<uint32_t, int> onBusB;
        QList<QByteArray> speedOnA, renamedOnB;
        bool sentMarked = false;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this, [&](uint32_t index, const TCanFrame* f, int32_t n) {
            for (int32_t i = 0; i < n; ++i) {
                const QByteArray bytes((const char*)f[i].Data, f[i].Length);
                if (index == 0 && f[i].Id == 0x0D0)
                    speedOnA << bytes;
                if (index != 2)
                    continue;
                ++onBusB[f[i].Id];
                sentMarked |= (f[i].Flags & MsgFlagTx) != 0;
                if (f[i].Id == 0x123)
                    renamedOnB << bytes;
            }
        });
        QCOMPARE(c.LoadDriver(), 0);
        for (uint32_t i = 0; i < 3; ++i) {
            QCOMPARE(c.OpenAdapter(i, QStringLiteral("SIM0000%1").arg(i + 1), 500, 0), 0);
            QCOMPARE(c.SelectMode(int32_t(i), 1, 0x0FFF), 0);
        }
        QTest::qWait(1200);
        c.SetForwardTap(nullptr);
        // What was forwarded reaches bus B and the third adapter.
        // The gateway's thread may still be sending what it had queued: take
        // its counts once they stand still.
        TGatewayCounts counts0 = engine->Counts(0), counts1 = engine->Counts(1);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(100);
            const TGatewayCounts now0 = engine->Counts(0), now1 = engine->Counts(1);
            const bool still = now0.Forwarded == counts0.Forwarded && now1.Forwarded == counts1.Forwarded;
            counts0 = now0;
            counts1 = now1;
            if (still)
                break;
        }
        QTRY_COMPARE_WITH_TIMEOUT(uint64_t(onBusB[0x0C0] + onBusB[0x18FF0100] + onBusB[0x123]),
                                  counts0.Forwarded + counts1.Forwarded, 5000);
        c.StopDriver();

        QList<uint32_t> ids;
        for (const auto& [id, n] : onBusB)
            ids << id;
        QCOMPARE(ids, (QList<uint32_t>{0x0C0, 0x123, 0x18FF0100}));
        QVERIFY(onBusB[0x0C0] >= 20); // every 10 ms
        QCOMPARE(uint64_t(onBusB[0x0C0] + onBusB[0x18FF0100]), counts0.Forwarded);
        QCOMPARE(uint64_t(onBusB[0x123]), counts1.Forwarded);
        QCOMPARE(counts0.Refused + counts0.NoRoom + counts1.Refused + counts1.NoRoom, uint64_t(0));
        QVERIFY(!sentMarked); // received there as any frame of that bus
        // Every vehicle speed frame, in order and with its bytes, until the tap went.
        QVERIFY(renamedOnB.size() >= 10);
        QCOMPARE(renamedOnB, speedOnA.mid(0, renamedOnB.size()));
    }
};

QTEST_GUILESS_MAIN(TstGatewayDriver)
#include "tst_gateway_driver.moc"
