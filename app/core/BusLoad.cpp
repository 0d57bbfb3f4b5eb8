#include "app/core/BusLoad.h"

#include "can/BrellCanTypes.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

uint32_t BitRateOf(int baudIndex) {
    if (baudIndex < 0 || baudIndex >= CanSpeedCount)
        return 0;
    return uint32_t(CanSpeedKBits(TCanSpeed(baudIndex))) * 1000;
}

namespace {
// Readings up to this much above the bit rate are the jitter of a period's
// boundaries (frames arrive in batches), not traffic the bus cannot carry.
constexpr double OverloadPercent = 105.0;

// A share as the windows show numbers: "12,5" in German, "12.5" in English.
QString Percent(double percent) {
    return QLocale().toString(percent, 'f', 1);
}
} // namespace

TBusLoadReading TBusLoadMeter::Take(uint32_t bitRate, int64_t elapsedMs, int64_t logPositionUs,
                                    uint32_t dataBitRate) {
    TBusLoadReading r;
    const bool played = FPlayedFrames > 0;
    int64_t logAdvanceUs = 0;
    if (logPositionUs >= 0) {
        logAdvanceUs = logPositionUs >= FLogPositionUs ? logPositionUs - FLogPositionUs : logPositionUs;
        FLogPositionUs = logPositionUs;
    }
    const double seconds = played ? double(logAdvanceUs) / 1e6 : double(elapsedMs) / 1000.0;
    const uint64_t dataBits = FDataBits.exchange(0, std::memory_order_relaxed) + FPlayedDataBits;
    const double bits =
        double(FBits.exchange(0, std::memory_order_relaxed) + FPlayedBits) +
        (dataBits && dataBitRate && bitRate ? double(dataBits) * double(bitRate) / double(dataBitRate)
                                            : double(dataBits));
    const uint64_t frames = FFrames.exchange(0, std::memory_order_relaxed) + FPlayedFrames;
    if (seconds > 0) {
        r.FramesPerSec = double(frames) / seconds;
        r.BitsPerSec = bits / seconds;
        if (bitRate > 0) {
            r.Percent = 100.0 * r.BitsPerSec / double(bitRate);
            r.Overload = r.Percent > OverloadPercent;
            if (!r.Overload)
                r.Percent = std::min(r.Percent, 100.0);
        }
    } else if (played) {
        // Played frames with no log time between them: no rate, and more
        // than any bus carries.
        r.Overload = bitRate > 0;
        if (elapsedMs > 0)
            r.FramesPerSec = double(frames) * 1000.0 / double(elapsedMs);
    }
    FPlayedBits = FPlayedDataBits = FPlayedFrames = 0;
    return r;
}

QString BusLoadText(const TBusLoadReading& reading) {
    if (reading.Overload)
        return QCoreApplication::translate("TBusLoadMeter", "Buslast > 100 %");
    return QCoreApplication::translate("TBusLoadMeter", "Buslast %1 %").arg(Percent(reading.Percent));
}

QString BusLoadToolTip(const TBusLoadReading& reading, uint32_t bitRate) {
    const qint64 frames = qRound64(reading.FramesPerSec);
    if (reading.Overload && reading.BitsPerSec <= 0)
        return QCoreApplication::translate(
                   "TBusLoadMeter",
                   "Die Nachrichten kamen ohne Zeit dazwischen (ein Log ohne Zeitstempel): mehr, als "
                   "ein Bus trägt. %1 Nachrichten/s")
            .arg(frames);
    if (reading.Overload)
        return QCoreApplication::translate(
                   "TBusLoadMeter",
                   "Der Verkehr braucht %1 kBit/s; die gewählte Bitrate von %2 kBit/s trägt ihn "
                   "nicht. %3 Nachrichten/s")
            .arg(qRound64(reading.BitsPerSec / 1000.0))
            .arg(bitRate / 1000)
            .arg(frames);
    return QCoreApplication::translate("TBusLoadMeter",
                                       "Buslast der letzten Sekunde: %1 % von %2 kBit/s, %3 Nachrichten/s")
        .arg(Percent(reading.Percent))
        .arg(bitRate / 1000)
        .arg(frames);
}
