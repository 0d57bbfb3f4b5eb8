// Frames per second through the hand-over from a library thread to a
// handler on the GUI thread, with batches of 1 and 50 frames, compared with
// 21,000 frames/s (a 1 Mbit/s bus full of frames without data).
//
// The first two figures call the component's receive callback from a thread
// as fast as it returns, which is faster than any GUI thread takes frames
// out: they show what the GUI side handles while the queue overflows (the
// frames it could not take are printed too). The last two run the stand-in
// library's load source at 1 Mbit/s, so they are bound by the bus.
#include "can/BrellCanDrv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr double FullBus = 21000.0;

void Report(const char* what, int batch, long frames, long events, double seconds, uint64_t lost) {
    const double fps = frames / seconds;
    std::printf("%-34s batch %2d: %10.0f frames/s, %9.0f handler calls/s, %6.2f x 21,000 frames/s, "
                "%.0f frames/s lost\n",
                what, batch, fps, events / seconds, fps / FullBus, double(lost) / seconds);
}

void HandOverOnly(int batch, double seconds) {
    TBrellCAN c;
    long frames = 0, events = 0;
    QObject::connect(&c, &TBrellCAN::OnCanRxDEvent, [&](uint32_t, const TCanFrame* msg, int32_t n) {
        for (int i = 0; i < n; ++i)
            frames += 1 + (msg[i].Data[0] & 0); // touch every record, as the main window does
        ++events;
    });
    std::atomic<bool> stop{false};
    std::thread library([&] {
        std::vector<TCanMsg> msgs(static_cast<std::size_t>(batch));
        while (!stop.load(std::memory_order_relaxed))
            TBrellCAN::RxCallback(0, msgs.data(), batch);
    });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double elapsed = t.nsecsElapsed() / 1e9;
    const long f = frames, e = events;
    const uint64_t lost = c.RxLoss().QueueFrames;
    stop = true;
    library.join(); // the callback never waits for this thread
    Report("hand-over only", batch, f, e, elapsed, lost);
}

void ThroughStandIn(int batch, double seconds, const QString& cfg) {
    TBrellCAN c;
    c.SetLibraryPath(QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
    c.SetCfgFile(cfg);
    c.SetEventMasks({STATUS_CHANGE_EVENT, RX_MESSAGES_EVENT});
    c.SetPnPEnable(false);
    c.SetRxDFifoSize(10000);
    c.SetCanRxDBufferSize(static_cast<uint16_t>(batch));
    c.SetCanSpeed(CAN_1M_BIT);
    c.SetDeviceSnr("LOAD1");
    long frames = 0, events = 0;
    QObject::connect(&c, &TBrellCAN::OnCanRxDEvent, [&](uint32_t, const TCanFrame*, int32_t n) {
        frames += n;
        ++events;
    });
    if (c.StartDriver() != 0) {
        std::printf("stand-in library could not be started: %s\n", qPrintable(c.LoadErrorText()));
        return;
    }
    c.SelectMode(0, 4, 0x0FFF);
    // Let the bus settle, then measure.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const long f0 = frames, e0 = events;
    t.restart();
    while (t.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double elapsed = t.nsecsElapsed() / 1e9;
    const long f = frames - f0, e = events - e0;
    const uint64_t lost = c.RxLoss().Frames();
    c.StopDriver();
    Report("stand-in load source, 1 Mbit/s", batch, f, e, elapsed, lost);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = 2.0;
    std::printf("CAN hand-over benchmark (%.0f s per figure)\n", seconds);
    for (int batch : {1, 50})
        HandOverOnly(batch, seconds);
    QTemporaryDir dir;
    const QString cfg = QDir(dir.path()).filePath("brellapi.ini");
    QFile f(cfg);
    if (f.open(QIODevice::WriteOnly))
        f.write("[Adapter1]\nSerial=LOAD1\nSource=load\nLoadId=0x100\nLoadDlc=0\n");
    f.close();
    for (int batch : {1, 50})
        ThroughStandIn(batch, seconds, cfg);
    return 0;
}
