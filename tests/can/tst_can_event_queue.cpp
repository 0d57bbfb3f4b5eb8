// The bounded hand-over queue on its own: order and batches across event
// kinds, batches that wrap around the end, overflow accounting, room kept
// for status events, and producers on several threads.
#include "can/CanEventQueue.h"

#include "CanTestSupport.h"

#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::vector<TCanMsg> Batch(uint32_t id, int count, uint8_t first = 0) {
    std::vector<TCanMsg> msgs;
    for (int i = 0; i < count; ++i)
        msgs.push_back(Frame(id, {uint8_t(first + i)}));
    return msgs;
}

// "R<id>:<d0>,<d0>..." for frames, "S<driver state>", "P<status>".
QString Describe(const TCanEvent& ev, const std::vector<TCanFrame>& frames) {
    switch (ev.Kind) {
    case TCanEventKind::Status:
        return QStringLiteral("S%1").arg(ev.DeviceStatus.DriverState);
    case TCanEventKind::PnP:
        return QStringLiteral("P%1").arg(ev.PnPStatus);
    case TCanEventKind::Rx:
        break;
    }
    QStringList data;
    for (int i = 0; i < ev.Count; ++i)
        data << QString::number(frames[std::size_t(i)].Data[0]);
    return QStringLiteral("R%1:%2").arg(ev.Count ? frames[0].Id : 0).arg(data.join(','));
}

QStringList DrainAll(TCanEventQueue& q) {
    QStringList out;
    TCanEvent ev;
    std::vector<TCanFrame> frames;
    while (q.Pop(ev, frames))
        out << Describe(ev, frames);
    return out;
}

} // namespace

class TestCanEventQueue : public QObject {
    Q_OBJECT

private slots:
    // One order for all kinds; batches stay as they came, also across the
    // end of the ring and with no frames at all.
    void keepsOrderAndBatches() {
        TCanEventQueue q(8);
        QCOMPARE(q.FrameCapacity(), std::size_t(8));
        auto a = Batch(1, 5, 10), b = Batch(2, 3, 20), c = Batch(3, 6, 30);
        q.PushRx(0, a.data(), 5);
        q.PushStatus(0, {6, 0, 0});
        q.PushRx(0, b.data(), 3);
        QCOMPARE(DrainAll(q), QStringList({"R1:10,11,12,13,14", "S6", "R2:20,21,22"}));
        QVERIFY(q.Empty());
        // Starts at slot 0 of 8: six frames wrap around the end.
        q.PushPnP(0, 1);
        q.PushRx(0, c.data(), 6);
        q.PushRx(0, static_cast<const TCanMsg*>(nullptr), 0);
        q.PushRx(0, c.data(), -3);
        QCOMPARE(DrainAll(q), QStringList({"P1", "R3:30,31,32,33,34,35", "R0:", "R0:"}));
        QCOMPARE(q.LostFrames(), 0u);
    }

    // The library's records become frames as they come in: the channel and
    // the clock of the adapter they come from, FD frames whole, a classic
    // length code above 8 kept beside its eight bytes.
    void convertsRecordsAsTheyComeIn() {
        TCanEventQueue q(8);
        TCanFdMsg fd{};
        fd.Id = 0x18DAF110;
        fd.Flags = CanMsgFd | CanMsgBrs | CanMsgExtended | 15;
        fd.Length = 64;
        for (int i = 0; i < 64; ++i)
            fd.Data[i] = uint8_t(i + 1);
        fd.TimeSec = 2;
        fd.TimeUSec = 5;
        q.PushRx(1, &fd, 1, TFrameOrigin{2, 1'000'000});
        TCanMsg classic = Frame(0x123, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 13);
        classic.TimeUSec = 7;
        q.PushRx(0, &classic, 1);
        TCanEvent ev;
        std::vector<TCanFrame> frames;
        QVERIFY(q.Pop(ev, frames));
        QCOMPARE(ev.Index, 1u);
        const TCanFrame& f = frames[0];
        QCOMPARE(f.Id, 0x18DAF110u);
        QCOMPARE(int(f.Flags), int(MsgFlagFd | MsgFlagBrs | MsgFlagExtended));
        QCOMPARE(int(f.Dlc), 15);
        QCOMPARE(int(f.Length), 64);
        QCOMPARE(int(f.Channel), 2);
        QCOMPARE(f.TimeUs, int64_t(3'000'005));
        QCOMPARE(std::memcmp(f.Data, fd.Data, 64), 0);
        QVERIFY(q.Pop(ev, frames));
        QCOMPARE(int(frames[0].Dlc), 13);
        QCOMPARE(int(frames[0].Length), 8);
        QCOMPARE(int(frames[0].Channel), 0);
        QCOMPARE(frames[0].TimeUs, int64_t(7));
        QCOMPARE(frames[0].Data[7], uint8_t(8));
    }

    // What does not fit is counted; a run of overflows until the queue has
    // been emptied is one episode.
    void countsOverflow() {
        TCanEventQueue q(8);
        auto five = Batch(1, 5);
        q.PushRx(0, five.data(), 5);
        q.PushRx(0, five.data(), 5); // 3 fit, 2 lost
        QCOMPARE(q.LostFrames(), 2u);
        QCOMPARE(q.LossEpisodes(), 1u);
        q.PushRx(0, five.data(), 5); // nothing fits: no event at all
        QCOMPARE(q.LostFrames(), 7u);
        QCOMPARE(q.LossEpisodes(), 1u);
        TCanEvent ev;
        std::vector<TCanFrame> frames;
        QVERIFY(q.Pop(ev, frames));
        q.PushRx(0, five.data(), 5); // room for 5 again, not yet emptied
        q.PushRx(0, five.data(), 1);
        QCOMPARE(q.LostFrames(), 8u);
        QCOMPARE(q.LossEpisodes(), 1u);
        QCOMPARE(DrainAll(q), QStringList({"R1:0,1,2", "R1:0,1,2,3,4"}));
        q.PushRx(0, five.data(), 5);
        q.PushRx(0, five.data(), 5);
        QCOMPARE(q.LossEpisodes(), 2u);
        QCOMPARE(q.LostFrames(), 10u);
    }

    // Frames never take the last event places: a queue full of batches
    // still takes status and plug-and-play events.
    void statusFitsIntoAFullQueue() {
        TCanEventQueue q(8, 16);
        TCanMsg one = Frame(1, {});
        int accepted = 0;
        for (int i = 0; i < 4000; ++i) {
            const uint64_t lost = q.LostFrames();
            q.PushRx(0, &one, 1);
            accepted += q.LostFrames() == lost;
        }
        QCOMPARE(accepted, 8); // the frame ring is the limit here
        for (int i = 0; i < 3; ++i)
            q.PushStatus(0, {uint8_t(3 + i), 0, 0});
        const QStringList all = DrainAll(q);
        QCOMPARE(all.size(), 11);
        QCOMPARE(all.mid(8), QStringList({"S3", "S4", "S5"}));

        // Empty batches fill event places only: they stop before the reserve.
        for (int i = 0; i < 3000; ++i)
            q.PushRx(0, static_cast<const TCanMsg*>(nullptr), 0);
        q.PushPnP(0, 0);
        const QStringList events = DrainAll(q);
        QCOMPARE(events.size(), int(2048 - TCanEventQueue::ReservedEvents) + 1);
        QCOMPARE(events.last(), QString("P0"));
        QCOMPARE(q.LostFrames(), 3992u);
    }

    // Producers on several threads take turns; the consumer sees each
    // producer's batches whole and in order, and every frame is either
    // delivered or counted as lost.
    void producersOnSeveralThreads() {
        TCanEventQueue q(256);
        constexpr int Batches = 20000, PerBatch = 3;
        std::atomic<int> done{0};
        auto producer = [&](uint32_t id) {
            std::vector<TCanMsg> msgs(PerBatch);
            for (int i = 0; i < Batches; ++i) {
                for (int k = 0; k < PerBatch; ++k) {
                    msgs[std::size_t(k)] = Frame(id, {uint8_t(i), uint8_t(i >> 8), uint8_t(k)});
                }
                q.PushRx(id, msgs.data(), PerBatch);
            }
            ++done;
        };
        std::thread a(producer, 1u), b(producer, 2u);
        long delivered = 0;
        int lastBatch[3] = {-1, -1, -1};
        bool ordered = true, whole = true;
        TCanEvent ev;
        std::vector<TCanFrame> frames;
        Watchdog dog(60, "queue with two producers");
        while (done.load() < 2 || !q.Empty()) {
            if (!q.Pop(ev, frames)) {
                std::this_thread::yield();
                continue;
            }
            delivered += ev.Count;
            const uint32_t id = ev.Index;
            for (int k = 0; k < ev.Count; ++k)
                whole &= frames[std::size_t(k)].Id == id && frames[std::size_t(k)].Data[2] == k;
            const int batch = frames[0].Data[0] | (frames[0].Data[1] << 8);
            ordered &= batch > lastBatch[id];
            lastBatch[id] = batch;
        }
        a.join();
        b.join();
        QVERIFY(ordered);
        QVERIFY(whole);
        QCOMPARE(delivered + long(q.LostFrames()), long(2 * Batches * PerBatch));
    }
};

QTEST_GUILESS_MAIN(TestCanEventQueue)
#include "tst_can_event_queue.moc"
