#include "plot/CurveLayer.h"

#include "plot/CurveImage.h"

void TCurveLayer::draw(QCPPainter* painter) {
    const QPoint at = mParentPlot->axisRect()->topLeft();
    FImage.Paint(*painter, at.x(), at.y());
}

void StyleValueAxis(QCPAxis& axis, const QColor& color, const QString& caption, bool shown) {
    axis.setBasePen(QPen(color));
    axis.setTickPen(QPen(color));
    axis.setSubTickPen(QPen(color));
    axis.setTickLabelColor(color);
    axis.setLabelColor(color);
    axis.setLabel(caption);
    axis.setVisible(shown);
    // A hidden axis still works out its ticks at every redraw unless it has none.
    axis.setTicks(shown);
    axis.setTickLabels(shown);
    if (!shown)
        axis.grid()->setVisible(false);
}
