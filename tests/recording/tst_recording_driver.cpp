// A recording fed by the adapter driver at a full bus of the stand-in
// library: the GUI thread that takes no events for a while (a modal box, a
// long repaint) loses frames of its own queue, the recording none; frames
// the application sends are in it too, marked sent.
#include "can/BrellCanDrv.h"
#include "recording/core/Recorder.h"
#include "tests/can/CanTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

class TstRecordingDriver : public QObject {
    Q_OBJECT
private slots:
    void aBlockedGuiThreadCostsNoFrame() {
        SimConfigDir config;
        // A queue of 4,096 frames to the GUI thread: half a second of the bus.
        TBrellCAN c(nullptr, 4096);
        c.SetLibraryPath(StandInLibraryPath());
        c.SetCfgFile(config.Ini("[Adapter1]\nSerial=SIM00001\nSource=load\nLoadDlc=8\n"));
        c.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
        c.SetPnPEnable(false);
        c.SetRxDFifoSize(10000);
        c.SetDeviceSnr(QStringLiteral("SIM00001"));
        c.SetCanSpeed(CAN_1M_BIT);
        long shown = 0;
        connect(&c, &TBrellCAN::OnCanRxDEvent, this,
                [&](uint32_t, const TCanFrame*, int32_t n) { shown += n; });

        QTemporaryDir dir;
        TRecorder recorder;
        TRecordOptions options;
        options.Path = dir.filePath(QStringLiteral("bus.blf"));
        QString error;
        QVERIFY2(recorder.Start(options, error), qPrintable(error));
        c.SetFrameTap(recorder.Buffer());
        QCOMPARE(c.StartDriver(), 0);
        QCOMPARE(c.SelectMode(0, 1, 0x0FFF), 0);
        QTest::qWait(200);
        // Sent by the GUI thread and by another one.
        TCanMsg one{0x7E0, 2, {0x02, 0x01}, 0, 0};
        QCOMPARE(c.SendMessages(0, &one, 1), 0);
        std::thread([&] {
            const uint8_t data[3] = {0x02, 0x01, 0x0C};
            const TCanFrame two = frames::ClassicFrame(0x7DF, false, false, 3, data);
            c.Transmit(&two, 1);
        }).join();
        // The GUI thread busy for two seconds: four times what its queue holds.
        QThread::msleep(2000);
        QTest::qWait(200);
        QCOMPARE(c.SelectMode(0, 0, 0), 0);
        SimLibrary lib(StandInLibraryPath(), true);
        QThread::msleep(50);
        const uint32_t onBus = lib.Counter(BRELLSIM_OBJ_BUS_FRAMES);
        const uint32_t sent = lib.Counter(BRELLSIM_OBJ_TX_ON_BUS);
        QCOMPARE(sent, 2u);
        c.StopDriver();
        c.SetFrameTap(nullptr);
        QCOMPARE(recorder.Stop(), QString());

        const TRxLoss loss = c.RxLoss();
        QVERIFY2(loss.QueueFrames > 8000, qPrintable(QString::number(loss.QueueFrames))); // the GUI's
        QCOMPARE(loss.LibraryFrames, 0u);
        QTRY_COMPARE(shown + long(loss.QueueFrames), long(onBus - sent));
        const TRecordStatus status = recorder.Status();
        QCOMPARE(status.NotRecorded, uint64_t(0));
        QCOMPARE(status.Written, uint64_t(onBus)); // what the adapter received, and what it sent

        // Read back: the load's count in its bytes without a gap, the two
        // sent frames among them, marked.
        const auto reader = OpenLogReader(options.Path);
        TLogFrame f;
        uint32_t count = 0;
        QList<uint32_t> sentIds;
        int64_t lastUs = 0;
        while (reader->Next(f)) {
            QVERIFY(f.Frame.TimeUs >= lastUs);
            lastUs = f.Frame.TimeUs;
            if (f.Frame.Flags & MsgFlagTx) {
                sentIds << f.Frame.Id;
                continue;
            }
            uint32_t n;
            std::memcpy(&n, f.Frame.Data, 4);
            QCOMPARE(n, count);
            ++count;
        }
        QCOMPARE(reader->Error(), QString());
        QCOMPARE(count, onBus - sent);
        QCOMPARE(sentIds, (QList<uint32_t>{0x7E0, 0x7DF}));
    }
};

QTEST_GUILESS_MAIN(TstRecordingDriver)
#include "tst_recording_driver.moc"
