#pragma once
// Seven-segment digit display: a row of digit cells on a black background,
// lit segments in ColorLED, unlit ones drawn faintly, leading zeros dark.
// Background, border and unlit segments are cached; a value change repaints
// only when the shown digits change, at most once per screen refresh.

#include "app/core/Colors.h"
#include "displays/RepaintThrottle.h"

#include <QHash>
#include <QPixmap>
#include <QPolygonF>
#include <QWidget>
#include <array>

// Measures of one display size.
struct TLedDisplayMeasures {
    int DigitLineWidth;
    int DigitHeight;
    int DigitWidth;
    int Height;
    int Width;
};

// What one digit cell shows. Segments as bits: a=0 (top), b=1 (upper right),
// c=2 (lower right), d=3 (bottom), e=4 (lower left), f=5 (upper left),
// g=6 (middle).
struct TDigitCell {
    uint8_t Segments = 0;
    bool Point = false; // decimal point after this cell
};

constexpr int LedDisplayMaxCells = 16;
using TDigitCells = std::array<TDigitCell, LedDisplayMaxCells>;

// Lays out a value over cellCount cells, right-aligned, with fractionDigits
// decimals. Zeros before the first significant digit stay dark (with
// decimals the units digit is shown); a negative value gets a minus in the
// cell before its first digit; a value that does not fit shows a dash in
// every cell.
void LayoutDigitCells(double value, int fractionDigits, int cellCount, TDigitCells& cells);
// Segment bits for a character '0'..'9', '-' or ' '.
uint8_t SegmentsForChar(char c);

class TLEDDisplay : public QWidget {
public:
    static constexpr int DefaultNumDigits = 6;

    explicit TLEDDisplay(QWidget* parent = nullptr);

    TColor ColorLED() const { return FColorLED; }
    void SetColorLED(TColor color);

    // Kept between 0 and NumDigits - 1.
    int FractionDigits() const { return FFractionDigits; }
    void SetFractionDigits(int digits);

    double Value() const { return FValue; }
    void SetValue(double value);

    int NumDigits() const { return FNumDigits; }
    void SetNumDigits(int count); // 1 .. LedDisplayMaxCells

    int DigitLineWidth() const { return FLineWidth; }
    void SetDigitLineWidth(int width);
    int DigitHeight() const { return FDigitHeight; }
    void SetDigitHeight(int height);
    int DigitWidth() const { return FDigitWidth; }
    void SetDigitWidth(int width);

    // Size types 0 (small), 1 (medium), 2 (large); false for any other.
    static bool MeasuresForSizeType(int sizeType, TLedDisplayMeasures& measures);
    // Sets the digit measures and the fixed widget size.
    void ApplyMeasures(const TLedDisplayMeasures& measures);

    // Colour of the unlit segments: seven ninths from ColorLED to black.
    QColor UnlitColor() const;
    // Top-left corner of digit cell i (0 = leftmost) inside the widget.
    QPointF CellOrigin(int index) const;
    // Everything digit cell i paints when lit: its segments with the halo
    // and the antialiased edge, and (withPoint) its decimal point in the gap
    // after it.
    QRect CellArea(int index, bool withPoint = true) const;

    // The digits for the current value (laid out when first asked for).
    const TDigitCells& Cells() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The value or the digit settings changed: the digits are laid out anew
    // at the next frame (or when asked for), once for all changes since.
    void Relayout();
    QRect NewDigitsArea(const QRect& requested);
    void GeometryChanged();
    void RebuildBase();
    void PaintCell(QPainter& painter, const QPointF& origin, const TDigitCell& cell) const;
    // Halo, body and core lines of the lit cells marked in which.
    void PaintLit(QPainter& painter, const std::array<bool, LedDisplayMaxCells>& which) const;
    // Cell i as shown over the base, in the pixels of its area: kept per
    // content, as a value mostly shows the same few digits again.
    const QPixmap& LitCell(int index);

    TColor FColorLED = 0xFFFF00u; // aqua
    int FFractionDigits = 0;
    double FValue = 0.0;
    int FNumDigits = DefaultNumDigits;
    int FLineWidth = 4;
    int FDigitHeight = 50;
    int FDigitWidth = 28;
    mutable TDigitCells FCells{};
    mutable bool FCellsStale = false;
    TDigitCells FShownCells{}; // as last painted or scheduled
    TRepaintThrottle FThrottle{*this, [this](const QRect& r) { return NewDigitsArea(r); }};
    std::array<QPolygonF, 7> FSegmentShapes; // at cell origin 0,0
    QPixmap FBase;                           // background, border, unlit segments
    bool FBaseValid = false;
    QHash<int, QPixmap> FLitCells;
};
