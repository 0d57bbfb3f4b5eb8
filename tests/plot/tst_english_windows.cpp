// The instrument and plot windows and their dialogs in German and in
// English, at their default sizes: no text cut off, no German word left in
// English. With
// QUARVEL_SHOT_DIR set, each is also saved as a picture to look at.

#include "../support/FakeServices.h"
#include "../support/ShownTexts.h"

#include "instruments/AnalogInstrument.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"
#include "plot/KurveDialog.h"
#include "plot/Signalverlauf.h"
#include "translations/Translations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <memory>

namespace {

// Words of the German interface that an English one never shows.
const QRegularExpression GermanWord(QStringLiteral(
    "\\b(Abbrechen|Laden|Speichern|Farbe|Einheit|Konfiguration|Konfigurieren|Skala|Wert|Werte|Kurve|"
    "Kurven|Zeitfenster|Löschen|Entfernen|Hinzufügen|Bezeichnung|Bereich|lösen|Nachkommastellen|Größe|"
    "klein|mittel|groß|Aktiv|Daten|Zeit|Bearbeiten|Vorschau|Kanal|Weiß|Grün|Schwarz|Rot|keins|"
    "Unterteilung|Hauptteilung|Wertachse|Automatisch|Bild|Signalverlauf|Oszillogramm|Anzeige|Indikator)\\b"));

} // namespace

// Both languages run over the same table of windows: a row holds a function that builds one
// window, and Check does the work for either language.
class TEnglishWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once after the last test function, so the process-wide default locale ends as C
    // whatever the checks left behind.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    // Qt Test finds a table by the test function's name plus _data, so each language needs its own
    // forwarding function.
    void windowsAndDialogsInGerman_data() { WindowsAndDialogs_data(); }
    void windowsAndDialogsInGerman();
    void windowsAndDialogsInEnglish_data() { WindowsAndDialogs_data(); }
    void windowsAndDialogsInEnglish();

private:
    static void WindowsAndDialogs_data();
    // Needs a current table row, since it fetches the row's make function; call it only from a
    // test function that has a _data partner.
    void Check(TLanguage language);
    // One object serves every row and outlives the windows, which are destroyed before Check
    // returns.
    TFakeMainServices FServices;
};

using TMake = std::function<std::unique_ptr<QWidget>(TMainServices&)>;
// Lets the test table store the function as a column value and hand it back to QFETCH.
Q_DECLARE_METATYPE(TMake)

void TEnglishWindowsTest::WindowsAndDialogs_data() {
    // The column name must match the variable in Check's QFETCH.
    QTest::addColumn<TMake>("make");
    // The row name also becomes part of the picture's file name, so keep it unique and free of
    // characters a file name can't hold.
    auto add = [](const char* name, TMake make) { QTest::newRow(name) << make; };
    add("analog gauge", [](TMainServices& s) { return std::make_unique<TAnalogInstrumentForm>(s); });
    add("oscillogram", [](TMainServices& s) { return std::make_unique<TOszillogrammForm>(s); });
    add("value display", [](TMainServices& s) { return std::make_unique<TWertAnzeigeForm>(s); });
    add("bit indicator", [](TMainServices& s) { return std::make_unique<TBitIndikatorForm>(s); });
    // Given one curve, with an English name and unit so that the curve's own texts can't trip the
    // search for German words.
    add("signal plot", [](TMainServices& s) {
        auto w = std::make_unique<TSignalverlaufForm>(s);
        TCurveSetup curve;
        curve.Name = QStringLiteral("Engine speed");
        curve.Unit = QStringLiteral("rpm");
        w->AddCurve(curve);
        return w;
    });
    add("analog gauge configuration", [](TMainServices& s) {
        return std::make_unique<TAnalogKonfigForm>(s, QStringLiteral("TAnalogInstrumentForm"), nullptr);
    });
    add("value display configuration", [](TMainServices& s) {
        return std::make_unique<TWerteKonfigForm>(s, QStringLiteral("TWertAnzeigeForm"), nullptr);
    });
    add("bit indicator configuration", [](TMainServices& s) { return std::make_unique<TBitKonfigForm>(s); });
    add("term curve",
        [](TMainServices& s) { return std::make_unique<TKurveDialog>(s, TCurveSetup(), nullptr); });
    // The same dialog as in the row before, but opened on a setup whose source is a signal.
    add("signal curve", [](TMainServices& s) {
        TCurveSetup curve;
        curve.Source = TCurveSource::Signal;
        curve.Signal = QStringLiteral("EngineData.EngineRPM");
        return std::make_unique<TKurveDialog>(s, curve, nullptr);
    });
}

void TEnglishWindowsTest::windowsAndDialogsInGerman() {
    Check(TLanguage::German);
}

void TEnglishWindowsTest::windowsAndDialogsInEnglish() {
    Check(TLanguage::English);
}

// A failed QVERIFY leaves only this function, not its caller; the callers do nothing after it, so
// the row still ends there.
void TEnglishWindowsTest::Check(TLanguage language) {
    // The other language's translators (Qt's own among them) go first.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        // findChildren returned a separate list, so deleting the application's children inside the
        // loop doesn't disturb it.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    // Must come before the window is made, so that texts translated during construction are
    // already in this language.
    InstallLanguage(*QCoreApplication::instance(), language,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QFETCH(TMake, make);
    std::unique_ptr<QWidget> w = make(FServices);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Handles events still queued after showing, such as layout requests, before anything is
    // grabbed or measured.
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUARVEL_SHOT_DIR");
    // Saved ahead of the checks, so a failing window leaves a picture too; the row "signal plot"
    // gives a name ending in -signal-plot.png.
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + LanguageCode(language) + QLatin1Char('-') +
                       QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') +
                       QStringLiteral(".png"));
    for (const TShown& s : ShownTexts(*w)) {
        // Matches whole words with exact case: "Rot" is found in "Rot 1" but not in "Rotation".
        // German rows skip this test and only have their widths checked.
        QVERIFY2(language == TLanguage::German || !GermanWord.match(s.Text).hasMatch(), qPrintable(s.Text));
        // An exact fit passes: 80 of 80 pixels is enough, 79 of 80 fails.
        QVERIFY2(s.Has >= s.Needed,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(s.Text).arg(s.Has).arg(s.Needed)));
    }
}

// Creates the application object before the tests run; Check relies on it for the translators and
// the widgets.
QTEST_MAIN(TEnglishWindowsTest)
#include "tst_english_windows.moc"
