// Log playback as fast as possible through the whole application: the real
// main window (offscreen unless QT_QPA_PLATFORM says otherwise) with an
// "ID Liste" receive list and the four instruments on one identifier of a
// recorded vehicle log, repeated to the wanted length. Prints how fast the
// log is read, how many frames per second the playback carries through
// every window, the CPU time, and beside them the frame rates of a full
// 1 Mbit/s bus (what bench_fullbus keeps the application under).
//
// Usage: bench_playback [copies of the log, default 50] [log, default camaro-engineon.log]

#include "app/ChildWindowRegistry.h"
#include "app/EmpfangPrototyp.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/UserDialogs.h"
#include "app/Wiedergabe.h"
#include "app/core/BusLoad.h"
#include "app/core/FTDI.h"
#include "app/core/TrafficLog.h"
#include "bench/support/Headless.h"
#include "instruments/InstrumentWindows.h"
#include "instruments/Oszillogramm.h"
#include "tests/support/FakeAdapters.h"
#include "traffic/Empfang.h"
#include "traffic/TrafficWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr uint32_t InstrumentId = 0x0C9;

// User plus system time of the whole process, all threads included. The value is a running total,
// so callers subtract an earlier reading.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Answers the open dialog with the prepared log.
class TBenchDialogs : public TUserDialogs {
public:
    QString Log;
    // Printing instead of opening a box keeps the run from waiting for a user.
    void ShowError(QWidget*, const QString& text) override {
        std::printf("error box: %s\n", qPrintable(text));
    }
    void ShowInfo(QWidget*, const QString&) override {}
    QString GetOpenFileName(QWidget*, const TFileDialogRequest&) override { return Log; }
    QString GetSaveFileName(QWidget*, const TFileDialogRequest&) override { return QString(); }
    int RunDialog(QDialog&) override { return QDialog::Rejected; }
    // Runs the work on the calling thread before returning and answers true to every progress
    // report. The result is true whatever the work did.
    bool RunWithProgress(QWidget*, const QString&,
                         const std::function<void(const TProgress&)>& work) override {
        work([](int64_t, int64_t) { return true; });
        return true;
    }
};

// The log repeated copies times, each copy after the previous one.
QString RepeatLog(const QString& source, int copies, const QString& dir, qint64& frames) {
    const TTrafficLog log = ReadTrafficLog(source);
    if (!log.Error.isEmpty() || log.Frames.Empty())
        qFatal("cannot read %s", qPrintable(source));
    const QString path = dir + QStringLiteral("/repeated.log");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const int64_t span = log.Frames.LastTimeUs() + 1000;
    QByteArray block;
    frames = 0;
    for (int c = 0; c < copies; ++c)
        log.Frames.ForEach([&](const TCanFrame& m) {
            const int64_t t = m.TimeUs + c * span;
            QByteArray line = CandumpLineOf(0, m.Id, m.Flags, m.Dlc, m.Data);
            // Microsecond stamps: CandumpLineOf writes milliseconds.
            char stamp[40];
            const int n = std::snprintf(stamp, sizeof stamp, "(%lld.%06lld)", (long long)(t / 1'000'000),
                                        (long long)(t % 1'000'000));
            line.replace(0, line.indexOf(')') + 1, QByteArray(stamp, n));
            block += line;
            block += '\n';
            ++frames;
            if (block.size() > (1 << 20)) {
                out.write(block);
                block.clear();
            }
        });
    out.write(block);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    // atoi gives 0 for text that is no number, which is raised to one copy so that the log is
    // never empty.
    const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const QString source = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QStringLiteral(QUARVEL_TRAFFIC_DIR "/camaro-engineon.log");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qint64 frames = 0;
    TBenchDialogs dialogs;
    dialogs.Log = RepeatLog(source, copies, dir.path(), frames);

    const QString settings = dir.filePath(QStringLiteral("bench.ini"));
    {
        // The inner scope closes the file, so its contents are on disk before the form is given
        // the path.
        QFile f(settings);
        f.open(QIODevice::WriteOnly);
        f.write("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n");
    }
    TChildWindowRegistry registry;
    RegisterProtokollWindow(registry);
    RegisterTrafficWindows(registry);
    RegisterInstrumentWindows(registry);
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile = settings;
    // Nothing creates this file in the fresh temporary directory, so there is no library to load.
    setup.LibraryPath = dir.filePath(QStringLiteral("no-library.so"));
    setup.Adapters = std::make_unique<TFakeAdapters>(); // none attached
    setup.Dialogs = &dialogs;
    TMainForm form(std::move(setup));
    form.resize(1400, 950);
    form.show();

    auto* idList = static_cast<TEmpfangForm*>(form.OpenChildWindow(QStringLiteral("TEmpfangForm")));
    idList->move(0, 0);
    idList->ZeitverhaltenCheck()->setChecked(true);
    const char* instruments[] = {"TAnalogInstrumentForm", "TOszillogrammForm", "TWertAnzeigeForm",
                                 "TBitIndikatorForm"};
    const QPoint places[] = {{570, 0}, {840, 0}, {840, 180}, {1090, 180}};
    for (int i = 0; i < 4; ++i) {
        auto* w = static_cast<TEmpfangPrototypForm*>(form.OpenChildWindow(QLatin1String(instruments[i])));
        // The term joins two bytes, high byte first: d1 = 0x12 and d2 = 0x34 give 0x1234 = 4660.
        // Its largest value, 255*256+255 = 65535, is the MaxWert set below.
        w->LoadState({QStringLiteral("Name=%1").arg(QLatin1String(instruments[i])),
                      QStringLiteral("NachrichtenID=%1").arg(InstrumentId), QStringLiteral("Term=d1*256+d2"),
                      QStringLiteral("MinWert=0"), QStringLiteral("MaxWert=65535"),
                      QStringLiteral("LED0=Bit 0;$000000FF;1;0"),
                      QStringLiteral("LED1=Bit 7;$0000FF00;2;7")});
        w->move(places[i]);
        // The cast yields null for the other three window types, so only the oscillogram is
        // switched on.
        if (auto* osc = qobject_cast<TOszillogrammForm*>(w))
            osc->AktivChecker->setChecked(true);
    }
    // Events from opening and placing the windows are handled here, before the clock starts.
    app.processEvents();

    QElapsedTimer clock;
    clock.start();
    double cpu0 = CpuSeconds();
    form.actLogAbspielenExecute();
    TWiedergabeForm* player = form.PlaybackWindow();
    player->Pause(); // reading ends in playback at x1; the measured run is the fastest
    // WaitForMoreEvents lets the thread sleep while nothing is pending, so waiting adds little to
    // the CPU time reported for reading.
    while (player->Loading())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    player->Pause();
    const double readSeconds = clock.nsecsElapsed() / 1e9;
    const double readCpu = CpuSeconds() - cpu0;

    player->SetSpeed(TLogPlayback::Fastest);
    // The form's counter keeps running, so the frames of the measured playback are the difference
    // from this value. Clock and CPU time restart here too, which leaves reading out of the
    // result.
    const int32_t rx0 = form.RxCount();
    clock.restart();
    cpu0 = CpuSeconds();
    player->Play();
    // Unlike the loop above, this one does not sleep when the queue is empty. Its polling is
    // therefore part of the CPU time reported for playback.
    while (player->Playback().Playing())
        app.processEvents(QEventLoop::AllEvents, 50);
    const double playSeconds = clock.nsecsElapsed() / 1e9;
    const double playCpu = CpuSeconds() - cpu0;
    const int32_t delivered = form.RxCount() - rx0;

    // One Mbit/s is 1e6 bits per second, so dividing by the bits of a frame gives frames per
    // second: a frame of 50 bits would give 20000.
    const double fullBus0 = 1e6 / CanFrameBits(false, false, 0);
    const double fullBus8 = 1e6 / CanFrameBits(false, false, 8);
    std::printf("log: %s x %d = %lld frames (%.1f s of bus time)\n", qPrintable(source), copies,
                (long long)frames, player->Playback().DurationUs() / 1e6);
    std::printf("reading: %.2f s, %.0f lines/s, CPU %.2f s\n", readSeconds, frames / readSeconds, readCpu);
    std::printf(
        "playback as fast as possible, 1 receive list (ID Liste, timing shown) + 4 instruments on 0x%X:\n",
        InstrumentId);
    // CPU time is divided by elapsed time, so work on several threads can exceed 100 %: 3 s of CPU
    // in 2 s prints 150 %.
    std::printf("  %d frames in %.2f s = %.0f frames/s, CPU %.0f %% of one core\n", delivered, playSeconds,
                delivered / playSeconds, 100.0 * playCpu / playSeconds);
    std::printf(
        "  full 1 Mbit/s bus: %.0f frames/s (DLC 0), %.0f frames/s (DLC 8): playback = %.1fx / %.1fx\n",
        fullBus0, fullBus8, delivered / playSeconds / fullBus0, delivered / playSeconds / fullBus8);
    std::printf("  rows in the ID list: %zu\n", idList->Count());
    return 0;
}
