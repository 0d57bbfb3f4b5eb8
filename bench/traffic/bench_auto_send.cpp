// Achieved tick rate of automatic sending over 5 s, and the spread of the
// intervals between sends of a row with interval 10.
#include "bench/support/Headless.h"
#include "tests/support/FakeServices.h"
#include "traffic/Senden.h"
#include "traffic/core/TimerThread.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class TTimingServices : public TFakeMainServices {
public:
    QElapsedTimer Clock;
    std::vector<qint64> SendTimesNs;
    int32_t SendMessages(int32_t, TCanMsg*, int32_t) override {
        SendTimesNs.push_back(Clock.nsecsElapsed());
        return 0;
    }
};

// Counts ticks delivered to the form by watching its events.
class TTickCounter : public QObject {
public:
    long Ticks = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == WM_TIMERTICK)
            ++Ticks;
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    TTimingServices services;
    auto* form = new TSendenForm(services);
    TTickCounter counter;
    form->installEventFilter(&counter);
    form->Rows()[0].Flags = SendFlagAuto;
    form->Rows()[0].Interval = 10;
    form->Rows()[0].Countdown = 10;
    form->GeneralChecker()->setChecked(true);

    services.Clock.start();
    QElapsedTimer run;
    run.start();
    counter.Ticks = 0;
    QTimer::singleShot(5000, &app, &QCoreApplication::quit);
    app.exec();
    const double seconds = run.nsecsElapsed() / 1e9;
    const long ticks = counter.Ticks;
    const uint64_t skipped = form->TimerThread()->SkippedTicks();
    delete form;

    std::vector<double> intervals;
    for (std::size_t i = 1; i < services.SendTimesNs.size(); ++i)
        intervals.push_back((services.SendTimesNs[i] - services.SendTimesNs[i - 1]) / 1e6);
    std::sort(intervals.begin(), intervals.end());
    std::printf("ticks handled: %ld in %.3f s = %.1f ticks/s (nominal 1000), skipped while busy: %llu\n",
                ticks, seconds, ticks / seconds, static_cast<unsigned long long>(skipped));
    if (!intervals.empty()) {
        const double mean =
            (services.SendTimesNs.back() - services.SendTimesNs.front()) / 1e6 / intervals.size();
        std::printf(
            "row with interval 10: %zu sends, interval ms min %.3f / median %.3f / max %.3f, mean %.3f\n",
            services.SendTimesNs.size(), intervals.front(), intervals[intervals.size() / 2], intervals.back(),
            mean);
    }
    return 0;
}
