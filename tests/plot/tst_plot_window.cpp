// The "Signalverlauf" window: term curves fed by frames, pause and scrolling
// back, the cursor, CSV and PNG export, the layout's state lines.

#include "tests/support/FakeServices.h"
#include "tests/support/Records.h"
#include "tests/support/SmallDbc.h"

#include "app/IdEdit.h"
#include "plot/KurveDialog.h"
#include "plot/Signalverlauf.h"
#include "signals/SignalPicker.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

namespace {

// Answers the curve dialog with identifier and term.
std::function<int(QDialog&)> TermAnswer(uint32_t id, const QString& term, const QString& name) {
    return [=](QDialog& d) {
        auto& dialog = static_cast<TKurveDialog&>(d);
        dialog.IdEdit->setText(QStringLiteral("$%1").arg(id, 0, 16));
        dialog.TermEdit->setText(term);
        dialog.NameEdit->setText(name);
        dialog.accept();
        return dialog.result();
    };
}

// Frames every 10 ms from startMs: 0x100 carries i, 0x200 carries 2 i.
void Feed(TSignalverlaufForm& w, int count, uint32_t startMs = 0) {
    for (int i = 0; i < count; ++i) {
        bool owned = true;
        TNachricht a = Message(0x100, {uint8_t(i >> 8), uint8_t(i)}, startMs + uint32_t(i) * 10);
        TNachricht b = Message(0x200, {uint8_t((2 * i) >> 8), uint8_t(2 * i)}, startMs + uint32_t(i) * 10);
        w.ReceiveMessage(&a, owned);
        w.ReceiveMessage(&b, owned);
    }
}

// Whether the picture shows the curve's colour at (seconds, value), give or take a pixel.
bool Drawn(const TSignalverlaufForm& w, int curve, double seconds, double value) {
    const QImage image = w.CurveImage().Picture();
    const QRect rect = w.Plot->axisRect()->rect();
    if (image.size() != rect.size())
        return false;
    const int x = int(w.Plot->xAxis->coordToPixel(seconds)) - rect.left();
    const int y = int(w.ValueAxis(curve)->coordToPixel(value)) - rect.top();
    const QRgb color = w.ValueAxis(curve)->basePen().color().rgba();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.rect().contains(x + dx, y + dy) && image.pixel(x + dx, y + dy) == color)
                return true;
    return false;
}

} // namespace

class TPlotWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FServices.FreshDialogs();
        FServices.ProtocolLines.clear();
    }
    void TermCurvesFollowTheFrames();
    void PauseHoldsTheViewWhileRecordingGoesOn();
    void CursorReadsEveryCurve();
    void ExportsShownDataAndPicture();
    void StateLinesRestoreTheCurves();
    void FailingTermIsReportedOnce();
    void SignalCurvesFindTheirSignalsByName();
    void ShownNumbersFollowTheLanguage_data();
    void ShownNumbersFollowTheLanguage();

private:
    std::unique_ptr<TSignalverlaufForm> TwoCurves() {
        auto w = std::make_unique<TSignalverlaufForm>(FServices);
        w->resize(800, 400);
        w->show();
        FServices.FakeDialogs.Answer =
            TermAnswer(0x100, QStringLiteral("(d0 << 8) + d1"), QStringLiteral("A"));
        w->AddTermCurve();
        FServices.FakeDialogs.Answer =
            TermAnswer(0x200, QStringLiteral("(d0 << 8) + d1"), QStringLiteral("B"));
        w->AddTermCurve();
        return w;
    }
    TFakeMainServices FServices;
};

void TPlotWindowTest::TermCurvesFollowTheFrames() {
    auto w = TwoCurves();
    QCOMPARE(w->Curves().Count(), 2);
    Feed(*w, 2000); // 20 s
    w->Refresh();
    // Live: the last 10 s, the newest frame at the right edge.
    QCOMPARE(w->ViewTo(), int64_t(19990));
    QCOMPARE(w->ViewFrom(), int64_t(9990));
    for (int g = 0; g < 2; ++g) {
        // Each curve on its own automatic axis around its values.
        const QCPRange range = w->ValueAxis(g)->range();
        QVERIFY(range.contains(g == 0 ? 1001.0 : 2002.0));
        QVERIFY(range.contains(g == 0 ? 1999.0 : 3998.0));
        QVERIFY(range.size() < (g == 0 ? 1400.0 : 2800.0));
    }
    // The newest value at the right edge, the oldest shown at the left (the
    // second curve, drawn last, covers the first: their values are proportional).
    QVERIFY(Drawn(*w, 1, 19.99, 3998.0));
    QVERIFY(Drawn(*w, 1, 10.01, 2002.0));
    QVERIFY(!Drawn(*w, 1, 15.0, 2000.0));
    QVERIFY(w->ValueAxis(0) != w->ValueAxis(1));
    QCOMPARE(w->LegendValue(0), QStringLiteral("1999"));
    QCOMPARE(w->LegendValue(1), QStringLiteral("3998"));
    QCOMPARE(w->Legend->item(1, 1)->text(), QStringLiteral("3998"));

    // A shorter window from the choices.
    w->SetWindowMs(1000);
    w->Refresh();
    QCOMPARE(w->ViewTo() - w->ViewFrom(), int64_t(1000));
}

void TPlotWindowTest::PauseHoldsTheViewWhileRecordingGoesOn() {
    auto w = TwoCurves();
    Feed(*w, 1500);
    w->Refresh();
    w->SetPaused(true);
    const int64_t to = w->ViewTo();
    Feed(*w, 500, 15000);
    w->Refresh();
    QCOMPARE(w->ViewTo(), to);
    QCOMPARE(w->Curves()[0].Store.LastTime(), int64_t(19990)); // still recorded
    // Scrolling back to the start shows the first values.
    w->ShowRange(0, 10000);
    w->Refresh();
    QVERIFY(Drawn(*w, 1, 0.0, 0.0));
    QVERIFY(Drawn(*w, 1, 5.0, 1000.0));
    QCOMPARE(w->ScrollBar->value(), 10000);
    // Back to live: the newest at the right edge again.
    w->SetPaused(false);
    w->Refresh();
    QCOMPARE(w->ViewTo(), int64_t(19990));
}

void TPlotWindowTest::CursorReadsEveryCurve() {
    auto w = TwoCurves();
    Feed(*w, 1000);
    w->Refresh();
    w->SetCursorEnabled(true);
    w->SetCursorTime(4.005); // between the frames at 4.000 and 4.010 s
    QCOMPARE(w->LegendValue(0), QStringLiteral("400"));
    QCOMPARE(w->LegendValue(1), QStringLiteral("800"));
    QCOMPARE(w->Legend->item(0, 1)->text(), QStringLiteral("400"));
    w->SetCursorEnabled(false);
    QCOMPARE(w->LegendValue(0), QStringLiteral("999"));
}

void TPlotWindowTest::ExportsShownDataAndPicture() {
    auto w = TwoCurves();
    Feed(*w, 300);
    w->Refresh();
    w->ShowRange(1000, 1020);
    QTemporaryDir dir;
    FServices.FakeDialogs.SaveAnswers = {dir.filePath("shown.csv"), dir.filePath("shown.png")};
    w->ExportCsv();
    w->ExportPng();
    QFile csv(dir.filePath("shown.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csv.readAll()),
             QStringLiteral("Zeit [s];A;B\n1.000;100;200\n1.010;101;202\n1.020;102;204\n"));
    QImage png(dir.filePath("shown.png"));
    QVERIFY(png.width() > w->Plot->width());
    QVERIFY(png.height() >= w->Plot->height());

    // Six curves, four without values: the window shows the selected
    // curve's axis alone, the picture every curve's axis (on the left) and
    // the legend with each curve's swatch (on the right).
    for (uint32_t id : {0x300u, 0x301u, 0x302u, 0x303u}) {
        TCurveSetup s;
        s.Id = id;
        s.Term = QStringLiteral("d0");
        s.Name = QStringLiteral("Kurve %1").arg(id, 0, 16);
        s.Color = CurveColor(w->Curves().Count());
        w->AddCurve(s);
    }
    QCOMPARE(w->Curves().Count(), 6);
    FServices.FakeDialogs.SaveAnswers = {dir.filePath("six.png")};
    w->ExportPng();
    png = QImage(dir.filePath("six.png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!png.isNull());
    auto pixels = [&png](QRgb color, int fromX, int toX) {
        int n = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = fromX; x < toX; ++x)
                n += (png.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        return n;
    };
    // An axis: a column of the picture's left part with a long line in the colour.
    auto axisLine = [&](QRgb color) {
        for (int x = 0; x < png.width() * 3 / 4; ++x)
            if (pixels(color, x, x + 1) >= png.height() / 2)
                return true;
        return false;
    };
    for (int i = 0; i < 6; ++i) {
        const QRgb color = w->ValueAxis(i)->basePen().color().rgb();
        QVERIFY2(axisLine(color), qPrintable(QString("axis of curve %1").arg(i + 1)));
        QVERIFY2(pixels(color, png.width() * 4 / 5, png.width()) >= 30,
                 qPrintable(QString("legend of curve %1").arg(i + 1)));
    }
}

void TPlotWindowTest::StateLinesRestoreTheCurves() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto w = TwoCurves();
    TCurveSetup fixed = w->Curves()[1].Setup;
    fixed.AutoRange = false;
    fixed.Low = -0.5;
    fixed.High = 1234.25;
    fixed.Unit = QStringLiteral("km/h");
    fixed.Color = 0x00FF8000;
    TCurveSetup signal;
    signal.Source = TCurveSource::Signal;
    signal.Signal = QStringLiteral("Motor.Drehzahl");
    signal.Name = QStringLiteral("Drehzahl");
    w->RemoveCurve(1);
    w->AddCurve(fixed);
    w->AddCurve(signal);
    w->SetWindowMs(60000);
    QStringList lines;
    w->SaveState(lines);
    QVERIFY(lines.contains(QStringLiteral("Kurve1Min=-0.5")));
    QVERIFY(lines.contains(QStringLiteral("Kurve2Signal=Motor.Drehzahl")));

    TSignalverlaufForm restored(FServices);
    QVERIFY(restored.LoadState(lines));
    QCOMPARE(restored.WindowMs(), 60000);
    QCOMPARE(restored.Curves().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TCurveSetup& a = w->Curves()[i].Setup;
        const TCurveSetup& b = restored.Curves()[i].Setup;
        QVERIFY(a.SameSource(b));
        QCOMPARE(b.Source, a.Source);
        QCOMPARE(b.Name, a.Name);
        QCOMPARE(b.Unit, a.Unit);
        QCOMPARE(b.Color, a.Color);
        QCOMPARE(b.AutoRange, a.AutoRange);
        QCOMPARE(b.Low, a.Low);
        QCOMPARE(b.High, a.High);
    }
    // A section without the plot's keys: an empty plot with the defaults.
    TSignalverlaufForm empty(FServices);
    QVERIFY(empty.LoadState({}));
    QCOMPARE(empty.Curves().Count(), 0);
    QCOMPARE(empty.WindowMs(), 10000);
    // An unreadable number is said, the rest still comes back.
    lines.replaceInStrings(QStringLiteral("Kurve1Min=-0.5"), QStringLiteral("Kurve1Min=-0,5"));
    TSignalverlaufForm damaged(FServices);
    QVERIFY(!damaged.LoadState(lines));
    QCOMPARE(damaged.Curves().Count(), 3);
    QLocale::setDefault(QLocale::c());
}

void TPlotWindowTest::FailingTermIsReportedOnce() {
    auto w = std::make_unique<TSignalverlaufForm>(FServices);
    FServices.FakeDialogs.Answer =
        TermAnswer(0x100, QStringLiteral("100 / (d1 - 5)"), QStringLiteral("Quotient"));
    w->AddTermCurve();
    QCOMPARE(w->Curves().Count(), 1);
    Feed(*w, 10); // d1 = 5: division by zero
    w->Refresh();
    w->Refresh();
    QCOMPARE(FServices.ProtocolLines.size(), 1);
    QVERIFY(FServices.ProtocolLines[0].contains(QStringLiteral("Quotient")));
    // The frames the term could take are still plotted.
    QVERIFY(w->Curves()[0].Store.Count() > 0);
}

void TPlotWindowTest::SignalCurvesFindTheirSignalsByName() {
    FServices.DatabaseSet.Clear();
    auto engine = [](uint8_t flags) {
        TNachricht m = Message(EngineId, {}, 100, flags, 8);
        std::copy(std::begin(EngineFrame), std::end(EngineFrame), m.Data);
        return m;
    };
    bool owned = true;
    // Restored before any database is loaded: said once, kept by name.
    TSignalverlaufForm w(FServices);
    QVERIFY(w.LoadState(
        {"Kurven=1", "Kurve0Quelle=Signal", "Kurve0Name=Drehzahl", "Kurve0Signal=EngineData.EngineRPM"}));
    QCOMPARE(FServices.ProtocolLines.size(), 1);
    QVERIFY(FServices.ProtocolLines[0].contains("EngineData.EngineRPM"));
    QVERIFY(w.Legend->item(0, 0)->text().contains("fehlt"));
    TNachricht frame = engine(0);
    w.ReceiveMessage(&frame, owned);
    QVERIFY(w.Curves()[0].Store.Empty());

    // The database comes: the curve decodes, with the decimals its factor needs.
    LoadSmallDbc(FServices.DatabaseSet);
    w.DatabasesChanged();
    QCOMPARE(FServices.ProtocolLines.size(), 1);
    w.ReceiveMessage(&frame, owned);
    QCOMPARE(w.LegendValue(0), QStringLiteral("2780.00"));
    // An extended frame of the same number is another message.
    TNachricht extended = engine(MsgFlagExtended);
    extended.Data[1] = 0;
    w.ReceiveMessage(&extended, owned);
    QCOMPARE(w.Curves()[0].Store.Count(), std::size_t(1));

    // "Signal...": the picker's choice with its unit and the database's range.
    FServices.FakeDialogs.Answer = [](QDialog& d) {
        auto& picker = static_cast<TSignalPicker&>(d);
        picker.SetFilter(QStringLiteral("Coolant"));
        picker.SelectShown(0);
        return int(QDialog::Accepted);
    };
    w.AddSignalCurve();
    QCOMPARE(w.Curves().Count(), 2);
    const TCurveSetup& coolant = w.Curves()[1].Setup;
    QCOMPARE(coolant.Signal, QStringLiteral("EngineData.CoolantTemp"));
    QCOMPARE(coolant.Unit, QStringLiteral("degC"));
    QVERIFY(!coolant.AutoRange);
    QCOMPARE(coolant.Low, -40.0);
    QCOMPARE(coolant.High, 215.0);
    w.ReceiveMessage(&frame, owned);
    QCOMPARE(w.LegendValue(1), QStringLiteral("90"));

    // Two ticked at once: a curve each, in the order ticked, each its colour.
    FServices.FakeDialogs.Answer = [](QDialog& d) {
        auto& picker = static_cast<TSignalPicker&>(d);
        picker.SetFilter(QStringLiteral("odometer"));
        picker.SetShownChecked(0, true);
        picker.SetFilter(QStringLiteral("gear"));
        picker.SetShownChecked(0, true);
        return int(QDialog::Accepted);
    };
    w.AddSignalCurve();
    QCOMPARE(w.Curves().Count(), 4);
    QCOMPARE(w.Curves()[2].Setup.Signal, QStringLiteral("Distance.Odometer"));
    QCOMPARE(w.Curves()[3].Setup.Signal, QStringLiteral("EngineData.Gear"));
    QCOMPARE(w.Curves()[3].Setup.Color, CurveColor(3));
    w.RemoveCurve(3);
    w.RemoveCurve(2);

    // The database goes: both said once, the values stay.
    FServices.DatabaseSet.Clear();
    w.DatabasesChanged();
    w.DatabasesChanged();
    QCOMPARE(FServices.ProtocolLines.size(), 3);
    QCOMPARE(w.Curves()[0].Store.Count(), std::size_t(2));
}

void TPlotWindowTest::ShownNumbersFollowTheLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tick");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "2780,00" << "0,5";
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << "2780.00" << "0.5";
}

// The legend's values and the time axis take the decimal separator of the
// application's language, without group separators.
void TPlotWindowTest::ShownNumbersFollowTheLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(QString, value);
    QFETCH(QString, tick);
    QLocale::setDefault(locale);
    FServices.DatabaseSet.Clear();
    LoadSmallDbc(FServices.DatabaseSet);
    TSignalverlaufForm w(FServices);
    w.resize(800, 400);
    w.show();
    QVERIFY(w.LoadState({"Kurven=1", "Kurve0Quelle=Signal", "Kurve0Name=Drehzahl",
                         "Kurve0Signal=EngineData.EngineRPM"}));
    TNachricht frame = Message(EngineId, {}, 100, 0, 8);
    std::copy(std::begin(EngineFrame), std::end(EngineFrame), frame.Data);
    bool owned = true;
    w.ReceiveMessage(&frame, owned);
    const QString shown = w.LegendValue(0);
    w.ShowRange(0, 2000);
    w.Refresh();
    const QList<QString> ticks = w.Plot->xAxis->tickVectorLabels().toList();
    QLocale::setDefault(QLocale::c());
    QCOMPARE(shown, value);
    QVERIFY2(ticks.contains(tick), qPrintable(ticks.join(QLatin1Char(' '))));
}

QTEST_MAIN(TPlotWindowTest)
#include "tst_plot_window.moc"
