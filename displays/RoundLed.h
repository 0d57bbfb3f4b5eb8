#pragma once
// A plain round LED (24 x 24 by default), lit or dark in its colour.

#include "app/core/Colors.h"

#include <QWidget>

class TRoundLed : public QWidget {
public:
    explicit TRoundLed(QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    bool Lit() const { return FLit; }
    void SetLit(bool on);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor FColor = 0x0000FFu; // red
    bool FLit = false;
};
