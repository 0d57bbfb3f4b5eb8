// Helper of tst_brellsim: ends its process while the stand-in library's
// worker is stuck in a callback, then checks that the worker, once the
// callback returns, still finds everything it needs and ends by itself.
// Exit code 0: the worker ended; 3: it is still there (hung on what was
// destroyed under it).
// Plain C++: the library's own clean-up at process exit is under test.
#include "brellapi/brellapi.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> entered{false}, returning{false};
std::atomic<pid_t> worker{0};

void StuckCallback(uint32_t, TCanMsg*, int32_t) {
    if (entered.exchange(true))
        return;
    worker = gettid();
    // Longer than the library waits for callbacks at the end of the process.
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    returning = true;
}

bool WorkerRuns() {
    const std::string task = "/proc/self/task/" + std::to_string(worker.load());
    return access(task.c_str(), F_OK) == 0;
}

// Registered before the library's own clean-up, so it runs after it.
void AfterLibraryCleanUp() {
    while (!returning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    _exit(WorkerRuns() ? 3 : 0);
}

template <typename F> F Entry(void* lib, const char* name) {
    return reinterpret_cast<F>(dlsym(lib, name));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    std::atexit(AfterLibraryCleanUp);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return 2;
    const std::string init = std::string("CanRxDMode=1;CfgFile=") + argv[2];
    if (Entry<decltype(&CanInitDriver)>(lib, "CanInitDriver")(init.c_str()) != 0 ||
        Entry<decltype(&CanSetSpeed)>(lib, "CanSetSpeed")(0, 1000) != 0 ||
        Entry<decltype(&CanDeviceOpen)>(lib, "CanDeviceOpen")(0, "") != 0)
        return 2;
    Entry<decltype(&CanSetRxEventCallback)>(lib, "CanSetRxEventCallback")(&StuckCallback);
    Entry<decltype(&CanSetEvents)>(lib, "CanSetEvents")(0x0008);
    if (Entry<decltype(&CanSetMode)>(lib, "CanSetMode")(0, 4, 0x0FFF) != 0)
        return 2;
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0; // the process ends with the worker in the callback
}
