// Automatic-send tick rules (driven tick by tick) and the tick thread.
#include "traffic/core/SendeNachricht.h"
#include "traffic/core/TimerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {
// Runs ticks 1..count and returns (tick, row) of every send.
QList<QPair<int, int>> RunTicks(std::vector<TSendeNachricht>& rows, int count, bool generalAuto = true) {
    QList<QPair<int, int>> sends;
    for (int tick = 1; tick <= count; ++tick)
        AutoSendTick(rows, generalAuto, [&](std::size_t i) { sends.append({tick, int(i)}); });
    return sends;
}

TSendeNachricht AutoRow(uint32_t interval, uint32_t countdown) {
    TSendeNachricht row;
    row.Flags = SendFlagAuto;
    row.Interval = interval;
    row.Countdown = countdown;
    return row;
}

class TTickCounter : public QObject {
public:
    TTimerThread* Thread = nullptr;
    std::atomic<int> Handled{0};
    bool event(QEvent* e) override {
        if (!Thread || !Thread->TakeTick(e))
            return QObject::event(e);
        ++Handled;
        return true;
    }
};
} // namespace

class TstTrafficTicks : public QObject {
    Q_OBJECT
private slots:
    void tickRules_data() {
        QTest::addColumn<uint32_t>("interval");
        QTest::addColumn<uint32_t>("countdown");
        QTest::addColumn<QList<int>>("sendTicks");
        QTest::newRow("edited to 3") << 3u << 3u << QList<int>{4, 7, 10};
        QTest::newRow("new row every tick") << 0u << 0u << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("counted down, interval 4") << 4u << 0u << QList<int>{1, 5, 9};
    }
    void tickRules() {
        QFETCH(uint32_t, interval);
        QFETCH(uint32_t, countdown);
        QFETCH(QList<int>, sendTicks);
        std::vector<TSendeNachricht> rows{AutoRow(interval, countdown)};
        QList<int> ticks;
        for (const auto& s : RunTicks(rows, 10))
            ticks << s.first;
        QCOMPARE(ticks, sendTicks);
    }

    void dueRowsInListOrder() {
        std::vector<TSendeNachricht> rows{AutoRow(2, 0), TSendeNachricht(), AutoRow(1, 0)};
        rows[1].Interval = rows[1].Countdown = 5; // no Auto: never sent, countdown stands
        const QList<QPair<int, int>> expected{{1, 0}, {1, 2}, {2, 2}, {3, 0}, {3, 2}};
        QCOMPARE(RunTicks(rows, 3), expected);
        QCOMPARE(rows[1].Countdown, 5u);
    }

    void generalAutoOffFreezes() {
        std::vector<TSendeNachricht> rows{AutoRow(3, 2), AutoRow(0, 0)};
        QVERIFY(RunTicks(rows, 50, false).isEmpty());
        QCOMPARE(rows[0].Countdown, 2u);
        // Continues from where it stood: due on the third tick.
        const QList<QPair<int, int>> sends = RunTicks(rows, 3);
        QCOMPARE(sends.first(), qMakePair(1, 1));
        QVERIFY(sends.contains(qMakePair(3, 0)));
        QVERIFY(!sends.contains(qMakePair(2, 0)));
    }

    void threadTicksAndBoundsPending() {
        // Qt's own event dispatcher: the sanitizer cannot see inside the
        // uninstrumented glib one and reports its wake-ups as races.
        qputenv("QT_NO_GLIB", "1");
        int argc = 0;
        QCoreApplication app(argc, nullptr);
        TTickCounter counter;
        {
            TTimerThread thread(&counter);
            counter.Thread = &thread;
            // The GUI thread is busy: no more than the bound may pile up.
            QThread::msleep(60);
            QVERIFY(thread.PendingTicks() <= TTimerThread::MaxPendingTicks);
            QVERIFY(thread.SkippedTicks() > 0);
            QElapsedTimer timer;
            timer.start();
            while (counter.Handled < 30 && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QVERIFY(counter.Handled >= 30);
            thread.Stop();
            QCoreApplication::processEvents();
            const int handled = counter.Handled;
            QThread::msleep(20);
            QCoreApplication::processEvents();
            QCOMPARE(int(counter.Handled), handled); // nothing after the join
        }
    }
};

QTEST_APPLESS_MAIN(TstTrafficTicks)
#include "tst_traffic_ticks.moc"
