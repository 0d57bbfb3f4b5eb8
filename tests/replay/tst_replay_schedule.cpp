// Replay's schedule and sending driven by a test clock, and the frames a
// log gives for a replay (times, passes, filter, channels).
#include "logfiles/core/LogFile.h"
#include "replay/core/ReplaySender.h"
#include "replay/core/ReplaySource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <random>

namespace {
constexpr int64_t Us = 1000;
constexpr int64_t Ms = 1000 * Us;

// The frames of a replay, in order, handed out as a test says.
class TVectorFeed final : public TReplayFeed {
public:
    std::vector<TReplayItem> Items;
    std::size_t Pos = 0;
    const TReplayItem* Front() override { return Pos < Items.size() ? &Items[Pos] : nullptr; }
    void PopFront() override { ++Pos; }
    bool Ended() override { return Pos >= Items.size(); }
};

// Records each frame with the test clock's time when it was handed over.
class TClockedPort final : public TTransmitPort {
public:
    explicit TClockedPort(const int64_t& clock) : FClock(clock) {}
    struct TSend {
        uint32_t Id;
        int64_t At;
    };
    std::vector<TSend> Sends;
    int32_t Takes = -1; // frames it takes per call; -1: all
    int32_t Transmit(const TCanFrame* msgs, int32_t count) override {
        const int32_t taken = Takes < 0 ? count : std::min(count, Takes);
        for (int32_t i = 0; i < taken; ++i)
            Sends.push_back({msgs[i].Id, FClock});
        return taken;
    }

private:
    const int64_t& FClock;
};

// Frame n at offsetsUs[n], identifier n.
TVectorFeed Feed(const std::vector<int64_t>& offsetsUs) {
    TVectorFeed feed;
    for (std::size_t n = 0; n < offsetsUs.size(); ++n) {
        TReplayItem item;
        item.Frame = frames::ClassicFrame(uint32_t(n), false, false, 0, nullptr);
        item.OffsetUs = offsetsUs[n];
        feed.Items.push_back(item);
    }
    return feed;
}

std::vector<int64_t> EveryMs(int count) {
    std::vector<int64_t> offsets;
    for (int n = 0; n < count; ++n)
        offsets.push_back(n * 1000);
    return offsets;
}

// Runs the sender the way its thread does: to each deadline, woken late by
// wake(now). Returns false if it did not end.
template <typename Wake>
bool Drive(TReplaySender& sender, int64_t& clock, Wake wake, int64_t until = INT64_MAX) {
    for (int guard = 0; guard < 10'000'000; ++guard) {
        const TReplayStep step = sender.Step(clock);
        if (step.Kind == TReplayStep::TKind::Done)
            return true;
        if (step.Kind != TReplayStep::TKind::At)
            return false;
        if (step.Deadline > until)
            return true;
        if (step.Deadline > clock)
            clock = wake(step.Deadline);
    }
    return false;
}
} // namespace

class TstReplaySchedule : public QObject {
    Q_OBJECT
private slots:
    void noDriftOver100000Frames_data() {
        QTest::addColumn<double>("speed");
        QTest::newRow("x1") << 1.0;
        QTest::newRow("x0.1") << 0.1;
        QTest::newRow("x10") << 10.0;
    }
    void noDriftOver100000Frames() {
        // Irregular gaps as a real log has them; every wake-up up to 0.9 ms
        // late. Each frame goes at its own deadline from the start, so the
        // error stays that of one wake-up (relative sleeps would add them).
        QFETCH(double, speed);
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> gap(0, 2000), late(0, 900 * Us);
        std::vector<int64_t> offsets;
        int64_t t = 0;
        for (int n = 0; n < 100000; ++n)
            offsets.push_back(t += gap(random));
        TVectorFeed feed = Feed(offsets);
        int64_t clock = 3 * Ms;
        TClockedPort port(clock);
        TReplaySender sender(port, feed);
        const int64_t start = clock;
        sender.Start(start, speed);
        QVERIFY(Drive(sender, clock, [&](int64_t deadline) { return deadline + late(random); }));
        QCOMPARE(port.Sends.size(), offsets.size());
        int64_t worst = 0;
        for (std::size_t n = 0; n < offsets.size(); ++n) {
            QCOMPARE(port.Sends[n].Id, uint32_t(n)); // in order, each once
            const int64_t due = start + std::llround(double(offsets[n]) * 1000.0 / speed);
            const int64_t error = port.Sends[n].At - due;
            QVERIFY2(error >= 0, "never early");
            worst = std::max(worst, error);
        }
        QVERIFY(worst <= 900 * Us);
        QCOMPARE(sender.LateSends(), 0u);
        QCOMPARE(sender.Sent(), uint64_t(offsets.size()));
    }

    void aLateFrameGoesOnce_data() {
        QTest::addColumn<int64_t>("stall");
        QTest::addColumn<int>("atOnce");    // frames sent when the stall ends
        QTest::addColumn<uint64_t>("late"); // more than 1 ms behind
        QTest::addColumn<int64_t>("shift"); // of the frames after it
        // A short stall: what fell due goes at once, the rest keep their time.
        QTest::newRow("5 ms") << 5 * Ms << 6 << uint64_t(4) << int64_t(0);
        // A long one is not made up in a burst: one frame late, the rest
        // follow it with the log's spacing.
        QTest::newRow("1 s") << 1000 * Ms << 1 << uint64_t(1) << 1000 * Ms;
    }
    void aLateFrameGoesOnce() {
        QFETCH(int64_t, stall);
        QFETCH(int, atOnce);
        QFETCH(uint64_t, late);
        QFETCH(int64_t, shift);
        TVectorFeed feed = Feed(EveryMs(200));
        int64_t clock = 0;
        TClockedPort port(clock);
        TReplaySender sender(port, feed);
        sender.Start(0, 1.0);
        QVERIFY(Drive(sender, clock,
                      [&](int64_t deadline) { return deadline == 50 * Ms ? deadline + stall : deadline; }));
        QCOMPARE(port.Sends.size(), std::size_t(200));
        for (std::size_t n = 0; n < 200; ++n)
            QCOMPARE(port.Sends[n].Id, uint32_t(n));
        const int64_t end = 50 * Ms + stall;
        QCOMPARE(int(std::count_if(port.Sends.begin(), port.Sends.end(),
                                   [&](const auto& s) { return s.At == end; })),
                 atOnce);
        QCOMPARE(sender.LateSends(), late);
        QCOMPARE(port.Sends[49].At, 49 * Ms);
        QCOMPARE(port.Sends[60].At, 60 * Ms + shift);
        QCOMPARE(port.Sends[199].At, 199 * Ms + shift);
    }

    void pauseResumeAndSpeed() {
        TVectorFeed feed = Feed(EveryMs(100));
        for (auto& item : feed.Items)
            item.OffsetUs *= 10; // every 10 ms
        int64_t clock = 0;
        TClockedPort port(clock);
        TReplaySender sender(port, feed);
        sender.Start(0, 1.0);
        const auto onTime = [](int64_t deadline) { return deadline; };
        QVERIFY(Drive(sender, clock, onTime, 200 * Ms));
        QCOMPARE(port.Sends.size(), std::size_t(21)); // 0..200 ms
        clock = 205 * Ms;
        sender.Pause(clock);
        clock = 3205 * Ms; // paused for 3 s: nothing goes
        QCOMPARE(int(sender.Step(clock).Kind), int(TReplayStep::TKind::Paused));
        QCOMPARE(port.Sends.size(), std::size_t(21));
        QCOMPARE(sender.Schedule().PositionUs(clock), 205 * 1000);
        sender.Resume(clock);
        QVERIFY(Drive(sender, clock, onTime, 3400 * Ms));
        QCOMPARE(port.Sends[21].At, 3210 * Ms); // the log's spacing on from where it paused
        QCOMPARE(port.Sends.back().At, 3400 * Ms);
        // Twice as fast from 3403 ms (the log at 403 ms) on.
        clock = 3403 * Ms;
        sender.SetSpeed(2.0, clock);
        QVERIFY(Drive(sender, clock, onTime));
        QCOMPARE(port.Sends[41].At, 3403 * Ms + 3500 * Us);
        QCOMPARE(port.Sends[42].At, 3403 * Ms + 8500 * Us);
        QCOMPARE(port.Sends.size(), std::size_t(100));
        QCOMPARE(sender.LateSends(), 0u);
    }

    void asFastAsTheAdapterTakes() {
        TVectorFeed feed = Feed(EveryMs(1000));
        int64_t clock = 0;
        TClockedPort port(clock);
        TReplaySender sender(port, feed);
        sender.Start(0, TReplaySchedule::Unpaced);
        int steps = 0;
        while (sender.Step(clock).Kind != TReplayStep::TKind::Done)
            ++steps;
        QCOMPARE(port.Sends.size(), std::size_t(1000));
        QCOMPARE(steps, (1000 + TReplaySender::MaxBatch - 1) / TReplaySender::MaxBatch);
        QCOMPARE(sender.LateSends(), 0u);
    }

    void refusedFramesGoLaterInOrder() {
        // An adapter whose queue is full takes 2 frames a call, then none
        // for a while (not connected), then all.
        TVectorFeed feed = Feed(EveryMs(40));
        int64_t clock = 0;
        TClockedPort port(clock);
        TReplaySender sender(port, feed);
        sender.Start(0, 1.0);
        port.Takes = 0;
        QVERIFY(Drive(
            sender, clock, [](int64_t d) { return d; }, 150 * Ms));
        QVERIFY(port.Sends.empty());
        QVERIFY(sender.AdapterRefuses(clock));
        port.Takes = 2;
        QVERIFY(Drive(
            sender, clock, [](int64_t d) { return d; }, 151 * Ms));
        port.Takes = -1;
        QVERIFY(Drive(sender, clock, [](int64_t d) { return d; }));
        QVERIFY(!sender.AdapterRefuses(clock));
        QCOMPARE(port.Sends.size(), std::size_t(40));
        for (std::size_t n = 0; n < 40; ++n)
            QCOMPARE(port.Sends[n].Id, uint32_t(n));
        // 150 ms behind: the schedule moved on rather than sending every
        // frame due meanwhile at once; at most what fell due within
        // MaxCatchUpNs goes together.
        std::map<int64_t, int> together;
        for (const auto& s : port.Sends)
            ++together[s.At];
        for (const auto& [at, n] : together)
            QVERIFY(n <= int(TReplaySchedule::MaxCatchUpNs / Ms) + 1);
        QVERIFY(port.Sends[39].At - port.Sends[0].At >= 39 * Ms - TReplaySchedule::MaxCatchUpNs);
        QVERIFY(sender.LateSends() >= 1);
    }

    void frames_data() {
        // "time ms:log channel:id ..." -> "offset ms:channel:id ..."
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("fromMs");
        QTest::addColumn<int>("toMs");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("map"); // "log:target ..." (target -1: none); empty: as numbered
        QTest::addColumn<QString>("sent");
        const QString log = "0:0:100 10:0:200 20:1:300 30:0:400";
        QTest::newRow("whole") << log << -1 << -1 << 1 << ""
                               << ""
                               << "0:0:100 10:0:200 20:1:300 30:0:400";
        // The next pass one average gap after the last frame: the log's rhythm.
        QTest::newRow("three rounds") << "0:0:1 10:0:2 20:0:3" << -1 << -1 << 3 << ""
                                      << ""
                                      << "0:0:1 10:0:2 20:0:3 30:0:1 40:0:2 50:0:3 60:0:1 70:0:2 80:0:3";
        QTest::newRow("from, to") << log << 10 << 30 << 2 << ""
                                  << ""
                                  << "0:0:200 10:1:300 20:0:200 30:1:300";
        QTest::newRow("from") << log << 15 << -1 << 1 << ""
                              << ""
                              << "5:1:300 15:0:400";
        QTest::newRow("filter") << log << -1 << -1 << 1 << "!200, 300-400"
                                << ""
                                << "20:1:300 30:0:400";
        QTest::newRow("map") << log << -1 << -1 << 1 << ""
                             << "0:-1 1:3"
                             << "20:3:300";
        QTest::newRow("all on one") << log << -1 << -1 << 1 << ""
                                    << "0:2 1:2"
                                    << "0:2:100 10:2:200 20:2:300 30:2:400";
        // Logs joined one after another: the second goes on from the first.
        QTest::newRow("time back") << "0:0:1 2000:0:2 5:0:3 15:0:4 1990:0:5" << -1 << -1 << 1 << ""
                                   << ""
                                   << "0:0:1 2000:0:2 2000:0:3 2010:0:4 3985:0:5";
    }
    void frames() {
        QFETCH(QString, log);
        QFETCH(int, fromMs);
        QFETCH(int, toMs);
        QFETCH(int, rounds);
        QFETCH(QString, filter);
        QFETCH(QString, map);
        QFETCH(QString, sent);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.asc");
        {
            const auto writer = OpenLogWriter(path, TRxLogStyle::Exchange);
            for (const QString& f : log.split(' ')) {
                const QStringList p = f.split(':');
                TCanFrame frame = frames::ClassicFrame(p[2].toUInt(nullptr, 16), false, false, 1, nullptr);
                frame.Channel = uint8_t(p[1].toInt());
                frame.TimeUs = int64_t(p[0].toInt()) * 1000 + 1'000'000;
                QVERIFY(writer->Write(frame));
            }
            QCOMPARE(writer->Finish(), QString());
        }
        TReplaySelection selection;
        selection.FromUs = fromMs < 0 ? -1 : fromMs * 1000;
        selection.ToUs = toMs < 0 ? -1 : toMs * 1000;
        selection.Rounds = uint32_t(rounds);
        TFilterError error;
        selection.Filter = TFrameFilter::Compile(filter, nullptr, error);
        QVERIFY(error.Ok());
        if (!map.isEmpty()) {
            selection.Map = TChannelMap::Nothing();
            for (const QString& m : map.split(' '))
                selection.Map.Set(uint8_t(m.section(':', 0, 0).toInt()), m.section(':', 1).toInt());
        }
        TReplaySource source(path, selection);
        QString openError;
        QVERIFY(source.Open(openError));
        QStringList got;
        TReplayItem item;
        while (source.Next(item))
            got << QStringLiteral("%1:%2:%3")
                       .arg(item.OffsetUs / 1000)
                       .arg(item.Frame.Channel)
                       .arg(item.Frame.Id, 0, 16);
        QCOMPARE(got.join(' '), sent);
        QVERIFY(source.Error().isEmpty());
    }

    void channelsByName() {
        // candump interfaces: "PT" by name onto channel 5, "Body" nowhere,
        // can1 by its number as the map has it.
        QTemporaryDir dir;
        const QString path = dir.filePath("named.log");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "(1.000000) PT 100#01\n(1.001000) can1 200#02\n(1.002000) Body 300#03\n(1.003000) PT 101#04\n");
        f.close();
        TReplaySelection selection;
        selection.NamedMap = {{"PT", 5}, {"Body", TChannelMap::None}};
        TReplaySource source(path, selection);
        QString error;
        QVERIFY(source.Open(error));
        QStringList got;
        TReplayItem item;
        while (source.Next(item))
            got << QStringLiteral("%1:%2").arg(item.Frame.Channel).arg(item.Frame.Id, 0, 16);
        QCOMPARE(got.join(' '), QStringLiteral("5:100 1:200 5:101"));
        QCOMPARE(source.Counts().Unmapped, 1u);
    }
};

QTEST_GUILESS_MAIN(TstReplaySchedule)
#include "tst_replay_schedule.moc"
