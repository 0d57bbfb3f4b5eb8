// Row stores of the receive list and the edit rules of the send list.
#include "tests/support/Records.h"
#include "traffic/core/ReceiveStores.h"
#include "traffic/core/SendeNachricht.h"

#include <QTest>
#include <cstring>

namespace {
TNachricht Msg(uint32_t id, uint32_t timeMs, uint8_t dlc = 0, uint8_t flags = 0) {
    return Message(id, {}, timeMs, flags, dlc);
}
} // namespace

class TstTrafficLists : public QObject {
    Q_OBJECT
private slots:
    // A row per channel, identifier and kind of identifier, sorted so;
    // remote and data frames of one identifier share their row.
    void idListSortsByChannelAndId() {
        TIdListStore store;
        for (uint32_t id : {0x300u, 0x100u, 0x200u})
            QVERIFY(store.Receive(Msg(id, 1)).Inserted);
        QVERIFY(!store.Receive(Msg(0x100, 2, 0, MsgFlagRemote)).Inserted);
        QCOMPARE(store.Receive(Msg(0x100, 3, 2)).Row, std::size_t(0));
        QVERIFY(store.Receive(Msg(0x100, 4, 1, MsgFlagExtended)).Inserted);
        TNachricht other = Msg(0x100, 5, 0);
        other.Channel = 1;
        QCOMPARE(store.Receive(other).Row, std::size_t(4));
        other.Id = 0x050;
        QCOMPARE(store.Receive(other).Row, std::size_t(4));
        QCOMPARE(store.Count(), std::size_t(6));
        const std::pair<int, uint32_t> order[] = {{0, 0x100}, {0, 0x100}, {0, 0x200},
                                                  {0, 0x300}, {1, 0x050}, {1, 0x100}};
        for (std::size_t i = 0; i < 6; ++i) {
            QCOMPARE(int(store.Row(i).Channel), order[i].first);
            QCOMPARE(store.Row(i).Id, order[i].second);
        }
        QCOMPARE(store.Row(0).Flags, uint8_t(0));
        QCOMPARE(store.Row(0).Dlc, uint8_t(2));
        QCOMPARE(store.Row(1).Flags, uint8_t(MsgFlagExtended));
        bool found;
        QCOMPARE(store.Find(1, 0x100, false, found), std::size_t(5));
        QVERIFY(found);
        QCOMPARE(store.Find(0, 0x100, true, found), std::size_t(1));
        QVERIFY(found);
        QCOMPARE(store.Find(2, 0x000, false, found), std::size_t(6));
        QVERIFY(!found);
    }

    void intervalAverage_data() {
        QTest::addColumn<QList<uint32_t>>("times");
        QTest::addColumn<uint32_t>("count");
        QTest::addColumn<uint32_t>("sum");
        QTest::newRow("first message") << QList<uint32_t>{1000} << 0u << 0u;
        QTest::newRow("1000/1010/1030 -> 15") << QList<uint32_t>{1000, 1010, 1030} << 2u << 30u;
        QTest::newRow("same ms after first") << QList<uint32_t>{1000, 1000} << 1u << 0u;
        QTest::newRow("restart keeps average") << QList<uint32_t>{1000, 1010, 1030, 1030} << 1u << 15u;
        QTest::newRow("clock wrap restarts") << QList<uint32_t>{0xFFFFFFF0u, 0xFFFFFFFAu, 5} << 1u << 10u;
        QTest::newRow("restart then continue") << QList<uint32_t>{1000, 1010, 1030, 1030, 1060} << 2u << 45u;
    }
    void intervalAverage() {
        QFETCH(QList<uint32_t>, times);
        QFETCH(uint32_t, count);
        QFETCH(uint32_t, sum);
        TIdListStore store;
        for (uint32_t t : times)
            store.Receive(Msg(0x123, t));
        QCOMPARE(store.Trace(0).IntervalCount, count);
        QCOMPARE(store.Trace(0).IntervalSum, sum);
    }

    void changedBytesFade() {
        TIdListStore store;
        TNachricht m = Msg(0x100, 10, 3);
        m.Data[0] = 1;
        store.Receive(m, 5000);
        // The first frame of an identifier has nothing to differ from.
        for (int k = 0; k < 8; ++k)
            QCOMPARE(ChangeFade(store.Trace(0).ChangedAtMs[k], 5000), 0);
        QVERIFY(!store.Fading(5000));

        m.Data[1] = 7;        // byte 1 changes
        m.Dlc = m.Length = 4; // byte 3 appears
        store.Receive(m, 6000);
        const TIdRowTrace& trace = store.Trace(0);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[0], 6000), 0);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[1], 6000), 255);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[2], 6000), 0);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[3], 6000), 255);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[1], 6500), 127);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[1], 6999), 0);
        QCOMPARE(ChangeFade(trace.ChangedAtMs[1], 7000), 0);
        QVERIFY(store.Fading(6999));
        QVERIFY(!store.Fading(7000));

        // The same bytes again: the old highlight fades on, nothing new lights.
        store.Receive(m, 6200);
        QCOMPARE(store.Trace(0).ChangedAtMs[1], int64_t(6000));

        // A remote frame in between neither lights nor serves as the base.
        TNachricht remote = Msg(0x100, 20, 4, MsgFlagRemote);
        store.Receive(remote, 6300);
        QCOMPARE(store.Trace(0).ChangedAtMs[0], NeverChanged);
        m.Data[0] = 2;
        store.Receive(m, 6400);
        QCOMPARE(store.Trace(0).ChangedAtMs[0], NeverChanged);

        // A row inserted in front keeps every trace with its row.
        store.Receive(Msg(0x050, 1), 6500);
        QCOMPARE(store.Row(1).Id, 0x100u);
        QCOMPARE(store.Trace(1).ChangedAtMs[1], int64_t(6000));
        store.Clear();
        QVERIFY(!store.Fading(6000));
    }

    void intervalExtremesAndOverdue() {
        TIdListStore store;
        for (uint32_t t : {1000u, 1010u, 1040u, 1040u, 1045u})
            store.Receive(Msg(0x200, t));
        const TIdRowTrace& trace = store.Trace(0);
        QCOMPARE(trace.Intervals, 3u); // the repeated stamp is no interval
        QCOMPARE(trace.MinInterval, 5u);
        QCOMPARE(trace.MaxInterval, 30u);
        // The average restarted at 20 and took 5: 12 ms, so overdue after 36 ms of silence.
        QCOMPARE(AverageInterval(store.Trace(0)), 12u);
        QVERIFY(!IsOverdue(store.Row(0), store.Trace(0), 1081));
        QVERIFY(IsOverdue(store.Row(0), store.Trace(0), 1082));
        QVERIFY(!IsOverdue(store.Row(0), store.Trace(0), 1000)); // bus time behind the row
        // No average yet: never overdue.
        store.Receive(Msg(0x300, 1000));
        QVERIFY(!IsOverdue(store.Row(1), store.Trace(1), 100000));
        // Sub-millisecond average counts as 1 ms.
        store.Receive(Msg(0x400, 5));
        store.Receive(Msg(0x400, 6));
        store.Receive(Msg(0x400, 6));
        QCOMPARE(AverageInterval(store.Trace(2)), 1u);
        QVERIFY(IsOverdue(store.Row(2), store.Trace(2), 10));
        // Bus time runs on from the last frame with the wall clock, but stands
        // at the last frame while the next batch of frames may still come.
        TIdListStore clock;
        QCOMPARE(clock.BusNowMs(500), 0u);
        clock.Receive(Msg(0x1, 2000), 100);
        QCOMPARE(clock.BusNowMs(350), 2250u);
        QCOMPARE(clock.BusNowMs(100 + TIdListStore::BatchGapMs), 2000u);
        QCOMPARE(clock.BusNowMs(101 + TIdListStore::BatchGapMs), uint32_t(2001 + TIdListStore::BatchGapMs));
        // A 10 ms row a batch behind is not overdue; after the gap it is.
        clock.Receive(Msg(0x2, 1990), 100);
        clock.Receive(Msg(0x2, 2000), 100);
        clock.Receive(Msg(0x1, 2000), 100);
        QVERIFY(!IsOverdue(clock.Row(1), clock.Trace(1), clock.BusNowMs(140)));
        QVERIFY(IsOverdue(clock.Row(1), clock.Trace(1), clock.BusNowMs(200)));
    }

    void asciiColumn() {
        TNachricht m = Msg(1, 0, 3);
        m.Data[0] = 0x41;
        m.Data[1] = 0x0A;
        m.Data[2] = 0x42;
        m.Data[3] = 0x43; // past the length: not shown
        char text[64];
        QCOMPARE(AsciiColumn(m, text), 8);
        QCOMPARE(QByteArray(text, 8), QByteArray("A.B     "));
        m.Dlc = 15; // never more than eight bytes
        m.Length = 8;
        AsciiColumn(m, text);
        QCOMPARE(QByteArray(text, 8), QByteArray("A.BC...."));
        // An FD frame: every byte, eight a line, the last line filled with blanks.
        uint8_t bytes[20];
        for (int i = 0; i < 20; ++i)
            bytes[i] = uint8_t('a' + i);
        bytes[19] = 0x7F;
        QCOMPARE(AsciiColumn(frames::FdFrame(1, false, 0, 20, bytes), text), 24);
        QCOMPARE(QByteArray(text, 24), QByteArray("abcdefghijklmnopqrs\x7F    "));
    }

    // Each kept frame with its own length: 20 bytes up to eight bytes, 20
    // and its bytes beyond; every byte, the channel and the flags come
    // back; the bytes of long frames have a bound of their own, at which the
    // oldest rows go, however short they are.
    void protokollKeepsEachFramesLength() {
        QCOMPARE(TProtokollStore::BytesPerFrame(8), std::size_t(20));
        QCOMPARE(TProtokollStore::BytesPerFrame(12), std::size_t(32));
        QCOMPARE(TProtokollStore::BytesPerFrame(64), std::size_t(84));
        uint8_t bytes[64 + 6]; // frames start at one of the first seven
        for (int i = 0; i < 64 + 6; ++i)
            bytes[i] = uint8_t(0xC0 ^ i);
        const auto frameAt = [&bytes](int i) {
            const uint8_t code = uint8_t(i % 16);
            TNachricht f = i % 3 ? frames::FdFrame(uint32_t(i), false, MsgFlagBrs,
                                                   frames::LengthOfCode(code, true), bytes + (i % 7))
                                 : frames::ClassicFrame(uint32_t(i), true, i % 5 == 0, code, bytes);
            f.Channel = uint8_t(i % 3);
            f.TimeUs = int64_t(i) * 1000;
            return f;
        };
        const auto same = [](const TRxFrame& r, const TNachricht& f) {
            return r.Id == f.Id && r.Flags == f.Flags && r.Dlc == f.Dlc && r.Length == f.Length &&
                   r.Channel == f.Channel && r.TimeMs == f.TimeMs() &&
                   ((f.Flags & MsgFlagRemote) || std::memcmp(r.Data, f.Data, f.Length) == 0);
        };
        // A payload ring of 4 KiB: rows go for it long before the bound of frames.
        TProtokollStore store(100'000, 4096);
        int appended = 0;
        for (; appended < 100'000; ++appended) {
            store.Append(frameAt(appended));
            const TRxFrame newest = store.Row(store.Count() - 1);
            if (!same(newest, frameAt(appended)))
                QFAIL(qPrintable(QStringLiteral("frame %1 read back changed").arg(appended)));
        }
        std::size_t longBytes = 0;
        for (std::size_t i = 0; i < store.Count(); ++i)
            longBytes += store.Row(i).Length > 8 ? store.Row(i).Length : 0;
        QVERIFY(store.Dropped() > 0);
        QVERIFY(longBytes <= 4096 && longBytes > 4096 / 2);
        QCOMPARE(store.Dropped() + store.Count(), uint64_t(appended));
        for (std::size_t i = 0; i < store.Count(); ++i)
            if (!same(store.Row(i), frameAt(int(store.FirstSeq() + i))))
                QFAIL(qPrintable(QStringLiteral("kept row %1 changed").arg(i)));
        // Memory follows the rows kept, not the ring's bound.
        QVERIFY(store.BytesReserved() <= store.Count() * 20 + 2 * 20 * 16384 + 4096 + 8192);
        // Short frames are bound by their count only.
        const std::size_t before = store.Count();
        for (int i = 0; i < 99'000; ++i)
            store.Append(Msg(7, 0, 8));
        QCOMPARE(store.Count(), std::min<std::size_t>(100'000, before + 99'000));
        QCOMPARE(store.Row(store.Count() - 1).Id, 7u);

        // At the default bounds: 4 M rows of eight bytes in about 80 MB, of 64 bytes 2 M in about 170 MB.
        TProtokollStore eight, sixtyFour;
        for (int i = 0; i < 200'000; ++i) {
            eight.Append(frames::ClassicFrame(1, false, false, 8, bytes));
            sixtyFour.Append(frames::FdFrame(1, false, 0, 64, bytes));
        }
        QVERIFY(eight.BytesReserved() <= 200'000 * 20 + 20 * 16384 + 8192);
        QVERIFY(sixtyFour.BytesReserved() <= 200'000 * 84 + 20 * 16384 + (1 << 20) + 8192);
        QCOMPARE(int(sixtyFour.Row(199'999).Data[63]), 0xC0 ^ 63);
    }

    void protokollRingDropsOldestAtBound_data() {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("appended");
        QTest::newRow("small ring") << 5 << 12;
        QTest::newRow("below the bound") << 40000 << 30000;
        QTest::newRow("wraps across chunks") << 40000 << 100001;
    }
    void protokollRingDropsOldestAtBound() {
        QFETCH(int, bound);
        QFETCH(int, appended);
        TProtokollStore store(bound);
        for (int i = 0; i < appended; ++i)
            store.Append(Msg(uint32_t(i), uint32_t(i) * 10, 1));
        const std::size_t kept = std::min(bound, appended);
        QCOMPARE(store.Count(), kept);
        QCOMPARE(store.EndSeq(), uint64_t(appended));
        QCOMPARE(store.FirstSeq(), uint64_t(appended - kept));
        for (std::size_t i = 0; i < kept; ++i)
            if (store.Row(i).Id != uint32_t(store.FirstSeq() + i))
                QFAIL(qPrintable(QStringLiteral("row %1 holds id %2").arg(i).arg(store.Row(i).Id)));
        // Memory follows the kept rows, never the frames seen.
        QVERIFY(store.BytesReserved() <= kept * sizeof(TRxRow) + 20 * 16384 + 1024);
        store.Clear();
        QCOMPARE(store.Count(), std::size_t(0));
        QCOMPARE(store.BytesReserved(), std::size_t(0));
        store.Append(Msg(99, 0));
        QCOMPARE(store.Row(0).Id, 99u);
    }

    void sendCellEdits_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("shown"); // edit text afterwards
        QTest::newRow("id $7ff") << int(SendColId) << " $7ff " << false << "$7FF";
        QTest::newRow("id limit stops digits") << int(SendColId) << "$FFFF" << false << "$FFF";
        QTest::newRow("id extended") << int(SendColId) << "$1FFFFFFF" << true << "$1FFFFFFF";
        QTest::newRow("dlc 12") << int(SendColDlc) << "12" << false << "12";
        QTest::newRow("dlc 100 -> 10") << int(SendColDlc) << "100" << false << "10";
        QTest::newRow("data $1ff -> 255") << int(SendColD0 + 3) << "$1ff" << false << "$FF";
        QTest::newRow("data x5 unchanged") << int(SendColD0 + 3) << "x5" << false << "$07";
        QTest::newRow("interval 70000") << int(SendColInterval) << "70000" << false << "70000";
    }
    void sendCellEdits() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, extended);
        QFETCH(QString, shown);
        TDisplaySettings settings;
        if (extended)
            settings.SetIdFormat(TIdFormat::Extended);
        TSendeNachricht row;
        row.Data[3] = 7;
        SendCellSetEditText(row, column, text, settings);
        QCOMPARE(SendCellEditText(row, column, settings), shown);
        QCOMPARE(row.Countdown, row.Interval); // an interval edit restarts the countdown
    }

    void remCycleAndSend() {
        TSendeNachricht row;
        row.Id = 0x7DF;
        row.Dlc = 12;
        for (int k = 0; k < 8; ++k)
            row.Data[k] = uint8_t(k + 1);
        row.Flags = 0x80; // unused bits are carried
        const uint8_t states[] = {2, 3, 0, 2};
        for (uint8_t expected : states) {
            ToggleRem(row);
            QCOMPARE(row.Flags & SendFlagRemMask, int(expected));
            QCOMPARE(row.Flags & 0x80, 0x80);
            const TCanFrame msg = BuildSendMessage(row, TIdFormat::Standard);
            QCOMPARE(msg.Remote(), expected >= 2);
        }
        row.Flags = 1; // "R" from a file is a data frame
        QVERIFY(!BuildSendMessage(row, TIdFormat::Standard).Remote());
        ToggleRem(row);
        QCOMPARE(row.Flags & SendFlagRemMask, 2);

        TCanFrame msg = BuildSendMessage(row, TIdFormat::Extended);
        QVERIFY(msg.Remote() && msg.Data[0] == 0); // a remote frame carries no data
        row.Flags &= uint8_t(~SendFlagRemMask);
        msg = BuildSendMessage(row, TIdFormat::Extended);
        QCOMPARE(msg.Id, 0x7DFu);
        QCOMPARE(int(msg.Dlc), 12);
        QCOMPARE(int(msg.Length), 8);
        QVERIFY(msg.Extended() && !msg.Fd());
        QCOMPARE(msg.Data[7], uint8_t(8));
        QCOMPARE(int(msg.Channel), 0);
        // A CAN FD row on another channel: its code's bytes, the bit rate switch.
        for (int k = 8; k < 24; ++k)
            row.Data[k] = uint8_t(k + 1);
        row.Channel = 2;
        row.FrameFlags = MsgFlagFd | MsgFlagBrs;
        row.Dlc = 12; // 24 bytes
        msg = BuildSendMessage(row, TIdFormat::Standard);
        QCOMPARE(int(msg.Flags), int(MsgFlagFd | MsgFlagBrs));
        QCOMPARE(int(msg.Length), 24);
        QCOMPARE(msg.Data[23], uint8_t(24));
        QCOMPARE(int(msg.Channel), 2);
        QCOMPARE(RowBytes(row), 24);
    }
};

QTEST_APPLESS_MAIN(TstTrafficLists)
#include "tst_traffic_lists.moc"
