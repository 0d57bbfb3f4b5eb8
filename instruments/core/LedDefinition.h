#pragma once
// One LED of the bit indicator.

#include "app/core/Colors.h"

#include <QString>
#include <cstdint>
#include <vector>

// Captions are kept to this many characters.
constexpr int MaxLedCaptionLength = 40;

struct TLedDefinition {
    QString Bezeichnung;
    TColor Farbe = 0;
    uint8_t ByteNr = 0;
    uint8_t BitNr = 0;
};

using TLedDefinitions = std::vector<TLedDefinition>;
