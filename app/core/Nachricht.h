#pragma once
// One received CAN message as it travels through the application.

#include "brellapi/brellapi.h"
#include "frames/CanFrame.h"

#include <cstdint>

struct TNachricht {
    uint32_t Id;
    uint32_t TimeMs;
    uint8_t Flags;
    uint8_t Dlc;
    uint8_t Data[8];
    uint32_t IntervalCount;
    uint32_t IntervalSum;
};

// Fills a record from the adapter's record. Zero-fills first, so the data
// bytes past the DLC read as 0 for the instruments.
void BuildNachricht(const TCanMsg& msg, TNachricht& out);
