#pragma once
// Circular gauge: a 270-degree scale with main and sub ticks, values, three
// optional range arcs, a unit caption and a needle pivoted in the centre.
// The static face is cached in a pixmap; a position change only redraws the
// needle's area over it, at most once per screen refresh.

#include "app/core/Colors.h"
#include "displays/RepaintThrottle.h"

#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

// Measures of one gauge size (width = height).
struct TGaugeMeasures {
    int Size;
    int ArrowWidth;
    int TicksWidth;
    int FontSize;
};

// The value at one main tick, where the face writes it.
struct TGaugeLabel {
    QString Text;
    QRectF Box;
    bool Drawn; // false where it would crowd the centre disc or a neighbour
};

class TA3nalogGauge : public QWidget {
public:
    static constexpr double Angle = 270.0;
    static constexpr int Margin = 7;
    static constexpr int CenterRadius = 8;
    static constexpr int MainTickLength = 17;
    static constexpr int SubTickLength = 8;

    explicit TA3nalogGauge(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);

    TColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(TColor color);

    // Setting a scale end keeps IndMinimum and IndMaximum inside the scale.
    int ScaleMin() const { return FScaleMin; }
    void SetScaleMin(int value);
    int ScaleMax() const { return FScaleMax; }
    void SetScaleMax(int value);

    int NumberMainTicks() const { return FMainTicks; }
    void SetNumberMainTicks(int count);
    int NumberSubTicks() const { return FSubTicks; }
    void SetNumberSubTicks(int count);

    // A boundary below ScaleMin (IndMinimum) or above ScaleMax (IndMaximum)
    // is refused; one beyond the other scale end is clamped to it.
    int IndMinimum() const { return FIndMinimum; }
    void SetIndMinimum(int value);
    int IndMaximum() const { return FIndMaximum; }
    void SetIndMaximum(int value);

    bool ShowIndicatorMin() const { return FShowMin; }
    void SetShowIndicatorMin(bool on);
    bool ShowIndicatorMid() const { return FShowMid; }
    void SetShowIndicatorMid(bool on);
    bool ShowIndicatorMax() const { return FShowMax; }
    void SetShowIndicatorMax(bool on);

    TColor MinColor() const { return FMinColor; }
    void SetMinColor(TColor color);
    TColor MidColor() const { return FMidColor; }
    void SetMidColor(TColor color);
    TColor MaxColor() const { return FMaxColor; }
    void SetMaxColor(TColor color);

    // Values outside the scale are shown at its ends.
    double Position() const { return FPosition; }
    void SetPosition(double value);

    int ArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int width);
    int TicksWidth() const { return FTicksWidth; }
    void SetTicksWidth(int width);
    int FontSize() const { return FFontSize; }
    void SetFontSize(int points);

    // Size types 0 (small), 1 (medium), 2 (large); any other gives medium.
    static TGaugeMeasures MeasuresForSizeType(int sizeType);
    // Sets width and height (fixed), arrow and tick widths and font size.
    void ApplyMeasures(const TGaugeMeasures& measures);

    // Needle angle in degrees for a value, counter-clockwise from the
    // positive x axis (225 at ScaleMin, 90 mid-scale, -45 at ScaleMax).
    double AngleForValue(double value) const;
    // Area the needle (with its shadow) covers when showing a value; a
    // position change repaints only the old and the new area.
    QRect NeedleRect(double value) const;
    // Outer radius of the ticks (and of the range arcs) around the centre.
    double ScaleRadius() const;
    // No value label comes nearer the centre than this: the labels keep to
    // the outer part of the dial, clear of the disc and the needle's root.
    double LabelClearRadius() const;
    // Colour of ticks, values, caption and needle: black, light on a dark dial.
    QColor InkColor() const;
    // The values at the main ticks in the font they are written in: the
    // gauge's font, made smaller where the labels would reach into the centre.
    std::vector<TGaugeLabel> ScaleLabels(QFont* usedFont = nullptr) const;
    // Whether a needle is drawn (the scale is not empty).
    bool HasNeedle() const { return FScaleMax > FScaleMin; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FaceChanged();
    void ClampBoundaries();
    double ClampedFraction(double value) const;
    void RebuildFace();
    // Needle (when the scale is not empty) and the centre disc over it.
    void PaintNeedle(QPainter& painter, double fraction) const;
    QRect NeedleBounds(double fraction) const;
    void RebuildDisc();

    QString FCaption = QStringLiteral("x");
    TColor FFaceColor = 0xFFFFFFu;
    int FScaleMin = 0;
    int FScaleMax = 100;
    int FMainTicks = 10;
    int FSubTicks = 5;
    int FIndMinimum = 30;
    int FIndMaximum = 70;
    bool FShowMin = false;
    bool FShowMid = false;
    bool FShowMax = false;
    TColor FMinColor = 0x008000u;
    TColor FMidColor = 0x00FFFFu;
    TColor FMaxColor = 0x0000FFu;
    double FPosition = 0.0;
    int FArrowWidth = 2;
    int FTicksWidth = 2;
    int FFontSize = 8;

    TRepaintThrottle FThrottle{*this};
    QPixmap FFace;
    QPixmap FDisc;
    QColor FInk;
    bool FFaceValid = false;
};
