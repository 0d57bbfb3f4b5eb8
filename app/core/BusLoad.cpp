#include "app/core/BusLoad.h"

#include "can/BrellCanTypes.h"

uint32_t BitRateOf(int baudIndex) {
    if (baudIndex < 0 || baudIndex >= CanSpeedCount)
        return 0;
    return uint32_t(CanSpeedKBits(TCanSpeed(baudIndex))) * 1000;
}

TBusLoadReading TBusLoadMeter::Take(uint32_t bitRate, int64_t elapsedMs) {
    TBusLoadReading r;
    if (elapsedMs > 0) {
        const double seconds = double(elapsedMs) / 1000.0;
        r.FramesPerSec = double(FFrames) / seconds;
        if (bitRate > 0)
            r.Percent = 100.0 * double(FBits) / (double(bitRate) * seconds);
    }
    FBits = 0;
    FFrames = 0;
    return r;
}

QString BusLoadText(const TBusLoadReading& reading) {
    return QStringLiteral("Buslast: %1 %  %2 Nachr./s")
        .arg(QString::number(reading.Percent, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')))
        .arg(qRound64(reading.FramesPerSec));
}
