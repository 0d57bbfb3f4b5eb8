#include "traffic/core/TimerThread.h"

#include <QCoreApplication>
#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

TTimerThread::TTimerThread(QObject* target) : FTarget(target) {
    FThread = std::thread([this] { Execute(); });
}

TTimerThread::~TTimerThread() {
    Stop();
}

void TTimerThread::Stop() {
    FTerminated.store(true, std::memory_order_release);
    if (FThread.joinable())
        FThread.join();
}

void TTimerThread::Execute() {
#ifdef __linux__
    pthread_setname_np(pthread_self(), "TimerThread"); // a failure only costs the name
#endif
    using clock = std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(1);
    // Absolute deadlines on whole milliseconds, so the rate does not drift by
    // the time each wake-up and post takes.
    auto next = std::chrono::ceil<std::chrono::milliseconds>(clock::now());
    while (!FTerminated.load(std::memory_order_acquire)) {
        next += period;
        std::this_thread::sleep_until(next);
        const auto now = clock::now();
        if (now - next > 10 * period)
            next = std::chrono::floor<std::chrono::milliseconds>(now); // resync after a stall
        if (FPending.load(std::memory_order_acquire) >= MaxPendingTicks) {
            FSkipped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        auto* tick = new QEvent(WM_TIMERTICK);
        FPending.fetch_add(1, std::memory_order_acq_rel);
        QCoreApplication::postEvent(FTarget, tick);
    }
}
