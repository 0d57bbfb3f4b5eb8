// The instrument and plot windows and their dialogs in German and in
// English, at their default sizes: no text cut off, no German word left in
// English. With
// QUARVEL_SHOT_DIR set, each is also saved as a picture to look at.

#include "../support/FakeServices.h"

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

// The texts a widget shows, with what it takes to show them whole.
struct TShown {
    QString Text;
    int Needed = 0; // pixels; 0 when the text may wrap or scroll
    int Has = 0;
};

std::vector<TShown> ShownTexts(QWidget& top) {
    std::vector<TShown> shown;
    shown.push_back({top.windowTitle()});
    // Context menus are hidden until asked for.
    for (const QMenu* menu : top.findChildren<QMenu*>())
        for (const QAction* action : menu->actions())
            shown.push_back({action->text()});
    for (QWidget* w : top.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&top))
            continue;
        // Placed by hand: a longer caption must not push it out of its parent.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
            shown.push_back({QStringLiteral("right edge of ") + w->objectName() + QLatin1Char(' ') +
                                 w->property("text").toString(),
                             w->geometry().right() + 1, w->parentWidget()->width()});
        shown.push_back({w->toolTip()});
        if (auto* label = qobject_cast<QLabel*>(w))
            shown.push_back(
                {label->text(), label->wordWrap() ? 0 : label->minimumSizeHint().width(), label->width()});
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            shown.push_back({check->text(),
                             check->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                                 check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                                 check->fontMetrics().horizontalAdvance(check->text()),
                             check->width()});
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            shown.push_back({button->text(), button->sizeHint().width(), button->width()});
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            shown.push_back({group->title(), group->minimumSizeHint().width(), group->width()});
        else if (auto* box = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < box->count(); ++i)
                shown.push_back({box->itemText(i)});
        else if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model())
            for (int i = 0; i < header->count(); ++i) {
                const QString text = header->model()->headerData(i, header->orientation()).toString();
                const int needed = header->fontMetrics().horizontalAdvance(text) + 8;
                shown.push_back(
                    {text, header->orientation() == Qt::Horizontal ? needed : 0, header->sectionSize(i)});
            }
        for (QAction* action : w->actions())
            shown.push_back({action->text()});
    }
    return shown;
}

} // namespace

class TEnglishWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void windowsAndDialogsInGerman_data() { WindowsAndDialogs_data(); }
    void windowsAndDialogsInGerman();
    void windowsAndDialogsInEnglish_data() { WindowsAndDialogs_data(); }
    void windowsAndDialogsInEnglish();

private:
    static void WindowsAndDialogs_data();
    void Check(TLanguage language);
    TFakeMainServices FServices;
};

using TMake = std::function<std::unique_ptr<QWidget>(TMainServices&)>;
Q_DECLARE_METATYPE(TMake)

void TEnglishWindowsTest::WindowsAndDialogs_data() {
    QTest::addColumn<TMake>("make");
    auto add = [](const char* name, TMake make) { QTest::newRow(name) << make; };
    add("analog gauge", [](TMainServices& s) { return std::make_unique<TAnalogInstrumentForm>(s); });
    add("oscillogram", [](TMainServices& s) { return std::make_unique<TOszillogrammForm>(s); });
    add("value display", [](TMainServices& s) { return std::make_unique<TWertAnzeigeForm>(s); });
    add("bit indicator", [](TMainServices& s) { return std::make_unique<TBitIndikatorForm>(s); });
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

void TEnglishWindowsTest::Check(TLanguage language) {
    // The other language's translators (Qt's own among them) go first.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    InstallLanguage(*QCoreApplication::instance(), language,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QFETCH(TMake, make);
    std::unique_ptr<QWidget> w = make(FServices);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUARVEL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + LanguageCode(language) + QLatin1Char('-') +
                       QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') +
                       QStringLiteral(".png"));
    for (const TShown& s : ShownTexts(*w)) {
        QVERIFY2(language == TLanguage::German || !GermanWord.match(s.Text).hasMatch(), qPrintable(s.Text));
        QVERIFY2(s.Has >= s.Needed,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(s.Text).arg(s.Has).arg(s.Needed)));
    }
}

QTEST_MAIN(TEnglishWindowsTest)
#include "tst_english_windows.moc"
