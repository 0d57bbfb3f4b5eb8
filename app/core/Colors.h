#pragma once
// 32-bit colour values: red in bits 0-7, green 8-15, blue 16-23; bit 31 set
// means a system colour whose index is in the low bits.

#include <QString>
#include <QStringList>
#include <cstdint>

using TColor = uint32_t;

constexpr TColor SystemColorFlag = 0x80000000u;
constexpr bool IsSystemColor(TColor c) {
    return (c & SystemColorFlag) != 0;
}

struct TColorName {
    TColor Value;
    const char* Name; // identifier such as "clRed"
};

// The 16 standard colours, then the 4 extended ones, in table order.
const TColorName* StandardColorNames(int& count);
// System colours with their identifiers.
const TColorName* SystemColorNames(int& count);
// "clDefault" and "clNone".
const TColorName* SpecialColorNames(int& count);

constexpr TColor clDefault = 0x20000000u;
constexpr TColor clNone = 0x1FFFFFFFu;

// Index of a system colour (the low byte of the value).
constexpr int SystemColorIndex(TColor c) {
    return static_cast<int>(c & 0xFFu);
}

// "clRed" for a named colour, otherwise "$" and eight hex digits.
QString ColorToString(TColor color);
// Reads a colour identifier, "$"/"0x" hexadecimal or decimal text.
// Returns false (and leaves color alone) if the text is none of these.
bool StringToColor(const QString& text, TColor& color);
// Name shown in colour boxes: identifier without "cl", a blank before each
// further capital ("clMoneyGreen" -> "Money Green").
QString ColorDisplayName(TColor color);
