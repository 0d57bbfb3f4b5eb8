// Frames per second through the serial-line adapter's path, compared with
// 21,000 frames/s (a 1 Mbit/s bus full of frames without data):
//  - splitting and parsing the device's lines alone (mixed frames);
//  - the whole bus, reader thread and sink included, fed by a simulated
//    device on a pseudo-terminal as fast as the terminal carries bytes.
#include "brellapi/realbus/SlcanBus.h"
#include "brellapi/realbus/SlcanCodec.h"
#include "tests/support/SlcanDevice.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double FullBus = 21000.0;

TCanFdMsg Mixed(uint32_t i) {
    TCanFdMsg m{};
    const uint32_t dlc = i % 9;
    const bool ext = i % 3 == 0;
    m.Id = ext ? 0x18FF0000u + (i & 0xFF) : (i & 0x7FF);
    m.Flags = dlc | (ext ? CanMsgExtended : 0u);
    m.Length = uint8_t(dlc);
    for (uint32_t b = 0; b < dlc; ++b)
        m.Data[b] = uint8_t(i + b);
    return m;
}

void Report(const char* what, double frames, double seconds) {
    const double fps = frames / seconds;
    std::printf("%-44s %12.0f frames/s, %8.2f x 21,000 frames/s\n", what, fps, fps / FullBus);
}

void ParseOnly() {
    std::string stream;
    for (uint32_t i = 0; i < 10000; ++i)
        stream += realbus::slcan::EncodeFrame(Mixed(i));
    realbus::slcan::LineReader reader;
    long frames = 0;
    const auto start = Clock::now();
    double seconds = 0;
    while (seconds < 1.0) {
        reader.Feed(stream.data(), stream.size(), [&](const realbus::slcan::Line& l) {
            frames += l.Kind == realbus::slcan::LineKind::Frame;
        });
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    Report("slcan lines parsed", double(frames), seconds);
}

class CountingSink : public realbus::BusSink {
public:
    void Received(const TCanFdMsg*, std::size_t count) override { frames += long(count); }
    void CanState(uint8_t) override {}
    void Lost(uint32_t) override {}
    void Gone(const std::string&) override {}
    void Notice(const std::string&) override {}
    std::atomic<long> frames{0};
};

void ThroughPseudoTerminal() {
    TSlcanDevice device;
    CountingSink sink;
    realbus::SlcanConfig config;
    config.Device = device.SlavePath();
    realbus::SlcanBus bus(config, sink);
    std::string error;
    if (!bus.Open(1000, error) || !bus.Start(true, error)) {
        std::printf("slcan bus: %s\n", error.c_str());
        return;
    }
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
            device.SendFd(Mixed(i));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = sink.frames;
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long received = sink.frames - before;
    stop = true;
    writer.join();
    bus.Close();
    Report("slcan bus through a pseudo-terminal", double(received), seconds);
}

} // namespace

int main() {
    ParseOnly();
    ThroughPseudoTerminal();
    return 0;
}
