// The real application under its own Xvfb with a CAN database named in its
// settings file: a log written from the database's reference frames plays,
// the "ID Liste" shows the messages' names and the signal pane the decoded
// values of the current row.

#include "tests/support/AppUnderXvfb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
const char* const Database = QUARVEL_SOURCE_DIR "/../shared/dbc/dbc/cadillac_ct6_powertrain.dbc";
const char* const Reference = QUARVEL_SOURCE_DIR "/../shared/dbc/reference/cadillac_ct6_powertrain.dbc.jsonl";

// A receive list on the left, the protocol window on the right.
QByteArray Settings() {
    return QByteArray(
               "[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=6\r\n"
               "[AppliFenster]\r\nXPos=0\r\nYPos=0\r\nBreite=1200\r\nHoehe=800\r\n"
               "[MDIFormular0]\r\nTyp=TEmpfangForm\r\nXPos=0\r\nYPos=0\r\nBreite=640\r\nHoehe=600\r\n"
               "[MDIFormular1]\r\nTyp=TProtokollForm\r\nXPos=660\r\nYPos=0\r\nBreite=500\r\nHoehe=300\r\n"
               "[Datenbanken]\r\nDatei0=") +
           Database + "\r\n";
}

// The reference frames as a candump log, 5 ms apart, the whole set again
// and again so that the log plays for a while.
bool WriteLog(const QString& path, int passes) {
    QFile in{QString::fromLatin1(Reference)};
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QJsonObject> frames;
    for (const QByteArray& line : in.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            frames << QJsonDocument::fromJson(line).object();
    QFile out(path);
    if (frames.isEmpty() || !out.open(QIODevice::WriteOnly))
        return false;
    int64_t us = 1'000'000;
    for (int pass = 0; pass < passes; ++pass)
        for (const QJsonObject& f : frames) {
            const bool extended = f["extended"].toBool();
            const QString id =
                QString::number(f["id"].toInteger(), 16).toUpper().rightJustified(extended ? 8 : 3, '0');
            out.write(QStringLiteral("(%1.%2) can0 %3#%4\n")
                          .arg(us / 1'000'000)
                          .arg(us % 1'000'000, 6, 10, QLatin1Char('0'))
                          .arg(id, f["data"].toString().toUpper())
                          .toLatin1());
            us += 5000;
        }
    return true;
}

// Share of pixels that differ from the region's first pixel: text on a
// plain background.
double Ink(const QImage& image) {
    if (image.isNull())
        return 0;
    const QRgb background = image.pixel(0, 0);
    int64_t ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    return double(ink) / (double(image.width()) * image.height());
}

} // namespace

class TestSignalsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void playedFramesShowNamesAndSignals();
};

void TestSignalsEndToEnd::playedFramesShowNamesAndSignals() {
    if (const QString missing = TAppUnderXvfb::MissingTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!QFile::exists(QLatin1String(Database)) || !QFile::exists(QLatin1String(Reference)))
        QSKIP("the shared databases are not there");
    TAppUnderXvfb run;
    const QString log = run.FilePath("reference.log");
    QVERIFY(WriteLog(log, 40));
    const QString error = run.Start(Settings());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QRect main = run.Geometry();
    // The "Name" column below its first row; in the signal pane the signal column of
    // its second row (the first shows an empty row while nothing is chosen).
    const QRect names(main.left() + 90, main.top() + 214, 120, 60);
    const QRect valueRows(main.left() + 12, main.top() + 520, 140, 11);
    const QByteArray shots = qgetenv("QUARVEL_SCREENSHOT_DIR"); // a folder for the pictures, to look at them
    if (!shots.isEmpty())
        run.Shot(main).save(QDir(QString::fromLocal8Bit(shots)).filePath("tst_signals_e2e_start.png"));
    QCOMPARE(Ink(run.Shot(names)), 0.0); // nothing received yet
    QCOMPARE(Ink(run.Shot(valueRows)), 0.0);

    run.Run("xdotool", {"windowfocus", "--sync", run.Window()});
    run.Run("xdotool", {"key", "F4"});
    QVERIFY2(PollFor([&] { return run.WindowGeometry("Log abspielen").isValid(); }, 10000),
             "no file dialog after F4");
    QThread::msleep(300);
    run.Run("xdotool", {"type", "--delay", "5", log});
    run.Run("xdotool", {"key", "Return"});

    QVERIFY2(PollFor([&] { return Ink(run.Shot(names)) > 0.02; }, 15000), "no names in the ID list");
    const bool values = PollFor([&] { return Ink(run.Shot(valueRows)) > 0.02; }, 15000);
    if (!shots.isEmpty())
        run.Shot(main).save(QDir(QString::fromLocal8Bit(shots)).filePath("tst_signals_e2e.png"));
    QVERIFY2(values, "no values in the signal pane");
}

QTEST_GUILESS_MAIN(TestSignalsEndToEnd)
#include "tst_signals_e2e.moc"
