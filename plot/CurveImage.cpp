#include "plot/CurveImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr double None = std::numeric_limits<double>::infinity();
// Far beyond any picture, near enough that the rasteriser keeps its precision.
constexpr double FarPixels = 1e6;
// Room a new automatic scale leaves above and below the values, as a share of their span.
constexpr double RangeMargin = 0.15;
} // namespace

bool TCurveImage::SameSetup(const std::vector<TCurveImageCurve>& curves) const {
    if (curves.size() != FStates.size())
        return false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const TCurveImageCurve& a = curves[i];
        const TCurveImageCurve& b = FStates[i].Setup;
        if (a.Store != b.Store || a.Color != b.Color || a.AutoRange != b.AutoRange ||
            (!a.AutoRange && (a.Low != b.Low || a.High != b.High)))
            return false;
    }
    return true;
}

bool TCurveImage::Update(QSize size, double originMs, double columnMs,
                         const std::vector<TCurveImageCurve>& curves) {
    size = size.expandedTo(QSize(1, 1));
    const int width = size.width();
    bool full = !FValid || size != FImage.size() || columnMs != FColumnMs || !SameSetup(curves);
    int from = width;
    if (!full) {
        // Whole columns only: anything else would put old columns between pixels.
        const double moved = (originMs - FOriginMs) / columnMs;
        const double columns = std::round(moved);
        if (std::abs(moved - columns) > 1e-6 || columns < 0 || columns >= width) {
            full = true;
        } else if (columns > 0) {
            Shift(int(columns));
            from = width - int(columns);
        }
    }
    if (!full)
        for (TState& s : FStates) {
            const TCurveStore& store = *s.Setup.Store;
            if (store.Generation() != s.Generation || store.Count() < s.Count) {
                full = true; // cleared since
                break;
            }
            if (store.Count() == s.Count)
                continue;
            // From the column before the last value drawn: the line from there
            // on to the new ones, and the first of a column that changes
            // with them, reach half into it.
            const double since = double(s.Count > 0 ? s.Last : store.FirstTime());
            const double column = std::floor((since - originMs) / columnMs) - 1;
            from = std::min(from, int(std::clamp(column, 0.0, double(width))));
        }
    FOriginMs = originMs;
    FColumnMs = columnMs;
    if (full) {
        if (FImage.size() != size)
            FImage = QImage(size, QImage::Format_ARGB32_Premultiplied);
        FRingStart = 0;
        FStates.resize(curves.size());
        for (std::size_t i = 0; i < curves.size(); ++i) {
            FStates[i].Setup = curves[i];
            FStates[i].ColumnMin.assign(std::size_t(width), None);
            FStates[i].ColumnMax.assign(std::size_t(width), -None);
        }
        from = 0;
    }
    if (from >= width)
        return false;
    for (TState& s : FStates)
        Query(s, from);
    bool rangeMoved = false;
    for (TState& s : FStates)
        rangeMoved = FindRange(s) || rangeMoved;
    if (rangeMoved && from > 0) {
        // A new scale: every column again.
        from = 0;
        for (TState& s : FStates)
            Query(s, 0);
        for (TState& s : FStates)
            FindRange(s);
    }
    Draw(from);
    for (TState& s : FStates) {
        const TCurveStore& store = *s.Setup.Store;
        s.Count = store.Count();
        s.Generation = store.Generation();
        if (!store.Empty())
            s.Last = store.LastTime();
    }
    FValid = true;
    FDrawnFrom = from;
    return true;
}

void TCurveImage::Shift(int columns) {
    FRingStart = (FRingStart + columns) % FImage.width();
    for (TState& s : FStates) {
        std::move(s.ColumnMin.begin() + columns, s.ColumnMin.end(), s.ColumnMin.begin());
        std::move(s.ColumnMax.begin() + columns, s.ColumnMax.end(), s.ColumnMax.begin());
        std::fill(s.ColumnMin.end() - columns, s.ColumnMin.end(), None);
        std::fill(s.ColumnMax.end() - columns, s.ColumnMax.end(), -None);
    }
}

void TCurveImage::Paint(QPainter& painter, int x, int y) const {
    const int width = FImage.width();
    const int height = FImage.height();
    painter.drawImage(QPoint(x, y), FImage, QRect(FRingStart, 0, width - FRingStart, height));
    if (FRingStart > 0)
        painter.drawImage(QPoint(x + width - FRingStart, y), FImage, QRect(0, 0, FRingStart, height));
}

QImage TCurveImage::Picture() const {
    QImage picture(FImage.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    Paint(painter, 0, 0);
    return picture;
}

void TCurveImage::Query(TState& s, int from) {
    const int width = FImage.width();
    const double fromMs = FOriginMs + from * FColumnMs;
    const double toMs = FOriginMs + width * FColumnMs;
    s.Setup.Store->QueryColumns(FOriginMs, FColumnMs, int64_t(std::floor(fromMs)), int64_t(std::ceil(toMs)),
                                s.Points);
    std::fill(s.ColumnMin.begin() + from, s.ColumnMin.end(), None);
    std::fill(s.ColumnMax.begin() + from, s.ColumnMax.end(), -None);
    for (const TPlotPoint& p : s.Points) {
        const double column = std::floor((p.Time * 1000.0 - FOriginMs) / FColumnMs);
        if (column < from || column >= width)
            continue;
        const std::size_t c = std::size_t(column);
        s.ColumnMin[c] = std::min(s.ColumnMin[c], p.Value);
        s.ColumnMax[c] = std::max(s.ColumnMax[c], p.Value);
    }
}

bool TCurveImage::FindRange(TState& s) const {
    if (!s.Setup.AutoRange) {
        s.Low = s.Setup.Low;
        s.High = s.Setup.High;
        return false;
    }
    const double low = *std::min_element(s.ColumnMin.begin(), s.ColumnMin.end());
    const double high = *std::max_element(s.ColumnMax.begin(), s.ColumnMax.end());
    if (low > high)
        return false; // nothing in view: the scale stays
    // A scale that still holds the values and is not more than twice their
    // span stays: a slowly rising value would otherwise ask for a new scale,
    // and so every column drawn again, at every redraw.
    const bool drawn = s.Low < s.High;
    if (drawn && low >= s.Low && high <= s.High && (high - low) * 2 >= s.High - s.Low)
        return false;
    const double pad = high > low ? (high - low) * RangeMargin : std::max(1.0, std::abs(high) * 0.05);
    if (drawn && high == low && low >= s.Low && high <= s.High && s.High - s.Low <= 4 * pad)
        return false; // one value, and the scale around it
    s.Low = low - pad;
    s.High = high + pad;
    return true;
}

void TCurveImage::Draw(int from) {
    const int width = FImage.width();
    const int height = FImage.height();
    // The columns [from, width) of the picture: one run of the ring's
    // columns, or two where they wrap round its end.
    struct TPart {
        int From; // picture columns
        int To;
    };
    const int wrapAt = width - FRingStart; // the picture column at image column 0
    TPart parts[2];
    int count = 0;
    if (from < wrapAt)
        parts[count++] = {from, wrapAt};
    if (FRingStart > 0)
        parts[count++] = {std::max(from, wrapAt), width};

    QPainter painter(&FImage);
    for (int k = 0; k < count; ++k) {
        const TPart& part = parts[k];
        // Picture column c is image column c + shift.
        const int shift = part.From < wrapAt ? FRingStart : FRingStart - width;
        const QRect area(part.From + shift, 0, part.To - part.From, height);
        painter.resetTransform();
        painter.setClipping(false);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(area);
        painter.translate(shift, 0);
        for (const TState& s : FStates) {
            if (s.Points.empty())
                continue;
            // As the value axis maps: Low at the bottom edge, High at the top edge.
            const double span = s.High > s.Low ? s.High - s.Low : 1.0;
            const double yScale = height / span;
            FPolyline.clear();
            // Each point on its pixel (one-pixel lines are drawn on the pixel
            // at and below right of their points): a line then falls on the
            // same pixels whether drawn whole or column by column.
            for (const TPlotPoint& p : s.Points) {
                const double x = std::floor((p.Time * 1000.0 - FOriginMs) / FColumnMs);
                const double y = std::floor(height - (p.Value - s.Low) * yScale);
                if (std::isfinite(x) && std::isfinite(y))
                    FPolyline.emplace_back(std::clamp(x, -FarPixels, FarPixels),
                                           std::clamp(y, -FarPixels, FarPixels));
            }
            painter.setPen(QPen(s.Setup.Color, 1));
            if (FPolyline.size() > 1)
                painter.drawPolyline(FPolyline.data(), int(FPolyline.size()));
            // A line leaves out its last pixel.
            if (!FPolyline.empty())
                painter.drawPoint(FPolyline.back());
        }
    }
}
