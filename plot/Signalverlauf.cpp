#include "plot/Signalverlauf.h"

#include "app/MainServices.h"
#include "app/UserDialogs.h"
#include "displays/FrameGridTimer.h"
#include "displays/QuietScrollBar.h"
#include "displays/RepaintThrottle.h"
#include "filters/FilterBar.h"
#include "logfiles/core/FileErrors.h"
#include "plot/CurveLayer.h"
#include "plot/KurveDialog.h"
#include "plot/PlotPicture.h"
#include "plot/core/PlotCsv.h"
#include "signals/SignalPicker.h"
#include "signals/core/SignalCodec.h"

#include <QBuffer>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

namespace {

QColor ToQColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QString WindowText(int ms) {
    return ms < 60000 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 min").arg(ms / 60000);
}

QString CurveCaption(const TCurveSetup& s) {
    return s.Unit.isEmpty() ? s.Name : QStringLiteral("%1 [%2]").arg(s.Name, s.Unit);
}

// All value axes share the plot's left side; with many curves only the
// selected one shows its axis.
constexpr int AllAxesUpTo = 4;

} // namespace

TSignalverlaufForm::TSignalverlaufForm(TMainServices& services, QWidget* parent)
    : TEmpfangPrototypForm(services, tr("Signalverlauf"), parent) {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* bar = new QToolBar(client);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SignalAction = bar->addAction(tr("Signal..."), this, &TSignalverlaufForm::AddSignalCurve);
    SignalAction->setToolTip(tr("Kurven von Signalen der geladenen Datenbanken (mehrere auf einmal)"));
    TermAction = bar->addAction(tr("Term..."), this, &TSignalverlaufForm::AddTermCurve);
    TermAction->setToolTip(tr("Kurve aus einem Term über die Datenbytes eines Identifiers"));
    EditAction = bar->addAction(tr("Bearbeiten..."), this, [this] { EditCurve(SelectedCurve()); });
    RemoveAction = bar->addAction(tr("Entfernen"), this, [this] { RemoveCurve(SelectedCurve()); });
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" Zeitfenster: "), bar));
    WindowBox = new QComboBox(bar);
    for (int ms : PlotWindowChoices())
        WindowBox->addItem(WindowText(ms), ms);
    bar->addWidget(WindowBox);
    PauseAction = bar->addAction(tr("Pause"));
    PauseAction->setCheckable(true);
    CursorAction = bar->addAction(tr("Cursor"));
    CursorAction->setCheckable(true);
    CursorAction->setToolTip(tr("Senkrechte Linie, die die Werte aller Kurven zu ihrer Zeit zeigt"));
    bar->addSeparator();
    CsvAction = bar->addAction(tr("CSV..."), this, &TSignalverlaufForm::ExportCsv);
    CsvAction->setToolTip(tr("Die gezeigten Daten als CSV speichern"));
    PngAction = bar->addAction(tr("PNG..."), this, &TSignalverlaufForm::ExportPng);
    PngAction->setToolTip(tr("Das Bild als PNG speichern"));
    ClearAction = bar->addAction(tr("Löschen"), this, &TSignalverlaufForm::ClearValues);
    ClearAction->setToolTip(tr("Alle aufgezeichneten Werte löschen"));
    // Tool buttons drop a trailing "..." unless told the text to show.
    for (QAction* a : bar->actions())
        a->setIconText(a->text());
    layout->addWidget(bar);
    FFilterBar = new TFilterBar(client);
    layout->addWidget(FFilterBar);

    Splitter = new QSplitter(Qt::Horizontal, client);
    auto* splitter = Splitter;
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    Plot = new QCustomPlot(left);
    Plot->setMinimumSize(200, 120);
    Plot->setNoAntialiasingOnDrag(true);
    Plot->setNotAntialiasedElements(QCP::aePlottables);
    Plot->xAxis->setLabel(tr("Zeit [s]"));
    Plot->yAxis->setVisible(false);
    Plot->setInteraction(QCP::iRangeZoom);
    Plot->axisRect()->setRangeZoom(Qt::Horizontal);
    Plot->axisRect()->setRangeZoomAxes(Plot->xAxis, nullptr);
    Plot->setSelectionRectMode(QCP::srmCustom);
    Plot->addLayer(QStringLiteral("cursor"));
    FCursorLine = new QCPItemStraightLine(Plot);
    FCursorLine->setLayer(QStringLiteral("cursor"));
    FCursorLine->setPen(QPen(Qt::black, 1, Qt::DashLine));
    FCursorLine->setVisible(false);
    Plot->setCurrentLayer(QStringLiteral("main"));
    FCurveLayer = new TCurveLayer(Plot, FCurveImage);
    // A new layout (a resize, wider axis labels) needs the picture at the new size.
    connect(Plot, &QCustomPlot::afterReplot, this, [this] {
        if (Plot->axisRect()->rect().size() != FCurveImage.Size())
            FDirty = true;
    });
    leftLayout->addWidget(Plot, 1);
    ScrollBar = new TQuietScrollBar(Qt::Horizontal, left);
    ScrollBar->setToolTip(tr("Zurück durch alles Aufgezeichnete"));
    leftLayout->addWidget(ScrollBar);
    Legend = new QTableWidget(0, 3, splitter);
    Legend->setHorizontalHeaderLabels({tr("Kurve"), tr("Wert"), tr("Einheit")});
    Legend->verticalHeader()->hide();
    Legend->setSelectionBehavior(QAbstractItemView::SelectRows);
    Legend->setSelectionMode(QAbstractItemView::SingleSelection);
    Legend->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Legend->setWordWrap(false);
    Legend->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Legend->horizontalHeader()->setStretchLastSection(true);
    splitter->addWidget(left);
    splitter->addWidget(Legend);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);
    setWidget(client);
    resize(900, 480);
    FitLegend();

    connect(FFilterBar, &TFilterBar::FilterChanged, this, [this] {
        FHeldBack = 0;
        FFilterBar->SetHeldBack(0);
    });
    // Message names and signal conditions need the databases from the start.
    FFilterBar->SetChannels(Services().Channels().Names());
    FFilterBar->SetDatabases(&Services().Databases());
    connect(WindowBox, &QComboBox::activated, this,
            [this](int i) { SetWindowMs(WindowBox->itemData(i).toInt()); });
    connect(PauseAction, &QAction::toggled, this, &TSignalverlaufForm::SetPaused);
    connect(CursorAction, &QAction::toggled, this, &TSignalverlaufForm::SetCursorEnabled);
    connect(Legend, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { EditCurve(row); });
    connect(Legend, &QTableWidget::itemSelectionChanged, this, [this] {
        FDirty = true;
        if (FCurves.Count() > AllAxesUpTo)
            RebuildAxes();
    });
    connect(ScrollBar, &QScrollBar::actionTriggered, this, [this] {
        // Called before the bar moves; its new position is the slider's.
        QTimer::singleShot(0, this, [this] {
            const int64_t span = FViewTo - FViewFrom;
            ShowRange(ScrollBar->value() - span, ScrollBar->value());
        });
    });
    connect(ScrollBar, &QScrollBar::sliderMoved, this, [this](int value) {
        const int64_t span = FViewTo - FViewFrom;
        ShowRange(value - span, value);
    });
    connect(Plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (!FDrawing)
            TakeUserRange();
    });
    connect(Plot->selectionRect(), &QCPSelectionRect::accepted, this,
            [this](const QRect& rect, QMouseEvent*) { BoxZoom(rect); });
    auto cursorAt = [this](QMouseEvent* event) {
        if (FCursorOn && (event->buttons() & Qt::LeftButton))
            SetCursorTime(Plot->xAxis->pixelToCoord(event->position().x()));
    };
    connect(Plot, &QCustomPlot::mousePress, this, cursorAt);
    connect(Plot, &QCustomPlot::mouseMove, this, cursorAt);

    // Every frame of the grid the other windows repaint on, so that one
    // paint and one flush to the screen serve them all.
    FTimer = new TFrameGridTimer(this);
    connect(FTimer, &TFrameGridTimer::timeout, this, &TSignalverlaufForm::Tick);
    FTimer->start(TRepaintThrottle::MinIntervalMs);
    SetWindowMs(FWindowMs);
    UpdateLegend();
}

TSignalverlaufForm::~TSignalverlaufForm() = default;

void TSignalverlaufForm::ReceiveMessage(TNachricht* msg, bool& owned) {
    (void)owned;
    // Held-back frames give no point to any curve.
    if (!FFilterBar->Filter().Pass(*msg)) {
        ++FHeldBack;
        return;
    }
    FCurves.Feed(*msg);
    FDirty = true;
}

void TSignalverlaufForm::AddCurve(const TCurveSetup& setup) {
    FCurves.Add(setup);
    ResolveSignals();
    RebuildAxes();
    UpdateLegend();
    Legend->selectRow(FCurves.Count() - 1);
}

void TSignalverlaufForm::AddSignalCurve() {
    // Any number at once, a curve each in the order chosen.
    const std::vector<TSignalChoice> chosen = PickSignals(
        Services().Databases(), this, [this](QDialog& d) { return Services().Dialogs().RunDialog(d); });
    for (const TSignalChoice& choice : chosen) {
        TCurveSetup setup;
        setup.Source = TCurveSource::Signal;
        setup.Signal = choice.QualifiedName();
        setup.Name = choice.Signal;
        setup.Color = CurveColor(FCurves.Count());
        // The database's range where it gives one, else the values seen.
        if (const TSignalRef ref = Services().Databases().FindSignal(setup.Signal)) {
            setup.Unit = ref.Get().Unit;
            setup.AutoRange = !ref.Get().HasRange();
            DisplayRange(ref.Get(), setup.Low, setup.High);
        }
        AddCurve(setup);
    }
}

void TSignalverlaufForm::DatabasesChanged() {
    // The filter keeps pointers into the databases: compiled again.
    FFilterBar->SetDatabases(&Services().Databases());
    ResolveSignals();
    FDirty = true;
}

void TSignalverlaufForm::ChannelsChanged() {
    FFilterBar->SetChannels(Services().Channels().Names());
    ResolveSignals();
    FDirty = true;
}

void TSignalverlaufForm::ResolveSignals() {
    const QStringList missing = FCurves.Resolve(Services().Databases(), Services().Channels().Names());
    for (const QString& name : missing)
        if (!FReportedMissing.contains(name))
            Services().ProtokollAddLine(
                tr("Signalverlauf: Das Signal \"%1\" ist in keiner geladenen Datenbank.").arg(name));
    FReportedMissing = missing;
    const QStringList channels = FCurves.MissingChannels();
    for (const QString& name : channels)
        if (!FReportedMissingChannels.contains(name))
            Services().ProtokollAddLine(
                tr("Signalverlauf: Der Kanal \"%1\" ist nicht eingerichtet, seine Kurven bleiben leer.")
                    .arg(name));
    FReportedMissingChannels = channels;
    UpdateLegend();
}

void TSignalverlaufForm::AddTermCurve() {
    TCurveSetup setup;
    setup.Color = CurveColor(FCurves.Count());
    setup.Name = tr("Kurve %1").arg(FCurves.Count() + 1);
    TKurveDialog dialog(Services(), setup, this);
    if (Services().Dialogs().RunDialog(dialog) == QDialog::Accepted)
        AddCurve(dialog.Setup());
}

void TSignalverlaufForm::EditCurve(int index) {
    if (index < 0 || index >= FCurves.Count())
        return;
    TKurveDialog dialog(Services(), FCurves[index].Setup, this);
    if (Services().Dialogs().RunDialog(dialog) != QDialog::Accepted)
        return;
    FCurves.Change(index, dialog.Setup());
    ResolveSignals();
    RebuildAxes();
    UpdateLegend();
}

void TSignalverlaufForm::RemoveCurve(int index) {
    if (index < 0 || index >= FCurves.Count())
        return;
    FCurves.Remove(index);
    RebuildAxes();
    UpdateLegend();
}

QString TSignalverlaufForm::CursorValueTitle() {
    return tr("Wert bei Cursor");
}

int TSignalverlaufForm::SelectedCurve() const {
    const auto rows = Legend->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TSignalverlaufForm::RebuildAxes() {
    for (QCPAxis* axis : Plot->axisRect()->axes(QCPAxis::atLeft))
        if (axis != Plot->yAxis)
            Plot->axisRect()->removeAxis(axis);
    FAxes.clear();
    const int selected = SelectedCurve();
    for (int i = 0; i < FCurves.Count(); ++i) {
        const TCurveSetup& s = FCurves[i].Setup;
        QCPAxis* axis = Plot->axisRect()->addAxis(QCPAxis::atLeft);
        const bool shown = FCurves.Count() <= AllAxesUpTo || i == selected || (selected < 0 && i == 0);
        StyleValueAxis(*axis, ToQColor(s.Color), CurveCaption(s), shown);
        FAxes.push_back(axis);
    }
    Plot->yAxis->setVisible(FCurves.Count() == 0);
    FCurveImage.Invalidate();
    FDirty = true;
}

void TSignalverlaufForm::UpdateLegend() {
    const int selected = SelectedCurve();
    Legend->setRowCount(FCurves.Count());
    for (int i = 0; i < FCurves.Count(); ++i) {
        const TCurveSetup& s = FCurves[i].Setup;
        const bool missing = s.Source == TCurveSource::Signal && !FCurves[i].Signal;
        auto* name = new QTableWidgetItem(missing ? tr("%1 (fehlt)").arg(s.Name) : s.Name);
        name->setForeground(ToQColor(s.Color));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        name->setToolTip(s.Source == TCurveSource::Signal
                             ? s.Signal
                             : QStringLiteral("%1: %2").arg(s.Id, 0, 16).arg(s.Term));
        Legend->setItem(i, 0, name);
        Legend->setItem(i, 1, new QTableWidgetItem(LegendValue(i)));
        Legend->setItem(i, 2, new QTableWidgetItem(s.Unit));
    }
    if (selected >= 0 && selected < FCurves.Count())
        Legend->selectRow(selected);
    EditAction->setEnabled(FCurves.Count() > 0);
    RemoveAction->setEnabled(FCurves.Count() > 0);
    FitLegend();
}

void TSignalverlaufForm::FitLegend() {
    QHeaderView* header = Legend->horizontalHeader();
    const QFontMetrics cells(Legend->font()), titles(header->font());
    // The value column fits its caption with the cursor on as well, so the
    // caption never cuts when the cursor comes.
    int value = std::max(titles.horizontalAdvance(CursorValueTitle()),
                         cells.horizontalAdvance(QStringLiteral("-1234567,89")));
    int unit = titles.horizontalAdvance(tr("Einheit"));
    for (int i = 0; i < FCurves.Count(); ++i) {
        if (const QTableWidgetItem* item = Legend->item(i, 1))
            value = std::max(value, cells.horizontalAdvance(item->text()));
        unit = std::max(unit, cells.horizontalAdvance(FCurves[i].Setup.Unit));
    }
    constexpr int CellPadding = 16;
    header->resizeSection(1, value + CellPadding);
    // The name column's own size follows its contents only at the next layout pass.
    int names = header->sectionSizeHint(0);
    for (int i = 0; i < FCurves.Count(); ++i)
        if (const QTableWidgetItem* item = Legend->item(i, 0))
            names = std::max(names, QFontMetrics(item->font()).horizontalAdvance(item->text()) + CellPadding);
    const int needed = names + header->sectionSize(1) + unit + 2 * CellPadding +
                       Legend->verticalScrollBar()->sizeHint().width() + 2 * Legend->frameWidth();
    QList<int> sizes = Splitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (total <= 0) {
        // Not laid out yet: the window's own width shared out.
        const int room = std::max(needed, width() / 5);
        Splitter->setSizes({std::max(200, width() - room), room});
        return;
    }
    if (sizes[1] >= needed)
        return;
    sizes[1] = std::min(needed, total / 2);
    sizes[0] = total - sizes[1];
    Splitter->setSizes(sizes);
}

QString TSignalverlaufForm::LegendValue(int curve) const {
    const TCurveStore& store = FCurves[curve].Store;
    double v = 0;
    if (FCursorOn) {
        if (!store.ValueAt(int64_t(std::llround(FCursorSeconds * 1000.0)), v))
            return QString();
    } else if (store.Empty()) {
        return QString();
    } else {
        v = store.LastValue();
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', FCurves[curve].Decimals);
}

void TSignalverlaufForm::SetWindowMs(int ms) {
    FWindowMs = std::clamp(ms, 1000, 600000);
    const int index = WindowBox->findData(FWindowMs);
    if (index >= 0)
        WindowBox->setCurrentIndex(index);
    if (FPaused) {
        // Keeps the right edge where it is.
        ShowRange(FViewTo - FWindowMs, FViewTo);
    }
    FDirty = true;
}

void TSignalverlaufForm::SetPaused(bool paused) {
    if (FPaused == paused)
        return;
    FPaused = paused;
    if (!paused)
        FValuesZoomed = false;
    const QSignalBlocker block(PauseAction);
    PauseAction->setChecked(paused);
    FDirty = true;
}

void TSignalverlaufForm::ShowRange(int64_t fromMs, int64_t toMs) {
    if (toMs <= fromMs)
        toMs = fromMs + 1;
    FViewFrom = fromMs;
    FViewTo = toMs;
    SetPaused(true);
    FDirty = true;
}

void TSignalverlaufForm::TakeUserRange() {
    const QCPRange r = Plot->xAxis->range();
    ShowRange(int64_t(std::llround(r.lower * 1000.0)), int64_t(std::llround(r.upper * 1000.0)));
}

void TSignalverlaufForm::BoxZoom(const QRect& pixels) {
    if (FCursorOn || pixels.width() < 3)
        return;
    const double from = Plot->xAxis->pixelToCoord(pixels.left());
    const double to = Plot->xAxis->pixelToCoord(pixels.right());
    if (pixels.height() >= 3) {
        for (QCPAxis* axis : FAxes)
            axis->setRange(axis->pixelToCoord(pixels.bottom()), axis->pixelToCoord(pixels.top()));
        FValuesZoomed = true;
    }
    ShowRange(int64_t(std::llround(from * 1000.0)), int64_t(std::llround(to * 1000.0)));
}

void TSignalverlaufForm::SetCursorEnabled(bool on) {
    FCursorOn = on;
    Plot->setSelectionRectMode(on ? QCP::srmNone : QCP::srmCustom);
    if (on)
        SetCursorTime((FViewFrom + FViewTo) / 2000.0);
    FCursorLine->setVisible(on);
    // A layer of its own while shown, so that moving it redraws only itself;
    // otherwise one picture less to put on the screen at every redraw.
    Plot->layer(QStringLiteral("cursor"))->setMode(on ? QCPLayer::lmBuffered : QCPLayer::lmLogical);
    const QSignalBlocker block(CursorAction);
    CursorAction->setChecked(on);
    Legend->horizontalHeaderItem(1)->setText(on ? CursorValueTitle() : tr("Wert"));
    FDirty = true;
    Plot->replot(QCustomPlot::rpQueuedRefresh);
}

void TSignalverlaufForm::SetCursorTime(double seconds) {
    FCursorSeconds = seconds;
    FCursorLine->point1->setCoords(seconds, 0);
    FCursorLine->point2->setCoords(seconds, 1);
    UpdateLegendValues();
    Plot->layer(QStringLiteral("cursor"))->replot();
}

void TSignalverlaufForm::ClearValues() {
    FCurves.ClearValues();
    FCurveImage.Invalidate();
    FDirty = true;
    UpdateLegend();
}

void TSignalverlaufForm::ReportFailures() {
    for (int i = 0; i < FCurves.Count(); ++i) {
        TPlotCurves::TCurve& c = FCurves[i];
        if (c.Failure.isEmpty())
            continue;
        Services().ProtokollAddLine(
            tr("Signalverlauf, Kurve \"%1\": %2")
                .arg(c.Setup.Name, QString(c.Failure).replace(QLatin1String("\r\n"), QLatin1String(" "))));
        c.Failure.clear();
    }
}

void TSignalverlaufForm::Tick() {
    if (FSinceRedraw.isValid() && FSinceRedraw.elapsed() < FRedrawGapMs) {
        ReportFailures();
        return;
    }
    const bool legendDue = !FSinceLegend.isValid() || FSinceLegend.elapsed() >= LegendMs;
    if (FDirty && FSinceRedraw.isValid() && FSinceRedraw.elapsed() < MaxStillMs && FCurveImage.Valid() &&
        FCurveImage.Size() == Plot->axisRect()->rect().size()) {
        // Until the view moves on by a column (live) or is moved (paused),
        // or values reach a column further on, a redraw would only let the
        // newest column grow: it waits for the next.
        double origin = 0, columnMs = 0;
        ViewGrid(FCurveImage.Size().width(), origin, columnMs);
        int64_t first = 0, last = 0;
        FCurves.TimeSpan(first, last);
        const bool sameColumn = std::floor((double(last) - origin) / columnMs) ==
                                std::floor((double(FDrawnLastMs) - origin) / columnMs);
        if (origin == FCurveImage.Origin() && columnMs == FCurveImage.ColumnMs() && sameColumn) {
            ReportFailures();
            if (legendDue && isVisible())
                UpdateLegendValues();
            return;
        }
    }
    QElapsedTimer took;
    took.start();
    if (Refresh(legendDue)) {
        FRedrawGapMs = std::min<qint64>(MaxRedrawGapMs, took.elapsed() * RedrawShare);
        FSinceRedraw.start();
    } else if (FLegendStale && legendDue && isVisible()) {
        // The last values came with a redraw that left the legend out.
        UpdateLegendValues();
    }
}

void TSignalverlaufForm::UpdateLegendValues() {
    for (int i = 0; i < FCurves.Count(); ++i)
        if (QTableWidgetItem* item = Legend->item(i, 1))
            item->setText(LegendValue(i));
    FLegendStale = false;
    FSinceLegend.start();
}

bool TSignalverlaufForm::Refresh(bool legendValues) {
    ReportFailures();
    FFilterBar->SetHeldBack(FHeldBack);
    if (!FDirty || !isVisible())
        return false;
    FDirty = false;
    int64_t first = 0, last = 0;
    const bool any = FCurves.TimeSpan(first, last);
    if (!FPaused) {
        // The newest values at the right edge once the window is full.
        FViewTo = any ? std::max(last, first + FWindowMs) : FWindowMs;
        FViewFrom = FViewTo - FWindowMs;
    }
    FDrawing = true;
    DrawCurves();
    FDrawing = false;

    // The scroll bar spans everything recorded; its value is the right edge.
    {
        const QSignalBlocker block(ScrollBar);
        const int64_t span = FViewTo - FViewFrom;
        const int64_t lo = any ? first + span : 0, hi = any ? std::max(last, lo) : 0;
        ScrollBar->setRange(int(std::clamp<int64_t>(lo, INT_MIN, INT_MAX)),
                            int(std::clamp<int64_t>(std::max(hi, FViewTo), INT_MIN, INT_MAX)));
        ScrollBar->setPageStep(int(std::min<int64_t>(span, INT_MAX)));
        ScrollBar->setSingleStep(int(std::max<int64_t>(1, span / 10)));
        ScrollBar->setValue(int(std::clamp<int64_t>(FViewTo, INT_MIN, INT_MAX)));
    }
    if (legendValues)
        UpdateLegendValues();
    else
        FLegendStale = true;
    Plot->replot(QCustomPlot::rpQueuedRefresh);
    if (Plot->axisRect()->rect().size() != FCurveImage.Size()) {
        // The replot laid the plot out anew: once more at the new size.
        FDrawing = true;
        DrawCurves();
        FDrawing = false;
        Plot->replot(QCustomPlot::rpQueuedRefresh);
    }
    return true;
}

void TSignalverlaufForm::ViewGrid(int columns, double& originMs, double& columnMs) const {
    if (FPaused) {
        columnMs = double(FViewTo - FViewFrom) / columns;
        originMs = double(FViewFrom);
        return;
    }
    // Live, the view steps by whole columns on a fixed grid, so the picture
    // moves by whole columns and only the newest ones are drawn again: the
    // first value in the first column until the window is full, then the
    // newest in the last column.
    columnMs = double(FWindowMs) / columns;
    originMs = 0;
    int64_t first = 0, last = 0;
    if (FCurves.TimeSpan(first, last))
        originMs = std::max(std::floor(double(first) / columnMs),
                            std::floor(double(last - FWindowMs) / columnMs) + 1) *
                   columnMs;
}

void TSignalverlaufForm::DrawCurves() {
    const QSize size = Plot->axisRect()->rect().size().expandedTo(QSize(1, 1));
    double columnMs = 0, origin = 0;
    ViewGrid(size.width(), origin, columnMs);
    FImageCurves.resize(std::size_t(FCurves.Count()));
    for (int i = 0; i < FCurves.Count(); ++i) {
        const TCurveSetup& s = FCurves[i].Setup;
        TCurveImageCurve& c = FImageCurves[std::size_t(i)];
        c.Store = &FCurves[i].Store;
        c.Color = ToQColor(s.Color);
        // A drawn box holds the value axes where it put them.
        c.AutoRange = s.AutoRange && !FValuesZoomed;
        c.Low = FValuesZoomed ? FAxes[std::size_t(i)]->range().lower : s.Low;
        c.High = FValuesZoomed ? FAxes[std::size_t(i)]->range().upper : s.High;
    }
    FCurveImage.Update(size, origin, columnMs, FImageCurves);
    int64_t first = 0;
    FCurves.TimeSpan(first, FDrawnLastMs);
    for (int i = 0; i < FCurves.Count(); ++i)
        FAxes[std::size_t(i)]->setRange(FCurveImage.Low(i), FCurveImage.High(i));
    Plot->xAxis->setRange(origin / 1000.0, (origin + columnMs * size.width()) / 1000.0);
}

void TSignalverlaufForm::ExportCsv() {
    TFileDialogRequest request;
    request.Title = tr("Gezeigte Daten speichern");
    request.DefaultSuffix = QStringLiteral("csv");
    request.Filter = tr("CSV Dateien (*.csv);;Alle Dateien (*)");
    request.FileName = FCsvFile.isEmpty() ? tr("Signalverlauf.csv") : FCsvFile;
    const QString fileName = Services().Dialogs().GetSaveFileName(this, request);
    if (fileName.isEmpty())
        return;
    FCsvFile = fileName;
    std::vector<TCsvCurve> curves;
    for (int i = 0; i < FCurves.Count(); ++i)
        curves.push_back({CurveCaption(FCurves[i].Setup), &FCurves[i].Store});
    QSaveFile file(fileName);
    TFileError error;
    if (!file.open(QIODevice::WriteOnly) || !WritePlotCsv(file, curves, FViewFrom, FViewTo))
        error = FileErrorOf(file);
    if (error.Kind != QFileDevice::NoError || !CommitWhole(file, &error))
        Services().Dialogs().ShowError(
            this, tr("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(fileName, error.German()));
}

void TSignalverlaufForm::ExportPng() {
    TFileDialogRequest request;
    request.Title = tr("Bild speichern");
    request.DefaultSuffix = QStringLiteral("png");
    request.Filter = tr("PNG Bilder (*.png);;Alle Dateien (*)");
    request.FileName = FPngFile.isEmpty() ? tr("Signalverlauf.png") : FPngFile;
    const QString fileName = Services().Dialogs().GetSaveFileName(this, request);
    if (fileName.isEmpty())
        return;
    FPngFile = fileName;
    FDirty = true;
    Refresh();
    TPictureView view;
    view.PlotSize = Plot->size();
    view.CurvesWidth = Plot->axisRect()->width();
    view.FromSeconds = Plot->xAxis->range().lower;
    view.ToSeconds = Plot->xAxis->range().upper;
    view.TimeLabel = Plot->xAxis->label();
    for (int c = 0; c < Legend->columnCount(); ++c)
        view.LegendTitles << Legend->horizontalHeaderItem(c)->text();
    view.Cursor = FCursorOn;
    view.CursorSeconds = FCursorSeconds;
    std::vector<TPictureCurve> curves;
    for (int i = 0; i < FCurves.Count(); ++i) {
        const TCurveSetup& s = FCurves[i].Setup;
        const QTableWidgetItem* name = Legend->item(i, 0);
        curves.push_back({&FCurves[i].Store, ToQColor(s.Color), CurveCaption(s), name ? name->text() : s.Name,
                          LegendValue(i), s.Unit, FAxes[std::size_t(i)]->range().lower,
                          FAxes[std::size_t(i)]->range().upper});
    }
    // Encoded first, then written whole, so a full disk leaves its reason.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    PlotPicture(view, curves).save(&buffer, "PNG");
    QSaveFile file(fileName);
    TFileError error;
    if (!file.open(QIODevice::WriteOnly) || !WriteWhole(file, png))
        error = FileErrorOf(file);
    if (error.Kind != QFileDevice::NoError || !CommitWhole(file, &error))
        Services().Dialogs().ShowError(
            this, tr("Die Datei \"%1\" konnte nicht geschrieben werden: %2").arg(fileName, error.German()));
}

void TSignalverlaufForm::SaveState(QStringList& lines) {
    TPlotSettings settings;
    settings.WindowMs = FWindowMs;
    for (int i = 0; i < FCurves.Count(); ++i)
        settings.Curves.push_back(FCurves[i].Setup);
    SavePlotSettings(settings, lines);
    // A key of its own, only when there is a filter.
    if (!FFilterBar->AppliedText().isEmpty())
        lines << QStringLiteral("Filter=") + FFilterBar->AppliedText();
}

bool TSignalverlaufForm::LoadState(const QStringList& lines) {
    TPlotSettings settings;
    const bool ok = LoadPlotSettings(lines, settings);
    FFilterBar->Apply(ReadStateString(lines, QStringLiteral("Filter"), QString()));
    while (FCurves.Count() > 0)
        FCurves.Remove(0);
    for (const TCurveSetup& c : settings.Curves)
        FCurves.Add(c);
    ResolveSignals();
    SetWindowMs(settings.WindowMs);
    RebuildAxes();
    UpdateLegend();
    return ok;
}
