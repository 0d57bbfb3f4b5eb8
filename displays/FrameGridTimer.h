#pragma once
// A periodic timer whose ticks fall on the display controls' common frame
// grid (TRepaintThrottle), so what it repaints shares their paint-and-flush
// pass instead of costing one of its own. On average it ticks as often as
// its period asks; a single tick comes up to one frame late. Periods shorter
// than a frame tick at their own pace.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TFrameGridTimer : public QObject {
    Q_OBJECT

public:
    explicit TFrameGridTimer(QObject* parent = nullptr);

    // Starts (or restarts) with ticks every periodMs.
    void start(int periodMs);
    // Starts with the period set before.
    void start();
    void stop();
    bool isActive() const { return FActive; }
    void setInterval(int periodMs) { FPeriodMs = periodMs; }
    int interval() const { return FPeriodMs; }

signals:
    void timeout();

private:
    void Schedule();
    void Tick();

    QTimer FTimer;
    QElapsedTimer FClock;
    int FPeriodMs = 0;
    qint64 FDueMs = 0; // on FClock: when the next tick is due
    bool FActive = false;
};
