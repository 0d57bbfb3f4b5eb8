/*
 * Paints one LED as stacked gradient discs: a bezel, then a smaller body in the given colour, then
 * a translucent highlight on top. The layers must keep this order, as each covers part of the one
 * before. Painter state is saved and restored, so the caller's pen, brush and hints survive.
 */
#include "displays/LedPainter.h"

#include <QPainter>
#include <QRadialGradient>

void PaintRoundLed(QPainter& painter, const QRectF& rect, const QColor& color, bool lit) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The shorter side sets the diameter, centred in rect: 60 by 40 gives a circle of 40 with 10
    // free on the left and right.
    const qreal d = qMin(rect.width(), rect.height());
    const QRectF outer(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d);

    // Bezel: dark at the bottom right, light at the top left.
    QLinearGradient bezel(outer.topLeft(), outer.bottomRight());
    bezel.setColorAt(0.0, QColor(235, 235, 235));
    bezel.setColorAt(1.0, QColor(70, 70, 70));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bezel);
    painter.drawEllipse(outer);

    // A diameter of 48 gives a rim of 4; below 12 it stays at 1.
    const qreal rim = qMax<qreal>(1.0, d / 12.0);
    const QRectF body = outer.adjusted(rim, rim, -rim, -rim);
    const QColor base = color;
    QRadialGradient glow(body.center() - QPointF(body.width() * 0.15, body.height() * 0.15),
                         body.width() * 0.65);
    glow.setColorAt(0.0, lit ? base.lighter(140) : base.lighter(112));
    glow.setColorAt(0.55, base);
    glow.setColorAt(1.0, base.darker(lit ? 140 : 125));
    painter.setBrush(glow);
    painter.drawEllipse(body);

    // Specular highlight in the upper left quarter.
    const QRectF spot(body.left() + body.width() * 0.22, body.top() + body.height() * 0.14,
                      body.width() * 0.36, body.height() * 0.26);
    QRadialGradient shine(spot.center(), spot.width() / 2);
    shine.setColorAt(0.0, QColor(255, 255, 255, lit ? 200 : 120));
    shine.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(shine);
    painter.drawEllipse(spot);
    painter.restore();
}
