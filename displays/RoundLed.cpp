#include "displays/RoundLed.h"

#include "displays/ColorMapping.h"
#include "displays/LedPainter.h"

#include <QPainter>

TRoundLed::TRoundLed(QWidget* parent) : QWidget(parent) {
    resize(24, 24);
}

void TRoundLed::SetColor(TColor color) {
    if (color == FColor)
        return;
    FColor = color;
    update();
}

void TRoundLed::SetLit(bool on) {
    if (on == FLit)
        return;
    FLit = on;
    update();
}

void TRoundLed::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A dark LED shows its colour dimmed, as an unlit lamp of that colour.
    QColor c = ToQColor(FColor, palette());
    if (!FLit)
        c = c.darker(260);
    PaintRoundLed(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), c, FLit);
}
