/*
 * Shows a number as seven-segment digits in three stages: the value becomes a segment mask per
 * cell, a cached base pixmap holds the background with the unlit segments, and lit segments are
 * painted over it. Setters that affect the base go through GeometryChanged, those that affect only
 * the digits through Relayout, and the work itself waits until the cells or the base are next
 * needed. Lit cells are kept as small pixmaps cut from the base, so they live only as long as it
 * does. paintEvent must bring base and cells up to date before PaintLit or LitCell reads them.
 */
#include "displays/LEDDisplay.h"

#include "displays/ColorMapping.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One bit per segment: A is the top, B to F follow clockwise and G is the middle bar. Bit s
// belongs to FSegmentShapes[s], so both orders must change together.
constexpr uint8_t SegA = 1, SegB = 2, SegC = 4, SegD = 8, SegE = 16, SegF = 32, SegG = 64;
constexpr uint8_t DigitSegments[10] = {
    SegA | SegB | SegC | SegD | SegE | SegF,        // 0
    SegB | SegC,                                    // 1
    SegA | SegB | SegD | SegE | SegG,               // 2
    SegA | SegB | SegC | SegD | SegG,               // 3
    SegB | SegC | SegF | SegG,                      // 4
    SegA | SegC | SegD | SegF | SegG,               // 5
    SegA | SegC | SegD | SegE | SegF | SegG,        // 6
    SegA | SegB | SegC,                             // 7
    SegA | SegB | SegC | SegD | SegE | SegF | SegG, // 8
    SegA | SegB | SegC | SegD | SegF | SegG,        // 9
};

const QColor Background(0, 0, 0);
const QColor BorderColor(96, 96, 96);

void FillOverflow(int count, TDigitCells& cells) {
    for (int i = 0; i < count; ++i)
        cells[i].Segments = SegG;
}

} // namespace

uint8_t SegmentsForChar(char c) {
    if (c >= '0' && c <= '9')
        return DigitSegments[c - '0'];
    return c == '-' ? SegG : 0;
}

void LayoutDigitCells(double value, int fractionDigits, int cellCount, TDigitCells& cells) {
    cells = TDigitCells{};
    const int n = std::clamp(cellCount, 1, LedDisplayMaxCells);
    // At most n - 1 decimals, which leaves a cell for the units digit.
    const int fd = std::clamp(fractionDigits, 0, n - 1);
    // Anything of 16 or more integer digits cannot fit; checking first keeps
    // the text short enough for the buffer.
    if (!std::isfinite(value) || std::abs(value) >= 1e15) {
        FillOverflow(n, cells);
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", fd, std::abs(value));
    const char* point = std::strchr(text, '.');
    const int intLen = point ? int(point - text) : int(std::strlen(text));
    const char* frac = point ? point + 1 : text + intLen;

    // Leading zeros stay dark; with decimals the units digit is kept.
    int first = 0;
    // With one decimal, 0.5 keeps its 0; without decimals the value 0 leaves no digit at all.
    while (first < intLen - (fd > 0 ? 1 : 0) && text[first] == '0')
        ++first;
    // The sign follows the rounded text, not the value: -0.04 with one decimal becomes 0.0 and
    // gets no minus.
    bool allZero = true;
    for (const char* c = text; *c; ++c)
        if (*c >= '1' && *c <= '9')
            allZero = false;
    const bool negative = value < 0 && !allZero;

    const int intDigits = intLen - first;
    // The point takes no cell of its own. In 3 cells, -12.5 needs 2 + 1 + 1 = 4 and overflows,
    // while 12.5 just fits.
    if (intDigits + fd + (negative ? 1 : 0) > n) {
        FillOverflow(n, cells);
        return;
    }
    int cell = n - 1;
    for (int i = fd - 1; i >= 0; --i)
        cells[cell--].Segments = SegmentsForChar(frac[i]);
    // After the decimals, cell is the units digit's place, and the point belongs to that cell.
    if (fd > 0)
        cells[cell].Point = true;
    for (int i = intLen - 1; i >= first; --i)
        cells[cell--].Segments = SegmentsForChar(text[i]);
    if (negative)
        cells[cell].Segments = SegG;
}

TLEDDisplay::TLEDDisplay(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent has to cover the whole widget; the base
    // pixmap does that.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    resize(209, 57);
    FShownCells = Cells();
}

QSize TLEDDisplay::sizeHint() const {
    return {209, 57};
}

// For an unknown size type m is left as it was and the result is false.
bool TLEDDisplay::MeasuresForSizeType(int sizeType, TLedDisplayMeasures& m) {
    switch (sizeType) {
    case 0:
        m = {2, 28, 15, 30, 120};
        return true;
    case 1:
        m = {4, 50, 28, 57, 209};
        return true;
    case 2:
        m = {7, 90, 57, 100, 400};
        return true;
    default:
        return false;
    }
}

void TLEDDisplay::ApplyMeasures(const TLedDisplayMeasures& m) {
    FLineWidth = m.DigitLineWidth;
    FDigitHeight = m.DigitHeight;
    FDigitWidth = m.DigitWidth;
    setFixedSize(m.Width, m.Height);
    GeometryChanged();
}

// For changes to colours, sizes or cell count. Dropping the base also drops the kept lit cells,
// because RebuildBase clears them.
void TLEDDisplay::GeometryChanged() {
    FBaseValid = false;
    update();
}

// For changes to the shown digits only: the base stays valid, and the repaint goes through the
// throttle.
void TLEDDisplay::Relayout() {
    FCellsStale = true;
    FThrottle.Request(rect());
}

// Several changes between two paints cost one layout, since it is made only when somebody asks.
// PaintLit and LitCell read FCells directly and rely on this having run first.
const TDigitCells& TLEDDisplay::Cells() const {
    if (FCellsStale) {
        LayoutDigitCells(FValue, FFractionDigits, FNumDigits, FCells);
        FCellsStale = false;
    }
    return FCells;
}

// Records the new cells as shown at once, so the caller must repaint the area returned: a second
// call with the same value finds no difference.
QRect TLEDDisplay::NewDigitsArea(const QRect& requested) {
    // Only the cells whose digit changed are painted again: a counting
    // value mostly changes its last digits.
    const TDigitCells& cells = Cells();
    QRect area;
    for (int i = 0; i < FNumDigits; ++i)
        if (cells[i].Segments != FShownCells[i].Segments || cells[i].Point != FShownCells[i].Point)
            area |= CellArea(i);
    FShownCells = cells;
    return area & requested;
}

void TLEDDisplay::SetColorLED(TColor color) {
    if (color == FColorLED)
        return;
    FColorLED = color;
    GeometryChanged();
}

void TLEDDisplay::SetFractionDigits(int digits) {
    digits = std::clamp(digits, 0, FNumDigits - 1);
    if (digits == FFractionDigits)
        return;
    FFractionDigits = digits;
    Relayout();
}

void TLEDDisplay::SetValue(double value) {
    if (value == FValue)
        return;
    FValue = value;
    Relayout();
}

void TLEDDisplay::SetNumDigits(int count) {
    count = std::clamp(count, 1, LedDisplayMaxCells);
    if (count == FNumDigits)
        return;
    FNumDigits = count;
    // Keeps the decimals below the cell count, the same rule SetFractionDigits enforces.
    FFractionDigits = std::min(FFractionDigits, FNumDigits - 1);
    // Both are needed: the base holds the unlit cells, and the digits have to be placed anew in
    // the changed number of cells.
    GeometryChanged();
    Relayout();
}

void TLEDDisplay::SetDigitLineWidth(int width) {
    if (width == FLineWidth)
        return;
    FLineWidth = width;
    GeometryChanged();
}

void TLEDDisplay::SetDigitHeight(int height) {
    if (height == FDigitHeight)
        return;
    FDigitHeight = height;
    GeometryChanged();
}

void TLEDDisplay::SetDigitWidth(int width) {
    if (width == FDigitWidth)
        return;
    FDigitWidth = width;
    GeometryChanged();
}

// Moves each channel seven ninths of the way to the background: 255 becomes 57 on black.
QColor TLEDDisplay::UnlitColor() const {
    const QColor lit = ToQColor(FColorLED, palette());
    auto toward = [](int from, int to) { return int(std::lround(from + (to - from) * 7.0 / 9.0)); };
    return QColor(toward(lit.red(), Background.red()), toward(lit.green(), Background.green()),
                  toward(lit.blue(), Background.blue()));
}

// The gaps between the digits and at both ends are equal. With 5 digits of width 28 in a width of
// 209 the gap is (209 - 140) / 6 = 11.5, so cell 0 starts at 11.5 and cell 1 at 51.
QPointF TLEDDisplay::CellOrigin(int index) const {
    const double gap = (width() - double(FNumDigits) * FDigitWidth) / (FNumDigits + 1);
    return {gap + index * (FDigitWidth + gap), (height() - FDigitHeight) / 2.0};
}

// The decimal point lies in the gap to the right of the digit, so including it widens the area.
QRect TLEDDisplay::CellArea(int index, bool withPoint) const {
    // As PaintCell and paintEvent draw: the halo's pen reaches half its width
    // beyond a shape, antialiasing one pixel more.
    const double gap = (width() - double(FNumDigits) * FDigitWidth) / (FNumDigits + 1);
    // Same diameter as in PaintCell and same pen width as in PaintLit. If they differ, repaints
    // could cut off the halo or leave traces of it.
    const double d = std::max(2.0, double(FLineWidth) * 1.1);
    const double margin = std::max(1.0, FLineWidth * 0.45) / 2 + 1;
    const QPointF o = CellOrigin(index);
    const QPointF centre(o.x() + FDigitWidth + gap / 2, o.y() + FDigitHeight - d / 2);
    const QRectF digit(o, QSizeF(FDigitWidth, FDigitHeight));
    const QRectF point(centre - QPointF(d / 2, d / 2), QSizeF(d, d));
    return (withPoint ? digit | point : digit).adjusted(-margin, -margin, margin, margin).toAlignedRect();
}

void TLEDDisplay::RebuildBase() {
    // Segment outlines: hexagons with bevelled ends and a small gap between
    // neighbours, at the cell's origin.
    const double w = FDigitWidth, h = FDigitHeight;
    // Limits the thickness to a third of the smaller side, so that thick segments do not run into
    // each other.
    const double t = std::clamp<double>(FLineWidth, 1.0, std::min(w, h) / 3.0);
    const double ht = t / 2, gap = std::max(0.5, t * 0.2);
    auto horizontal = [&](double y) {
        const double x0 = gap, x1 = w - gap;
        return QPolygonF(
            {{x0, y}, {x0 + ht, y - ht}, {x1 - ht, y - ht}, {x1, y}, {x1 - ht, y + ht}, {x0 + ht, y + ht}});
    };
    auto vertical = [&](double x, double y0, double y1) {
        return QPolygonF(
            {{x, y0}, {x + ht, y0 + ht}, {x + ht, y1 - ht}, {x, y1}, {x - ht, y1 - ht}, {x - ht, y0 + ht}});
    };
    // Order of the segment bits: top, upper right, lower right, bottom, lower left, upper left,
    // middle.
    FSegmentShapes[0] = horizontal(ht);
    FSegmentShapes[1] = vertical(w - ht, ht + gap, h / 2 - gap);
    FSegmentShapes[2] = vertical(w - ht, h / 2 + gap, h - ht - gap);
    FSegmentShapes[3] = horizontal(h - ht);
    FSegmentShapes[4] = vertical(ht, h / 2 + gap, h - ht - gap);
    FSegmentShapes[5] = vertical(ht, ht + gap, h / 2 - gap);
    FSegmentShapes[6] = horizontal(h / 2);

    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, but with its ratio set the drawing below stays in
    // widget coordinates.
    FBase = QPixmap(size() * dpr);
    FBase.setDevicePixelRatio(dpr);
    FBase.fill(Background);
    QPainter p(&FBase);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(UnlitColor());
    for (int i = 0; i < FNumDigits; ++i) {
        const QPointF o = CellOrigin(i);
        for (const QPolygonF& shape : FSegmentShapes)
            p.drawPolygon(shape.translated(o));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(BorderColor, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the - 1.
    p.drawRect(QRect(0, 0, width() - 1, height() - 1));
    p.end();
    FBaseValid = true;
    // The kept cells contain pieces of the old base and the old colour.
    FLitCells.clear();
}

// Uses the pen and brush the caller has set. The shapes are stored relative to a cell's origin and
// are moved there for drawing.
void TLEDDisplay::PaintCell(QPainter& painter, const QPointF& origin, const TDigitCell& cell) const {
    for (int s = 0; s < 7; ++s)
        if (cell.Segments & (1u << s))
            painter.drawPolygon(FSegmentShapes[s].translated(origin));
    if (cell.Point) {
        const double gap = (width() - double(FNumDigits) * FDigitWidth) / (FNumDigits + 1);
        const double d = std::max(2.0, double(FLineWidth) * 1.1);
        const QPointF centre(origin.x() + FDigitWidth + gap / 2, origin.y() + FDigitHeight - d / 2);
        painter.drawEllipse(centre, d / 2, d / 2);
    }
}

void TLEDDisplay::PaintLit(QPainter& painter, const std::array<bool, LedDisplayMaxCells>& which) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor lit = ToQColor(FColorLED, palette());
    // A faint halo first, then the bright body: segments look lit, not printed.
    QColor halo = lit;
    halo.setAlpha(70);
    painter.setPen(QPen(halo, std::max(1.0, FLineWidth * 0.45), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(lit);
    for (int i = 0; i < FNumDigits; ++i)
        if (which[i] && (FCells[i].Segments || FCells[i].Point))
            PaintCell(painter, CellOrigin(i), FCells[i]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit.lighter(125));
    // A brighter core line along each lit segment suggests the bevel.
    const double t = FLineWidth;
    // The core takes up 0.2 of the line width, which is 0.8 pixels at width 4; thinner lines go
    // without it.
    if (t >= 4) {
        for (int i = 0; i < FNumDigits; ++i) {
            if (!which[i] || !FCells[i].Segments)
                continue;
            const QPointF o = CellOrigin(i);
            for (int s = 0; s < 7; ++s) {
                if (!(FCells[i].Segments & (1u << s)))
                    continue;
                const QRectF r = FSegmentShapes[s].boundingRect().translated(o);
                const bool horizontal = s == 0 || s == 3 || s == 6;
                const QRectF core = horizontal ? r.adjusted(t * 0.7, t * 0.35, -t * 0.7, -t * 0.45)
                                               : r.adjusted(t * 0.35, t * 0.7, -t * 0.45, -t * 0.7);
                painter.drawRect(core);
            }
        }
    }
}

const QPixmap& TLEDDisplay::LitCell(int index) {
    const TDigitCell& cell = FCells[index];
    // Point in bit 0, segments from bit 1, cell index from bit 9: a 1 without point (mask 6) in
    // cell 2 gives 1024 + 12 = 1036. The index counts because each cell has its own piece of base
    // and its own fractional origin.
    const int key = (index << 9) | (cell.Segments << 1) | (cell.Point ? 1 : 0);
    auto it = FLitCells.find(key);
    if (it != FLitCells.end())
        return *it;
    // Bounds the store. Clearing or inserting can invalidate a reference returned earlier, so use
    // each one before the next call.
    if (FLitCells.size() >= 512)
        FLitCells.clear();
    const QRect area = CellArea(index, cell.Point);
    const qreal dpr = devicePixelRatioF();
    QPixmap pixels(area.size() * dpr);
    pixels.setDevicePixelRatio(dpr);
    // The area may reach beyond the widget's edge, where the base has no pixels to copy.
    pixels.fill(Background);
    QPainter painter(&pixels);
    // Shifts widget coordinates so that the cell's area starts at the pixmap's corner; base and
    // segments can then be drawn as on the widget.
    painter.translate(-area.topLeft());
    painter.drawPixmap(0, 0, FBase);
    std::array<bool, LedDisplayMaxCells> only{};
    only[std::size_t(index)] = true;
    PaintLit(painter, only);
    painter.end();
    return *FLitCells.insert(key, pixels);
}

void TLEDDisplay::paintEvent(QPaintEvent* event) {
    // Comparing in device pixels also catches a move to a screen with another pixel ratio.
    if (!FBaseValid || FBase.size() != size() * devicePixelRatioF())
        RebuildBase();
    const TDigitCells& cells = Cells();
    FShownCells = cells;
    QPainter painter(this);
    painter.drawPixmap(0, 0, FBase);
    // Cells outside the area to repaint leave no pixel in it. A lit cell
    // that no other lit cell reaches into looks the same whatever the others
    // show, so its kept pixels serve; the others are drawn.
    const QRect area = event->rect();
    std::array<bool, LedDisplayMaxCells> drawn{};
    for (int i = 0; i < FNumDigits; ++i) {
        if (!(cells[i].Segments || cells[i].Point) || !CellArea(i).intersects(area))
            continue;
        // Unlike the test above, this takes in the point only if it is lit, so an unlit point does
        // not make neighbours overlap.
        const QRect own = CellArea(i, cells[i].Point);
        bool alone = true;
        for (int j = 0; j < FNumDigits && alone; ++j)
            alone = j == i || !(cells[j].Segments || cells[j].Point) ||
                    !own.intersects(CellArea(j, cells[j].Point));
        // A kept pixmap is opaque and would wipe out a neighbour's halo where the two overlap;
        // such cells are painted directly, after the loop.
        if (alone)
            painter.drawPixmap(own.topLeft(), LitCell(i));
        else
            drawn[std::size_t(i)] = true;
    }
    PaintLit(painter, drawn);
}

void TLEDDisplay::resizeEvent(QResizeEvent*) {
    FBaseValid = false;
}

// The base holds colours already resolved from the palette, so it has to be rebuilt.
void TLEDDisplay::changeEvent(QEvent* event) {
    // A system colour follows the palette.
    if (event->type() == QEvent::PaletteChange)
        GeometryChanged();
    QWidget::changeEvent(event);
}
