/*
 * Holds one on/off state and paints it as a lamp, in a widget fixed at 24 x 24 pixels.
 */
#pragma once
// A small round LED used as decoration.

#include <QColor>
#include <QWidget>

class TInfoLed : public QWidget {
    Q_OBJECT
public:
    explicit TInfoLed(QWidget* parent = nullptr);
    bool IsOn() const { return FOn; }
    void SetOn(bool on);
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool FOn = false;
};
