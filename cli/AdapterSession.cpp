#include "cli/AdapterSession.h"

#include "frames/LibraryRecords.h"

namespace {
// Start the bus (normal mode), clearing the adapter's queues and counters.
constexpr uint8_t ModeStart = 1;
constexpr uint16_t StartCommand = 0x0FFF;
} // namespace

TAdapterSession::~TAdapterSession() {
    Close();
}

bool TAdapterSession::Load(QString& error) {
    const QString path = TBrellLibrary::Find();
    if (path.isEmpty()) {
        error = QStringLiteral("no adapter library (%1) beside the program or in its library folder")
                    .arg(QLatin1String(TBrellLibrary::FileName));
        return false;
    }
    if (FLibrary.Load(path) != TBrellLoadStatus::Loaded) {
        error = FLibrary.ErrorText();
        return false;
    }
    if (FLibrary.Entry()->CanInitDriver("") != 0) {
        error = QStringLiteral("%1 refused to initialise").arg(path);
        FLibrary.Unload();
        return false;
    }
    FInitialised = true;
    return true;
}

bool TAdapterSession::Open(const QString& serial, uint32_t kbits, uint32_t dataKbits, QString& error) {
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e || FSerials.size() >= BRELL_MAX_ADAPTERS) {
        error = QStringLiteral("no more adapters can be opened");
        return false;
    }
    const uint32_t index = uint32_t(FSerials.size());
    const auto reason = [&](const QString& fallback) {
        const QStringList notices = TakeNotices();
        return notices.isEmpty() ? fallback : notices.join(QStringLiteral("; "));
    };
    const QString name = serial.isEmpty() ? QStringLiteral("the first adapter") : serial;
    if (dataKbits > 0 && !e->CanSetFdSpeed) {
        error = QStringLiteral("%1: the adapter library offers no CAN FD").arg(name);
        return false;
    }
    const bool rates = e->CanSetFdSpeed ? e->CanSetFdSpeed(index, kbits, dataKbits) == 0
                                        : kbits <= 0xFFFF && e->CanSetSpeed(index, uint16_t(kbits)) == 0;
    if (!rates) {
        error = reason(QStringLiteral("%1: the library cannot set %2 kbit/s").arg(name).arg(kbits));
        return false;
    }
    const QByteArray open = serial.isEmpty() ? QByteArray() : "Snr=" + serial.toUtf8();
    if (e->CanDeviceOpen(index, open.constData()) != 0) {
        error = reason(QStringLiteral("%1: the adapter did not open").arg(name));
        return false;
    }
    if (e->CanSetMode(index, ModeStart, StartCommand) != 0) {
        error = reason(QStringLiteral("%1: the adapter's bus did not start").arg(name));
        e->CanDeviceClose(index);
        return false;
    }
    std::lock_guard lock(FLock);
    FSerials.push_back(serial);
    return true;
}

void TAdapterSession::Close() {
    std::lock_guard lock(FLock);
    if (const TBrellEntryPoints* e = FLibrary.Entry()) {
        for (uint32_t i = 0; i < FSerials.size(); ++i)
            e->CanDeviceClose(i);
        if (FInitialised)
            e->CanDownDriver();
    }
    FSerials.clear();
    FInitialised = false;
    FLibrary.Unload();
}

int32_t TAdapterSession::Transmit(const TCanFrame* frames, int32_t count) {
    std::lock_guard lock(FLock);
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e)
        return 0;
    int32_t taken = 0;
    for (; taken < count; ++taken) {
        const TCanFrame& f = frames[taken];
        if (f.Channel >= FSerials.size())
            break;
        if (e->CanTransmitFd) {
            const TCanFdMsg m = frames::ToCanFdMsg(f);
            if (e->CanTransmitFd(f.Channel, &m, 1) < 0)
                break;
        } else {
            TCanMsg m = frames::ToCanMsg(f);
            if (f.Fd() || e->CanTransmit(f.Channel, &m, 1) < 0)
                break;
        }
    }
    return taken;
}

QStringList TAdapterSession::TakeNotices() {
    QStringList lines;
    const TBrellEntryPoints* e = FLibrary.Entry();
    if (!e || !e->CanTakeNotice)
        return lines;
    char text[512];
    for (int32_t n; (n = e->CanTakeNotice(text, sizeof text)) >= 0;)
        lines << QString::fromUtf8(text, n);
    return lines;
}
