// The application's frame record: the library's records converted in and
// out without losing a byte, a flag, the code or the channel, and the arena
// that keeps frames with their own lengths.
#include "frames/FrameArena.h"
#include "frames/LibraryRecords.h"

#include <QTest>
#include <cstring>

using namespace frames;

class TestFrameRecord : public QObject {
    Q_OBJECT

private slots:
    // An FD record in and out again: every byte, the flags, the code; a
    // classic one with a code above 8 keeps it beside its eight bytes; a
    // remote frame asks for its length and carries no data.
    void libraryRecordsRoundTrip() {
        TCanFdMsg fd{};
        fd.Id = 0x1ABCDEF;
        fd.Flags = CanMsgFd | CanMsgBrs | CanMsgEsi | CanMsgExtended | 13;
        fd.Length = 32;
        for (int i = 0; i < 32; ++i)
            fd.Data[i] = uint8_t(0xA0 + i);
        fd.TimeSec = 12;
        fd.TimeUSec = 5;
        const TCanFrame f = FrameFromFdMsg(fd, 3, 7);
        QCOMPARE(int(f.Flags), int(MsgFlagFd | MsgFlagBrs | MsgFlagEsi | MsgFlagExtended));
        QCOMPARE(int(f.Dlc), 13);
        QCOMPARE(int(f.Length), 32);
        QCOMPARE(int(f.Channel), 3);
        QCOMPARE(f.TimeUs, int64_t(12'000'012));
        TCanFdMsg back = ToCanFdMsg(f);
        back.TimeUSec -= 7; // the offset onto the one clock stays with the frame
        QCOMPARE(std::memcmp(&back, &fd, sizeof fd), 0);

        // The milliseconds as the receive windows have always had them: wrapped at 32 bits.
        const TCanMsg late{1, 0, {}, 4294967295u, 999999};
        QCOMPARE(FrameFromCanMsg(late, 0).TimeMs(), uint32_t(uint64_t(4294967295) * 1000 + 999));

        TCanMsg classic{0x7FF, 14, {1, 2, 3, 4, 5, 6, 7, 8}, 1, 2};
        const TCanFrame c = FrameFromCanMsg(classic, 0);
        QCOMPARE(int(c.Dlc), 14);
        QCOMPARE(int(c.Length), 8);
        const TCanMsg again = ToCanMsg(c);
        QCOMPARE(std::memcmp(&again, &classic, sizeof classic), 0);
        QVERIFY(SameFrame(FrameFromFdMsg(ToCanFdMsg(c), 0), c));

        const TCanMsg remote{0x100, CanMsgRemote | 4, {9, 9, 9, 9}, 0, 0};
        const TCanFrame r = FrameFromCanMsg(remote, 0);
        QCOMPARE(int(r.Length), 4);
        QCOMPARE(int(r.Data[0]), 0);
        QCOMPARE(ToCanMsg(r).Flags, uint32_t(CanMsgRemote | 4));
        QCOMPARE(ToCanFdMsg(r).Flags, uint32_t(CanMsgRemote | 4));
    }

    // Frames of every length, across many chunks, come back in order and
    // whole; an 8-byte frame takes 24 bytes, a 64-byte one 80.
    void arenaKeepsEachFramesLength() {
        TFrameArena arena;
        QVERIFY(arena.Empty());
        constexpr int Count = 200'000;
        uint8_t bytes[64];
        for (int i = 0; i < 64; ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        const auto frameAt = [&](int i) {
            const uint8_t code = uint8_t(i % 16);
            TCanFrame f =
                i % 3 ? FdFrame(uint32_t(i) & 0x7FF, false, MsgFlagBrs, LengthOfCode(code, true), bytes)
                      : ClassicFrame(uint32_t(i) & 0x1FFFFFFF, true, i % 5 == 0, code, bytes);
            f.Channel = uint8_t(i % 4);
            f.TimeUs = int64_t(i) * 48;
            if (i % 7 == 0)
                f.Flags |= MsgFlagTx;
            return f;
        };
        for (int i = 0; i < Count; ++i)
            arena.Append(frameAt(i));
        QCOMPARE(arena.Count(), std::size_t(Count));
        QCOMPARE(arena.LastTimeUs(), int64_t(Count - 1) * 48);
        int i = 0;
        TCanFrame got;
        got.Data[63] = 0xEE; // stale bytes past the length are cleared
        for (auto c = arena.Begin(); !arena.AtEnd(c); ++i) {
            QCOMPARE(arena.TimeAt(c), int64_t(i) * 48);
            QVERIFY(arena.Read(c, got));
            const TCanFrame want = frameAt(i);
            QVERIFY2(SameFrame(got, want) && got.TimeUs == want.TimeUs &&
                         std::memcmp(got.Data, want.Data, 64) == 0,
                     qPrintable(QString::number(i)));
            QCOMPARE(c.Index, std::size_t(i + 1));
        }
        QCOMPARE(i, Count);

        TFrameArena eight, sixtyFour;
        for (int k = 0; k < 100'000; ++k) {
            eight.Append(ClassicFrame(1, false, false, 8, bytes));
            sixtyFour.Append(FdFrame(1, false, 0, 64, bytes));
        }
        QVERIFY(eight.BytesHeld() < 100'000 * 24 + (2 << 20));
        QVERIFY(sixtyFour.BytesHeld() < 100'000 * 80 + (2 << 20));
    }
};

QTEST_GUILESS_MAIN(TestFrameRecord)
#include "tst_frame_record.moc"
