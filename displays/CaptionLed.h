#pragma once
// A round LED with a bold caption to its right: on colour while the state is
// on, off colour (silver) otherwise.

#include "app/core/Colors.h"
#include "displays/RepaintThrottle.h"

#include <QString>
#include <QWidget>

class TCaptionLed : public QWidget {
public:
    static constexpr int DefaultWidth = 200;
    static constexpr int DefaultHeight = 25;
    static constexpr int LedDiameter = 16;

    explicit TCaptionLed(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    TColor OnColor() const { return onColor_; }
    void SetOnColor(TColor color);
    TColor OffColor() const { return offColor_; }
    void SetOffColor(TColor color);

    // Repaints only when the state changes.
    bool State() const { return state_; }
    void SetState(bool on);

    // Where the LED is drawn inside the control.
    QRect LedRect() const;

    QSize sizeHint() const override { return {DefaultWidth, DefaultHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    TColor onColor_ = 0x0000FFu;
    TColor offColor_ = 0xC0C0C0u;
    bool state_ = false;
    TRepaintThrottle throttle_{*this};
};
