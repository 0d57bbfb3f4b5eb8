#pragma once
// Tick source of automatic sending: posts WM_TIMERTICK to the send list once
// per whole millisecond.

#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>

// The tick event type (the window message number of the original tick).
inline const QEvent::Type WM_TIMERTICK = static_cast<QEvent::Type>(QEvent::User + 0x040A);

class TTimerThread {
public:
    // Ticks posted and not yet handled; more are skipped so a busy GUI thread
    // never faces a growing pile.
    static constexpr int MaxPendingTicks = 4;

    // Starts the thread at once. target must outlive the thread: destroy this
    // object (stop and join) before the target.
    explicit TTimerThread(QObject* target);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    // Sets the terminate flag and waits until the loop has ended.
    void Stop();

    // Called by the target for each event it gets: true for a tick, which is
    // then counted as handled. The acquire load pairs with the release made
    // after the tick was allocated, so the hand-over of the event is ordered
    // in our own code too, not only inside the event queue's lock.
    bool TakeTick(const QEvent* event) {
        if (FPending.load(std::memory_order_acquire) == 0 || event->type() != WM_TIMERTICK)
            return false;
        FPending.fetch_sub(1, std::memory_order_acq_rel);
        return true;
    }

    int PendingTicks() const { return FPending.load(std::memory_order_acquire); }
    // Ticks skipped because too many were pending.
    uint64_t SkippedTicks() const { return FSkipped.load(std::memory_order_relaxed); }

private:
    void Execute();

    QObject* const FTarget;
    std::atomic<bool> FTerminated{false};
    std::atomic<int> FPending{0};
    std::atomic<uint64_t> FSkipped{0};
    std::thread FThread;
};
