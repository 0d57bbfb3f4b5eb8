#pragma once
// Turns the application's 32-bit colour values into QColor. System colours
// (bit 31 set) map to the nearest role of the given palette.

#include "app/core/Colors.h"

#include <QColor>
#include <QPalette>

constexpr TColor ColorSilver = 0xC0C0C0u;
constexpr TColor ColorNone = 0x1FFFFFFFu;
constexpr TColor ColorDefault = 0x20000000u;

// red in bits 0-7, green 8-15, blue 16-23; clNone gives a transparent colour,
// clDefault the palette's window colour.
QColor ToQColor(TColor color, const QPalette& palette = QPalette());
// The reverse for plain RGB colours (alpha is dropped).
TColor FromQColor(const QColor& color);
