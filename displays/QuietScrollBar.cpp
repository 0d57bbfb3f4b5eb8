#include "displays/QuietScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

TQuietScrollBar::TQuietScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

TQuietScrollBar::TLook TQuietScrollBar::Look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            option.minimum == option.maximum};
}

void TQuietScrollBar::sliderChange(SliderChange change) {
    if (change == SliderOrientationChange || !FEverPainted) {
        QScrollBar::sliderChange(change);
        return;
    }
    // Compared once the changes of this turn are done: following the end
    // sets the range and then the value, and only the outcome counts.
    if (FCheckQueued)
        return;
    FCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FCheckQueued = false;
            if (Look() != FPainted)
                update();
        },
        Qt::QueuedConnection);
}

void TQuietScrollBar::paintEvent(QPaintEvent* event) {
    FPainted = Look();
    FEverPainted = true;
    QScrollBar::paintEvent(event);
}
