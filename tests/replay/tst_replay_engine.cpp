// The replay's threads: the log read ahead into the bounded buffer and sent
// in order to a port that records, pause, resume and stop from the GUI
// thread, the frames sent handed back for the receive lists.
#include "replay/core/ReplayEngine.h"
#include "tests/support/FakeTransmitPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {
// Waits (up to 10 s) until pred holds.
template <typename P> bool WaitFor(P pred) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 10000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// A candump log of count frames gapUs apart, identifiers 0, 1, 2, ... (mod 0x800).
QString WriteLog(const QTemporaryDir& dir, int count, int gapUs) {
    const QString path = dir.filePath(QStringLiteral("replay.log"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text;
    for (int n = 0; n < count; ++n) {
        const int64_t us = 1'700'000'000'000'000 + int64_t(n) * gapUs;
        text += QByteArray("(") + QByteArray::number(us / 1'000'000) + '.' +
                QByteArray::number(us % 1'000'000).rightJustified(6, '0') + ") can0 " +
                QByteArray::number(n % 0x800, 16).rightJustified(3, '0') + "#" +
                QByteArray::number(n & 0xFF, 16).rightJustified(2, '0') + "\n";
    }
    file.write(text);
    return path;
}

bool Ended(const TReplayEngine& e) {
    const TReplayState s = e.Progress().State;
    return s == TReplayState::Finished || s == TReplayState::Stopped;
}
} // namespace

class TstReplayEngine : public QObject {
    Q_OBJECT
private slots:
    void sendsEveryFrameInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("gapUs");
        QTest::addColumn<double>("speed");
        QTest::newRow("paced") << 40 << 2000 << 1.0;
        // Far more than the buffer holds: reading and sending hand over
        // chunk after chunk.
        QTest::newRow("unpaced, 100000") << 100000 << 100 << TReplaySchedule::Unpaced;
    }
    void sendsEveryFrameInOrder() {
        QFETCH(int, count);
        QFETCH(int, gapUs);
        QFETCH(double, speed);
        QTemporaryDir dir;
        const QString path = WriteLog(dir, count, gapUs);
        TFakeTransmitPort port;
        TReplayEngine engine(port);
        QString error;
        QVERIFY2(engine.Start(path, TReplaySelection{}, speed, error), qPrintable(error));
        std::vector<TCanFrame> echoed;
        uint64_t echoedCount = 0;
        QVERIFY(WaitFor([&] {
            echoedCount += engine.TakeSent(echoed);
            return Ended(engine);
        }));
        echoedCount += engine.TakeSent(echoed);
        const TReplayProgress p = engine.Progress();
        QCOMPARE(int(p.State), int(TReplayState::Finished));
        QCOMPARE(p.Sent, uint64_t(count));
        QCOMPARE(p.Counts.Read, uint64_t(count));
        QCOMPARE(p.FilePos, p.FileSize);
        const std::vector<TCanFrame> frames = port.Frames();
        QCOMPARE(frames.size(), std::size_t(count));
        for (int n = 0; n < count; ++n) {
            QCOMPARE(frames[std::size_t(n)].Id, uint32_t(n % 0x800));
            QCOMPARE(frames[std::size_t(n)].Data[0], uint8_t(n & 0xFF));
        }
        QCOMPARE(echoedCount, uint64_t(count));
        // All, unless the GUI thread fell behind by more than the engine keeps.
        QVERIFY(echoed.size() <= std::size_t(count));
        if (speed != TReplaySchedule::Unpaced)
            QCOMPARE(echoed.size(), std::size_t(count));
        QVERIFY(echoed.front().Flags & MsgFlagTx);
        QVERIFY(echoed.back().TimeUs >= echoed.front().TimeUs);
    }

    void pauseResumeStopAtOnce() {
        QTemporaryDir dir;
        const QString path = WriteLog(dir, 5000, 2000); // 10 s
        TFakeTransmitPort port;
        TReplayEngine engine(port);
        engine.SetKeepSent(false);
        QString error;
        QVERIFY(engine.Start(path, TReplaySelection{}, 1.0, error));
        QVERIFY(WaitFor([&] { return engine.Progress().Sent >= 10; }));
        engine.Pause();
        QVERIFY(WaitFor([&] { return engine.Progress().State == TReplayState::Paused; }));
        const uint64_t held = port.Frames().size();
        QThread::msleep(50);
        QCOMPARE(port.Frames().size(), held);
        engine.Resume();
        QVERIFY(WaitFor([&] { return port.Frames().size() > held + 5; }));
        QElapsedTimer stopping;
        stopping.start();
        engine.Stop();
        QVERIFY(stopping.elapsed() < 1000); // not at the end of the log
        QCOMPARE(int(engine.Progress().State), int(TReplayState::Stopped));
        const std::size_t sent = port.Frames().size();
        QVERIFY(sent < 5000);
        QThread::msleep(20);
        QCOMPARE(port.Frames().size(), sent);
        std::vector<TCanFrame> echoed;
        QCOMPARE(engine.TakeSent(echoed), uint64_t(sent));
        QVERIFY(echoed.empty()); // a quiet bench keeps none
    }

    void stopWhileTheAdapterRefuses() {
        QTemporaryDir dir;
        const QString path = WriteLog(dir, 100, 1000);
        TFakeTransmitPort port;
        port.SetTakes(0);
        TReplayEngine engine(port);
        QString error;
        QVERIFY(engine.Start(path, TReplaySelection{}, 1.0, error));
        QVERIFY(WaitFor([&] { return engine.Progress().AdapterRefuses; }));
        engine.Stop();
        QCOMPARE(engine.Progress().Sent, 0u);
    }

    void unreadableLog() {
        TFakeTransmitPort port;
        TReplayEngine engine(port);
        QString error;
        QVERIFY(!engine.Start(QStringLiteral("/nonexistent/x.log"), TReplaySelection{}, 1.0, error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(int(engine.Progress().State), int(TReplayState::Idle));
    }
};

QTEST_GUILESS_MAIN(TstReplayEngine)
#include "tst_replay_engine.moc"
