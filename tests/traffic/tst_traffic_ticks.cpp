// Automatic sending: the schedule driven by a test clock, counter fields,
// and the send thread against a transmit port that records.
#include "tests/support/FakeTransmitPort.h"
#include "traffic/core/AutoSendSchedule.h"
#include "traffic/core/TimerThread.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <random>

namespace {
// Schedule times in these tests are integers in nanoseconds, so 50 * Ms + Ms / 2 is 50.5 ms.
constexpr int64_t Ms = 1000000;

TAutoSendRow Row(uint32_t key, uint32_t intervalMs, uint32_t id, bool active = true) {
    TAutoSendRow r;
    r.Key = key;
    r.Index = key - 1;
    r.IntervalMs = intervalMs;
    r.Active = active;
    r.Msg = frames::ClassicFrame(id, false, false, 2, nullptr);
    return r;
}

std::size_t CountId(const std::vector<TCanFrame>& frames, uint32_t id) {
    return std::size_t(
        std::count_if(frames.begin(), frames.end(), [id](const TCanFrame& m) { return m.Id == id; }));
}

// Waits (up to 5 s) until pred holds.
template <typename P> bool WaitFor(P pred) {
    // The condition is tried before the clock is read, so one that already holds returns without
    // sleeping. A timeout returns false and fails nothing by itself, so callers wrap the call in
    // QVERIFY.
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 5000)
            return false;
        QThread::msleep(2);
    }
    return true;
}
} // namespace

// addColumn and QFETCH carry the type through the meta-type system. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TCounterField)

class TstTrafficTicks : public QObject {
    Q_OBJECT
private slots:
    void noDriftOver100000Periods() {
        // Every wake-up comes late by up to 3 ms; the deadlines stay on the grid.
        TAutoSendSchedule s;
        // A start other than 0 shows that the grid is anchored at the time of Update and not at
        // zero.
        const int64_t start = 5 * Ms;
        s.Update({{1, 10 * Ms, true}}, start);
        std::mt19937 random(21);
        // The delay stays below the 10 ms interval, so no period is skipped and LateSends must end
        // at 0.
        std::uniform_int_distribution<int64_t> late(0, 3 * Ms);
        std::vector<std::size_t> due;
        for (int64_t n = 0; n < 100000; ++n) {
            // Expected deadlines are 5, 15, 25 ms and so on, whatever delay the previous wake-up
            // had. Counting from the wake-up instead would add 1.5 ms per period on average.
            QCOMPARE(s.NextDue(), start + n * 10 * Ms);
            due.clear();
            s.TakeDue(s.NextDue() + late(random), due);
            QCOMPARE(due.size(), std::size_t(1));
        }
        QCOMPARE(s.NextDue(), start + 100000 * 10 * Ms);
        QCOMPARE(s.LateSends(), 0u);
    }

    void aLateSendGoesOnce() {
        TAutoSendSchedule s;
        s.Update({{1, 1 * Ms, true}, {2, 100 * Ms, true}}, 0);
        std::vector<std::size_t> due;
        s.TakeDue(0, due);
        QCOMPARE(due.size(), std::size_t(2));
        // The machine stalls for 50 ms: one send of the 1 ms row, not 50.
        due.clear();
        s.TakeDue(50 * Ms + Ms / 2, due);
        // TakeDue reports positions in the list given to Update, not keys: key 1 stands at
        // position 0. Key 2 is not due again before 100 ms.
        QCOMPARE(due, std::vector<std::size_t>{0});
        // The counter goes up once for the late send, not once for each of the 49 periods skipped.
        QCOMPARE(s.LateSends(), 1u);
        QCOMPARE(s.NextDue(), 51 * Ms); // back on its grid
        due.clear();
        // Asking again at the same 50.5 ms gives nothing, because the deadline has already moved
        // to 51 ms.
        s.TakeDue(50 * Ms + Ms / 2, due);
        QVERIFY(due.empty());
    }

    void editsApplyToTheNextSend_data() {
        QTest::addColumn<std::vector<TScheduleRow>>("edit");
        QTest::addColumn<int64_t>("editAt");
        QTest::addColumn<int64_t>("nextDue");
        // Sent at 0 and 10 ms with a 10 ms interval; the edit comes at 13 ms.
        QTest::newRow("longer interval counts from the last send")
            << std::vector<TScheduleRow>{{1, 25 * Ms, true}} << 13 * Ms << 35 * Ms;
        // The last send was at 10 ms, so the new deadline is 10 + 5 = 15 ms; the longer interval
        // above gives 10 + 25 = 35 ms.
        QTest::newRow("shorter interval counts from the last send")
            << std::vector<TScheduleRow>{{1, 5 * Ms, true}} << 13 * Ms << 15 * Ms;
        // 10 + 2 = 12 ms lies before the edit, so the row is due at the time of the edit, 13 ms.
        QTest::newRow("shorter interval already passed: at once")
            << std::vector<TScheduleRow>{{1, 2 * Ms, true}} << 13 * Ms << 13 * Ms;
        QTest::newRow("unchanged interval keeps the grid")
            << std::vector<TScheduleRow>{{1, 10 * Ms, true}} << 13 * Ms << 20 * Ms;
        // Rows are matched by key. Key 2 was not in the schedule before, so it inherits nothing
        // from the sends of key 1.
        QTest::newRow("a new row goes at once")
            << std::vector<TScheduleRow>{{2, 10 * Ms, true}} << 13 * Ms << 13 * Ms;
        QTest::newRow("paused: nothing due")
            << std::vector<TScheduleRow>{{1, 10 * Ms, false}} << 13 * Ms << TAutoSendSchedule::Never;
    }
    void editsApplyToTheNextSend() {
        QFETCH(std::vector<TScheduleRow>, edit);
        QFETCH(int64_t, editAt);
        QFETCH(int64_t, nextDue);
        TAutoSendSchedule s;
        s.Update({{1, 10 * Ms, true}}, 0);
        std::vector<std::size_t> due;
        // These two calls put the last send at 10 ms, which the expected values in the table build
        // on. What they collect is not looked at.
        s.TakeDue(0, due);
        s.TakeDue(10 * Ms, due);
        s.Update(edit, editAt);
        QCOMPARE(s.NextDue(), nextDue);
    }

    void pauseKeepsWhatIsLeft() {
        TAutoSendSchedule s;
        s.Update({{1, 10 * Ms, true}}, 0);
        std::vector<std::size_t> due;
        s.TakeDue(0, due);
        s.Update({{1, 10 * Ms, false}}, 4 * Ms); // 6 ms were left
        // The 6 ms left over count from the moment of resuming: 100 + 6 = 106 ms, neither at once
        // nor after a full interval.
        s.Update({{1, 10 * Ms, true}}, 100 * Ms);
        QCOMPARE(s.NextDue(), 106 * Ms);
    }

    void counterFieldsWrap_data() {
        QTest::addColumn<TCounterField>("field");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("4 bits from bit 4, wraps, low nibble stays")
            << TCounterField{4, 4, false} << QByteArray::fromHex("fa00000000000000")
            << QByteArray::fromHex("0a00000000000000");
        QTest::newRow("little endian across bytes")
            << TCounterField{4, 8, false} << QByteArray::fromHex("f000000000000000")
            << QByteArray::fromHex("0001000000000000");
        QTest::newRow("big endian 12 bits from bit 7, carries into byte 0")
            << TCounterField{7, 12, true} << QByteArray::fromHex("00ff000000000000")
            << QByteArray::fromHex("010f000000000000");
        QTest::newRow("big endian 12 bits wraps, other bits stay")
            << TCounterField{7, 12, true} << QByteArray::fromHex("fff5000000000000")
            << QByteArray::fromHex("0005000000000000");
        QTest::newRow("one bit") << TCounterField{63, 1, false} << QByteArray::fromHex("0000000000000080")
                                 << QByteArray::fromHex("0000000000000000");
        QTest::newRow("full 64 bits")
            << TCounterField{0, 64, false} << QByteArray::fromHex("ffffffffffffffff")
            << QByteArray::fromHex("0000000000000000");
        QTest::newRow("outside the frame: unchanged")
            << TCounterField{60, 8, false} << QByteArray::fromHex("0102030405060708")
            << QByteArray::fromHex("0102030405060708");
    }
    void counterFieldsWrap() {
        QFETCH(TCounterField, field);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        uint8_t data[8];
        std::memcpy(data, before.constData(), 8);
        IncrementCounterField(data, 8, field);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(data), 8).toHex(), after.toHex());
    }

    void threadSendsDueRowsTogetherAndTakesEdits() {
        TFakeTransmitPort port;
        TTimerThread thread(port);
        std::vector<TAutoSendRow> rows{Row(1, 10, 0x10), Row(2, 10, 0x20), Row(3, 0, 0x30, false)};
        thread.SetRows(rows);
        QVERIFY(WaitFor([&] { return CountId(port.Frames(), 0x10) >= 3; }));
        // Both rows started together: every call carries both frames.
        for (int32_t n : port.Calls())
            QCOMPARE(n, 2);
        rows[1].Msg.Data[0] = 0xAB;
        thread.SetRows(rows);
        QVERIFY(WaitFor([&] {
            for (const TCanFrame& m : port.Frames())
                if (m.Id == 0x20 && m.Data[0] == 0xAB)
                    return true;
            return false;
        }));
        QCOMPARE(CountId(port.Frames(), 0x30), std::size_t(0)); // not active
        thread.Stop();
        std::vector<uint32_t> indices;
        const uint64_t sent = thread.TakeSent(indices);
        QCOMPARE(sent, uint64_t(port.Frames().size()));
        QCOMPARE(indices.size(), std::size_t(sent));
        QCOMPARE(indices[0], 0u);
        QCOMPARE(indices[1], 1u);
        const std::size_t after = port.Frames().size();
        QThread::msleep(20);
        QCOMPARE(port.Frames().size(), after);
    }

    // An adapter that takes only part of a call, or nothing (lost, listening
    // only): only what it took is counted and logged, and a counter moves
    // on only with a frame that went out.
    void threadCountsOnlyWhatTheAdapterTook() {
        TFakeTransmitPort port;
        port.SetTakes(1);
        TTimerThread thread(port);
        TAutoSendRow counting = Row(2, 1, 0x20);
        counting.Counters.push_back({0, 8, false});
        thread.SetRows({Row(1, 1, 0x10), counting});
        QVERIFY(WaitFor([&] { return port.Calls().size() >= 20; }));
        port.SetTakes(0);
        const std::size_t callsBefore = port.Calls().size();
        QVERIFY(WaitFor([&] { return port.Calls().size() >= callsBefore + 20; }));
        port.SetTakes(-1);
        QVERIFY(WaitFor([&] { return CountId(port.Frames(), 0x20) >= 3; }));
        thread.Stop();
        std::vector<uint32_t> indices;
        const std::vector<TCanFrame> frames = port.Frames();
        QCOMPARE(thread.TakeSent(indices), uint64_t(frames.size()));
        QCOMPARE(indices.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            QCOMPARE(indices[i], frames[i].Id == 0x10 ? 0u : 1u);
        // The counting row's frames count 0, 1, 2, ... with no value skipped.
        uint8_t expected = 0;
        for (const TCanFrame& m : frames)
            if (m.Id == 0x20)
                QCOMPARE(m.Data[0], expected++);
    }

    void threadCountsUpCounterFields() {
        TFakeTransmitPort port;
        TTimerThread thread(port);
        TAutoSendRow r = Row(1, 1, 0x10);
        r.Msg.Data[1] = 0x5A;
        r.Counters.push_back({0, 2, false}); // counts 0, 1, 2, 3, 0, ...
        thread.SetRows({r});
        QVERIFY(WaitFor([&] { return port.Frames().size() >= 6; }));
        // Another byte edited: the count goes on.
        r.Msg.Data[1] = 0x77;
        thread.SetRows({r});
        QVERIFY(WaitFor([&] { return port.Frames().back().Data[1] == 0x77 && port.Frames().size() >= 12; }));
        thread.Stop();
        const std::vector<TCanFrame> frames = port.Frames();
        for (std::size_t i = 0; i < frames.size(); ++i)
            QCOMPARE(int(frames[i].Data[0]), int(i % 4));
        QCOMPARE(port.CyclicCalls().size(), std::size_t(0)); // counting rows are never handed over
    }

    void rowsWithAnIntervalGoToTheAdaptersTimer() {
        TFakeTransmitPort port;
        port.SetCyclicAccepted(true);
        TTimerThread thread(port);
        // The second row is active but has no interval, so it stays with the thread while the
        // first goes to the adapter.
        std::vector<TAutoSendRow> rows{Row(1, 10, 0x10), Row(2, 0, 0x20)};
        thread.SetRows(rows);
        QVERIFY(WaitFor([&] { return port.RepeatedFrames() >= 3 && CountId(port.Frames(), 0x20) >= 3; }));
        QCOMPARE(CountId(port.Frames(), 0x10), std::size_t(0)); // the adapter sends it
        QCOMPARE(thread.CyclicRows(), 1);
        auto calls = port.CyclicCalls();
        QCOMPARE(calls.size(), std::size_t(1));
        QCOMPARE(calls[0].Slot, 1u);
        QCOMPARE(calls[0].IntervalUs, 10000u);

        rows[0].Msg.Data[0] = 7; // an edit goes to the adapter
        thread.SetRows(rows);
        // The wait is for exactly two calls: the edited row is handed over once more, and the
        // unchanged row causes none.
        QVERIFY(WaitFor([&] { return port.CyclicCalls().size() == 2; }));
        QCOMPARE(int(port.CyclicCalls()[1].Msg.Data[0]), 7);
        port.Reopened(); // a new adapter: set up again
        QVERIFY(WaitFor([&] { return port.CyclicCalls().size() == 3; }));
        rows[0].Active = false; // "Auto" off ends the repetition
        thread.SetRows(rows);
        QVERIFY(WaitFor([&] { return port.CyclicCalls().size() == 4; }));
        // An interval of 0 is how the port is told to end a repetition.
        QCOMPARE(port.CyclicCalls()[3].IntervalUs, 0u);

        // An adapter that cannot: the thread sends by itself.
        port.SetCyclicAccepted(false);
        rows[0].Active = true;
        thread.SetRows(rows);
        QVERIFY(WaitFor([&] { return CountId(port.Frames(), 0x10) >= 2; }));
        QCOMPARE(thread.CyclicRows(), 0);
        port.SetCyclicAccepted(true);
        // Reopening makes the thread offer the row again, so the earlier refusal does not last
        // beyond it.
        port.Reopened();
        QVERIFY(WaitFor([&] { return thread.CyclicRows() == 1; }));
        thread.Stop(); // ends it
        // Fetched again because the earlier value of calls was taken before Stop added its closing
        // call.
        calls = port.CyclicCalls();
        QCOMPARE(calls.back().IntervalUs, 0u);
        QCOMPARE(calls.back().Slot, 1u);
    }
};

// No application object is needed, since the thread runs without an event loop of the test and
// WaitFor only sleeps.
QTEST_APPLESS_MAIN(TstTrafficTicks)
#include "tst_traffic_ticks.moc"
