#pragma once
// What the main window tells the user about lost frames: their number since
// the last counter reset, and one protocol line per episode of loss (where
// it happened), not one per frame.

#include "can/BrellCanTypes.h"

#include <QString>
#include <QStringList>

class TRxLossWatch {
public:
    // Takes the driver's figures; appends a protocol line for every episode
    // that began since the last call. True if the count changed.
    bool Take(const TRxLoss& loss, QStringList& lines);
    // Lost frames since the last reset.
    uint64_t Count() const { return FLast.Frames() - FBase; }
    // The count starts from 0 again; episodes already told stay told.
    void Reset() { FBase = FLast.Frames(); }

private:
    TRxLoss FLast;
    uint64_t FBase = 0;
};

QString RxLostText(uint64_t count); // "Verloren: %1"
