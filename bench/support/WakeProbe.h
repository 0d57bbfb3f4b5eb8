#pragma once
// For timing benchmarks: what the machine itself allows (a bare real-time
// thread sleeping to absolute deadlines every millisecond, its late
// wake-ups the floor under any schedule here), and CPU-bound processes to
// run beside the measurement.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline int64_t BenchNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value at fraction p (0..1) of the sorted values.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i =
        std::min(v.size() - 1, static_cast<std::size_t>(std::max(1.0, std::ceil(p * double(v.size())))) - 1);
    return v[i];
}

// A thread of the send threads' class (one priority below them) waking
// every millisecond during the same seconds.
class TWakeProbe {
public:
    TWakeProbe() {
        FLate.resize(1 << 20); // touched first: a first touch of a page is a fault, not the schedule's
        FLate.clear();
        FThread = std::thread([this] { Run(); });
    }
    ~TWakeProbe() { Stop(); }
    void Stop() {
        FStop.store(true);
        if (FThread.joinable())
            FThread.join();
    }
    // Late wake-ups in ms.
    const std::vector<double>& Late() const { return FLate; }
    void Print() const {
        const std::vector<double>& late = FLate;
        const auto over = [&](double ms) {
            return long(std::count_if(late.begin(), late.end(), [&](double x) { return x > ms; }));
        };
        // Its every tenth wake-up as if it were a 10 ms row: the gap errors
        // the machine alone would give one.
        std::vector<double> tenMsErrors;
        for (std::size_t i = 10; i < late.size(); i += 10)
            tenMsErrors.push_back(std::fabs(late[i] - late[i - 10]));
        std::printf(
            "machine floor (a bare real-time thread waking every 1 ms, same seconds): %zu wake-ups late by "
            "median %.3f / p99 %.3f / p99.9 %.3f / max %.3f ms; %ld over 0.5 ms, %ld over 1 ms; as a 10 ms "
            "row its gap error would be median %.3f / p99 %.3f / max %.3f ms\n",
            late.size(), Percentile(late, 0.5), Percentile(late, 0.99), Percentile(late, 0.999),
            Percentile(late, 1.0), over(0.5), over(1.0), Percentile(tenMsErrors, 0.5),
            Percentile(tenMsErrors, 0.99), Percentile(tenMsErrors, 1.0));
    }

private:
    void Run() {
#ifdef __linux__
        prctl(PR_SET_TIMERSLACK, 1000UL);
        sched_param param{};
        param.sched_priority = 9; // never ahead of the send threads
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
        int64_t due = BenchNowNs() + 1000000;
        while (!FStop.load(std::memory_order_relaxed)) {
            const timespec at{time_t(due / 1000000000), long(due % 1000000000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
            const int64_t now = BenchNowNs();
            FLate.push_back(double(now - due) / 1e6);
            due += 1000000;
            if (due < now) // never a burst after a stall, as the send threads
                due += (now - due) / 1000000 * 1000000 + 1000000;
        }
    }
    std::vector<double> FLate;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

inline std::vector<pid_t> StartCpuHogs(int count) {
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            volatile uint64_t x = 0;
            for (;;)
                x = x + 1;
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

inline void StopCpuHogs(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
