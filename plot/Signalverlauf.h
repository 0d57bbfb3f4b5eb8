#pragma once
// Plot window "Signalverlauf": any number of curves, each a database signal
// or a term on an identifier, on one time axis with a value axis each.
// Frames only append to the curves' stores; the picture is redrawn on a
// timer from the stores' per-pixel-column query.

#include "app/EmpfangPrototyp.h"
#include "plot/CurveImage.h"
#include "plot/core/PlotCurves.h"

#include <QElapsedTimer>
#include <vector>

class QAction;
class QComboBox;
class QCPAxis;
class QCPItemStraightLine;
class QCustomPlot;
class QScrollBar;
class QSplitter;
class QTableWidget;
class TCurveLayer;
class TFilterBar;
class TFrameGridTimer;

class TSignalverlaufForm : public TEmpfangPrototypForm {
    Q_OBJECT
public:
    // A redraw waits at least this many times its own duration after the
    // last one, so that drawing never takes more than a small share of the
    // GUI thread, which also takes every frame. Live, a redraw draws only the
    // newest columns; all of them (a new scale, zooming) may take tens of
    // milliseconds at a full bus.
    static constexpr int RedrawShare = 50;
    static constexpr int MaxRedrawGapMs = 1000;
    // New values in the newest column are drawn at the latest after this
    // long even while the view has not moved on by a column.
    static constexpr int MaxStillMs = 250;
    // The legend's values are text for people: a few times a second is enough.
    static constexpr int LegendMs = 250;

    explicit TSignalverlaufForm(TMainServices& services, QWidget* parent = nullptr);
    ~TSignalverlaufForm() override;

    QString ClassName() const override { return QStringLiteral("TSignalverlaufForm"); }

    // The one entry point of every received frame.
    void ReceiveMessage(TNachricht* msg, bool& owned) override;
    void SaveState(QStringList& lines) override;
    bool LoadState(const QStringList& lines) override;

    // The loaded databases changed: signal curves find their signals again.
    void DatabasesChanged() override;
    // The curves' channels are looked up again by name.
    void ChannelsChanged() override;

    // What the buttons do.
    void AddSignalCurve();
    void AddTermCurve();
    void EditCurve(int index);
    void RemoveCurve(int index);
    void AddCurve(const TCurveSetup& setup);
    void SetWindowMs(int ms);
    void SetPaused(bool paused);
    void SetCursorEnabled(bool on);
    void SetCursorTime(double seconds);
    void ExportCsv();
    void ExportPng();
    void ClearValues();
    // Shows [fromMs, toMs] and pauses (zoom, scrolling back).
    void ShowRange(int64_t fromMs, int64_t toMs);

    // Draws what changed since the last time, the legend's values with it
    // unless told not to.
    // False when there was nothing to draw.
    bool Refresh(bool legendValues = true);

    const TPlotCurves& Curves() const { return FCurves; }
    const TCurveImage& CurveImage() const { return FCurveImage; }
    QCPAxis* ValueAxis(int curve) const { return FAxes[std::size_t(curve)]; }
    int WindowMs() const { return FWindowMs; }
    bool Paused() const { return FPaused; }
    int64_t ViewFrom() const { return FViewFrom; }
    int64_t ViewTo() const { return FViewTo; }
    QString LegendValue(int curve) const;
    // The value column's caption while the cursor is on.
    static QString CursorValueTitle();
    TFilterBar* FilterBar() const { return FFilterBar; }
    // Frames the filter held back since it was set.
    uint64_t HeldBack() const { return FHeldBack; }

    QCustomPlot* Plot;
    QTableWidget* Legend;
    QComboBox* WindowBox;
    QScrollBar* ScrollBar;
    QSplitter* Splitter;
    QAction* SignalAction;
    QAction* TermAction;
    QAction* EditAction;
    QAction* RemoveAction;
    QAction* PauseAction;
    QAction* CursorAction;
    QAction* CsvAction;
    QAction* PngAction;
    QAction* ClearAction;

private:
    void RebuildAxes();
    // The curves' picture for the view, and the axes to match it.
    void DrawCurves();
    // The view's left edge and column width for a picture columns wide.
    void ViewGrid(int columns, double& originMs, double& columnMs) const;
    void UpdateLegend();
    // Columns as wide as their texts, and the legend as wide as its
    // columns (up to half the window).
    void FitLegend();
    int SelectedCurve() const;
    void BoxZoom(const QRect& pixels);
    void TakeUserRange();
    void ReportFailures();
    void ResolveSignals();
    // The timer: redraws when something changed and the last redraw's cost allows.
    void Tick();
    void UpdateLegendValues();

    TPlotCurves FCurves;
    TFilterBar* FFilterBar = nullptr;
    uint64_t FHeldBack = 0;
    TCurveImage FCurveImage;
    std::vector<TCurveImageCurve> FImageCurves;
    TCurveLayer* FCurveLayer = nullptr; // owned by the plot
    std::vector<QCPAxis*> FAxes;        // each curve's value axis
    QCPItemStraightLine* FCursorLine = nullptr;
    TFrameGridTimer* FTimer;
    int FWindowMs = 10000;
    bool FPaused = false;
    bool FValuesZoomed = false; // a drawn box set the value axes
    bool FCursorOn = false;
    double FCursorSeconds = 0;
    int64_t FViewFrom = 0;
    int64_t FViewTo = 10000;
    bool FDirty = true;
    QElapsedTimer FSinceRedraw;
    QElapsedTimer FSinceLegend;
    bool FLegendStale = false;
    qint64 FRedrawGapMs = 0;  // after the last redraw, from its duration
    int64_t FDrawnLastMs = 0; // the newest value's time at the last redraw
    bool FDrawing = false;    // our own axis changes are no user zoom
    QString FCsvFile;
    QString FPngFile;
    QStringList FReportedMissing; // said once each until found again
    QStringList FReportedMissingChannels;
};
