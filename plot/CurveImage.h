#pragma once
// The picture of a plot's curves, one pixel column per time slice, kept
// between redraws. When the view only moved on by whole columns and values
// were only appended, the picture is shifted and just the columns from the
// oldest new value on are drawn again: a live plot at a full bus draws a
// few columns per redraw instead of every column of every curve.

#include "plot/core/CurveStore.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <vector>

class QPainter;

struct TCurveImageCurve {
    const TCurveStore* Store = nullptr;
    QColor Color;
    bool AutoRange = true; // else Low..High
    double Low = 0.0;
    double High = 1.0;
};

class TCurveImage {
public:
    // Brings the picture to the view whose left edge is originMs, each of
    // size.width() columns columnMs wide. False when nothing had to be drawn.
    bool Update(QSize size, double originMs, double columnMs, const std::vector<TCurveImageCurve>& curves);
    // The next update draws everything.
    void Invalidate() { FValid = false; }
    bool Valid() const { return FValid; }

    // Paints the picture with its left edge at x (its columns live in a
    // ring, so moving on costs no copying).
    void Paint(QPainter& painter, int x, int y) const;
    // The picture as an image of its own, left edge first.
    QImage Picture() const;
    QSize Size() const { return FImage.size(); }
    // The view of the last update.
    double Origin() const { return FOriginMs; }
    double ColumnMs() const { return FColumnMs; }
    // The value range a curve is drawn with: its own, or with an automatic
    // range what its visible values span plus a margin.
    double Low(int curve) const { return FStates[std::size_t(curve)].Low; }
    double High(int curve) const { return FStates[std::size_t(curve)].High; }
    // The first column the last update drew (all of them: 0).
    int DrawnFrom() const { return FDrawnFrom; }

private:
    struct TState {
        TCurveImageCurve Setup;
        std::size_t Count = 0; // values the store held when last drawn
        uint64_t Generation = 0;
        int64_t Last = 0;
        double Low = 0.0;
        double High = 1.0;
        // Per column the smallest and largest value drawn, for the automatic range.
        std::vector<double> ColumnMin;
        std::vector<double> ColumnMax;
        std::vector<TPlotPoint> Points;
    };

    bool SameSetup(const std::vector<TCurveImageCurve>& curves) const;
    void Shift(int columns);
    void Query(TState& s, int from);
    bool FindRange(TState& s) const;
    void Draw(int from);

    QImage FImage;
    int FRingStart = 0; // the image column of the picture's first column
    std::vector<TState> FStates;
    double FOriginMs = 0.0;
    double FColumnMs = 0.0;
    bool FValid = false;
    int FDrawnFrom = 0;
    std::vector<QPointF> FPolyline;
};
