#pragma once
// The names colour boxes show, in the application's language ("Weiß",
// "Grün", "Aqua"); files keep the identifiers ("clWhite", ColorToString).

#include "app/core/Colors.h"

#include <QString>

// The standard, extended and system colours by name; any other value as
// "$" and eight hexadecimal digits.
QString ColorCaption(TColor color);
