#pragma once
// The log side of the command-line tool: one line of a log into a frame.
// Other log formats plug in here.

#include <QByteArrayView>
#include <cstdint>

struct TLogFrame {
    int64_t TimeUs = 0;
    uint32_t Id = 0; // without flag bits
    bool Extended = false;
    bool Remote = false;
    uint8_t Dlc = 0;
    uint8_t Data[8] = {};
};

// A candump line "(seconds.microseconds) interface ID#DATA" ("R" for
// remote); false for anything else.
bool ReadLogLine(QByteArrayView line, TLogFrame& frame);
