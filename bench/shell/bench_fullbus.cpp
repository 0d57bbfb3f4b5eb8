// The whole application at full buses: the real main window (offscreen
// unless QT_QPA_PLATFORM says otherwise) with an "ID Liste", a "Protokoll"
// receive list and the four instruments on the load's identifier, connected
// to the real stand-in library whose load source keeps every bus full. One
// run per bus case, first on a quiet machine, then while this program keeps
// two busy processes per core.
//
// A bus case is "[N x]DLC" for N channels (default 1) each at a full classic
// 1 Mbit/s bus of frames with that length code, or "[N x]fdDLC@NOM/DATA" for
// CAN FD frames of that length code with bit rate switch at NOM/DATA kbit/s
// (e.g. "fd15@500/2000": 64 bytes at 500 kbit/s / 2 Mbit/s, "4x8": four
// classic channels of 8-byte frames).
//
// Per run it prints the frames the buses carried, the frames the handler got,
// the frames lost (in the library's receive FIFOs and in the driver's queue),
// the application's CPU time in % of one core, the GUI thread's wake-ups, the
// delay from a frame's time stamp to the end of its handler (median, 99th
// percentile, maximum), how long the library's callbacks held its thread and
// the bytes per frame the "Protokoll" list's store holds.
//
// Usage: bench_fullbus [seconds per run, default 30] [busy processes per core, default 2]
//                      [bus cases, default 0,8] [filter of both receive lists, default none]
//                      [instruments: 1 with the four (default), 0 the two receive lists alone]
//                      [plot curves: a "Signalverlauf" of that many term curves on the load's
//                       identifier, one minute shown; default 0, no plot]
//                      [bus of the cases given by a length code alone: "classic" at 1 Mbit/s
//                       (default), or CAN FD "NOMINAL/DATA" in kBit/s, e.g. 500/2000 or 1000/8000]
//                      [1: what the GUI thread's events are per second (timers by owner, the
//                       driver's socket notifier, queued calls); default 0]

#include "app/ChildWindowRegistry.h"
#include "app/EmpfangPrototyp.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/StatusPanels.h"
#include "app/core/FTDI.h"
#include "bench/support/CancelDialogs.h"
#include "brellapi/BrellSimObjects.h"
#include "filters/FilterBar.h"
#include "frames/BitTiming.h"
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
#include <QHash>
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
    template <typename T> T Get(uint16_t obj, uint32_t index = 0) const {
        T v{};
        if (FGet)
            FGet(index, obj, 0, &v, sizeof v);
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

// What the GUI thread's event loop wakes for: timers by the class of their
// object, socket notifiers (the driver's wake-up), queued calls.
class WakeSources : public QObject {
public:
    bool Counting = false;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!Counting)
            return false;
        switch (event->type()) {
        case QEvent::Timer: {
            // A QTimer says little: name its owner.
            QObject* owner =
                qobject_cast<QTimer*>(receiver) && receiver->parent() ? receiver->parent() : receiver;
            ++FCounts[QByteArray("timer ") + owner->metaObject()->className()];
            break;
        }
        case QEvent::SockAct:
            ++FCounts["socket notifier"];
            break;
        case QEvent::MetaCall:
            ++FCounts["queued call"];
            break;
        default:
            break;
        }
        return false;
    }
    // The most frequent first.
    QString Text(double seconds) const {
        QList<QPair<int, QByteArray>> sorted;
        for (auto it = FCounts.begin(); it != FCounts.end(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList parts;
        for (const auto& [count, name] : sorted)
            parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(name)).arg(count / seconds, 0, 'f', 1);
        return parts.join(QStringLiteral(", "));
    }

private:
    QHash<QByteArray, int> FCounts;
};

// Runs the event loop as the application would, sleeping while idle.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One bus case: the channels, each on a bus of its own kept full by its load.
struct TBusCase {
    int Channels = 1;
    bool Fd = false;
    int Dlc = 8;
    uint32_t NominalKbits = 1000;
    uint32_t DataKbits = 0; // 0: classic
    bool Ok = true;

    int Length() const { return frames::LengthOfCode(uint8_t(Dlc), Fd); }
    double FramesPerSecondPerBus() const {
        const frames::TFrameShape shape{false, false, Fd, Fd, uint8_t(Length())};
        return 1e9 / double(frames::FrameTimeNs(shape, NominalKbits * 1000, DataKbits * 1000));
    }
    QString Text() const {
        QString text = Channels > 1 ? QStringLiteral("%1 channels, each ").arg(Channels) : QString();
        if (Fd)
            return text + QStringLiteral("CAN FD %1 / %2 kbit/s, %3 bytes with BRS")
                              .arg(NominalKbits)
                              .arg(DataKbits)
                              .arg(Length());
        return text + QStringLiteral("classic %1 kbit/s, DLC %2").arg(NominalKbits).arg(Dlc);
    }
};

TBusCase ParseBusCase(QString text) {
    TBusCase c;
    text = text.trimmed().toLower();
    if (const qsizetype x = text.indexOf(QLatin1Char('x')); x > 0) {
        c.Channels = text.left(x).toInt(&c.Ok);
        text = text.mid(x + 1);
        c.Ok = c.Ok && c.Channels >= 1 && c.Channels <= 16;
    }
    if (text.startsWith(QLatin1String("fd"))) {
        c.Fd = true;
        const QStringList parts = text.mid(2).split(QLatin1Char('@'));
        const QStringList rates = parts.value(1).split(QLatin1Char('/'));
        bool dlcOk = false, nominalOk = false, dataOk = false;
        c.Dlc = parts.value(0).toInt(&dlcOk);
        c.NominalKbits = rates.value(0).toUInt(&nominalOk);
        c.DataKbits = rates.value(1).toUInt(&dataOk);
        c.Ok = c.Ok && parts.size() == 2 && rates.size() == 2 && dlcOk && nominalOk && dataOk &&
               c.DataKbits >= c.NominalKbits;
    } else {
        bool dlcOk = false;
        c.Dlc = text.toInt(&dlcOk);
        c.Ok = c.Ok && dlcOk;
    }
    c.Ok = c.Ok && c.Dlc >= 0 && c.Dlc <= 15;
    return c;
}

// The settings value of a bit rate (the Parts' table, 1 Mbit/s last).
int BaudIndexOf(uint32_t kbits) {
    for (int i = 0; i < CanSpeedCount; ++i)
        if (CanSpeedKBits(TCanSpeed(i)) == kbits)
            return i;
    return -1;
}

QStringList InstrumentLines(const char* name, const QString& term) {
    return {QStringLiteral("Name=%1").arg(QLatin1String(name)),
            QStringLiteral("NachrichtenID=%1").arg(LoadId),
            QStringLiteral("Term=%1").arg(term),
            QStringLiteral("MinWert=0"),
            QStringLiteral("MaxWert=510"),
            QStringLiteral("LED0=Bit 0;$000000FF;0;0"),
            QStringLiteral("LED1=Bit 1;$0000FF00;0;1"),
            QStringLiteral("LED2=Bit 7;$00FF0000;1;7")};
}

void Run(const QString& libraryPath, const QString& dir, const TBusCase& bus, double seconds, int hogsPerCore,
         const QString& filter, bool withInstruments, int plotCurves, bool countWakeSources) {
    const QString cfg = dir + QStringLiteral("/brellapi.ini");
    {
        // One adapter per channel, each the only node of its own bus.
        QString text;
        for (int i = 1; i <= bus.Channels; ++i) {
            text += QStringLiteral("[Adapter%1]\nSerial=LOAD%1\nSource=load\nLoadId=0x%2\nLoadDlc=%3\n")
                        .arg(i)
                        .arg(LoadId, 0, 16)
                        .arg(bus.Dlc);
            if (bus.Fd)
                text += QStringLiteral("DataBitRate=%1\nLoadFd=1\nLoadBrs=1\n").arg(bus.DataKbits);
        }
        QFile f(cfg);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLatin1());
    }
    const QString settings = dir + QStringLiteral("/bench.ini");
    {
        // One classic channel: the settings file of the Parts as ever.
        const int baudIndex = BaudIndexOf(bus.NominalKbits);
        QString text = QStringLiteral("[Allgemein]\r\nLizenz=0\r\n");
        if (bus.Channels > 1)
            text += QStringLiteral("DongleSerienNr=LOAD1\r\n");
        text += QStringLiteral("[CAN]\r\nBaudIdx=%1\r\nListenOnly=1\r\n").arg(baudIndex);
        if (bus.Fd)
            text += QStringLiteral("Datenrate=%1\r\n").arg(bus.DataKbits);
        if (bus.Channels > 1) {
            text += QStringLiteral("[Kanaele]\r\nAnzahl=%1\r\nName1=CAN1\r\nAktiv1=1\r\n").arg(bus.Channels);
            for (int i = 2; i <= bus.Channels; ++i)
                text += QStringLiteral("Name%1=CAN%1\r\nDongleSerienNr%1=LOAD%1\r\nBaudIdx%1=%2\r\n"
                                       "Datenrate%1=%3\r\nListenOnly%1=1\r\nAktiv%1=1\r\n")
                            .arg(i)
                            .arg(baudIndex)
                            .arg(bus.Fd ? bus.DataKbits : 0);
        }
        QFile f(settings);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text.toLatin1());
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
    for (int i = 1; i <= bus.Channels; ++i)
        adapters->Devices.append({QStringLiteral("LOAD%1").arg(i), QStringLiteral("Last")});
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
        // A long CAN FD frame's last two bytes, past the classic eight.
        const int last = bus.Length() > 8 ? bus.Length() - 1 : 1;
        w->LoadState(InstrumentLines(instruments[i], QStringLiteral("d%1 + d%2").arg(last - 1).arg(last)));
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
    std::array<uint64_t, 17> perChannel{}; // the last: any beyond 16
    int64_t openedAtNs = 0;
    bool measuring = false;
    QObject::connect(&form.BrellCAN(), &TBrellCAN::OnCanRxDEvent, &form,
                     [&](uint32_t, const TCanFrame* msg, int32_t count) {
                         if (!measuring)
                             return;
                         const int64_t now = SteadyNs();
                         for (int32_t i = 0; i < count; ++i) {
                             delays.Add(now - (openedAtNs + msg[i].TimeUs * 1000));
                             ++perChannel[std::min<std::size_t>(msg[i].Channel, perChannel.size() - 1)];
                         }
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
    WakeSources sources;
    if (countWakeSources)
        qApp->installEventFilter(&sources);
    sources.Counting = true;

    measuring = true;
    const double cpu0 = CpuSeconds();
    const int64_t wall0 = SteadyNs();
    Wait(static_cast<int>(seconds * 1000));
    const double cpu = CpuSeconds() - cpu0;
    const double wall = static_cast<double>(SteadyNs() - wall0) / 1e9;
    measuring = false;
    sources.Counting = false;
    const int passCount = passes.Count;
    hogs.reset();

    // Close the adapter, let everything queued arrive, then count.
    form.DisconnectAdapter();
    for (int i = 0; i < 100 && form.BrellCAN().EventsPending(); ++i)
        Wait(100);
    Wait(200);
    // Each adapter is on a bus of its own: the figures add up (the longest: the most).
    uint64_t onBus = 0, fifoLost = 0, slowCallbacks = 0;
    uint32_t maxCallbackUs = 0, maxCallbackCpuUs = 0;
    for (uint32_t i = 0; i < uint32_t(bus.Channels); ++i) {
        onBus += lib.Get<uint32_t>(BRELLSIM_OBJ_BUS_FRAMES, i);
        fifoLost += lib.Get<uint32_t>(BRELL_OBJ_RX_FIFO_LOST, i);
        slowCallbacks += lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACKS_OVER_1MS, i);
        maxCallbackUs = std::max(maxCallbackUs, lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACK_MAX_US, i));
        maxCallbackCpuUs = std::max(maxCallbackCpuUs, lib.Get<uint32_t>(BRELLSIM_OBJ_CALLBACK_MAX_CPU_US, i));
    }
    const std::size_t keptRows = protocolList->Protokoll().Count();
    const double bytesPerKept =
        keptRows ? double(protocolList->Protokoll().BytesReserved()) / double(keptRows) : 0.0;
    const std::size_t idRows = idList->Count();
    const TRxLoss loss = form.BrellCAN().RxLoss();
    const int64_t delivered = form.RxCount();
    form.RefreshCounters();
    form.BrellCAN().StopDriver();

    const int hogCount = hogsPerCore * static_cast<int>(std::thread::hardware_concurrency());
    std::printf("%s, %s (load average %s):\n", qPrintable(bus.Text()),
                hogCount > 0 ? qPrintable(QStringLiteral("%1 busy processes").arg(hogCount)) : "quiet",
                qPrintable(LoadAverage()));
    std::printf(
        "  bus carried %llu frames, handler got %lld, lost %llu (library FIFO %llu, driver queue %llu), "
        "unaccounted %lld\n",
        static_cast<unsigned long long>(onBus), static_cast<long long>(delivered),
        static_cast<unsigned long long>(fifoLost + loss.QueueFrames),
        static_cast<unsigned long long>(fifoLost), static_cast<unsigned long long>(loss.QueueFrames),
        static_cast<long long>(onBus) - delivered - static_cast<long long>(fifoLost) -
            static_cast<long long>(loss.QueueFrames));
    if (bus.Channels > 1) {
        QStringList counts;
        for (std::size_t i = 0; i < perChannel.size(); ++i)
            if (perChannel[i] > 0 || int(i) < bus.Channels)
                counts << QStringLiteral("%1: %2").arg(i + 1).arg(perChannel[i]);
        std::printf("  measured frames by channel: %s\n", qPrintable(counts.join(QStringLiteral(", "))));
    }
    std::printf("  status bar: \"%s\", lost %llu\n", qPrintable(form.StatusPanels()->PanelText(1)),
                static_cast<unsigned long long>(form.LostCount()));
    if (!filter.isEmpty())
        std::printf(
            "  filter \"%s\": kept %zu rows in the Protokoll, held back %llu there and %llu in the ID "
            "Liste\n",
            qPrintable(filter), protocolList->Count(),
            static_cast<unsigned long long>(protocolList->HeldBack()),
            static_cast<unsigned long long>(idList->HeldBack()));
    const double full = bus.FramesPerSecondPerBus() * bus.Channels;
    std::printf("  CPU %.1f %% of one core over %.1f s (%.0f frames/s measured, %.1f %% of the %.0f the bus "
                "timing allows)\n",
                100.0 * cpu / wall, wall, static_cast<double>(delays.Count()) / wall,
                100.0 * static_cast<double>(delays.Count()) / wall / full, full);
    std::printf("  GUI thread: %.0f wake-ups/s, main window %.1f paint passes/s\n", wakeUps / wall,
                passCount / wall);
    if (countWakeSources)
        std::printf("  GUI thread events per s: %s\n", qPrintable(sources.Text(wall)));
    std::printf("  delay stamp -> handler: median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
                delays.PercentileMs(0.5), delays.PercentileMs(0.99), delays.MaxMs());
    std::printf(
        "  library callbacks: longest %.3f ms, %llu longer than 1 ms; at most %.3f ms of CPU time in one\n",
        maxCallbackUs / 1000.0, static_cast<unsigned long long>(slowCallbacks), maxCallbackCpuUs / 1000.0);
    std::printf("  Protokoll: %zu frames kept, %.1f bytes per kept frame; ID Liste: %zu rows\n", keptRows,
                bytesPerKept, idRows);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const int hogsPerCore = argc > 2 ? std::atoi(argv[2]) : 2;
    const QString filter = QString::fromLocal8Bit(argc > 4 ? argv[4] : "");
    const bool withInstruments = argc > 5 ? std::atoi(argv[5]) != 0 : true;
    const int plotCurves = argc > 6 ? std::atoi(argv[6]) : 0;
    // A bus for the cases given by their length code alone: "classic", or CAN FD "NOMINAL/DATA".
    const QString defaultBus = QString::fromLocal8Bit(argc > 7 ? argv[7] : "classic");
    const bool countWakeSources = argc > 8 && std::atoi(argv[8]) != 0;
    std::vector<TBusCase> buses;
    for (QString text : QString::fromLocal8Bit(argc > 3 ? argv[3] : "0,8").split(QLatin1Char(','))) {
        if (defaultBus != QLatin1String("classic") && !text.contains(QLatin1Char('@')))
            text = text.section(QLatin1Char('x'), 0, -2, QString::SectionIncludeTrailingSep) +
                   QStringLiteral("fd") + text.section(QLatin1Char('x'), -1) + QLatin1Char('@') + defaultBus;
        buses.push_back(ParseBusCase(text));
        if (!buses.back().Ok || BaudIndexOf(buses.back().NominalKbits) < 0) {
            std::printf("bus case \"%s\": not [N x]DLC or [N x]fdDLC@NOMINAL/DATA (kbit/s)\n",
                        qPrintable(text));
            return 2;
        }
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString library = QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so");
    std::printf("full buses, load source on 0x%X, %.0f s per run, %u cores, load average %s before "
                "the runs; %s%s\n",
                LoadId, seconds, std::thread::hardware_concurrency(), qPrintable(LoadAverage()),
                withInstruments ? "two receive lists and four instruments" : "two receive lists alone",
                plotCurves > 0 ? qPrintable(QStringLiteral(", a plot of %1 curves").arg(plotCurves)) : "");
    for (int hogs : {0, hogsPerCore})
        for (const TBusCase& bus : buses)
            Run(library, dir.path(), bus, seconds, hogs, filter, withInstruments, plotCurves,
                countWakeSources);
    return 0;
}
