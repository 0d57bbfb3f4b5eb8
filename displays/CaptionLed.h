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

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    TColor OnColor() const { return FOnColor; }
    void SetOnColor(TColor color);
    TColor OffColor() const { return FOffColor; }
    void SetOffColor(TColor color);

    // Repaints only when the state changes.
    bool State() const { return FState; }
    void SetState(bool on);

    // Where the LED is drawn inside the control.
    QRect LedRect() const;

    QSize sizeHint() const override { return {DefaultWidth, DefaultHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FCaption;
    TColor FOnColor = 0x0000FFu;
    TColor FOffColor = 0xC0C0C0u;
    bool FState = false;
    TRepaintThrottle FThrottle{*this};
};
