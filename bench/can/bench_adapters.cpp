// The stand-in library on its own at full buses, through its C entry points
// and the FD receive callback (batches of 50): four simulated adapters at once,
// each on a full 1 Mbit/s bus of 8-byte frames, and one adapter at a full CAN
// FD bus (500 kbit/s / 2 Mbit/s and 1 / 8 Mbit/s with 64-byte frames, 1 / 8
// Mbit/s with 8-byte FD frames). Per run: frames per second received against
// what the bus timing allows, frames lost, and the CPU the process used (the
// library's worker and a callback that only counts).
//   bench_adapters [seconds per run, default 5]
#include "brellapi/brellapi.h"
#include "frames/BitTiming.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Library {
    void* Handle = dlopen(QUARVEL_BIN_DIR "/libbrellapi.so", RTLD_NOW | RTLD_LOCAL);
    template <typename F> F Get(const char* name) const { return reinterpret_cast<F>(dlsym(Handle, name)); }
};

std::atomic<long> Received[BRELL_MAX_ADAPTERS];

void Count(uint32_t index, const TCanFdMsg*, int32_t count) {
    Received[index].fetch_add(count, std::memory_order_relaxed);
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    const char* What;
    int Adapters;
    uint32_t Nominal, Data; // kbit/s
    bool Fd;
    int Dlc;
};

void Measure(const Library& lib, const Run& run, double seconds) {
    const std::string ini = "/tmp/bench_adapters_" + std::to_string(getpid()) + ".ini";
    std::string text;
    for (int i = 0; i < run.Adapters; ++i)
        text += "[Adapter" + std::to_string(i + 1) + "]\nSerial=LOAD" + std::to_string(i + 1) +
                "\nSource=load\nLoadId=0x" + std::to_string(100 + i) +
                "\nLoadDlc=" + std::to_string(run.Dlc) + "\nLoadFd=" + (run.Fd ? "1" : "0") +
                "\nLoadBrs=" + (run.Fd ? "1" : "0") + "\n";
    if (FILE* f = std::fopen(ini.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    const std::string init =
        "CanRxDMode=1;CanRxDFifoSize=10000;CanTxDFifoSize=255;CanRxDBufferSize=50;ComDrvType=1;"
        "CfgFile=" +
        ini;
    if (lib.Get<int32_t (*)(const char*)>("CanInitDriver")(init.c_str()) != 0) {
        std::printf("%s: the library does not start\n", run.What);
        return;
    }
    lib.Get<void (*)(TCanRxFdEventCallback)>("CanSetRxFdEventCallback")(&Count);
    lib.Get<void (*)(uint16_t)>("CanSetEvents")(0x0008);
    const auto setFdSpeed = lib.Get<int32_t (*)(uint32_t, uint32_t, uint32_t)>("CanSetFdSpeed");
    const auto open = lib.Get<int32_t (*)(uint32_t, const char*)>("CanDeviceOpen");
    const auto setMode = lib.Get<int32_t (*)(uint32_t, uint8_t, uint16_t)>("CanSetMode");
    const auto get = lib.Get<int32_t (*)(uint32_t, uint16_t, uint16_t, void*, int32_t)>("CanGet");
    for (int i = 0; i < run.Adapters; ++i) {
        setFdSpeed(uint32_t(i), run.Nominal, run.Data);
        if (open(uint32_t(i), ("Snr=LOAD" + std::to_string(i + 1)).c_str()) != 0) {
            std::printf("%s: adapter %d does not open\n", run.What, i + 1);
            return;
        }
        setMode(uint32_t(i), 4, 0x0FFF);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long before[BRELL_MAX_ADAPTERS];
    for (int i = 0; i < run.Adapters; ++i)
        before[i] = Received[i].load();
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    long frames = 0;
    uint32_t lost = 0;
    for (int i = 0; i < run.Adapters; ++i) {
        frames += Received[i].load() - before[i];
        uint32_t l = 0;
        get(uint32_t(i), BRELL_OBJ_RX_FIFO_LOST, 0, &l, sizeof l);
        lost += l;
    }
    const frames::TFrameShape shape{false, false, run.Fd, run.Fd,
                                    frames::LengthOfCode(uint8_t(run.Dlc), run.Fd)};
    const double fullBus = 1e9 / double(frames::FrameTimeNs(shape, run.Nominal * 1000, run.Data * 1000));
    std::printf("%-44s %8.0f frames/s (%5.1f %% of %d x %.0f), lost %u, CPU %.1f %% of one core\n", run.What,
                frames / wall, 100.0 * frames / wall / (fullBus * run.Adapters), run.Adapters, fullBus, lost,
                100.0 * cpu / wall);
    lib.Get<void (*)()>("CanDownDriver")();
    std::remove(ini.c_str());
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const Library lib;
    if (!lib.Handle) {
        std::printf("no stand-in library: %s\n", dlerror());
        return 1;
    }
    const Run runs[] = {
        {"four adapters, 1 Mbit/s, 8 bytes", 4, 1000, 0, false, 8},
        {"one adapter, 1 Mbit/s, 8 bytes", 1, 1000, 0, false, 8},
        {"CAN FD 500 kbit/s / 2 Mbit/s, 64 bytes", 1, 500, 2000, true, 15},
        {"CAN FD 1 / 8 Mbit/s, 64 bytes", 1, 1000, 8000, true, 15},
        {"CAN FD 1 / 8 Mbit/s, 8 bytes", 1, 1000, 8000, true, 8},
        {"four adapters, CAN FD 1 / 8 Mbit/s, 8 bytes", 4, 1000, 8000, true, 8},
    };
    std::printf("stand-in library at full buses, %.0f s per run, FD callback, batches of 50\n", seconds);
    for (const Run& r : runs)
        Measure(lib, r, seconds);
    return 0;
}
