// The whole application at a full 1 Mbit/s bus: the real main window
// (offscreen unless QT_QPA_PLATFORM says otherwise) with an "ID Liste", a
// "Protokoll" receive list and the four instruments on the load's
// identifier, connected to the real stand-in library whose load source
// keeps the bus full. One run per data length (0 and 8 bytes), first on a
// quiet machine, then while this program keeps two busy processes per core.
//
// Per run it prints the frames the bus carried, the frames the handler got,
// the frames lost (in the library's receive FIFO and in the driver's queue),
// the application's CPU time in % of one core, the delay from a frame's time
// stamp to the end of its handler (median, 99th percentile, maximum) and how
// long the library's callbacks held its thread.
//
// Usage: bench_fullbus [seconds per run, default 30] [busy processes per core, default 2]
//                      [data lengths, default 0,8] [filter of both receive lists, default none]
//                      [instruments: 1 with the four (default), 0 the two receive lists alone]
//                      [plot curves: a "Signalverlauf" of that many term curves on the load's
//                       identifier, one minute shown; default 0, no plot]
//                      [bus: "classic" at 1 Mbit/s (default), or a CAN FD bus "<nominal>/<data>"
//                       in kBit/s, e.g. 500/2000 or 1000/8000: FD frames with bit rate switch of
//                       the length the data length codes stand for (15: 64 bytes, 8: 8 bytes)]
//
// It also prints what the "Protokoll" list keeps: frames and bytes per frame.

#include "app/ChildWindowRegistry.h"
#include "app/EmpfangPrototyp.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/StatusPanels.h"
#include "app/core/FTDI.h"
#include "bench/support/CancelDialogs.h"
#include "brellapi/BrellSimObjects.h"
#include "filters/FilterBar.h"
#include "frames/LengthCodes.h"
#include "instruments/InstrumentWindows.h"
#include "instruments/Oszillogramm.h"
#include "plot/PlotWindows.h"
#include "tests/support/FakeAdapters.h"
#include "traffic/Empfang.h"
#include "traffic/TrafficWindows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t LoadId = 0x100;

// The stand-in library's diagnostic objects, read through its CanGet.
class LibraryFigures {
public:
    explicit LibraryFigures(const QString& path) {
        FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (FHandle)
            FGet = reinterpret_cast<decltype(FGet)>(dlsym(FHandle, "CanGet"));
    }
    ~LibraryFigures() {
        if (FHandle)
            dlclose(FHandle);
    }
    bool Ok() const { return FGet != nullptr; }
    template <typename T> T Get(uint16_t obj) const {
        T v{};
        if (FGet)
            FGet(0, obj, 0, &v, sizeof v);
        return v;
    }

private:
    void* FHandle = nullptr;
    int32_t (*FGet)(uint32_t, uint16_t, uint16_t, void*, int32_t) = nullptr;
};

// Delays in steps of 0.1 ms up to 2 s; no allocation per frame.
class DelayHistogram {
public:
    void Add(int64_t ns) {
        const int64_t bin = ns < 0 ? 0 : ns / 100'000;
        ++FBins[static_cast<std::size_t>(std::min<int64_t>(bin, Bins - 1))];
        ++FCount;
        FMaxNs = std::max(FMaxNs, ns);
    }
    double PercentileMs(double p) const {
        const uint64_t wanted = static_cast<uint64_t>(p * static_cast<double>(FCount));
        uint64_t seen = 0;
        for (std::size_t i = 0; i < Bins; ++i) {
            seen += FBins[i];
            if (seen > wanted)
                return (static_cast<double>(i) + 0.5) / 10.0;
        }
        return (Bins - 0.5) / 10.0;
    }
    double MaxMs() const { return static_cast<double>(FMaxNs) / 1e6; }
    uint64_t Count() const { return FCount; }

private:
    static constexpr std::size_t Bins = 20'000;
    std::vector<uint64_t> FBins = std::vector<uint64_t>(Bins, 0);
    uint64_t FCount = 0;
    int64_t FMaxNs = 0;
};

QString LoadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Busy processes that compete for the cores; they end with this program.
class CpuHogs {
public:
    explicit CpuHogs(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                std::atomic<unsigned long> n{0};
                for (;;)
                    n.fetch_add(1, std::memory_order_relaxed);
            }
            if (pid > 0)
                FPids.push_back(pid);
        }
    }
    ~CpuHogs() {
        for (pid_t pid : FPids)
            kill(pid, SIGKILL);
        for (pid_t pid : FPids)
            waitpid(pid, nullptr, 0);
    }
    int Count() const { return static_cast<int>(FPids.size()); }

private:
    std::vector<pid_t> FPids;
};

// Paint-and-flush passes of a window: each begins with an update request.
class PaintPasses : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        Count += event->type() == QEvent::UpdateRequest;
        return false;
    }
};

// Runs the event loop as the application would, sleeping while idle.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList InstrumentLines(const char* name, const char* term) {
    return {QStringLiteral("Name=%1").arg(QLatin1String(name)),
            QStringLiteral("NachrichtenID=%1").arg(LoadId),
            QStringLiteral("Term=%1").arg(QLatin1String(term)),
            QStringLiteral("MinWert=0"),
            QStringLiteral("MaxWert=510"),
            QStringLiteral("LED0=Bit 0;$000000FF;0;0"),
            QStringLiteral("LED1=Bit 1;$0000FF00;0;1"),
            QStringLiteral("LED2=Bit 7;$00FF0000;1;7")};
}

// The bus: classic at 1 Mbit/s, or CAN FD at a nominal and a data bit rate.
struct TBus {
    uint32_t NominalKbits = 1000;
    uint32_t DataKbits = 0; // 0: classic
};

void Run(const QString& libraryPath, const QString& dir, int dlc, double seconds, int hogsPerCore,
         const QString& filter, bool withInstruments, int plotCurves, const TBus& bus) {
    const QString cfg = dir + QStringLiteral("/brellapi.ini");
    {
        QFile f(cfg);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[Adapter1]\nSerial=LOAD1\nSource=load\nLoadId=0x%1\nLoadDlc=%2\n")
                    .arg(LoadId, 0, 16)
                    .arg(dlc)
                    .toLatin1());
        if (bus.DataKbits > 0)
            f.write(QStringLiteral("LoadFd=1\nLoadBrs=1\nDataBitRate=%1\n").arg(bus.DataKbits).toLatin1());
    }
    const QString settings = dir + QStringLiteral("/bench.ini");
    {
        QFile f(settings);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=%1\r\nListenOnly=1\r\n")
                    .arg(bus.NominalKbits == 500 ? 6 : 8)
                    .toLatin1());
        if (bus.DataKbits > 0)
            f.write(QStringLiteral("Datenrate=%1\r\n").arg(bus.DataKbits).toLatin1());
    }
    TChildWindowRegistry registry;
    RegisterProtokollWindow(registry);
    RegisterTrafficWindows(registry);
    RegisterInstrumentWindows(registry);
    RegisterPlotWindows(registry);
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile = settings;
    setup.LibraryPath = libraryPath;
    auto adapters = std::make_unique<TFakeAdapters>();
    adapters->Devices = {{QStringLiteral("LOAD1"), QStringLiteral("Last")}};
    setup.Adapters = std::move(adapters);
    TCancelDialogs dialogs;
    setup.Dialogs = &dialogs;
    TMainForm form(std::move(setup));
    form.resize(1400, 950);
    form.show();
    form.BrellCAN().SetCfgFile(cfg);

    auto* idList = static_cast<TEmpfangForm*>(form.OpenChildWindow(QStringLiteral("TEmpfangForm")));
    auto* protocolList = static_cast<TEmpfangForm*>(form.OpenChildWindow(QStringLiteral("TEmpfangForm")));
    protocolList->ProtokollRadio()->click();
    for (TEmpfangForm* list : {idList, protocolList}) {
        list->FilterBar()->Apply(filter);
        if (!list->FilterBar()->Error().Ok()) {
            std::printf("filter: %s\n", qPrintable(list->FilterBar()->Error().ToString()));
            return;
        }
    }
    idList->move(0, 0);
    protocolList->move(0, 330);
    const char* instruments[] = {"TAnalogInstrumentForm", "TOszillogrammForm", "TWertAnzeigeForm",
                                 "TBitIndikatorForm"};
    // Side by side, nothing covered, so every window paints.
    const QPoint places[] = {{570, 0}, {840, 0}, {840, 180}, {1090, 180}};
    for (int i = 0; i < (withInstruments ? 4 : 0); ++i) {
        auto* w = static_cast<TEmpfangPrototypForm*>(form.OpenChildWindow(QLatin1String(instruments[i])));
        w->LoadState(InstrumentLines(instruments[i], "d0 + d1"));
        w->move(places[i]);
        if (auto* osc = qobject_cast<TOszillogrammForm*>(w))
            osc->AktivChecker->setChecked(true); // it starts switched off
    }
    if (plotCurves > 0) {
        // As the soak run has it: every curve a data byte of the load's frames.
        QStringList lines = {QStringLiteral("Zeitfenster=60000"),
                             QStringLiteral("Kurven=%1").arg(plotCurves)};
        for (int i = 0; i < plotCurves; ++i)
            lines << QStringLiteral("Kurve%1Quelle=Term").arg(i)
                  << QStringLiteral("Kurve%1Name=Byte %1").arg(i)
                  << QStringLiteral("Kurve%1CanID=%2").arg(i).arg(LoadId)
                  << QStringLiteral("Kurve%1Term=d%2").arg(i).arg(i % 8);
        auto* plot =
            static_cast<TEmpfangPrototypForm*>(form.OpenChildWindow(QStringLiteral("TSignalverlaufForm")));
        plot->LoadState(lines);
        plot->setGeometry(0, 660, 1280, 280);
    }

    // Stamps are measured from the adapter's opening; the handler's end is
    // seen by a slot connected after the main window's.
    DelayHistogram delays;
    int64_t openedAtNs = 0;
    bool measuring = false;
    QObject::connect(&form.BrellCAN(), &TBrellCAN::OnCanRxDEvent, &form,
                     [&](uint32_t, const TCanFrame* msg, int32_t count) {
                         if (!measuring)
                             return;
                         const int64_t now = SteadyNs();
                         for (int32_t i = 0; i < count; ++i)
                             delays.Add(now - (openedAtNs + msg[i].TimeUs * 1000));
                     });

    form.FActVerbinden->trigger();
    if (!form.Connected()) {
        std::printf("could not connect: %s\n", qPrintable(form.BrellCAN().LoadErrorText()));
        return;
    }
    LibraryFigures lib(libraryPath);
    openedAtNs = static_cast<int64_t>(lib.Get<uint64_t>(BRELLSIM_OBJ_OPENED_AT_NS));

    std::unique_ptr<CpuHogs> hogs;
    if (hogsPerCore > 0)
        hogs = std::make_unique<CpuHogs>(hogsPerCore * static_cast<int>(std::thread::hardware_concurrency()));
    Wait(1000); // the windows settle, the hogs get going

    // Each time the GUI thread goes to sleep, a wake-up ends it.
    int wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &form,
                     [&] { wakeUps += measuring; });
    PaintPasses passes;
    form.installEventFilter(&passes);

    measuring = true;
    const double cpu0 = CpuSeconds();
    const int64_t wall0 = SteadyNs();
    Wait(static_cast<int>(seconds * 1000));
    const double cpu = CpuSeconds() - cpu0;
    const double wall = static_cast<double>(SteadyNs() - wall0) / 1e9;
    measuring = false;
    const int passCount = passes.Count;
    hogs.reset();

    // Close the adapter, let everything queued arrive, then count.
    form.DisconnectAdapter();
    for (int i = 0; i < 100 && form.BrellCAN().EventsPending(); ++i)
        Wait(100);
    Wait(200);
    const uint32_t onBus = lib.Get<uint32_t>(BRELLSIM_OBJ_BUS_FRAMES);
    const uint32_t fifoLost = lib.Get<uint32_t>(BRELL_OBJ_RX_FIFO_LOST);
    const uint32_t maxCallbackUs = lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACK_MAX_US);
    const uint32_t slowCallbacks = lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACKS_OVER_1MS);
    const uint32_t maxCallbackCpuUs = lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACK_MAX_CPU_US);
    const TRxLoss loss = form.BrellCAN().RxLoss();
    const int64_t delivered = form.RxCount();
    form.RefreshCounters();
    form.BrellCAN().StopDriver();

    const int hogCount = hogsPerCore * static_cast<int>(std::thread::hardware_concurrency());
    if (bus.DataKbits > 0)
        std::printf("CAN FD %u / %u kBit/s, %d bytes with bit rate switch, ", bus.NominalKbits, bus.DataKbits,
                    frames::LengthOfCode(uint8_t(dlc), true));
    std::printf("DLC %d, %s (load average %s):\n", dlc,
                hogCount > 0 ? qPrintable(QStringLiteral("%1 busy processes").arg(hogCount)) : "quiet",
                qPrintable(LoadAverage()));
    std::printf("  bus carried %u frames, handler got %lld, lost %llu (library FIFO %u, driver queue %llu), "
                "unaccounted %lld\n",
                onBus, static_cast<long long>(delivered),
                static_cast<unsigned long long>(fifoLost + loss.QueueFrames), fifoLost,
                static_cast<unsigned long long>(loss.QueueFrames),
                static_cast<long long>(onBus) - delivered - fifoLost -
                    static_cast<long long>(loss.QueueFrames));
    std::printf("  status bar: \"%s\", lost %llu\n", qPrintable(form.StatusPanels()->PanelText(1)),
                static_cast<unsigned long long>(form.LostCount()));
    if (!filter.isEmpty())
        std::printf(
            "  filter \"%s\": kept %zu rows in the Protokoll, held back %llu there and %llu in the ID "
            "Liste\n",
            qPrintable(filter), protocolList->Count(),
            static_cast<unsigned long long>(protocolList->HeldBack()),
            static_cast<unsigned long long>(idList->HeldBack()));
    const TProtokollStore& kept = protocolList->Protokoll();
    std::printf("  Protokoll: %zu frames kept, %.1f bytes per frame\n", kept.Count(),
                kept.Count() ? double(kept.BytesReserved()) / double(kept.Count()) : 0.0);
    std::printf("  CPU %.1f %% of one core over %.1f s (%.0f frames/s measured)\n", 100.0 * cpu / wall, wall,
                static_cast<double>(delays.Count()) / wall);
    std::printf("  GUI thread: %.0f wake-ups/s, main window %.1f paint passes/s\n", wakeUps / wall,
                passCount / wall);
    std::printf("  delay stamp -> handler: median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
                delays.PercentileMs(0.5), delays.PercentileMs(0.99), delays.MaxMs());
    std::printf(
        "  library callbacks: longest %.3f ms, %u longer than 1 ms; at most %.3f ms of CPU time in one\n",
        maxCallbackUs / 1000.0, slowCallbacks, maxCallbackCpuUs / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const int hogsPerCore = argc > 2 ? std::atoi(argv[2]) : 2;
    const QStringList dlcs = QString::fromLocal8Bit(argc > 3 ? argv[3] : "0,8").split(QLatin1Char(','));
    const QString filter = QString::fromLocal8Bit(argc > 4 ? argv[4] : "");
    const bool withInstruments = argc > 5 ? std::atoi(argv[5]) != 0 : true;
    const int plotCurves = argc > 6 ? std::atoi(argv[6]) : 0;
    TBus bus;
    const QString busText = QString::fromLocal8Bit(argc > 7 ? argv[7] : "classic");
    if (busText != QLatin1String("classic")) {
        bus.NominalKbits = busText.section(u'/', 0, 0).toUInt();
        bus.DataKbits = busText.section(u'/', 1, 1).toUInt();
        if ((bus.NominalKbits != 500 && bus.NominalKbits != 1000) || bus.DataKbits == 0) {
            std::printf("bus: classic, or 500/<data> or 1000/<data> in kBit/s\n");
            return 1;
        }
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString library = QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so");
    std::printf(
        "full bus at %s, load source on 0x%X, %.0f s per run, %u cores, load average %s before "
        "the runs; %s%s\n",
        bus.DataKbits
            ? qPrintable(QStringLiteral("%1 / %2 kBit/s (CAN FD)").arg(bus.NominalKbits).arg(bus.DataKbits))
            : "1 Mbit/s",
        LoadId, seconds, std::thread::hardware_concurrency(), qPrintable(LoadAverage()),
        withInstruments ? "two receive lists and four instruments" : "two receive lists alone",
        plotCurves > 0 ? qPrintable(QStringLiteral(", a plot of %1 curves").arg(plotCurves)) : "");
    for (int hogs : {0, hogsPerCore})
        for (const QString& dlc : dlcs)
            Run(library, dir.path(), dlc.toInt(), seconds, hogs, filter, withInstruments, plotCurves, bus);
    return 0;
}
