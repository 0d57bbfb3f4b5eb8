// The receive list (both views, search bar, signal pane), the send list, its
// signal editor, the recording and the gateway windows in German and in English, at their
// default sizes: no text the English cuts off that the German shows whole, no
// German word left in English, shown numbers in the language's format. With QUARVEL_SHOT_DIR set, each is
// also saved as a picture to look at.

#include "gateway/Gateway.h"
#include "recording/Aufzeichnung.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Records.h"
#include "tests/support/ShownTexts.h"
#include "tests/support/SmallDbc.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/Senden.h"
#include "traffic/SignalEditor.h"
#include "traffic/SignalPane.h"
#include "translations/Translations.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLibraryInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <functional>
#include <memory>

namespace {

// Words of these windows' German that an English one never shows.
const QRegularExpression GermanWord(QStringLiteral(
    "(?i)\\b(Ansicht|Liste|leeren|Speichern|Änderungen|Zeitverhalten|Kanal|Kanäle|Zeitst|Art|Suchen|"
    "Zurück|Weiter|Abbrechen|Wert|Roh|Keine|Nachricht|Nachrichten|Botschaft|Hinzufügen|Entfernen|Laden|"
    "Senden|Aktiv|Signale|bearbeiten|Zähler|Begrenzt|Datei|Dateien|nie|Neue|behalten|neuesten|Zustand|"
    "Größe|Geschrieben|Dauer|Bereit|Stopp|Wählen|Verbindung|Empfang|Aufzeichnung|und|oder|der|die|das|"
    "nicht|für|mit|z\\. B\\.)\\b"));

// EngineRPM 11121 (2780.25 rpm): a value with decimals.
constexpr uint8_t FractionalEngine[8] = {0x2B, 0x71, 0x03, 0x82, 0, 0, 0, 0};

void Receive(TEmpfangForm& form, uint32_t id, uint32_t timeMs, const uint8_t* data) {
    TNachricht m = Message(id, {}, timeMs, 0, 8);
    std::copy(data, data + 8, m.Data);
    bool owned = true;
    form.ReceiveMessage(&m, owned);
}

} // namespace

using TMake = std::function<std::unique_ptr<QWidget>(TFakeMainServices&)>;
Q_DECLARE_METATYPE(TMake)

class TstListsEnglish : public QObject {
    Q_OBJECT
private slots:
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    // Each window in German, then in English: the English one shows no
    // German word and cuts off no text that the German one shows whole.
    void englishFitsWhereGermanDoes_data() { Windows_data(); }
    void englishFitsWhereGermanDoes();
    // The signal editor's and the receive list's signal values in the
    // number format of the language.
    void numbersFollowTheLanguage_data();
    void numbersFollowTheLanguage();

private:
    static void Windows_data();
    static void Use(TLanguage language);
    static std::vector<TShown> Show(TLanguage language, const TMake& make);
};

void TstListsEnglish::Use(TLanguage language) {
    // The other language's translators (Qt's own among them) go first.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    InstallLanguage(*QCoreApplication::instance(), language,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void TstListsEnglish::Windows_data() {
    QTest::addColumn<TMake>("make");
    auto add = [](const char* name, TMake make) { QTest::newRow(name) << make; };
    add("receive list", [](TFakeMainServices& s) {
        LoadSmallDbc(s.DatabaseSet);
        auto w = std::make_unique<TEmpfangForm>(s);
        w->SetShowTiming(true);
        Receive(*w, EngineId, 1000, EngineFrame);
        Receive(*w, EngineId, 1010, EngineFrame);
        w->RefreshTimerTimer();
        w->Grid()->SetCurrentCell(0, 0);
        return w;
    });
    add("receive list trace", [](TFakeMainServices& s) {
        s.ChannelTable.Add(); // the channel and kind columns too
        s.ChannelTable.Add();
        auto w = std::make_unique<TEmpfangForm>(s);
        w->ChannelsChanged();
        w->SetAnsicht(TEmpfangForm::TAnsicht::Protokoll);
        w->Suche()->Open();
        Receive(*w, EngineId, 1000, EngineFrame);
        w->RefreshTimerTimer();
        return w;
    });
    add("send list", [](TFakeMainServices& s) {
        s.ChannelTable.Add();
        s.Readiness = TSendReadiness::ListenOnly;
        auto w = std::make_unique<TSendenForm>(s);
        w->ChannelsChanged();
        w->GeneralChecker()->setChecked(true); // the note that it waits
        return w;
    });
    add("signal editor", [](TFakeMainServices& s) {
        LoadSmallDbc(s.DatabaseSet);
        const TMessage* m = s.DatabaseSet.Find(0, EngineId, false);
        return std::unique_ptr<QWidget>(m ? new TSignalEditor(*m, EngineFrame, 8, {}, nullptr) : new QWidget);
    });
    add("recording", [](TFakeMainServices& s) {
        s.ChannelTable.Add();
        return std::make_unique<TAufzeichnungForm>(s);
    });
    add("gateway", [](TFakeMainServices& s) {
        s.ChannelTable.Add();
        auto w = std::make_unique<TGatewayForm>(s);
        w->HinzufuegenBtnClick();
        return w;
    });
    add("gateway of one channel", [](TFakeMainServices& s) { return std::make_unique<TGatewayForm>(s); });
}

std::vector<TShown> TstListsEnglish::Show(TLanguage language, const TMake& make) {
    Use(language);
    TFakeMainServices services;
    std::unique_ptr<QWidget> w = make(services);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return {};
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("QUARVEL_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + LanguageCode(language) + QLatin1Char('-') +
                       QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') +
                       QStringLiteral(".png"));
    std::vector<TShown> shown = ShownTexts(*w);
    // The receive list's own grids paint their titles, each in its column.
    if (auto* list = dynamic_cast<TEmpfangForm*>(w.get())) {
        for (const TRxGrid* grid : {list->Grid(), list->SignalPane()->findChild<TRxGrid*>()})
            for (int c = 0; c < grid->ColumnCount(); ++c)
                if (grid->ColumnVisible(c))
                    shown.push_back({grid->ColumnTitle(c),
                                     grid->fontMetrics().horizontalAdvance(grid->ColumnTitle(c)) +
                                         TRxGrid::TextOffset.x(),
                                     grid->ShownWidth(c)});
        shown.push_back({list->RowToolTip(0)});
        shown.push_back({list->SignalPane()->Caption()});
    }
    return shown;
}

void TstListsEnglish::englishFitsWhereGermanDoes() {
    QFETCH(TMake, make);
    const std::vector<TShown> german = Show(TLanguage::German, make);
    const std::vector<TShown> english = Show(TLanguage::English, make);
    QVERIFY(!german.empty());
    QCOMPARE(english.size(), german.size()); // the same window, text for text
    for (std::size_t i = 0; i < english.size(); ++i) {
        const TShown& s = english[i];
        QVERIFY2(!GermanWord.match(s.Text).hasMatch(), qPrintable(s.Text));
        // Cut off only where the German text is cut off as much.
        QVERIFY2(s.Has >= s.Needed || s.Needed - s.Has <= german[i].Needed - german[i].Has,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels (German \"%4\": %5 of %6)")
                                .arg(s.Text)
                                .arg(s.Has)
                                .arg(s.Needed)
                                .arg(german[i].Text)
                                .arg(german[i].Has)
                                .arg(german[i].Needed)));
    }
}

void TstListsEnglish::numbersFollowTheLanguage_data() {
    QTest::addColumn<TLanguage>("language");
    QTest::addColumn<QString>("value");
    QTest::newRow("German") << TLanguage::German << QStringLiteral("2780,25 rpm");
    QTest::newRow("English") << TLanguage::English << QStringLiteral("2780.25 rpm");
}

void TstListsEnglish::numbersFollowTheLanguage() {
    QFETCH(TLanguage, language);
    QFETCH(QString, value);
    Use(language);
    TFakeMainServices services;
    LoadSmallDbc(services.DatabaseSet);
    const TMessage* m = services.DatabaseSet.Find(0, EngineId, false);
    QVERIFY(m);
    TSignalEditor editor(*m, FractionalEngine, 8, {}, nullptr);
    QCOMPARE(editor.SpinBox(QStringLiteral("EngineRPM"))->text(), value);
    TEmpfangForm list(services);
    Receive(list, EngineId, 1000, FractionalEngine);
    list.RefreshTimerTimer();
    list.Grid()->SetCurrentCell(0, 0);
    QVERIFY(list.SignalPane()->RowCount() > 0);
    QCOMPARE(list.SignalPane()->CellText(TSignalPane::ColWert, 0), value);
}

QTEST_MAIN(TstListsEnglish)
#include "tst_lists_english.moc"
