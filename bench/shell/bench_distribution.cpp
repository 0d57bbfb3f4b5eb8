// Cost of the main window's receive handler: building, counting and
// offering each frame to the open receiver windows (the status bar follows
// on its own timer). Prints frames per second for several batch sizes.

#include "app/ChildWindowRegistry.h"
#include "app/EmpfangPrototyp.h"
#include "app/Hauptfenster.h"
#include "bench/support/CancelDialogs.h"
#include "bench/support/Headless.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Reads two bytes like an instrument whose identifier matches.
class TReadingWindow : public TEmpfangPrototypForm {
public:
    TReadingWindow(TMainServices& s, uint32_t id)
        : TEmpfangPrototypForm(s, QStringLiteral("Instrument")), FId(id) {}
    QString ClassName() const override { return QStringLiteral("TAnalogInstrumentForm"); }
    void ReceiveMessage(TNachricht* msg, bool&) override {
        if (msg->Id == FId)
            Sum += msg->Data[0] | (msg->Data[1] << 8);
    }
    uint64_t Sum = 0;

private:
    uint32_t FId;
};

// Copies every record into its own contiguous store, like a receive list.
class TKeepingWindow : public TEmpfangPrototypForm {
public:
    explicit TKeepingWindow(TMainServices& s) : TEmpfangPrototypForm(s, QStringLiteral("Empfang")) {
        Store.reserve(1 << 16);
    }
    QString ClassName() const override { return QStringLiteral("TEmpfangForm"); }
    void ReceiveMessage(TNachricht* msg, bool&) override {
        if (Store.size() == Store.capacity())
            Store.clear();
        Store.push_back(*msg);
    }
    std::vector<TNachricht> Store;
};

} // namespace

int main(int argc, char** argv) {
    RunHeadless();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TChildWindowRegistry registry;
    registry.Register({QStringLiteral("TEmpfangForm"), true,
                       [](TMainServices& s) -> TChildForm* { return new TKeepingWindow(s); }});
    uint32_t nextId = 0x100;
    registry.Register(
        {QStringLiteral("TAnalogInstrumentForm"), true,
         [&nextId](TMainServices& s) -> TChildForm* { return new TReadingWindow(s, nextId++); }});
    {
        QFile ini(dir.filePath(QStringLiteral("bench.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Allgemein]\r\nLizenz=0\r\n"); // no Info dialog
    }
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile = dir.filePath(QStringLiteral("bench.ini"));
    setup.LibraryPath = dir.filePath(QStringLiteral("none.so"));
    TCancelDialogs dialogs;
    setup.Dialogs = &dialogs;
    TMainForm form(std::move(setup));
    form.show();
    form.OpenChildWindow(QStringLiteral("TEmpfangForm"));
    for (int i = 0; i < 4; ++i)
        form.OpenChildWindow(QStringLiteral("TAnalogInstrumentForm"));

    std::vector<TCanFrame> frames(1000);
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t data[8] = {uint8_t(i)};
        frames[i] = frames::ClassicFrame(0x100 + uint32_t(i % 8), false, false, 8, data);
        frames[i].TimeUs = int64_t(i * 47);
    }
    const int64_t total = 2'000'000;
    std::printf("receive handler, 1 receive list + 4 instruments open, %lld frames per run\n",
                static_cast<long long>(total));
    for (int batch : {1, 10, 50, 1000}) {
        QElapsedTimer timer;
        timer.start();
        int64_t done = 0;
        while (done < total) {
            form.BrellCANCanRxDEvent(0, frames.data(), batch);
            done += batch;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("  batch %4d: %8.1f ns/frame, %10.0f frames/s (%.1f x the 21000 frames/s goal)\n", batch,
                    seconds * 1e9 / double(done), double(done) / seconds, double(done) / seconds / 21000.0);
    }
    std::printf("  RxMsg counted: %d\n", form.RxCount());
    return 0;
}
