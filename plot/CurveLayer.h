#pragma once
// The plot's own pieces on the plotting library: the layer that puts the
// curves' picture into the axis rect, and the look of a curve's value axis.
// Shared by the window and its saved picture.

#include <QColor>
#include <QString>
#include <qcustomplot.h>

class TCurveImage;

// The curves' picture in the axis rect, between grid and axes.
class TCurveLayer : public QCPLayerable {
public:
    TCurveLayer(QCustomPlot* plot, const TCurveImage& image) : QCPLayerable(plot), FImage(image) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void draw(QCPPainter* painter) override;

private:
    const TCurveImage& FImage;
};

// A curve's value axis: line, ticks and labels in its colour, its caption
// ("Name [Einheit]") as label; shown or hidden (a hidden axis works out no
// ticks).
void StyleValueAxis(QCPAxis& axis, const QColor& color, const QString& caption, bool shown);
