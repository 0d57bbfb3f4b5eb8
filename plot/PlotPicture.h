#pragma once
// The signal plot as a picture to save: what the window shows, but with
// every curve's value axis (beyond four curves the window shows only the
// selected curve's) and the legend beside the plot.

#include "plot/core/CurveStore.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

struct TPictureCurve {
    const TCurveStore* Store = nullptr;
    QColor Color;
    QString Caption; // the axis label, "Name [Einheit]"
    QString Name;    // the legend's texts, as the window's legend has them
    QString Value;
    QString Unit;
    double Low = 0.0; // the value axis as the window shows it
    double High = 1.0;
};

struct TPictureView {
    QSize PlotSize;                             // the plot's size in the window
    int CurvesWidth = 0;                        // the width of its curves' area, which the picture keeps
    double FromSeconds = 0.0, ToSeconds = 10.0; // the time axis as shown
    QString TimeLabel;
    QStringList LegendTitles; // "Kurve", "Wert" (or "Wert bei Cursor"), "Einheit"
    bool Cursor = false;
    double CursorSeconds = 0.0;
};

// The plot grows by the room the axes take; the legend goes to its right.
QImage PlotPicture(const TPictureView& view, const std::vector<TPictureCurve>& curves);
