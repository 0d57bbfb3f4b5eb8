// Cost per frame of ReceiveMessage in each instrument window kind, and the
// oscillogram's paint cost. Offscreen, fake services; prints figures.

#include "support/FakeServices.h"

#include "bench/support/Headless.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"
#include "signals/core/DbcReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <cstdio>
#include <ctime>

namespace {
constexpr int FramesPerSecond = 21000;

// The frames' value as a database signal: big-endian d0 d1, factor 0.25.
const char* const EngineDbc = R"(VERSION ""

BU_: ECU

BO_ 256 Engine: 8 ECU
 SG_ Speed : 7|16@0+ (0.25,0) [0|16383.75] "rpm" Vector__XXX
)";

// Frames of one identifier whose value changes with every frame, as a
// running engine's would, plus frames of other identifiers in between.
std::vector<TNachricht> MakeFrames(int count) {
    std::vector<TNachricht> frames(count);
    for (int i = 0; i < count; ++i) {
        TNachricht& m = frames[i];
        const uint8_t data[8] = {uint8_t((i >> 8) & 0xFF), uint8_t(i & 0xFF)};
        m = frames::ClassicFrame((i % 4 == 0) ? 0x100 : 0x200 + i % 7, false, false, 8, data);
        m.TimeUs = int64_t(i / 21) * 1000;
    }
    return frames;
}

struct TFeedCost {
    qint64 ReceiveNs = 0; // inside ReceiveMessage
    qint64 TotalNs = 0;   // with the paint cycles between batches
    qint64 CpuNs = 0;     // process CPU time of the same, all threads
};

qint64 ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Report(const char* what, int frames, const TFeedCost& cost) {
    const double receive = double(cost.ReceiveNs) / frames;
    const double total = double(cost.TotalNs) / frames;
    const double cpu = double(cost.CpuNs) / frames;
    std::printf(
        "%-18s ReceiveMessage %5.0f ns/frame; with paints %6.0f ns/frame wall, %6.0f ns/frame CPU = %5.1f%% "
        "of one core at %d frames/s\n",
        what, receive, total, cpu, cpu * FramesPerSecond / 1e7, FramesPerSecond);
}

// Feeds the frames in batches of 200, letting the event loop paint between
// batches as it would between adapter callbacks.
TFeedCost Feed(TEmpfangPrototypForm& window, const std::vector<TNachricht>& frames) {
    TFeedCost cost;
    QElapsedTimer total, inner;
    total.start();
    const qint64 cpuStart = ProcessCpuNs();
    const size_t batch = 200;
    for (size_t i = 0; i < frames.size(); i += batch) {
        inner.start();
        for (size_t k = i; k < std::min(frames.size(), i + batch); ++k) {
            TNachricht msg = frames[k];
            bool owned = true;
            window.ReceiveMessage(&msg, owned);
        }
        cost.ReceiveNs += inner.nsecsElapsed();
        QCoreApplication::processEvents();
    }
    cost.TotalNs = total.nsecsElapsed();
    cost.CpuNs = ProcessCpuNs() - cpuStart;
    return cost;
}
} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    TFakeMainServices services;
    QMdiArea area;
    area.resize(1400, 900);
    area.show();

    const int seconds = 5;
    const auto frames = MakeFrames(FramesPerSecond * seconds);
    std::printf("%d frames (%d s at %d frames/s), a quarter of them for the instrument's identifier\n",
                int(frames.size()), seconds, FramesPerSecond);

    auto* analog = new TAnalogInstrumentForm(services);
    area.addSubWindow(analog);
    analog->show();
    analog->LoadState({"NachrichtenID=256", "MaxWert=65535", "EnableMaxRange=1"});
    Report("analog instrument", int(frames.size()), Feed(*analog, frames));

    auto* wert = new TWertAnzeigeForm(services);
    area.addSubWindow(wert);
    wert->show();
    wert->LoadState({"NachrichtenID=256"});
    Report("value display", int(frames.size()), Feed(*wert, frames));

    auto* osz = new TOszillogrammForm(services);
    area.addSubWindow(osz);
    osz->show();
    osz->LoadState({"NachrichtenID=256", "MaxWert=65535"});
    osz->AktivChecker->setChecked(true);
    Report("oscillogram", int(frames.size()), Feed(*osz, frames));
    std::printf("oscillogram holds %zu samples\n", osz->Messwerte().Count());

    // The same frames through a database signal instead of the term.
    std::vector<TDiagnostic> diagnostics;
    services.DatabaseSet.Add(ReadDbc(QByteArrayView(EngineDbc), QStringLiteral("engine.dbc")).Database,
                             diagnostics);
    auto* boundAnalog = new TAnalogInstrumentForm(services);
    area.addSubWindow(boundAnalog);
    boundAnalog->show();
    boundAnalog->LoadState({"NachrichtenID=256", "MaxWert=16384", "Signal=Engine.Speed"});
    Report("analog, signal", int(frames.size()), Feed(*boundAnalog, frames));
    auto* boundWert = new TWertAnzeigeForm(services);
    area.addSubWindow(boundWert);
    boundWert->show();
    boundWert->LoadState({"NachrichtenID=256", "PrecDigits=2", "Signal=Engine.Speed"});
    Report("value d., signal", int(frames.size()), Feed(*boundWert, frames));

    // The plot composed for every sample, as if nothing were coalesced.
    const int paints = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < paints; ++i)
        osz->FormPaint();
    const qint64 paintNs = timer.nsecsElapsed();
    std::printf("%-52s %9.0f ns/paint\n", "oscillogram FormPaint (compose 400 x 101 + trace)",
                double(paintNs) / paints);
    timer.restart();
    for (int i = 0; i < 2000; ++i)
        osz->widget()->repaint();
    std::printf("%-52s %9.0f ns/paint\n", "oscillogram window repaint (offscreen)",
                double(timer.nsecsElapsed()) / 2000);
    return 0;
}
