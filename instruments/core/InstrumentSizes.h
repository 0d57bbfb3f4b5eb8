#pragma once
// Size types of the value display that are not the digit display's own.

// Point size of the unit text for size types 0, 1, 2; false for any other
// (the window then keeps its previous measures).
inline bool UnitFontSizeForSizeType(int sizeType, int& points) {
    switch (sizeType) {
    case 0:
        points = 10;
        return true;
    case 1:
        points = 18;
        return true;
    case 2:
        points = 28;
        return true;
    default:
        return false;
    }
}
