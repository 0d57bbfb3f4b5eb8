// The plot's picture kept between redraws: stepping a live view on by
// whole columns and drawing only the newest ones gives the picture a fresh
// full drawing gives, and anything else draws every column.

#include "plot/CurveImage.h"

#include <QGuiApplication>
#include <QTest>
#include <cmath>

namespace {

constexpr int Width = 300;
constexpr int Height = 120;
constexpr double WindowMs = 6000.0;
constexpr double ColumnMs = WindowMs / Width;

// The live view's left edge for values up to lastMs, on the column grid.
double LiveOrigin(double lastMs, double windowMs = WindowMs) {
    const double columnMs = windowMs / Width;
    return std::max(0.0, std::floor((lastMs - windowMs) / columnMs) + 1) * columnMs;
}

int DifferentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class TCurveImageTest : public QObject {
    Q_OBJECT
private slots:
    void LiveStepsDrawWhatAFullDrawingDraws_data();
    void LiveStepsDrawWhatAFullDrawingDraws();
    void AnythingButAppendingDrawsEveryColumn();
};

void TCurveImageTest::LiveStepsDrawWhatAFullDrawingDraws_data() {
    QTest::addColumn<int>("stepMs"); // between values
    QTest::addColumn<bool>("sweep"); // a sawtooth through the whole range within each column
    QTest::addColumn<bool>("autoRange");
    QTest::addColumn<double>("windowMs");
    QTest::newRow("a value every 3 columns") << 60 << false << false << WindowMs;
    QTest::newRow("a value per millisecond, sweeping") << 1 << true << false << WindowMs;
    QTest::newRow("automatic range, values rising") << 7 << false << true << WindowMs;
    // Columns of 100 ms: drawn from the store's time slices.
    QTest::newRow("sweeping, a minute shown") << 1 << true << false << 30000.0;
}

void TCurveImageTest::LiveStepsDrawWhatAFullDrawingDraws() {
    QFETCH(int, stepMs);
    QFETCH(bool, sweep);
    QFETCH(bool, autoRange);
    QFETCH(double, windowMs);
    const double columnMs = windowMs / Width;
    TCurveStore a, b;
    std::vector<TCurveImageCurve> curves(2);
    curves[0] = {&a, QColor(200, 40, 40), autoRange, 0.0, 255.0};
    curves[1] = {&b, QColor(20, 90, 200), autoRange, -100.0, 100.0};
    TCurveImage live;
    int64_t t = 0;
    int partial = 0;
    // 30 s in steps of 50 ms, as a redraw timer would see them, then 10 s more.
    for (int step = 1; step <= 800; ++step) {
        for (; t < step * 50; t += stepMs) {
            a.Append(t, sweep ? double(t % 256) : double(t / 20 % 256));
            b.Append(t, 90.0 * std::sin(double(t) / 700.0) + (autoRange ? double(t) / 100.0 : 0.0));
        }
        live.Update(QSize(Width, Height), LiveOrigin(double(t - stepMs), windowMs), columnMs, curves);
        // Once the window is full, a step draws only the newest columns...
        if (step > windowMs / 50 && live.DrawnFrom() > Width - 10)
            ++partial;
    }
    // ...and a rising value with an automatic range asks for a new scale
    // only now and then.
    const int steps = 800 - int(windowMs / 50);
    QVERIFY2(partial > (autoRange ? steps * 9 / 10 : steps - 1), qPrintable(QString::number(partial)));
    // ...and the picture is the one a full drawing at the same scales gives.
    for (int i = 0; i < 2; ++i)
        curves[std::size_t(i)] = {curves[std::size_t(i)].Store, curves[std::size_t(i)].Color, false,
                                  live.Low(i), live.High(i)};
    TCurveImage full;
    full.Update(QSize(Width, Height), LiveOrigin(double(t - stepMs), windowMs), columnMs, curves);
    QCOMPARE(full.DrawnFrom(), 0);
    QCOMPARE(DifferentPixels(live.Picture(), full.Picture()), 0);
}

void TCurveImageTest::AnythingButAppendingDrawsEveryColumn() {
    TCurveStore store;
    for (int64_t t = 0; t < 6000; t += 10)
        store.Append(t, double(t % 100));
    std::vector<TCurveImageCurve> curves = {{&store, QColor(Qt::red), false, 0.0, 100.0}};
    TCurveImage image;
    const QSize size(Width, Height);
    QVERIFY(image.Update(size, 0.0, ColumnMs, curves));
    QCOMPARE(image.DrawnFrom(), 0);
    // Nothing new, nothing moved: nothing to draw.
    QVERIFY(!image.Update(size, 0.0, ColumnMs, curves));
    // New values: from the column before the last one drawn.
    store.Append(6010, 50.0);
    QVERIFY(image.Update(size, 0.0, ColumnMs, curves));
    QCOMPARE(image.DrawnFrom(), int(5990 / ColumnMs) - 1);
    // Moved on by two columns: only those.
    QVERIFY(image.Update(size, 2 * ColumnMs, ColumnMs, curves));
    QCOMPARE(image.DrawnFrom(), Width - 2);
    // By part of a column, back, a new scale, a new size, a cleared store: all.
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    };
    double origin = 2 * ColumnMs;
    QSize at = size;
    const TCase cases[] = {
        {"part of a column", [&] { origin += ColumnMs / 2; }},
        {"back", [&] { origin -= ColumnMs; }},
        {"a new scale", [&] { curves[0].High = 200.0; }},
        {"a new size", [&] { at = QSize(Width + 10, Height); }},
        {"cleared and refilled",
         [&] {
             store.Clear();
             for (int64_t t = 0; t < 7000; t += 10)
                 store.Append(t, 1.0);
         }},
    };
    for (const TCase& c : cases) {
        c.Change();
        QVERIFY2(image.Update(at, origin, ColumnMs, curves), c.Name);
        QVERIFY2(image.DrawnFrom() == 0, c.Name);
    }
    // An automatic range that has to grow: every column at the new scale.
    curves[0].AutoRange = true;
    origin = 1000.0;
    image.Update(at, origin, ColumnMs, curves);
    const double high = image.High(0);
    store.Append(7010, 1000.0);
    image.Update(at, origin, ColumnMs, curves);
    QCOMPARE(image.DrawnFrom(), 0);
    QVERIFY(image.High(0) > high);
}

QTEST_MAIN(TCurveImageTest)
#include "tst_curve_image.moc"
