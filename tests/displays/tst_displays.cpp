// Rendered pixels and change handling of the display controls.

#include "displays/A3nalogGauge.h"
#include "displays/CaptionLed.h"
#include "displays/ColorMapping.h"
#include "displays/FrameGridTimer.h"
#include "displays/LEDDisplay.h"
#include "displays/LineLog.h"
#include "displays/LineLogAccessible.h"
#include "displays/QuietScrollBar.h"
#include "displays/RepaintThrottle.h"
#include "displays/RoundLed.h"
#include "tests/support/PaintCounter.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtMath>
#include <QtTest>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Compares channel by channel with an inclusive limit, so blended or shaded pixels still match.
// Alpha is ignored.
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Puts the sampled colour into a failure message; the QVERIFY2 checks pass it on through
// qPrintable.
QString Describe(const QColor& c) {
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Pixel at a distance from the gauge's centre along a scale fraction.
QColor GaugePixel(const QImage& image, const TA3nalogGauge& gauge, double fraction, double radius) {
    // The scale sweeps 270 degrees clockwise from lower left: fraction 0 gives 225 degrees, 0.5
    // gives 90 (straight up) and 1 gives -45 (lower right). Fractions outside 0..1 simply continue
    // round the circle, which the needle test uses.
    const double deg = 225.0 - 270.0 * fraction;
    const double x = gauge.width() / 2.0 + radius * std::cos(qDegreesToRadians(deg));
    // Image rows grow downward, so the sine is subtracted to make positive angles point up.
    const double y = gauge.height() / 2.0 - radius * std::sin(qDegreesToRadians(deg));
    // floor picks the pixel that contains the point. Widget coordinates serve directly as pixel
    // indices, which presumes a device pixel ratio of 1.
    return image.pixelColor(int(std::floor(x)), int(std::floor(y)));
}

// All three channels must be below 80, so a saturated colour such as (0,0,255) is not dark, while
// the display's unlit segment colour (0,57,57) is.
bool IsDark(const QColor& c) {
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}

// Shows each cell as a character: digit, '-', ' ' (dark) or '?'; a '.'
// follows a cell with the decimal point.
QString CellsText(const TDigitCells& cells, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        // Stays '?' when the lit segments match none of the known characters, so a wrong pattern
        // shows up in the compared string instead of being skipped.
        QChar shown('?');
        // Decodes by asking SegmentsForChar for each candidate's pattern, so the expected strings
        // in the test rows stay readable and no second segment table has to be kept here.
        for (char c : QByteArrayLiteral("0123456789- "))
            if (c && SegmentsForChar(c) == cells[i].Segments)
                shown = QChar(c);
        text += shown;
        if (cells[i].Point)
            text += '.';
    }
    return text;
}

// Remember what the last paint showed.
class RecordingGauge : public TA3nalogGauge {
public:
    // NaN compares unequal to every number, so a test waiting for a position cannot succeed before
    // the first paint.
    double PaintedPosition = qQNaN();
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        // Taken at paint time rather than when the position is set, so it tells which of many
        // rapid changes reached the screen. The base class still does the drawing.
        PaintedPosition = Position();
        ++Paints;
        TA3nalogGauge::paintEvent(event);
    }
};

// Counterpart of RecordingGauge for the digit display: it notes the value held at the moment of
// painting, then lets the base class draw.
class RecordingDisplay : public TLEDDisplay {
public:
    double PaintedValue = qQNaN();
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        PaintedValue = Value();
        ++Paints;
        TLEDDisplay::paintEvent(event);
    }
};

// The text an assistive tool knows of, kept up to date by the events it
// hears, as a screen reader keeps it.
QString& HeardText() {
    // One string for the whole process, because HearTextEvent is a free function with no object to
    // keep it in. A test has to clear it before it starts listening.
    static QString text;
    return text;
}

// Replays each text event on the remembered string. If an event carries a wrong position or wrong
// text, the string drifts from the log's real text and the comparison in the test fails.
void HearTextEvent(QAccessibleEvent* event) {
    QString& text = HeardText();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
        text.insert(e->changePosition(), e->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
        // The event names the text it removed, so that text must stand at the given position. A
        // mismatch leaves a marker in the string, which makes the next comparison with the log
        // fail visibly.
        if (text.mid(e->changePosition(), e->textRemoved().size()) != e->textRemoved())
            text = QStringLiteral("<removed what was not there>");
        else
            text.remove(e->changePosition(), e->textRemoved().size());
        break;
    }
    // An update is a removal and an insertion at one position; the removed text only supplies the
    // length to replace.
    case QAccessible::TextUpdated: {
        auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
        text.replace(e->changePosition(), e->textRemoved().size(), e->textInserted());
        break;
    }
    // Other events, such as focus or caret changes, do not alter the text.
    default:
        break;
    }
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot named like it plus "_data" with it,
// running the test once per row. A new test therefore needs its slot declared here, and a data
// slot must keep the matching name.
class TestDisplays : public QObject {
    Q_OBJECT

private slots:
    void gaugeNeedlePointsAtValue_data();
    void gaugeNeedlePointsAtValue();
    void gaugeDrawsNoNeedleOnEmptyScale_data();
    void gaugeDrawsNoNeedleOnEmptyScale();
    void gaugeRangeArcs_data();
    void gaugeRangeArcs();
    void gaugeKeepsBoundariesInsideScale();
    void smallGaugeLabelsKeepClear_data();
    void smallGaugeLabelsKeepClear();
    void gaugeLabelsFollowTheLanguage_data();
    void gaugeLabelsFollowTheLanguage();
    void digitCellLayout_data();
    void digitCellLayout();
    void ledDisplaySegmentsAndPoint();
    void ledDisplayKeepsFractionDigitsBelowCellCount();
    void ledColours_data();
    void ledColours();
    void unchangedValuesScheduleNoRepaint();
    void ledDisplayRepaintsOnlyChangedDigits();
    void captionLedStateRepaintsKeepTheCaption();
    void scrollBarRepaintsOnlyWhenItLooksDifferent();
    void rapidChangesPaintFewTimesAndEndOnTheLastValue();
    void periodicTimersTickOnTheFrameGrid();
    void lineLogKeepsItsBoundViewAndSelection();
    void lineLogKeepsWarningsAndMarksThem();
    void lineLogReadsAsTextToAssistiveTools();
    void colourMapping_data();
    void colourMapping();
};

// The last three rows pin down clamping and offset scales: -40 on 0..100 stays at fraction 0, 4660
// stays at 1, and -175 on -200..-100 is (-175 + 200) / 100 = 0.25.
void TestDisplays::gaugeNeedlePointsAtValue_data() {
    QTest::addColumn<int>("scaleMin");
    QTest::addColumn<int>("scaleMax");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("expectedFraction");
    QTest::newRow("at minimum: left down") << 0 << 100 << 0.0 << 0.0;
    QTest::newRow("mid-scale: up") << 0 << 100 << 50.0 << 0.5;
    QTest::newRow("at maximum: right down") << 0 << 100 << 100.0 << 1.0;
    QTest::newRow("below the scale stays at its start") << 0 << 100 << -40.0 << 0.0;
    QTest::newRow("far above the scale stays at its end") << 0 << 100 << 4660.0 << 1.0;
    QTest::newRow("negative scale, quarter") << -200 << -100 << -175.0 << 0.25;
}

void TestDisplays::gaugeNeedlePointsAtValue() {
    QFETCH(int, scaleMin);
    QFETCH(int, scaleMax);
    QFETCH(double, position);
    QFETCH(double, expectedFraction);
    TA3nalogGauge gauge;
    gauge.ApplyMeasures(TA3nalogGauge::MeasuresForSizeType(1));
    // From the default 0..100, the row -200..-100 passes through a state whose maximum lies below
    // its minimum. The position is therefore set only after both ends are in place.
    gauge.SetScaleMax(scaleMax);
    gauge.SetScaleMin(scaleMin);
    gauge.SetPosition(position);
    const QImage image = gauge.grab().toImage();
    // Half the scale radius lies on the needle, well inside the ring of ticks.
    const double r = gauge.ScaleRadius() * 0.5;
    const QColor on = GaugePixel(image, gauge, expectedFraction, r);
    // The mirror image across the vertical axis, and the opposite direction.
    const QColor mirrored = GaugePixel(image, gauge, 1.0 - expectedFraction, r);
    // 180 / 270 of the scale is half a turn. For fraction 0 this asks for -0.667, which GaugePixel
    // turns into 225 + 180 = 405 degrees, the upper right. A needle drawn the wrong way round
    // would be dark there.
    const QColor opposite = GaugePixel(image, gauge, expectedFraction - 180.0 / 270.0, r);
    QVERIFY2(IsDark(on), qPrintable(Describe(on)));
    // At mid-scale the needle lies on the mirror axis, so the mirrored point is the needle itself
    // and would be dark.
    if (std::abs(expectedFraction - 0.5) > 0.01)
        QVERIFY2(!IsDark(mirrored), qPrintable(Describe(mirrored)));
    QVERIFY2(!IsDark(opposite), qPrintable(Describe(opposite)));
}

// With equal ends the fraction would need a division by zero, and with reversed ends it has no
// sensible direction; in both cases the gauge is expected to draw no needle.
void TestDisplays::gaugeDrawsNoNeedleOnEmptyScale_data() {
    QTest::addColumn<int>("scaleMin");
    QTest::addColumn<int>("scaleMax");
    QTest::newRow("equal ends") << 50 << 50;
    QTest::newRow("minimum above maximum") << 100 << 0;
}

void TestDisplays::gaugeDrawsNoNeedleOnEmptyScale() {
    QFETCH(int, scaleMin);
    QFETCH(int, scaleMax);
    TA3nalogGauge gauge;
    gauge.SetScaleMin(scaleMin);
    gauge.SetScaleMax(scaleMax);
    // Tries both ends, a value between them and one far outside, since clamping a position could
    // otherwise bring a needle back at one end.
    for (double position : {double(scaleMin), 50.0, double(scaleMax), 1e9}) {
        gauge.SetPosition(position);
        const QImage image = gauge.grab().toImage();
        // Samples the directions where a needle would most likely end up: both ends, the middle
        // and the quarters.
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const QColor c = GaugePixel(image, gauge, f, gauge.ScaleRadius() * 0.5);
            QVERIFY2(!IsDark(c),
                     qPrintable(QStringLiteral("needle at fraction %1: %2").arg(f).arg(Describe(c))));
        }
    }
}

void TestDisplays::gaugeRangeArcs_data() {
    QTest::addColumn<int>("arc"); // 0 low, 1 middle, 2 high
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("coloured");
    // Boundaries at 30 and 70 of 0..100; the fractions fall between sub ticks.
    QTest::newRow("low arc inside") << 0 << 0.15 << true;
    // 0.45 of 0..100 is 45, which lies between the boundaries 30 and 70 and so belongs to the
    // middle arc. The other negative rows likewise sample a neighbouring range.
    QTest::newRow("low arc not beyond its boundary") << 0 << 0.45 << false;
    QTest::newRow("middle arc inside") << 1 << 0.45 << true;
    QTest::newRow("middle arc not below its boundary") << 1 << 0.15 << false;
    QTest::newRow("high arc inside") << 2 << 0.85 << true;
    QTest::newRow("high arc not below its boundary") << 2 << 0.55 << false;
}

void TestDisplays::gaugeRangeArcs() {
    QFETCH(int, arc);
    QFETCH(double, fraction);
    QFETCH(bool, coloured);
    // TColor keeps blue in the high byte of its three, so 0xFF0000 is pure blue and is compared
    // with QColor(0, 0, 255) below.
    const TColor blue = 0xFF0000u;
    TA3nalogGauge gauge;
    gauge.SetPosition(0); // needle out of the way
    // Only the arc under test is given blue and switched on, so blue at the sampled point can be
    // attributed to it.
    switch (arc) {
    case 0:
        gauge.SetMinColor(blue);
        gauge.SetShowIndicatorMin(true);
        break;
    case 1:
        gauge.SetMidColor(blue);
        gauge.SetShowIndicatorMid(true);
        break;
    default:
        gauge.SetMaxColor(blue);
        gauge.SetShowIndicatorMax(true);
        break;
    }
    const QImage image = gauge.grab().toImage();
    // The sample lies half a sub tick's length inside the scale radius, the middle of the band in
    // which the arcs are expected.
    const QColor c =
        GaugePixel(image, gauge, fraction, gauge.ScaleRadius() - TA3nalogGauge::SubTickLength / 2.0);
    // Compares the finding with the row's flag, so one statement checks both that the arc is
    // painted in its range and that it is absent elsewhere.
    QCOMPARE(Near(c, QColor(0, 0, 255), 40), coloured);
}

// Two different rules apply: a boundary set outside the scale is refused and the old one stays,
// while a scale end that moves past a boundary takes the boundary along.
void TestDisplays::gaugeKeepsBoundariesInsideScale() {
    TA3nalogGauge gauge; // 0..100, boundaries 30 and 70
    gauge.SetIndMinimum(-5);
    QCOMPARE(gauge.IndMinimum(), 30); // below the scale: refused
    gauge.SetIndMaximum(101);
    QCOMPARE(gauge.IndMaximum(), 70); // above the scale: refused
    // Both boundaries, 30 and 70, now lie above the new end and are pulled down to 20.
    gauge.SetScaleMax(20);
    QCOMPARE(gauge.IndMinimum(), 20);
    QCOMPARE(gauge.IndMaximum(), 20);
    // The scale has to be widened first; on 0..20 the boundaries -40 and 40 would be refused like
    // the two above.
    gauge.SetScaleMin(-50);
    gauge.SetScaleMax(50);
    gauge.SetIndMinimum(-40);
    gauge.SetIndMaximum(40);
    QCOMPARE(gauge.IndMinimum(), -40);
    QCOMPARE(gauge.IndMaximum(), 40);
    // Raising the minimum moves only the boundary it passes: -40 becomes 0, and 40 is still inside
    // and stays.
    gauge.SetScaleMin(0);
    QCOMPARE(gauge.IndMinimum(), 0);
    QCOMPARE(gauge.IndMaximum(), 40);
}

// Wide numbers and minus signs make the labels crowd on the smallest gauge, and the row with 8
// ticks puts them at other angles than 10 do.
void TestDisplays::smallGaugeLabelsKeepClear_data() {
    QTest::addColumn<int>("scaleMin");
    QTest::addColumn<int>("scaleMax");
    QTest::addColumn<int>("mainTicks");
    QTest::newRow("0 to 100") << 0 << 100 << 10;
    QTest::newRow("-1000 to 1000") << -1000 << 1000 << 10;
    QTest::newRow("0 to 8000 in 8") << 0 << 8000 << 8;
    QTest::newRow("0 to 100000") << 0 << 100000 << 10;
}

// At the smallest size the tick sizes stay, and the values written at the
// main ticks keep clear of the centre disc and the needle's root, and of
// each other; the two ends of the scale are always written.
void TestDisplays::smallGaugeLabelsKeepClear() {
    QFETCH(int, scaleMin);
    QFETCH(int, scaleMax);
    QFETCH(int, mainTicks);
    TA3nalogGauge gauge;
    gauge.ApplyMeasures(TA3nalogGauge::MeasuresForSizeType(0));
    gauge.SetScaleMax(scaleMax);
    gauge.SetScaleMin(scaleMin);
    gauge.SetNumberMainTicks(mainTicks);
    // Without a caption, dark pixels near the centre can only come from labels, disc or needle.
    gauge.SetCaption(QString());
    // With 10 ticks this is 0.05, so on -1000..1000 the position becomes -1000 + 2000 * 0.05 =
    // -900, and the needle covers neither of the labels beside it.
    const double fraction = 0.5 / mainTicks; // between two labels
    // The conversion to double comes before the subtraction, so the span is not computed in int.
    gauge.SetPosition(scaleMin + (double(scaleMax) - scaleMin) * fraction);
    const QImage image = gauge.grab().toImage();

    // No writing within twice the disc's radius, beside the disc and the
    // needle (with its tail on the far side).
    const QPointF c(gauge.width() / 2.0, gauge.height() / 2.0);
    const double rad = qDegreesToRadians(225.0 - 270.0 * fraction);
    // Unit vector of the needle in image coordinates, with y negated as in GaugePixel.
    const QPointF along(std::cos(rad), -std::sin(rad));
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Adding 0.5 measures from the middle of the pixel instead of its corner.
            const QPointF d = QPointF(x + 0.5, y + 0.5) - c;
            const double r = std::hypot(d.x(), d.y());
            // The cross product with a unit vector is the distance from the line through the
            // centre. Its absolute value treats both sides alike, and the line runs on past the
            // centre, so the tail is covered too.
            const double offNeedle = std::abs(d.x() * along.y() - d.y() * along.x());
            // Leaves out the disc with 2 pixels for its soft edge, everything beyond twice its
            // radius, and a strip of 6 pixels on either side of the needle. What remains must be
            // free of dark pixels.
            if (r <= TA3nalogGauge::CenterRadius + 2 || r > 2 * TA3nalogGauge::CenterRadius || offNeedle < 6)
                continue;
            if (IsDark(image.pixelColor(x, y)))
                ++ink;
        }
    QCOMPARE(ink, 0);

    const std::vector<TGaugeLabel> labels = gauge.ScaleLabels();
    // There is an entry for each main tick including both ends, so 10 ticks give 11; labels left
    // out for lack of room stay in the list with Drawn unset.
    QCOMPARE(int(labels.size()), mainTicks + 1);
    QVERIFY(labels.front().Drawn && labels.back().Drawn);
    // Looks at each pair once. Labels that are not drawn may overlap others, so they do not count.
    for (size_t a = 0; a < labels.size(); ++a)
        for (size_t b = a + 1; b < labels.size(); ++b)
            if (labels[a].Drawn && labels[b].Drawn)
                QVERIFY2(!labels[a].Box.intersects(labels[b].Box),
                         qPrintable(labels[a].Text + " and " + labels[b].Text));
}

void TestDisplays::gaugeLabelsFollowTheLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("scaleMax");
    QTest::addColumn<int>("mainTicks");
    QTest::addColumn<QString>("labels");
    const QLocale german(QLocale::German, QLocale::Germany), english(QLocale::English, QLocale::UnitedStates);
    // Whole numbers carry no decimals while the others get more the smaller they are: 5 / 2 is
    // written with two places, 10000 / 3 with one. The 10000 rows would reveal a group separator.
    QTest::newRow("German, below ten") << german << 5 << 2 << "0 2,50 5";
    QTest::newRow("English, below ten") << english << 5 << 2 << "0 2.50 5";
    QTest::newRow("German, no grouping") << german << 10000 << 3 << "0 3333,3 6666,7 10000";
    QTest::newRow("English, no grouping") << english << 10000 << 3 << "0 3333.3 6666.7 10000";
}

// The scale's values take the decimal separator of the application's
// language and never a group separator.
void TestDisplays::gaugeLabelsFollowTheLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(int, scaleMax);
    QFETCH(int, mainTicks);
    QFETCH(QString, labels);
    // A default-constructed QLocale is the current default, so this saves the setting before it is
    // replaced.
    const QLocale before;
    QLocale::setDefault(locale);
    TA3nalogGauge gauge;
    gauge.SetScaleMin(0);
    gauge.SetScaleMax(scaleMax);
    gauge.SetNumberMainTicks(mainTicks);
    QStringList texts;
    // The label texts are fetched while the row's locale is still the default, since that is the
    // setting under test.
    for (const TGaugeLabel& label : gauge.ScaleLabels())
        texts << label.Text;
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the row's locale in force for later tests.
    QLocale::setDefault(before);
    QCOMPARE(texts.join(QLatin1Char(' ')), labels);
}

// Expected texts for six cells. A point shares the cell of the digit before it, so "1234.00" fills
// exactly six. Leading zeros are dark, but with decimals the units digit stays lit; whatever does
// not fit turns every cell into a minus.
void TestDisplays::digitCellLayout_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("fractionDigits");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero without decimals: all dark") << 0.0 << 0 << "      ";
    QTest::newRow("4660 right-aligned") << 4660.0 << 0 << "  4660";
    QTest::newRow("1234 with two decimals") << 1234.0 << 2 << "1234.00";
    QTest::newRow("zero with decimals keeps the units digit") << 0.0 << 2 << "   0.00";
    QTest::newRow("inner zeros lit") << 100200.0 << 0 << "100200";
    QTest::newRow("negative gets a minus") << -875.0 << 0 << "  -875";
    QTest::newRow("negative with decimals") << -5.0 << 1 << "   -5.0";
    // -0.2 rounds to 0 without decimals, and the sign is decided after rounding, so neither digit
    // nor minus is lit.
    QTest::newRow("rounds to zero: no minus") << -0.2 << 0 << "      ";
    QTest::newRow("largest negative that fits") << -99999.0 << 0 << "-99999";
    QTest::newRow("seven digits overflow") << 1234567.0 << 0 << "------";
    // 123456.0 needs seven digits with one decimal, one more than there are cells, although the
    // whole part alone would fit.
    QTest::newRow("decimals overflow") << 123456.0 << 1 << "------";
    QTest::newRow("minus overflows") << -123456.0 << 0 << "------";
    QTest::newRow("huge value overflows") << 1e300 << 0 << "------";
    QTest::newRow("not a number") << qQNaN() << 0 << "------";
    // At most cells - 1 decimals are used, leaving one cell for the units digit: with six cells, 9
    // becomes 5.
    QTest::newRow("fraction digits above the limit use five") << 3.0 << 9 << "3.00000";
}

void TestDisplays::digitCellLayout() {
    QFETCH(double, value);
    QFETCH(int, fractionDigits);
    QFETCH(QString, shown);
    TDigitCells cells;
    // The layout is tested without a widget; 6 is the cell count that the expected strings are
    // written for.
    LayoutDigitCells(value, fractionDigits, 6, cells);
    QCOMPARE(CellsText(cells, 6), shown);
}

// Samples the middle of single segments. The digit 1 lights only the two on the right, so the top
// segment of the same cell must show the unlit colour.
void TestDisplays::ledDisplaySegmentsAndPoint() {
    TLEDDisplay display; // medium measures, aqua
    display.SetValue(1);
    QImage image = display.grab().toImage();
    const double w = display.DigitWidth(), h = display.DigitHeight(), t = display.DigitLineWidth();
    // Values are right-aligned, so the 1 stands in the last of the six cells.
    const QPointF last = display.CellOrigin(5);
    const QColor lit = ToQColor(display.ColorLED());
    // Half a line width in from the right edge and a quarter of the way down is the middle of the
    // upper right segment; three quarters down is that of the lower right one.
    const QColor segB = image.pixelColor((last + QPointF(w - t / 2, h / 4)).toPoint());
    const QColor segC = image.pixelColor((last + QPointF(w - t / 2, 3 * h / 4)).toPoint());
    const QColor segA = image.pixelColor((last + QPointF(w / 2, t / 2)).toPoint());
    // The same spot as the upper right segment, but in a leading cell that stays dark for the
    // value 1.
    const QColor darkCell = image.pixelColor((display.CellOrigin(2) + QPointF(w - t / 2, h / 4)).toPoint());
    QVERIFY2(Near(segB, lit, 70), qPrintable(Describe(segB)));
    QVERIFY2(Near(segC, lit, 70), qPrintable(Describe(segC)));
    // Unlit: seven ninths from the segment colour toward black, not black.
    QCOMPARE(display.UnlitColor(), QColor(0, 57, 57));
    // Two ninths of 255 is 56.7, hence the 57 expected above. The tolerance is far tighter than
    // for lit segments, as a dark segment is to be told from a black background.
    QVERIFY2(Near(segA, display.UnlitColor(), 6), qPrintable(Describe(segA)));
    QVERIFY2(Near(darkCell, display.UnlitColor(), 6), qPrintable(Describe(darkCell)));
    QCOMPARE(image.pixelColor(display.width() / 2, 0), QColor(96, 96, 96)); // border line

    // The point sits between the fourth and fifth cells for 1234.00.
    display.SetFractionDigits(2);
    display.SetValue(1234);
    image = display.grab().toImage();
    // The distance between two cell origins less the digit width is the free space in which the
    // point is drawn.
    const double gap = display.CellOrigin(1).x() - display.CellOrigin(0).x() - w;
    // Captures image by reference, so it reads the picture grabbed after the value changed to
    // 1234.
    auto pointPixel = [&](int cell) {
        const QPointF o = display.CellOrigin(cell);
        return image.pixelColor(QPointF(o.x() + w + gap / 2, o.y() + h - t / 2).toPoint());
    };
    QVERIFY2(Near(pointPixel(3), lit, 70), qPrintable(Describe(pointPixel(3))));
    QVERIFY2(IsDark(pointPixel(2)), qPrintable(Describe(pointPixel(2))));
    QVERIFY2(IsDark(pointPixel(4)), qPrintable(Describe(pointPixel(4))));
}

// The limit is one less than the cell count: 7 becomes 5 with six cells. Reducing the cells
// applies it again, so 3 decimals become 2 when only three cells are left.
void TestDisplays::ledDisplayKeepsFractionDigitsBelowCellCount() {
    TLEDDisplay display;
    display.SetFractionDigits(7);
    QCOMPARE(display.FractionDigits(), 5);
    display.SetFractionDigits(-1);
    QCOMPARE(display.FractionDigits(), 0);
    display.SetFractionDigits(3);
    display.SetNumDigits(3);
    QCOMPARE(display.FractionDigits(), 2);
}

void TestDisplays::ledColours_data() {
    QTest::addColumn<bool>("state");
    QTest::addColumn<uint>("onColor");
    QTest::addColumn<QColor>("expected");
    // The on-colour is red here, which shows that it has no influence while the LED is off.
    QTest::newRow("off is silver") << false << 0x0000FFu << QColor(192, 192, 192);
    QTest::newRow("on in red") << true << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("on in lime") << true << 0x00FF00u << QColor(0, 255, 0);
    // The high byte is blue, so 0x800000 means blue 128 and not red.
    QTest::newRow("on in navy") << true << 0x800000u << QColor(0, 0, 128);
}

void TestDisplays::ledColours() {
    QFETCH(bool, state);
    QFETCH(uint, onColor);
    QFETCH(QColor, expected);
    TCaptionLed led;
    led.SetCaption(QStringLiteral("Tür offen"));
    led.SetOnColor(onColor);
    led.SetState(state);
    QCOMPARE(led.size(), QSize(200, 25));
    QCOMPARE(led.LedRect().width(), 16);
    const QImage image = led.grab().toImage();
    // A point below and right of the centre, away from the highlight.
    const QRect r = led.LedRect();
    // With a 16 pixel LED the offset is 16 * 5 / 8 = 10, two pixels past the centre.
    const QColor c = image.pixelColor(r.left() + r.width() * 5 / 8, r.top() + r.height() * 5 / 8);
    // The wide tolerance allows for the shading of the LED's surface.
    QVERIFY2(Near(c, expected, 45), qPrintable(Describe(c)));
    // The caption is drawn to the right of the LED.
    bool text = false;
    // Starts two pixels past the LED so that its rim is not taken for text, and stops at the first
    // dark pixel.
    for (int x = r.right() + 2; x < led.width() && !text; ++x)
        for (int y = 0; y < led.height() && !text; ++y)
            text = IsDark(image.pixelColor(x, y));
    QVERIFY(text);

    // The round decoration LED: dark is clearly dimmer than lit.
    TRoundLed round;
    round.SetColor(onColor);
    // The LED has not been switched on yet, so this grab shows the unlit state.
    const QColor dark = round.grab().toImage().pixelColor(15, 15);
    round.SetLit(true);
    const QColor bright = round.grab().toImage().pixelColor(15, 15);
    // value() is the largest of the three channels, so one comparison works for red, lime and navy
    // alike.
    QVERIFY2(dark.value() * 2 < bright.value(), qPrintable(Describe(dark) + Describe(bright)));
}

namespace {
// What the window shows of a widget: its part of the backing store.
QImage Shown(QWidget& widget) {
    // grabWindow counts from the window's corner, so the widget's own origin is mapped there
    // first.
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0));
    return widget.screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Has the widget paint itself afresh, as the reference for Shown. Both convert to the same format,
// since images of different formats do not compare as equal. The fresh painting also sends the
// widget a paint event that event filters see, so paints must be counted before this is called.
QImage FullPaint(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Collects the areas a widget repaints.
class PaintRegions : public QObject {
public:
    QRegion Region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Region |= static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the widget handle the event; otherwise nothing would be painted.
        return false;
    }
};
} // namespace

void TestDisplays::ledDisplayRepaintsOnlyChangedDigits() {
    QWidget host;
    host.resize(300, 100);
    auto* display = new TLEDDisplay(&host);
    display->move(10, 10);
    display->SetFractionDigits(1);
    display->SetValue(1234.5);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Three throttle intervals and some slack, enough for a held-back repaint to reach the window.
    auto settle = [] { QTest::qWait(3 * TRepaintThrottle::MinIntervalMs + 20); };
    settle();
    // Installed only after the first full paint has settled, which would otherwise fill the whole
    // region.
    PaintRegions painted;
    display->installEventFilter(&painted);

    // From 1234.5 to 1234.6 only the last digit differs, so only its cell may be repainted.
    display->SetValue(1234.6);
    settle();
    const int last = display->NumDigits() - 1;
    // Paint regions are clipped to the widget, so the expected cell area is clipped in the same
    // way.
    QCOMPARE(painted.Region, QRegion(display->CellArea(last) & display->rect()));
    QVERIFY(!painted.Region.contains(display->CellOrigin(last - 2).toPoint()));

    // Whatever changed, the window shows what a full paint shows: digits
    // met the first time and again, and digits so close that they reach
    // into each other.
    for (int digits : {6, 9}) {
        display->SetNumDigits(digits);
        for (int pass = 0; pass < 2; ++pass) {
            // The sequence moves a carry through several digits, brings in a minus, lights all
            // segments, goes back to nearly empty cells and ends where it began. Each step must
            // clear what the previous one left.
            for (double value : {1239.9, 1240.0, -7.5, 88888.8, 0.0, 5.0, 1234.5}) {
                display->SetValue(value);
                settle();
                QCOMPARE(Shown(*display), FullPaint(*display));
            }
        }
    }
}

void TestDisplays::captionLedStateRepaintsKeepTheCaption() {
    TCaptionLed led;
    led.resize(200, 25);
    led.SetCaption(QStringLiteral("Bit 7 Überdruck"));
    led.show();
    QVERIFY(QTest::qWaitForWindowExposed(&led));
    // Goes through both directions and back to on, so traces of either state would show against
    // the full paint.
    for (bool on : {true, false, true}) {
        led.SetState(on);
        QTest::qWait(3 * TRepaintThrottle::MinIntervalMs + 20);
        QCOMPARE(Shown(led), FullPaint(led));
    }
}

void TestDisplays::scrollBarRepaintsOnlyWhenItLooksDifferent() {
    TQuietScrollBar bar(Qt::Vertical);
    bar.resize(16, 300);
    // With a million rows on a 300 pixel bar, one row moves the slider by far less than a pixel.
    bar.setRange(0, 1'000'000);
    bar.setPageStep(20);
    bar.setValue(1'000'000);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QTest::qWait(50);
    PaintCounter paints;
    bar.installEventFilter(&paints);

    // Rows keep coming and the list follows them: the slider stays where it is.
    for (int i = 1; i <= 10; ++i) {
        // Between the two calls the value is one short of the maximum; that step in between must
        // not cause a repaint either.
        bar.setRange(0, 1'000'000 + i);
        bar.setValue(1'000'000 + i);
    }
    // Repaints are delivered through the event loop, so a scheduled one has to get its chance
    // before the count is read.
    QTest::qWait(50);
    QCOMPARE(paints.Count, 0);
    // Checks that the skipped repaints left nothing outdated in the window. It follows the count
    // because FullPaint itself makes the bar paint.
    QCOMPARE(Shown(bar), FullPaint(bar));

    // Moves that show: value, page, range, and disabling.
    const std::function<void()> changes[] = {
        [&] { bar.setValue(0); },      [&] { bar.setPageStep(500'000); }, [&] { bar.setRange(0, 0); },
        [&] { bar.setRange(0, 100); }, [&] { bar.setEnabled(false); },
    };
    for (const auto& change : changes) {
        // Discards the paint that FullPaint caused in the previous round.
        paints.Count = 0;
        change();
        QTRY_VERIFY(paints.Count > 0);
        QCOMPARE(Shown(bar), FullPaint(bar));
    }
}

void TestDisplays::unchangedValuesScheduleNoRepaint() {
    QWidget host;
    host.resize(700, 300);
    auto* gauge = new TA3nalogGauge(&host);
    auto* display = new TLEDDisplay(&host);
    display->move(260, 0);
    auto* led = new TCaptionLed(&host);
    led->move(260, 100);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    PaintCounter gaugePaints, displayPaints, ledPaints;
    gauge->installEventFilter(&gaugePaints);
    display->installEventFilter(&displayPaints);
    led->installEventFilter(&ledPaints);

    // Long enough for a repaint held back to the next screen refresh.
    auto settle = [&] { QTest::qWait(3 * TRepaintThrottle::MinIntervalMs + 20); };
    // Waits, compares the three counts and sets them back to zero, so each call covers just the
    // changes since the one before.
    auto expectPaints = [&](int gaugeCount, int displayCount, int ledCount) {
        settle();
        QCOMPARE(gaugePaints.Count, gaugeCount);
        QCOMPARE(displayPaints.Count, displayCount);
        QCOMPARE(ledPaints.Count, ledCount);
        gaugePaints.Count = displayPaints.Count = ledPaints.Count = 0;
    };
    settle();
    gaugePaints.Count = displayPaints.Count = ledPaints.Count = 0;

    // These are the values the controls start with, so setting them changes nothing.
    gauge->SetPosition(0);
    display->SetValue(0);
    led->SetState(false);
    expectPaints(0, 0, 0);

    gauge->SetPosition(40);
    display->SetValue(12);
    led->SetState(true);
    expectPaints(1, 1, 1);

    // Past the scale end the needle cannot move; a value change that leaves
    // the digits as they are shows nothing new.
    gauge->SetPosition(400);
    settle();
    gaugePaints.Count = 0;
    gauge->SetPosition(4660);
    // Without decimals, 12.2 shows the same digits as 12.
    display->SetValue(12.2);
    led->SetState(true);
    expectPaints(0, 0, 0);
}

void TestDisplays::rapidChangesPaintFewTimesAndEndOnTheLastValue() {
    QWidget host;
    host.resize(480, 260);
    auto* gauge = new RecordingGauge;
    // The recording classes declare no constructor that takes a parent, so the parent is set
    // afterwards. This must happen before the host is shown, or the child would not appear with
    // it.
    gauge->setParent(&host);
    auto* display = new RecordingDisplay;
    display->setParent(&host);
    display->move(260, 0);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(3 * TRepaintThrottle::MinIntervalMs);
    gauge->Paints = display->Paints = 0;

    // Every change is followed by a turn of the event loop, as when frames
    // arrive one callback at a time.
    QElapsedTimer timer;
    timer.start();
    const int changes = 400;
    for (int i = 1; i <= changes; ++i) {
        // The remainder runs from 0 to 96 and so stays inside the default scale, where each step
        // really moves the needle. The last one is 400 - 4 * 97 = 12.
        gauge->SetPosition(i % 97);
        display->SetValue(i);
        QCoreApplication::processEvents();
    }
    // Keeps the event loop going until the trailing paint has shown the final value; a throttle
    // that dropped the last change would time out here.
    QTRY_COMPARE(gauge->PaintedPosition, double(changes % 97));
    QTRY_COMPARE(display->PaintedValue, double(changes));
    // At most one paint per interval, plus the first and the trailing one.
    const int allowed = int(timer.elapsed() / TRepaintThrottle::MinIntervalMs) + 2;
    // The second condition still demands fewer paints than changes when a slow machine raises the
    // allowance past 400.
    QVERIFY2(gauge->Paints <= allowed && gauge->Paints < changes,
             qPrintable(QStringLiteral("%1 paints, %2 allowed").arg(gauge->Paints).arg(allowed)));
    QVERIFY2(display->Paints <= allowed && display->Paints < changes,
             qPrintable(QStringLiteral("%1 paints, %2 allowed").arg(display->Paints).arg(allowed)));
}

// Periodic repaints tick on the throttled controls' frame grid, so they share
// one paint pass with them, and as often as their period asks on average; a
// period shorter than a frame keeps its own pace.
void TestDisplays::periodicTimersTickOnTheFrameGrid() {
    struct Run {
        int PeriodMs;
        int Ticks = 0, OnGrid = 0;
    };
    // The timer callbacks keep references to these entries, so they live in an array of fixed size
    // that is declared before the timers and outlives them.
    std::array<Run, 3> runs{Run{100}, Run{250}, Run{10}};
    std::vector<std::unique_ptr<TFrameGridTimer>> timers;
    QElapsedTimer clock;
    clock.start();
    for (Run& run : runs) {
        // A QObject can be neither copied nor moved, so the vector holds pointers.
        timers.push_back(std::make_unique<TFrameGridTimer>());
        QObject::connect(timers.back().get(), &TFrameGridTimer::timeout, [&run] {
            ++run.Ticks;
            // Just past a frame of the grid (a busy machine may be a little late).
            run.OnGrid += TRepaintThrottle::MsToNextFrame() >= TRepaintThrottle::MinIntervalMs - 8;
        });
        timers.back()->start(run.PeriodMs);
    }
    // Not QTest::qWait: it sleeps between turns of the event loop.
    QEventLoop loop;
    QTimer::singleShot(1200, &loop, &QEventLoop::quit);
    loop.exec();
    // Stopped before the counts are judged, so no more ticks are added.
    for (auto& t : timers)
        t->stop();
    const qint64 elapsed = clock.elapsed();
    for (const Run& run : runs) {
        const QString what = QStringLiteral("%1 ms: %2 ticks, %3 on the grid in %4 ms")
                                 .arg(run.PeriodMs)
                                 .arg(run.Ticks)
                                 .arg(run.OnGrid)
                                 .arg(elapsed);
        // The 10 ms timer is not held to the grid. It must tick more often than there are frames,
        // which shows that it was not slowed down to the frame rate.
        if (run.PeriodMs < TRepaintThrottle::MinIntervalMs) {
            QVERIFY2(run.Ticks > elapsed / TRepaintThrottle::MinIntervalMs, qPrintable(what));
            continue;
        }
        // In 1200 ms a period of 100 gives 12, so 10 to 13 ticks pass; a period of 250 gives 4, so
        // 2 to 5 pass.
        const qint64 expected = elapsed / run.PeriodMs;
        QVERIFY2(run.Ticks >= expected - 2 && run.Ticks <= expected + 1, qPrintable(what));
        // At least three quarters of the ticks must fall on the grid, 9 out of 12 for example.
        // Multiplying out avoids rounding in an integer division.
        QVERIFY2(run.OnGrid * 4 >= run.Ticks * 3, qPrintable(what));
    }
}

void TestDisplays::colourMapping_data() {
    QTest::addColumn<uint>("color");
    QTest::addColumn<QColor>("expected");
    // Default-constructed, like the palette handed to ToQColor in the test, so the system colour
    // rows are looked up in equal palettes.
    QPalette p;
    QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("teal") << 0x808000u << QColor(0, 128, 128);
    // From the low byte up this is red 1, green 2, blue 3; the topmost byte is dropped.
    QTest::newRow("bits above blue ignored") << 0x01030201u << QColor(1, 2, 3);
    // With the flag set, the low bits are an index that selects a palette role instead of a
    // colour.
    QTest::newRow("clBtnFace") << (SystemColorFlag | 15u) << p.color(QPalette::Button);
    QTest::newRow("clWindow") << (SystemColorFlag | 5u) << p.color(QPalette::Base);
    QTest::newRow("clWindowText") << (SystemColorFlag | 8u) << p.color(QPalette::Text);
    QTest::newRow("clHighlight") << (SystemColorFlag | 13u) << p.color(QPalette::Highlight);
    QTest::newRow("clNone") << ColorNone << QColor(Qt::transparent);
}

void TestDisplays::colourMapping() {
    QFETCH(uint, color);
    QFETCH(QColor, expected);
    QCOMPARE(ToQColor(color, QPalette()), expected);
}

void TestDisplays::lineLogKeepsItsBoundViewAndSelection() {
    TLineLog log(10);
    // Leaves room for four lines once both frame edges and the horizontal scroll bar are taken
    // off.
    log.resize(200, 4 * log.fontMetrics().lineSpacing() + 2 * log.frameWidth() +
                        log.horizontalScrollBar()->sizeHint().height());
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    // Both ends are included, so 0 to 14 makes fifteen lines.
    auto numbered = [](int from, int to) {
        QStringList lines;
        for (int i = from; i <= to; ++i)
            lines << QStringLiteral("Senden Nr.: %1").arg(i);
        return lines;
    };
    // A batch beyond the bound keeps its newest lines; the view follows the bottom.
    log.AddLines(numbered(0, 14));
    QCOMPARE(log.Lines(), numbered(5, 14));
    // The first visible line plus the number of lines that fit gives the bound of 10, which means
    // that the last line is in view.
    QCOMPARE(log.FirstVisibleLine() + log.viewport()->height() / log.fontMetrics().lineSpacing(), 10);

    // Scrolled back, the view and a selection stay on their lines while older
    // ones are dropped, until the selection's own lines are gone.
    log.verticalScrollBar()->setValue(4); // "Senden Nr.: 9" at the top
    // A click selects the line under it, and the shifted click one line further down extends the
    // selection to two lines.
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(10, log.fontMetrics().lineSpacing() + 2));
    QCOMPARE(log.SelectedText(), numbered(9, 10).join('\n'));
    log.AddLines(numbered(15, 17));
    QCOMPARE(log.Lines().at(log.FirstVisibleLine()), QStringLiteral("Senden Nr.: 9"));
    QCOMPARE(log.SelectedText(), numbered(9, 10).join('\n'));
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), numbered(9, 10).join('\n'));
    log.AddLines(numbered(18, 19));
    QCOMPARE(log.Lines().first(), QStringLiteral("Senden Nr.: 10"));
    QCOMPARE(log.FirstVisibleLine(), 0);
    QCOMPARE(log.SelectedText(), QStringLiteral("Senden Nr.: 10"));
    log.AddLines(numbered(20, 20));
    QCOMPARE(log.SelectedText(), QString());

    // Painting a part of the view gives the pixels of painting it whole.
    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(log.SelectedText(), numbered(11, 20).join('\n'));
    QImage whole(log.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    log.viewport()->render(&whole);
    QImage parts = whole;
    // Black marks whatever the two partial paintings leave out, which would then differ from the
    // whole picture.
    parts.fill(Qt::black);
    // One and a half line heights cut through the second line, so its text has to join up from two
    // paintings.
    const int half = log.fontMetrics().lineSpacing() * 3 / 2; // through a line
    log.viewport()->render(&parts, QPoint(), QRegion(0, 0, whole.width(), half));
    // render places the region's top left corner at the given offset, so the lower part needs the
    // offset to land below the upper one.
    log.viewport()->render(&parts, QPoint(0, half), QRegion(0, half, whole.width(), whole.height() - half));
    QCOMPARE(parts, whole);
}

// Routine lines push out only routine lines; a warning or an error stays
// until as many of its kind follow, and is painted in its colour.
void TestDisplays::lineLogKeepsWarningsAndMarksThem() {
    // Keeps up to four routine lines and, counted apart from them, up to two of another kind.
    TLineLog log(4, 2);
    log.resize(300, 8 * log.fontMetrics().lineSpacing());
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    TLogLines lines(10, 10);
    lines.Append(QStringLiteral("Senden Nr.: 0"));
    lines.Append(QStringLiteral("Adapter verloren"), TLogLineKind::Error);
    log.AddLines(lines);
    for (int i = 1; i <= 1000; ++i)
        log.AddLines(QStringList{QStringLiteral("Senden Nr.: %1").arg(i)});
    // The error stays ahead of the newer lines, so the order of arrival is kept although the
    // routine lines between them are gone.
    QCOMPARE(log.Lines(), QStringList({"Adapter verloren", "Senden Nr.: 997", "Senden Nr.: 998",
                                       "Senden Nr.: 999", "Senden Nr.: 1000"}));
    QCOMPARE(log.Entries().Kind(0), TLogLineKind::Error);
    QImage image(log.viewport()->size(), QImage::Format_RGB32);
    log.viewport()->render(&image);
    const QColor error = TLineLog::KindColor(TLogLineKind::Error, log.palette());
    const int height = log.fontMetrics().lineSpacing();
    // Searches one line's strip of pixels for the exact colour. Five lines fit into the view
    // without scrolling, so line numbers translate directly into heights.
    auto hasColor = [&](int line) {
        for (int y = line * height; y < (line + 1) * height; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == error)
                    return true;
        return false;
    };
    QVERIFY(hasColor(0));
    QVERIFY(!hasColor(1));
}

// The lines read as one text, kept in step by the events a screen reader
// hears, whether lines go from the top or from among kept warnings.
void TestDisplays::lineLogReadsAsTextToAssistiveTools() {
    TLineLog log(3, 1);
    log.resize(300, 200);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&log);
    QVERIFY(iface);
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly && iface->state().multiLine);
    HeardText().clear();
    const TLineLogAccessible::TEventSink previous = TLineLogAccessible::SetEventSink(HearTextEvent);
    // The batch's own bounds are wide enough to keep all lines given here, so the dropping is left
    // to the log.
    auto batch = [](std::initializer_list<std::pair<const char*, TLogLineKind>> lines) {
        TLogLines b(100, 100);
        for (const auto& [line, kind] : lines)
            b.Append(QString::fromUtf8(line), kind);
        return b;
    };
    const TLogLineKind routine = TLogLineKind::Routine, warning = TLogLineKind::Warning;
    // The log keeps three routine lines and one warning. Its contents become a b, then b W1 c d,
    // then W1 c d e, then d e W2 f, and at last W2 h i j.
    const std::vector<TLogLines> steps = {
        batch({{"a", routine}, {"b", routine}}),
        batch({{"W1", warning}, {"c", routine}, {"d", routine}}),                // "a" goes from the top
        batch({{"e", routine}}),                                                 // "b" goes from below "W1"
        batch({{"W2", warning}, {"f", routine}}),                                // "W1" and "c" go
        batch({{"g", routine}, {"h", routine}, {"i", routine}, {"j", routine}}), // more than the bound
    };
    for (const TLogLines& step : steps) {
        log.AddLines(step);
        // Checks three views of the same text after each step: read at once, counted, and pieced
        // together from the events alone.
        const QString all = log.Lines().join('\n');
        QCOMPARE(text->text(0, -1), all);
        QCOMPARE(text->characterCount(), int(all.size()));
        QCOMPARE(HeardText(), all);
    }
    QCOMPARE(log.Lines(), QStringList({"W2", "h", "i", "j"}));

    // Offsets select whole lines, as the mouse does.
    text->setSelection(0, 3, 6); // from "h" into "i"
    QCOMPARE(log.SelectedText(), QStringLiteral("h\ni"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end), QStringLiteral("h\ni"));
    // The cursor sits at the start of the last selected line, offset 5, not at the end of the
    // selection.
    QCOMPARE(text->cursorPosition(), 5);
    int from = -1, to = -1;
    QVERIFY(text->attributes(1, &from, &to).startsWith(QStringLiteral("color:rgb(")));
    // The coloured run covers the whole first line with its line break, offsets 0 to 2, and ends
    // before 3. The routine line that follows has no attributes.
    QCOMPARE(QPair(from, to), QPair(0, 3));
    QCOMPARE(text->attributes(3, &from, &to), QString());
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    // Puts the former sink back so that later events no longer reach the shared string.
    TLineLogAccessible::SetEventSink(previous);
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDisplays)
#include "tst_displays.moc"
