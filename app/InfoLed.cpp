/*
 * Draws a round lamp in one of two colours; a change of state only schedules the repaint.
 */
#include "app/InfoLed.h"

#include <QPainter>
#include <QRadialGradient>

TInfoLed::TInfoLed(QWidget* parent) : QWidget(parent) {
    setFixedSize(24, 24);
}

void TInfoLed::SetOn(bool on) {
    if (on != FOn) {
        FOn = on;
        update();
    }
}

void TInfoLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Off is a dark red, on a bright one.
    const QColor base = FOn ? QColor(0xff, 0x30, 0x20) : QColor(0x8a, 0x16, 0x10);
    // The highlight sits up and left of the centre: r is 20 wide, so the shift is 4 and the radius
    // 14.
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
    g.setColorAt(0, base.lighter(FOn ? 160 : 190));
    g.setColorAt(1, base);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
    p.setBrush(g);
    p.drawEllipse(r);
}
