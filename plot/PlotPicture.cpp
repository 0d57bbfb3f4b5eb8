#include "plot/PlotPicture.h"

#include "plot/CurveImage.h"
#include "plot/CurveLayer.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace {

// The legend: a title row, then per curve a swatch and its name in its
// colour, its value and its unit.
QImage Legend(const TPictureView& view, const std::vector<TPictureCurve>& curves, int minHeight) {
    QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics plain(font), strong(bold);
    constexpr int Pad = 8, Gap = 12;
    const int rowHeight = strong.height() + 6;
    const int swatch = strong.height() - 4;
    int nameWidth = strong.horizontalAdvance(view.LegendTitles.value(0));
    int valueWidth = strong.horizontalAdvance(view.LegendTitles.value(1));
    int unitWidth = strong.horizontalAdvance(view.LegendTitles.value(2));
    for (const TPictureCurve& c : curves) {
        nameWidth = std::max(nameWidth, swatch + 6 + strong.horizontalAdvance(c.Name));
        valueWidth = std::max(valueWidth, plain.horizontalAdvance(c.Value));
        unitWidth = std::max(unitWidth, plain.horizontalAdvance(c.Unit));
    }
    const int width = Pad + nameWidth + Gap + valueWidth + Gap + unitWidth + Pad;
    const int height = std::max(minHeight, Pad + rowHeight * int(curves.size() + 1) + Pad);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int valueX = Pad + nameWidth + Gap, unitX = valueX + valueWidth + Gap;
    auto text = [&p, rowHeight](int x, int row, int w, const QString& s) {
        p.drawText(QRect(x, Pad + row * rowHeight, w, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, s);
    };
    p.setFont(bold);
    p.setPen(Qt::black);
    text(Pad, 0, nameWidth, view.LegendTitles.value(0));
    text(valueX, 0, valueWidth, view.LegendTitles.value(1));
    text(unitX, 0, unitWidth, view.LegendTitles.value(2));
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawLine(Pad, Pad + rowHeight - 1, width - Pad, Pad + rowHeight - 1);
    p.drawLine(0, 0, 0, height - 1);
    for (int i = 0; i < int(curves.size()); ++i) {
        const TPictureCurve& c = curves[std::size_t(i)];
        const int row = i + 1;
        const int top = Pad + row * rowHeight + (rowHeight - swatch) / 2;
        p.fillRect(QRect(Pad, top, swatch, swatch), c.Color);
        p.setFont(bold);
        p.setPen(c.Color);
        text(Pad + swatch + 6, row, nameWidth - swatch - 6, c.Name);
        p.setFont(font);
        p.setPen(Qt::black);
        text(valueX, row, valueWidth, c.Value);
        text(unitX, row, unitWidth, c.Unit);
    }
    return image;
}

} // namespace

QImage PlotPicture(const TPictureView& view, const std::vector<TPictureCurve>& curves) {
    QCustomPlot plot;
    plot.setNotAntialiasedElements(QCP::aePlottables);
    plot.xAxis->setLabel(view.TimeLabel);
    plot.xAxis->setRange(view.FromSeconds, view.ToSeconds);
    plot.yAxis->setVisible(curves.empty());
    std::vector<TCurveImageCurve> imageCurves;
    for (const TPictureCurve& c : curves) {
        QCPAxis* axis = plot.axisRect()->addAxis(QCPAxis::atLeft);
        StyleValueAxis(*axis, c.Color, c.Caption, true);
        axis->setRange(c.Low, c.High);
        imageCurves.push_back({c.Store, c.Color, false, c.Low, c.High});
    }
    TCurveImage image;
    new TCurveLayer(&plot, image); // owned by the plot
    if (view.Cursor) {
        auto* line = new QCPItemStraightLine(&plot);
        line->setPen(QPen(Qt::black, 1, Qt::DashLine));
        line->point1->setCoords(view.CursorSeconds, 0);
        line->point2->setCoords(view.CursorSeconds, 1);
    }
    // Laid out at the window's size first, then as much wider as the axes
    // the window hides take, so the curves keep their area.
    const int height = std::max(1, view.PlotSize.height());
    int width = std::max(1, view.PlotSize.width());
    (void)plot.toPixmap(width, height);
    width += std::max(0, view.CurvesWidth - plot.axisRect()->width());
    (void)plot.toPixmap(width, height);
    const QSize area = plot.axisRect()->rect().size().expandedTo(QSize(1, 1));
    const double fromMs = view.FromSeconds * 1000.0;
    image.Update(area, fromMs, (view.ToSeconds * 1000.0 - fromMs) / area.width(), imageCurves);
    const QPixmap drawn = plot.toPixmap(width, height);

    const QImage legend = Legend(view, curves, height);
    QImage picture(width + legend.width(), std::max(height, legend.height()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawPixmap(0, 0, drawn);
    p.drawImage(width, 0, legend);
    return picture;
}
