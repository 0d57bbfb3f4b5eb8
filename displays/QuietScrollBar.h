#pragma once
// A scroll bar that repaints only when it would look different. A list that
// grows at a full bus changes its range many times a second while the slider
// stays on the same pixels, and each repaint of a styled scroll bar fills
// gradients along its whole length.

#include <QRect>
#include <QScrollBar>

class TQuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TQuietScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a range, step or value change can alter on screen: styles draw
    // an empty range as disabled.
    struct TLook {
        QRect Slider;
        bool Empty = false;
        bool operator==(const TLook&) const = default;
    };
    TLook Look() const;

    TLook FPainted;
    bool FEverPainted = false;
    bool FCheckQueued = false;
};
