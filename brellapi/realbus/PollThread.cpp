#include "brellapi/realbus/PollThread.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace realbus {

bool PollThread::Start(int fd, int periodMs, Handler handler) {
    Stop();
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeFd < 0)
        return false;
    FFd = fd;
    FPeriodMs = periodMs;
    FHandler = std::move(handler);
    FStop.store(false);
    FThread = std::thread([this] { Run(); });
    return true;
}

void PollThread::Stop() {
    if (FThread.joinable()) {
        FStop.store(true);
        Wake();
        FThread.join();
    }
    if (FWakeFd >= 0) {
        ::close(FWakeFd);
        FWakeFd = -1;
    }
    FHandler = nullptr;
}

void PollThread::Wake() {
    if (FWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(FWakeFd, &one, sizeof one);
    }
}

void PollThread::Run() {
    while (!FStop.load()) {
        pollfd fds[2] = {{FFd, static_cast<short>(POLLIN | (FWantWrite.load() ? POLLOUT : 0)), 0},
                         {FWakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, FPeriodMs);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count;
            [[maybe_unused]] const ssize_t r = ::read(FWakeFd, &count, sizeof count);
        }
        if (FStop.load())
            break;
        if (!FHandler(n > 0 ? fds[0].revents : 0))
            break;
    }
}

} // namespace realbus
