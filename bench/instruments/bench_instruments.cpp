// Cost per frame of ReceiveMessage in each instrument window kind, and the
// oscillogram's paint cost. Offscreen, fake services; prints figures.

#include "support/FakeServices.h"

#include "instruments/AnalogInstrument.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <cstdio>

namespace {
constexpr int FramesPerSecond = 21000;

// Frames of one identifier whose value changes with every frame, as a
// running engine's would, plus frames of other identifiers in between.
std::vector<TNachricht> MakeFrames(int count) {
    std::vector<TNachricht> frames(count);
    for (int i = 0; i < count; ++i) {
        TNachricht& m = frames[i];
        m = TNachricht{};
        m.Id = (i % 4 == 0) ? 0x100 : 0x200 + i % 7;
        m.TimeMs = uint32_t(i / 21);
        m.Dlc = 8;
        m.Data[0] = uint8_t((i >> 8) & 0xFF);
        m.Data[1] = uint8_t(i & 0xFF);
    }
    return frames;
}

void Report(const char* what, int frames, qint64 ns) {
    const double perFrame = double(ns) / frames;
    std::printf("%-52s %9.0f ns/frame  %6.2f%% of one core at %d frames/s\n", what, perFrame,
                perFrame * FramesPerSecond / 1e7, FramesPerSecond);
}

// Feeds the frames one second's worth at a time, letting the event loop
// paint between batches as it would between adapter callbacks.
qint64 Feed(TEmpfangPrototypForm& window, const std::vector<TNachricht>& frames) {
    QElapsedTimer timer;
    timer.start();
    const int batch = 200;
    for (size_t i = 0; i < frames.size(); i += batch) {
        for (size_t k = i; k < std::min(frames.size(), i + batch); ++k) {
            TNachricht msg = frames[k];
            bool owned = true;
            window.ReceiveMessage(&msg, owned);
        }
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    Report("analog instrument, ReceiveMessage + paints", int(frames.size()), Feed(*analog, frames));

    auto* wert = new TWertAnzeigeForm(services);
    area.addSubWindow(wert);
    wert->show();
    wert->LoadState({"NachrichtenID=256"});
    Report("value display, ReceiveMessage + paints", int(frames.size()), Feed(*wert, frames));

    auto* osz = new TOszillogrammForm(services);
    area.addSubWindow(osz);
    osz->show();
    osz->LoadState({"NachrichtenID=256", "MaxWert=65535"});
    osz->AktivChecker->setChecked(true);
    Report("oscillogram, ReceiveMessage + paints", int(frames.size()), Feed(*osz, frames));
    std::printf("oscillogram holds %zu samples\n", osz->Messwerte().Count());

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
