// Paint cost of the display controls: a needle update of the gauge (region
// only, as the widget asks for it, and the whole widget) and a value change
// of the seven-segment display, each rendered into an image.

#include "bench/support/Headless.h"
#include "displays/A3nalogGauge.h"
#include "displays/CaptionLed.h"
#include "displays/LEDDisplay.h"
#include "displays/LineLog.h"
#include "tests/support/PaintCounter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>

namespace {

// CPU time of all threads: on a busy machine wall time also counts waiting.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

void Report(const char* name, int rounds, const std::function<void(int)>& step) {
    for (int i = 0; i < rounds / 10; ++i) // warm caches and the face pixmap
        step(i);
    QElapsedTimer timer;
    const double cpuStart = ProcessCpuSeconds();
    timer.start();
    for (int i = 0; i < rounds; ++i)
        step(i);
    const double us = timer.nsecsElapsed() / 1000.0 / rounds;
    const double cpuUs = (ProcessCpuSeconds() - cpuStart) * 1e6 / rounds;
    std::printf("%-42s %8.1f us/update %8.0f updates/s  (cpu %8.1f us)\n", name, us, 1e6 / us, cpuUs);
}

} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3000;

    for (int sizeType : {0, 1, 2}) {
        TA3nalogGauge gauge;
        gauge.ApplyMeasures(TA3nalogGauge::MeasuresForSizeType(sizeType));
        gauge.SetShowIndicatorMin(true);
        gauge.SetShowIndicatorMax(true);
        QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
        gauge.render(&image);
        // The needle sweeps the scale; each step moves it.
        auto position = [](int i) { return double(i % 200) / 2.0; };
        char name[64];
        std::snprintf(name, sizeof name, "gauge %dpx: position + needle region", gauge.width());
        Report(name, rounds, [&](int i) {
            const double before = gauge.Position();
            gauge.SetPosition(position(i));
            // The region the widget invalidates for this move.
            const QRect area = gauge.NeedleRect(before) | gauge.NeedleRect(gauge.Position());
            gauge.render(&image, area.topLeft(), QRegion(area), QWidget::DrawChildren);
        });
        std::snprintf(name, sizeof name, "gauge %dpx: position + whole widget", gauge.width());
        Report(name, rounds, [&](int i) {
            gauge.SetPosition(position(i));
            gauge.render(&image);
        });
        std::snprintf(name, sizeof name, "gauge %dpx: face rebuild + paint", gauge.width());
        Report(name, rounds / 10, [&](int i) {
            gauge.SetFaceColor(i % 2 ? 0xFFFFFFu : 0xF0F0F0u);
            gauge.render(&image);
        });
    }

    for (int sizeType : {0, 1, 2}) {
        TLEDDisplay display;
        TLedDisplayMeasures m;
        TLEDDisplay::MeasuresForSizeType(sizeType, m);
        display.ApplyMeasures(m);
        display.SetFractionDigits(1);
        QImage image(display.size(), QImage::Format_ARGB32_Premultiplied);
        display.render(&image);
        char name[64];
        std::snprintf(name, sizeof name, "7-segment %dx%d: value + paint", display.width(), display.height());
        Report(name, rounds, [&](int i) {
            display.SetValue(888888 - i);
            display.render(&image);
        });
    }

    {
        TCaptionLed led;
        led.SetCaption(QStringLiteral("Blinker links"));
        QImage image(led.size(), QImage::Format_ARGB32_Premultiplied);
        Report("caption LED: toggle + paint", rounds, [&](int i) {
            led.SetState(i % 2);
            led.render(&image);
        });
    }
    {
        TA3nalogGauge gauge;
        TLEDDisplay display;
        QElapsedTimer timer;
        timer.start();
        const int n = rounds * 100;
        for (int i = 0; i < n; ++i) {
            gauge.SetPosition(i % 1000);
            display.SetValue(i % 1000);
        }
        const double ns = double(timer.nsecsElapsed()) / n;
        std::printf("%-42s %8.3f us/update %8.0f updates/s\n", "setters only (gauge + display, no paint)",
                    ns / 1000, 1e9 / ns);
    }
    {
        // One second of bus traffic at 21,000 frames/s into a shown gauge and
        // display, in batches of 21 frames with the event loop running in
        // between, as the adapter delivers them: repaints coalesce.
        QWidget host;
        host.resize(480, 260);
        auto* gauge = new TA3nalogGauge(&host);
        auto* display = new TLEDDisplay(&host);
        display->move(260, 0);
        host.show();
        QCoreApplication::processEvents();
        PaintCounter gaugePaints, displayPaints;
        gauge->installEventFilter(&gaugePaints);
        display->installEventFilter(&displayPaints);
        const int frames = 21000, batch = 21;
        QElapsedTimer timer;
        const double cpuStart = ProcessCpuSeconds();
        timer.start();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            const double value = (i * 7) % 101;
            gauge->SetPosition(value);
            display->SetValue(value);
            if (i % batch == batch - 1) {
                QCoreApplication::processEvents();
                // The next batch arrives one millisecond after this one.
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * (i / batch + 1)));
            }
        }
        QCoreApplication::processEvents();
        const double wallMs = timer.nsecsElapsed() / 1e6;
        const double cpuMs = (ProcessCpuSeconds() - cpuStart) * 1e3;
        std::printf("21000 frames/s for 1 s, 1 ms batches, into gauge + display:\n"
                    "  %.0f ms wall, %.1f ms cpu (%.1f %% of one core), %d gauge paints, %d display paints\n",
                    wallMs, cpuMs, 100.0 * cpuMs / wallMs, gaugePaints.Count, displayPaints.Count);
    }
    {
        // The protocol window at 1,000 lines a second: a display frame's 40
        // lines added, then the view painted, as the window does every 40 ms.
        TLineLog log(256);
        log.resize(420, 260);
        QImage image(log.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        int n = 0;
        Report("line log: 40 lines + paint (1,000 lines/s)", rounds, [&](int) {
            QStringList lines;
            for (int k = 0; k < 40; ++k)
                lines << QStringLiteral("Senden Nr.: %1").arg(n++ % 5);
            log.AddLines(lines);
            log.viewport()->render(&image);
        });
        Report("line log: 40 lines added, no paint", rounds, [&](int) {
            QStringList lines;
            for (int k = 0; k < 40; ++k)
                lines << QStringLiteral("Senden Nr.: %1").arg(n++ % 5);
            log.AddLines(lines);
        });
    }
    return 0;
}
