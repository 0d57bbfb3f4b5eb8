#include "displays/CaptionLed.h"

#include "displays/ColorMapping.h"
#include "displays/LedPainter.h"

#include <QPaintEvent>
#include <QPainter>

TCaptionLed::TCaptionLed(QWidget* parent) : QWidget(parent) {
    // Paints its own background, so a change of state repaints this control
    // alone and not the window behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    resize(DefaultWidth, DefaultHeight);
}

void TCaptionLed::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    update();
}

void TCaptionLed::SetOnColor(TColor color) {
    if (color == FOnColor)
        return;
    FOnColor = color;
    if (FState)
        update(LedRect());
}

void TCaptionLed::SetOffColor(TColor color) {
    if (color == FOffColor)
        return;
    FOffColor = color;
    if (!FState)
        update(LedRect());
}

void TCaptionLed::SetState(bool on) {
    if (on == FState)
        return;
    FState = on;
    FThrottle.Request(LedRect());
}

QRect TCaptionLed::LedRect() const {
    const int top = (height() - LedDiameter) / 2;
    return QRect(2, top, LedDiameter, LedDiameter);
}

void TCaptionLed::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    const QRect led = LedRect();
    PaintRoundLed(painter, led, ToQColor(FState ? FOnColor : FOffColor, palette()), FState);
    // A change of state repaints the LED alone: the caption beside it is not
    // laid out again for nothing.
    if (!event->rect().intersects(QRect(led.right() + 1, 0, width(), height())))
        return;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    const QRect text(led.right() + 7, 0, width() - led.right() - 7, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(FCaption, Qt::ElideRight, text.width()));
}
