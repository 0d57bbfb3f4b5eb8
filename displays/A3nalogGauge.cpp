#include "displays/A3nalogGauge.h"

#include "displays/ColorMapping.h"

#include <QEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double StartAngle = 225.0; // ScaleMin, lower left
// Edited settings may ask for absurd tick counts; draw at most this many.
constexpr int MaxDrawnMainTicks = 200;
constexpr int MaxDrawnTicks = 2000;

QPointF Polar(const QPointF& centre, double radius, double degrees) {
    const double rad = qDegreesToRadians(degrees);
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

QString ScaleLabel(double value) {
    // The application's language decides the decimal separator.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (std::abs(value - std::round(value)) < 1e-9)
        return locale.toString(qint64(std::llround(value)));
    return locale.toString(value, 'f', std::abs(value) < 10 ? 2 : 1);
}

} // namespace

TA3nalogGauge::TA3nalogGauge(QWidget* parent) : QWidget(parent) {
    // The face pixmap covers every pixel, corners included (window colour).
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    resize(250, 250);
}

QSize TA3nalogGauge::sizeHint() const {
    return {250, 250};
}

TGaugeMeasures TA3nalogGauge::MeasuresForSizeType(int sizeType) {
    switch (sizeType) {
    case 0:
        return {150, 1, 1, 8};
    case 2:
        return {400, 4, 4, 14};
    default:
        return {250, 2, 2, 8};
    }
}

void TA3nalogGauge::ApplyMeasures(const TGaugeMeasures& m) {
    setFixedSize(m.Size, m.Size);
    SetArrowWidth(m.ArrowWidth);
    SetTicksWidth(m.TicksWidth);
    SetFontSize(m.FontSize);
}

void TA3nalogGauge::FaceChanged() {
    FFaceValid = false;
    update();
}

void TA3nalogGauge::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    FaceChanged();
}

void TA3nalogGauge::SetFaceColor(TColor color) {
    if (color == FFaceColor)
        return;
    FFaceColor = color;
    FaceChanged();
}

void TA3nalogGauge::ClampBoundaries() {
    if (FScaleMin > FScaleMax)
        return; // the other end is still to come; nothing to keep them in yet
    FIndMinimum = std::clamp(FIndMinimum, FScaleMin, FScaleMax);
    FIndMaximum = std::clamp(FIndMaximum, FScaleMin, FScaleMax);
}

void TA3nalogGauge::SetScaleMin(int value) {
    if (value == FScaleMin)
        return;
    FScaleMin = value;
    ClampBoundaries();
    FaceChanged();
}

void TA3nalogGauge::SetScaleMax(int value) {
    if (value == FScaleMax)
        return;
    FScaleMax = value;
    ClampBoundaries();
    FaceChanged();
}

void TA3nalogGauge::SetNumberMainTicks(int count) {
    if (count == FMainTicks)
        return;
    FMainTicks = count;
    FaceChanged();
}

void TA3nalogGauge::SetNumberSubTicks(int count) {
    if (count == FSubTicks)
        return;
    FSubTicks = count;
    FaceChanged();
}

void TA3nalogGauge::SetIndMinimum(int value) {
    if (value < FScaleMin)
        return;
    value = std::min(value, std::max(FScaleMax, FScaleMin));
    if (value == FIndMinimum)
        return;
    FIndMinimum = value;
    FaceChanged();
}

void TA3nalogGauge::SetIndMaximum(int value) {
    if (value > FScaleMax)
        return;
    value = std::max(value, std::min(FScaleMin, FScaleMax));
    if (value == FIndMaximum)
        return;
    FIndMaximum = value;
    FaceChanged();
}

#define QUARVEL_FACE_SETTER(Name, member, Type)                                                              \
    void TA3nalogGauge::Name(Type v) {                                                                       \
        if (v == member)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        FaceChanged();                                                                                       \
    }
QUARVEL_FACE_SETTER(SetShowIndicatorMin, FShowMin, bool)
QUARVEL_FACE_SETTER(SetShowIndicatorMid, FShowMid, bool)
QUARVEL_FACE_SETTER(SetShowIndicatorMax, FShowMax, bool)
QUARVEL_FACE_SETTER(SetMinColor, FMinColor, TColor)
QUARVEL_FACE_SETTER(SetMidColor, FMidColor, TColor)
QUARVEL_FACE_SETTER(SetMaxColor, FMaxColor, TColor)
QUARVEL_FACE_SETTER(SetTicksWidth, FTicksWidth, int)
QUARVEL_FACE_SETTER(SetFontSize, FFontSize, int)
#undef QUARVEL_FACE_SETTER

void TA3nalogGauge::SetArrowWidth(int width) {
    if (width == FArrowWidth)
        return;
    FArrowWidth = width;
    update(); // the needle is not part of the cached face
}

QColor TA3nalogGauge::InkColor() const {
    // Black on every usual dial; a dark dial would swallow it, so there the
    // ink turns light.
    const QColor face = ToQColor(FFaceColor, palette());
    return face.alpha() > 0 && face.lightnessF() < 0.35 ? QColor(235, 235, 235) : QColor(Qt::black);
}

double TA3nalogGauge::ClampedFraction(double value) const {
    if (!HasNeedle() || std::isnan(value))
        return 0.0;
    const double f = (value - FScaleMin) / (double(FScaleMax) - double(FScaleMin));
    return std::clamp(f, 0.0, 1.0);
}

double TA3nalogGauge::AngleForValue(double value) const {
    return StartAngle - Angle * ClampedFraction(value);
}

void TA3nalogGauge::SetPosition(double value) {
    if (value == FPosition)
        return;
    const double before = ClampedFraction(FPosition);
    FPosition = value;
    const double after = ClampedFraction(FPosition);
    // Beyond the scale ends the needle does not move: nothing to redraw.
    if (!HasNeedle() || before == after)
        return;
    // One rectangle, not a two-part region: a rectangular clip lets the face
    // be copied as a plain blit.
    FThrottle.Request(NeedleBounds(before) | NeedleBounds(after));
}

// The needle's outline; a plain array, as the bounds are worked out for
// every new value.
static std::array<QPointF, 5> NeedlePoints(const QPointF& c, double length, double tail, double width,
                                           double degrees) {
    const double base = std::max(1.5, width * 1.6);
    const double tip = std::max(0.6, width * 0.35);
    const QPointF dir(std::cos(qDegreesToRadians(degrees)), -std::sin(qDegreesToRadians(degrees)));
    const QPointF normal(-dir.y(), dir.x());
    return {c - dir * tail + normal * (base * 0.8), c + dir * length + normal * (tip / 2),
            c + dir * (length + tip), c + dir * length - normal * (tip / 2),
            c - dir * tail - normal * (base * 0.8)};
}

double TA3nalogGauge::ScaleRadius() const {
    const double r = std::min(width(), height()) / 2.0 - Margin;
    return std::max(4.0, r - std::max(3.0, r * 0.045) - 2.0);
}

double TA3nalogGauge::LabelClearRadius() const {
    return std::max(2.0 * CenterRadius, 0.3 * ScaleRadius());
}

QRect TA3nalogGauge::NeedleRect(double value) const {
    return NeedleBounds(ClampedFraction(value));
}

QRect TA3nalogGauge::NeedleBounds(double fraction) const {
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r0 = ScaleRadius();
    const auto p = NeedlePoints(c, r0 - 3, CenterRadius * 1.6, FArrowWidth, StartAngle - Angle * fraction);
    const auto [left, right] = std::minmax({p[0].x(), p[1].x(), p[2].x(), p[3].x(), p[4].x()});
    const auto [top, bottom] = std::minmax({p[0].y(), p[1].y(), p[2].y(), p[3].y(), p[4].y()});
    const int pad = 3 + FArrowWidth;
    return QRectF(QPointF(left, top), QPointF(right, bottom))
        .toAlignedRect()
        .adjusted(-pad, -pad, pad + 2, pad + 2);
}

void TA3nalogGauge::PaintNeedle(QPainter& painter, double fraction) const {
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r0 = ScaleRadius();
    const double deg = StartAngle - Angle * fraction;
    if (HasNeedle()) {
        const auto points = NeedlePoints(c, r0 - 3, CenterRadius * 1.6, FArrowWidth, deg);
        const QPolygonF body(QList<QPointF>(points.begin(), points.end()));
        painter.setPen(Qt::NoPen);
        // A soft shadow lifts the needle off the dial.
        painter.setBrush(QColor(0, 0, 0, 50));
        painter.drawPolygon(body.translated(1.5, 2.0));
        painter.setBrush(FInk);
        painter.drawPolygon(body);
    }
    // Centre disc over the needle's root.
    const double half = FDisc.width() / FDisc.devicePixelRatio() / 2.0;
    painter.drawPixmap(c - QPointF(half, half), FDisc);
}

void TA3nalogGauge::RebuildDisc() {
    const qreal dpr = devicePixelRatioF();
    const int side = 2 * CenterRadius + 2;
    FDisc = QPixmap(QSize(side, side) * dpr);
    FDisc.setDevicePixelRatio(dpr);
    FDisc.fill(Qt::transparent);
    QPainter p(&FDisc);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(side / 2.0, side / 2.0);
    QRadialGradient disc(c - QPointF(CenterRadius * 0.35, CenterRadius * 0.35), CenterRadius * 1.3);
    disc.setColorAt(0.0, QColor(190, 190, 190));
    disc.setColorAt(0.6, QColor(128, 128, 128));
    disc.setColorAt(1.0, QColor(80, 80, 80));
    p.setBrush(disc);
    p.setPen(QPen(QColor(60, 60, 60), 0.8));
    p.drawEllipse(c, double(CenterRadius), double(CenterRadius));
}

void TA3nalogGauge::RebuildFace() {
    const qreal dpr = devicePixelRatioF();
    FFace = QPixmap(QSize(width(), height()) * dpr);
    FFace.setDevicePixelRatio(dpr);
    const QColor background = palette().color(QPalette::Window);
    FFace.fill(background);
    FInk = InkColor();
    RebuildDisc();

    QPainter p(&FFace);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double outer = std::max(4.0, std::min(width(), height()) / 2.0 - Margin);
    const double rimWidth = std::max(3.0, outer * 0.045);
    const double r0 = ScaleRadius();

    // 3D rim: a bevelled ring lit from the upper left.
    QLinearGradient rim(c - QPointF(outer, outer), c + QPointF(outer, outer));
    rim.setColorAt(0.0, QColor(245, 245, 245));
    rim.setColorAt(0.5, QColor(160, 160, 165));
    rim.setColorAt(1.0, QColor(60, 60, 65));
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    p.setBrush(rim);
    p.drawEllipse(c, outer, outer);
    QLinearGradient inner(c - QPointF(outer, outer), c + QPointF(outer, outer));
    inner.setColorAt(0.0, QColor(70, 70, 75));
    inner.setColorAt(1.0, QColor(235, 235, 235));
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    const double innerR = outer - rimWidth;
    p.drawEllipse(c, innerR, innerR);

    // Dial: the face colour with a faint light from above.
    const QColor faceColor = ToQColor(FFaceColor, palette());
    QRadialGradient dial(c - QPointF(0, innerR * 0.35), innerR * 1.35);
    dial.setColorAt(0.0, faceColor.lighter(104));
    dial.setColorAt(0.7, faceColor);
    dial.setColorAt(1.0, faceColor.darker(112));
    p.setBrush(dial);
    const double dialR = innerR - 1.5;
    p.drawEllipse(c, dialR, dialR);

    // Range arcs under the ticks.
    if (HasNeedle()) {
        const double band = SubTickLength;
        const double arcR = r0 - band / 2;
        const QRectF arcRect(c.x() - arcR, c.y() - arcR, 2 * arcR, 2 * arcR);
        auto drawArc = [&](double from, double to, TColor color) {
            const double f0 = ClampedFraction(from), f1 = ClampedFraction(to);
            if (f1 <= f0)
                return;
            QPen pen(ToQColor(color, palette()), band, Qt::SolidLine, Qt::FlatCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const double a0 = StartAngle - Angle * f0;
            p.drawArc(arcRect, qRound(a0 * 16), qRound(-Angle * (f1 - f0) * 16));
        };
        if (FShowMin)
            drawArc(FScaleMin, FIndMinimum, FMinColor);
        if (FShowMid)
            drawArc(FIndMinimum, FIndMaximum, FMidColor);
        if (FShowMax)
            drawArc(FIndMaximum, FScaleMax, FMaxColor);
    }

    // Ticks.
    const int mains = std::clamp(FMainTicks, 1, MaxDrawnMainTicks);
    const int subs = std::clamp(FSubTicks, 1, std::max(1, MaxDrawnTicks / mains));
    const int steps = mains * subs;
    QPen tickPen(InkColor(), std::max(1, FTicksWidth), Qt::SolidLine, Qt::FlatCap);
    QPen subPen(InkColor(), std::max(1.0, FTicksWidth * 0.5), Qt::SolidLine, Qt::FlatCap);
    for (int i = 0; i <= steps; ++i) {
        const bool main = i % subs == 0;
        const double deg = StartAngle - Angle * double(i) / steps;
        p.setPen(main ? tickPen : subPen);
        p.drawLine(Polar(c, r0, deg), Polar(c, r0 - (main ? MainTickLength : SubTickLength), deg));
    }

    // Values at the main ticks.
    QFont font;
    const std::vector<TGaugeLabel> labels = ScaleLabels(&font);
    p.setFont(font);
    p.setPen(InkColor());
    for (const TGaugeLabel& label : labels)
        if (label.Drawn)
            p.drawText(label.Box, Qt::AlignCenter, label.Text);

    // Unit caption in the opening of the scale, shrunk to fit between the
    // end values.
    QFont captionFont = font;
    captionFont.setPointSizeF(std::max(1, FFontSize) * 1.25);
    const double captionY = c.y() + r0 * 0.55;
    const double room = std::max(10.0, labels.back().Box.left() - labels.front().Box.right() - 6);
    const double textWidth = QFontMetricsF(captionFont).horizontalAdvance(FCaption);
    if (textWidth > room)
        captionFont.setPointSizeF(std::max(6.0, captionFont.pointSizeF() * room / textWidth));
    p.setFont(captionFont);
    const QFontMetricsF cfm(captionFont);
    p.drawText(QRectF(c.x() - r0, captionY - cfm.height() / 2, 2 * r0, cfm.height()), Qt::AlignCenter,
               cfm.elidedText(FCaption, Qt::ElideRight, std::max(room, 2 * r0 * 0.55)));
    p.end();
    FFaceValid = true;
}

namespace {
// Distance from a point to the nearest point of a rectangle.
double DistanceTo(const QRectF& box, const QPointF& p) {
    const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
    const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
    return std::hypot(dx, dy);
}
} // namespace

std::vector<TGaugeLabel> TA3nalogGauge::ScaleLabels(QFont* usedFont) const {
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r0 = ScaleRadius();
    const int mains = std::clamp(FMainTicks, 1, MaxDrawnMainTicks);
    std::vector<TGaugeLabel> labels(mains + 1);
    for (int i = 0; i <= mains; ++i)
        labels[i].Text = ScaleLabel(FScaleMin + (double(FScaleMax) - double(FScaleMin)) * i / mains);

    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSize(std::max(1, FFontSize));
    // Inside the ticks, each label as far out as its size allows; on a small
    // dial long values would reach the centre, so the font gives way first.
    constexpr double SmallestPoints = 6.0;
    const double clearRadius = LabelClearRadius();
    std::vector<bool> clearOfCentre(mains + 1);
    for (;;) {
        const QFontMetricsF fm(font);
        bool clear = true;
        for (int i = 0; i <= mains; ++i) {
            const double deg = StartAngle - Angle * double(i) / mains;
            const QSizeF size = fm.boundingRect(labels[i].Text).size();
            const double rad = qDegreesToRadians(deg);
            const double inset =
                0.5 * std::abs(size.width() * std::cos(rad)) + 0.5 * std::abs(size.height() * std::sin(rad));
            const QPointF at = Polar(c, r0 - MainTickLength - 3 - inset, deg);
            labels[i].Box =
                QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
            clearOfCentre[i] = DistanceTo(labels[i].Box, c) >= clearRadius;
            clear = clear && clearOfCentre[i];
        }
        if (clear || font.pointSizeF() <= SmallestPoints)
            break;
        font.setPointSizeF(std::max(SmallestPoints, font.pointSizeF() - 0.5));
    }

    // Where values would still reach the centre or overlap, label every
    // step-th tick only: the smallest step at which the labels written keep
    // clear of the centre and neighbours keep apart. The scale's two ends
    // are always written.
    auto apart = [&](int a, int b) {
        return !labels[a].Box.adjusted(-2, -1, 2, 1).intersects(labels[b].Box);
    };
    int step = 1;
    for (; step < mains; ++step) {
        bool fits = true;
        for (int i = step; i <= mains && fits; i += step)
            fits = apart(i - step, i) && (clearOfCentre[i] || i == mains);
        if (fits)
            break;
    }
    const int lastOnStep = mains / step * step;
    for (int i = 0; i <= mains; ++i)
        labels[i].Drawn = i % step == 0 || (i == mains && apart(lastOnStep, mains));
    if (usedFont)
        *usedFont = font;
    return labels;
}

void TA3nalogGauge::paintEvent(QPaintEvent*) {
    if (!FFaceValid || FFace.size() != size() * devicePixelRatioF())
        RebuildFace();
    QPainter painter(this);
    painter.drawPixmap(0, 0, FFace);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintNeedle(painter, ClampedFraction(FPosition));
}

void TA3nalogGauge::resizeEvent(QResizeEvent*) {
    FFaceValid = false;
}

void TA3nalogGauge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        FaceChanged();
    QWidget::changeEvent(event);
}
