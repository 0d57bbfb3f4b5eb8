#pragma once
// The reader thread of a real bus: waits for its file descriptor (readable,
// or writable while output waits), for a wake-up, or for the period to pass,
// and then runs the bus's handler.

#include <atomic>
#include <functional>
#include <thread>

namespace realbus {

class PollThread {
public:
    // revents of the descriptor (0 when the period passed or on a wake-up).
    // Returning false ends the thread.
    using Handler = std::function<bool(short revents)>;

    PollThread() = default;
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;
    ~PollThread() { Stop(); }

    bool Start(int fd, int periodMs, Handler handler);
    // Ends the thread and waits for it; never from inside the handler.
    void Stop();
    // Makes the thread run the handler and look at WantWrite again.
    void Wake();
    void SetWantWrite(bool want) { FWantWrite.store(want, std::memory_order_relaxed); }

private:
    void Run();

    int FFd = -1;
    int FWakeFd = -1;
    int FPeriodMs = 100;
    Handler FHandler;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FWantWrite{false};
    std::thread FThread;
};

} // namespace realbus
