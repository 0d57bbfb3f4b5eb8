// A recording at a simulated full bus of four channels: frames written in
// time order into rotating files, each of which reads back on its own,
// frame for frame, by our readers and by python-can; what the buffer and
// the time order do at their edges; a disk that fills up.
#include "recording/core/Recorder.h"
#include "tests/support/PyCanDump.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

// The thread sanitizer cannot follow a fork of a threaded process: there
// python-can and the mount namespace are left out.
#if defined(__SANITIZE_THREAD__)
constexpr bool CanFork = false;
#else
constexpr bool CanFork = true;
#endif

constexpr int64_t EpochAtZero = 1'717'000'000'000'000; // a calendar time, µs
constexpr int64_t FrameUs = 115;                       // an 8-byte frame at 1 Mbit/s
constexpr int64_t StepUs = 5'000;                      // the library's batches

// The frames of source s (channels 0..3 received, 4: sent on channel 1)
// from fromUs to toUs: back to back at a full bus, each at a time no other
// frame has; remote frames on channel 0, CAN FD frames on channel 2,
// extended identifiers on channel 3.
void SourceFrames(int s, int64_t fromUs, int64_t toUs, std::vector<TCanFrame>& out) {
    const int64_t period = s == 4 ? 10'000 : FrameUs, phase = s == 4 ? 7 : s * 13;
    for (int64_t k = std::max<int64_t>(0, (fromUs - phase + period - 1) / period);; ++k) {
        const int64_t t = phase + k * period;
        if (t >= toUs)
            break;
        uint8_t data[64];
        for (int i = 0; i < 64; ++i)
            data[i] = uint8_t(k + i);
        TCanFrame f;
        if (s == 2 && k % 20 == 0)
            f = frames::FdFrame(0x300 + uint32_t(k % 8), false, MsgFlagBrs, 64, data);
        else if (s == 3)
            f = frames::ClassicFrame(0x18FF0000 + uint32_t(k % 16), true, false, 8, data);
        else
            f = frames::ClassicFrame(uint32_t(s == 4 ? 0x7E0 : 0x100 * (s + 1)) + uint32_t(k % 32), false,
                                     s == 0 && k % 50 == 0, s == 0 && k % 50 == 0 ? 2 : 8, data);
        f.Channel = uint8_t(s == 4 ? 1 : s);
        if (s == 4)
            f.Flags |= MsgFlagTx;
        f.TimeUs = t;
        out.push_back(f);
    }
}

struct TClock {
    std::atomic<int64_t> Now{0};
    TRecorder::TClock Fn() {
        return [this] { return Now.load(); };
    }
};

// Feeds spanUs of the bus the way the library hands it over: a batch of
// every source per step, channel 3's a step late (the time order puts its
// frames back in place). Returns every frame in
// time order, as the files should hold them.
std::vector<TCanFrame> FeedFullBus(TRecordBuffer& buffer, TClock& clock, int64_t spanUs, int64_t fromUs = 0) {
    std::vector<TCanFrame> all, batch, late;
    for (int64_t step = fromUs; step < fromUs + spanUs; step += StepUs) {
        // The clock runs no further ahead of the recording than a real one
        // would: it takes the frames out before the next 100 ms come.
        if ((step - fromUs) % 100'000 == 0)
            while (!buffer.Empty())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        clock.Now = step + StepUs + 500;
        for (int s = 0; s < 5; ++s) {
            batch.clear();
            SourceFrames(s, step, step + StepUs, batch);
            all.insert(all.end(), batch.begin(), batch.end());
            if (s == 3) {
                std::swap(batch, late);
                if (step + StepUs >= fromUs + spanUs) // the last one with the rest
                    buffer.Take(batch.data(), int32_t(batch.size()), 0), batch = late;
            }
            buffer.Take(batch.data(), int32_t(batch.size()), 0);
        }
    }
    std::sort(all.begin(), all.end(),
              [](const TCanFrame& a, const TCanFrame& b) { return a.TimeUs < b.TimeUs; });
    for (TCanFrame& f : all)
        f.TimeUs += EpochAtZero;
    return all;
}

std::vector<TCanFrame> ReadFrames(const QString& path, QString& error) {
    std::vector<TCanFrame> out;
    const auto reader = OpenLogReader(path);
    TLogFrame f;
    while (reader->Next(f))
        out.push_back(f.Frame);
    error = reader->Error();
    if (reader->Counts().Skipped > 0)
        error += QStringLiteral(" skipped %1").arg(reader->Counts().Skipped);
    return out;
}

// The start a BLF file's header gives, in ms since 1970.
int64_t BlfStartMs(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray h = f.read(144);
    const auto u16 = [&](int at) { return int(uint8_t(h[at])) | int(uint8_t(h[at + 1])) << 8; };
    const QDateTime t(QDate(u16(40), u16(42), u16(46)), QTime(u16(48), u16(50), u16(52), u16(54)));
    return t.toMSecsSinceEpoch();
}

QStringList RecordedFiles(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TstRecorder : public QObject {
    Q_OBJECT
private slots:
    void rotatesAtAFullBus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("rotateBytes");
        QTest::addColumn<qint64>("rotateUs");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("channels"); // a mask of channels 0..4; 0: all
        QTest::newRow("candump by size") << "bus.log" << 1'000'000ll << 0ll << 0 << "" << 0;
        QTest::newRow("asc by time") << "bus.asc" << 0ll << 700'000ll << 0 << "" << 0;
        QTest::newRow("blf by size, the newest three") << "bus.blf" << 150'000ll << 0ll << 3 << "" << 0;
        QTest::newRow("blf by time") << "bus.blf" << 0ll << 1'000'000ll << 0 << "" << 0;
        QTest::newRow("blf, two channels, a filter")
            << "bus.blf" << 0ll << 0ll << 0 << "!100-10F, !300" << 0b101;
        QTest::newRow("trc by size") << "bus.trc" << 1'000'000ll << 0ll << 0 << "" << 0;
        // A capture holds one interface, no direction: channel 1's own frames.
        QTest::newRow("pcap by time, one channel") << "bus.pcap" << 0ll << 1'000'000ll << 0 << "" << 0b1;
    }
    void rotatesAtAFullBus() {
        QFETCH(QString, name);
        QFETCH(qint64, rotateBytes);
        QFETCH(qint64, rotateUs);
        QFETCH(int, keep);
        QFETCH(QString, filter);
        QFETCH(int, channels);
        QTemporaryDir dir;
        TClock clock;
        TRecorder recorder(clock.Fn());
        TRecordOptions options;
        options.Path = dir.filePath(name);
        options.Rotation = {rotateBytes, rotateUs, keep};
        options.EpochAtZeroUs = EpochAtZero;
        TFilterError filterError;
        options.Filter = TFrameFilter::Compile(filter, nullptr, filterError);
        QVERIFY(filterError.Ok());
        if (channels != 0)
            options.Channels = std::bitset<256>(uint64_t(channels));
        QString error;
        QVERIFY2(recorder.Start(options, error), qPrintable(error));
        std::vector<TCanFrame> expected = FeedFullBus(*recorder.Buffer(), clock, 3'000'000);
        QCOMPARE(recorder.Stop(), QString());

        const std::size_t fed = expected.size();
        std::erase_if(expected, [&](const TCanFrame& f) {
            return !options.Channels.test(f.Channel) || !options.Filter.Pass(f);
        });
        const TRecordStatus status = recorder.Status();
        QCOMPARE(status.Written, uint64_t(expected.size()));
        QCOMPARE(status.NotRecorded, uint64_t(0));
        if (!filter.isEmpty())
            QVERIFY(status.Filtered > 0 && status.Filtered + expected.size() < fed);

        const QStringList files = RecordedFiles(dir);
        const bool rotating = rotateBytes > 0 || rotateUs > 0;
        if (!rotating)
            QCOMPARE(files, QStringList{name});
        else
            QVERIFY2(files.size() >= 3, qPrintable(files.join(' ')));
        if (keep > 0) {
            QCOMPARE(files.size(), keep);
            QVERIFY(status.Files > keep);
        }
        // Each file on its own, in the order of its number, the frames that
        // follow those of the one before.
        std::size_t at = keep > 0 ? std::size_t(-1) : 0;
        const bool asc = name.endsWith(QLatin1String(".asc")), blf = name.endsWith(QLatin1String(".blf"));
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString path = dir.filePath(files[i]);
            if (rotating)
                QCOMPARE(files[i],
                         QFileInfo(name).completeBaseName() +
                             QStringLiteral("_%1.").arg(i + 1 + (keep > 0 ? status.Files - keep : 0), 4, 10,
                                                        QLatin1Char('0')) +
                             QFileInfo(name).suffix());
            QString readError;
            const std::vector<TCanFrame> got = ReadFrames(path, readError);
            QVERIFY2(readError.isEmpty(), qPrintable(files[i] + ": " + readError));
            QVERIFY(!got.empty());
            if (at == std::size_t(-1)) { // the files kept begin somewhere
                const auto first = std::find_if(expected.begin(), expected.end(), [&](const TCanFrame& f) {
                    return f.TimeUs == got.front().TimeUs;
                });
                QVERIFY(first != expected.end());
                at = std::size_t(first - expected.begin());
            }
            QVERIFY(at + got.size() <= expected.size());
            for (std::size_t k = 0; k < got.size(); ++k) {
                const TCanFrame& want = expected[at + k];
                if (!frames::SameFrame(got[k], want) || got[k].TimeUs != want.TimeUs)
                    QFAIL(qPrintable(QStringLiteral("%1: frame %2 (id %3 at %4) read as id %5 at %6")
                                         .arg(files[i])
                                         .arg(k)
                                         .arg(want.Id, 0, 16)
                                         .arg(want.TimeUs)
                                         .arg(got[k].Id, 0, 16)
                                         .arg(got[k].TimeUs)));
            }
            // The file starts with its first frame; the rotation's limits.
            if (blf)
                QCOMPARE(BlfStartMs(path), got.front().TimeUs / 1000);
            const int64_t size = QFileInfo(path).size();
            if (rotateBytes > 0 && i + 1 < files.size())
                QVERIFY2(size >= rotateBytes && size < rotateBytes + 128 * 1024,
                         qPrintable(QString::number(size)));
            if (rotateUs > 0) {
                QVERIFY(got.back().TimeUs - got.front().TimeUs < rotateUs);
                if (at + got.size() < expected.size())
                    QVERIFY(expected[at + got.size()].TimeUs - got.front().TimeUs >= rotateUs);
            }
            // python-can reads every file alone, as we do (its TRC reader
            // takes data frames only: tst_trc_pcap has ours read by it).
            if (CanFork && (asc || blf)) {
                const QStringList py = PyCanDump(path);
                QCOMPARE(py.size(), qsizetype(got.size()));
                for (qsizetype k = 0; k < py.size(); k += 97) // a sample of lines, every kind among them
                    QCOMPARE(py[k], PyCanLine(got[std::size_t(k)],
                                              got[std::size_t(k)].TimeUs - got.front().TimeUs, asc));
                QCOMPARE(py.back(), PyCanLine(got.back(), got.back().TimeUs - got.front().TimeUs, asc));
            }
            at += got.size();
        }
        QCOMPARE(at, expected.size());
    }

    // A buffer too small for what comes at once: what does not fit is
    // counted per channel and said once; what fit is written whole and in
    // order, classic and CAN FD frames alike, however often the ring wraps.
    void fullBufferCountsAndTellsOnce() {
        QTemporaryDir dir;
        TClock clock;
        TRecorder recorder(clock.Fn(), 4096);
        int told = 0;
        connect(
            &recorder, &TRecorder::NotRecordedBegan, this, [&] { ++told; }, Qt::QueuedConnection);
        TRecordOptions options;
        options.Path = dir.filePath(QStringLiteral("small.log"));
        options.EpochAtZeroUs = EpochAtZero;
        QString error;
        QVERIFY(recorder.Start(options, error));
        std::vector<TCanFrame> pushed;
        for (int batch = 0; batch < 300; ++batch) {
            std::vector<TCanFrame> frames;
            for (int s : {0, 2})
                SourceFrames(s, batch * 1000, batch * 1000 + 1000, frames);
            pushed.insert(pushed.end(), frames.begin(), frames.end());
            clock.Now = batch * 1000 + 1000;
            recorder.Buffer()->Take(frames.data(), int32_t(frames.size()), 0);
            if (batch % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(15)); // the ring empties now and then
        }
        QCOMPARE(recorder.Stop(), QString());
        std::stable_sort(pushed.begin(), pushed.end(),
                         [](const TCanFrame& a, const TCanFrame& b) { return a.TimeUs < b.TimeUs; });
        const TRecordStatus status = recorder.Status();
        const auto lost = recorder.NotRecordedPerChannel();
        QVERIFY(status.NotRecorded > 0 && status.Written > 500);
        QCOMPARE(status.Written + status.NotRecorded, uint64_t(pushed.size()));
        QCOMPARE(lost[0] + lost[2], status.NotRecorded);
        QVERIFY(lost[0] > 0 && lost[2] > 0);
        QTRY_COMPARE(told, 1);

        QString readError;
        const std::vector<TCanFrame> got = ReadFrames(options.Path, readError);
        QCOMPARE(readError, QString());
        QCOMPARE(uint64_t(got.size()), status.Written);
        std::size_t at = 0;
        for (const TCanFrame& f : got) { // in order, a frame skipped now and then
            while (at < pushed.size() && pushed[at].TimeUs + EpochAtZero != f.TimeUs)
                ++at;
            QVERIFY(at < pushed.size());
            QVERIFY(frames::SameFrame(f, pushed[at]));
        }
    }

    // A disk that fills up stops the recording with the system's reason;
    // the file reads to its end, up to the last whole container or line.
    // In a mount namespace of its own with a small file system (skipped
    // where none can be made): the test runs itself there.
    void diskFillsUp() {
        const QString inside = qEnvironmentVariable("QUARVEL_SMALL_DISK");
        if (!CanFork)
            QSKIP("not under the thread sanitizer");
        if (inside.isEmpty()) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("d=$(mktemp -d) && mount -t tmpfs -o size=256k none $d || exit 99; "
                                    "QUARVEL_SMALL_DISK=$d exec \"$0\" diskFillsUp"),
                     QCoreApplication::applicationFilePath()});
            if (!p.waitForFinished(120000) || p.exitCode() == 99)
                QSKIP("no mount namespace here");
            QVERIFY2(p.exitCode() == 0, p.readAll().constData());
            return;
        }
        for (const QString& name :
             {QStringLiteral("full.blf"), QStringLiteral("full.log"), QStringLiteral("full.asc")}) {
            const QString path = QDir(inside).filePath(name);
            TClock clock;
            TRecorder recorder(clock.Fn());
            QString stopped;
            connect(
                &recorder, &TRecorder::StoppedByError, this, [&](const QString& m) { stopped = m; },
                Qt::QueuedConnection);
            TRecordOptions options;
            options.Path = path;
            options.EpochAtZeroUs = EpochAtZero;
            QString error;
            QVERIFY(recorder.Start(options, error));
            std::vector<TCanFrame> expected;
            for (int64_t from = 0; recorder.Running() && from < 60'000'000; from += 100'000) {
                const std::vector<TCanFrame> more = FeedFullBus(*recorder.Buffer(), clock, 100'000, from);
                expected.insert(expected.end(), more.begin(), more.end());
                clock.Now = from + 1'200'000; // flushed once a second
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            QTRY_VERIFY(!stopped.isEmpty());
            QVERIFY2(stopped.contains(QStringLiteral("Kein Speicherplatz mehr auf dem Gerät")) &&
                         stopped.contains(path),
                     qPrintable(stopped));
            QCOMPARE(recorder.Stop(), stopped);
            QCOMPARE(recorder.Status().Error, stopped);
            QString readError;
            const std::vector<TCanFrame> got = ReadFrames(path, readError);
            QVERIFY2(readError.isEmpty(), qPrintable(name + ": " + readError));
            QVERIFY2(got.size() > 1000 && got.size() < expected.size(), qPrintable(name));
            for (std::size_t k = 0; k < got.size(); ++k)
                QVERIFY(frames::SameFrame(got[k], expected[k]) && got[k].TimeUs == expected[k].TimeUs);
            if (!name.endsWith(QLatin1String(".log")))
                QCOMPARE(PyCanDump(path).size(), qsizetype(got.size()));
            QFile::remove(path);
        }
    }
};

QTEST_GUILESS_MAIN(TstRecorder)
#include "tst_recorder.moc"
