#pragma once
// Draws a round, lit-looking LED: a dark bezel, a body with a radial
// gradient and a small highlight.

#include <QColor>
#include <QRectF>

class QPainter;

// lit = false draws the colour as is, but duller and without glow.
void PaintRoundLed(QPainter& painter, const QRectF& rect, const QColor& color, bool lit);
