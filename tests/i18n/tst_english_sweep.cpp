// The application in English, walked through: the main window with its
// menus, tool bar and status bar, every window the registry knows with its
// menus and buttons pressed once, every dialog and message box that opens,
// the file dialogs' titles and filters. Every text found is searched for
// German words of the interface; the failure lists each one with where it
// was seen.

#include "app/ChildForm.h"
#include "app/ChildWindowRegistry.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/core/SettingsFile.h"
#include "instruments/InstrumentWindows.h"
#include "plot/PlotWindows.h"
#include "replay/ReplayWindows.h"
#include "tests/support/FakeAdapters.h"
#include "tests/support/FakeServices.h"
#include "traffic/TrafficWindows.h"
#include "translations/Translations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <map>
#include <set>

namespace {

// Words of the German interface that English never uses; whole words,
// case as written.
const char* const GermanWords[] = {"Datei",
                                   "Ansicht",
                                   "Fenster",
                                   "Hilfe",
                                   "Verbinden",
                                   "Trennen",
                                   "Einstellungen",
                                   "Beenden",
                                   "Öffnen",
                                   "Speichern",
                                   "Laden",
                                   "laden",
                                   "Abbrechen",
                                   "Schließen",
                                   "Empfangsliste",
                                   "Sendeliste",
                                   "Protokoll",
                                   "Zurückgehalten",
                                   "zurückgehalten",
                                   "Zeitverhalten",
                                   "Änderungen",
                                   "Liste leeren",
                                   "Lauschmodus",
                                   "Berechnungs-Term",
                                   "Kennung",
                                   "Kennungen",
                                   "Nachricht",
                                   "Nachrichten",
                                   "Zähler",
                                   "zurücksetzen",
                                   "Senden",
                                   "senden",
                                   "Anzeige",
                                   "Kanal",
                                   "Kanäle",
                                   "Datenrate",
                                   "Auffrischrate",
                                   "Signalverlauf",
                                   "Oszillogramm",
                                   "Bereich",
                                   "Fehler",
                                   "Datenbank",
                                   "Datenbanken",
                                   "Verloren",
                                   "Buslast",
                                   "Aufzeichnung",
                                   "Überlappend",
                                   "Nebeneinander",
                                   "Dezimale",
                                   "Hexadezimale",
                                   "Binäre",
                                   "Erweiterte",
                                   "Wert",
                                   "Werte",
                                   "Zeit",
                                   "Sprache",
                                   "Einheit",
                                   "Rohwert",
                                   "Wiedergabe",
                                   "Abspielen",
                                   "Stopp",
                                   "Löschen",
                                   "Hinzufügen",
                                   "Entfernen",
                                   "Farbe",
                                   "Schrift",
                                   "Alle Dateien",
                                   "Unterer",
                                   "Mittlerer",
                                   "Oberer",
                                   "Botschaft",
                                   "Botschaften",
                                   "Weiß",
                                   "Grün",
                                   "Gelb",
                                   "Rot",
                                   "Schwarz",
                                   "Zeile",
                                   "Spalte",
                                   "Ausgabe",
                                   "Eingabe",
                                   "Geschwindigkeit",
                                   "Durchläufe",
                                   "Teil",
                                   "Gesendet",
                                   "Verspätet",
                                   "kein",
                                   "keine",
                                   "nicht",
                                   "und",
                                   "oder",
                                   "mit",
                                   "der",
                                   "die",
                                   "das",
                                   "ist",
                                   "wird",
                                   "kann",
                                   "für",
                                   "aus",
                                   "bei",
                                   "nach",
                                   "von",
                                   "zum",
                                   "zur",
                                   "eine",
                                   "einer",
                                   "Instrument laden",
                                   "Bitte"};

// A text with German words: which words, and where it was seen.
struct TFinding {
    // Sets, because the same text is read many times; repeats add nothing to the report.
    std::set<QString> Words;
    std::set<QString> Places;
};

// The readers for widgets, menus, actions and models all end in Text(), the one place that counts
// and matches. Findings are keyed by the text itself, so one label seen in ten places is one
// finding with up to ten places.
class TSweep {
public:
    // Compiles each word once, since every text is matched against all of them. The lookarounds
    // refuse a word character or a hyphen on either side: "Datei" is found in "&Datei" but not in
    // "Dateien" or "Datei-Typ". The Unicode option makes umlauts word characters; without it "der"
    // would be found inside "Räder", after the ä. The match is case-sensitive, which is why some
    // words are listed in two spellings.
    TSweep() {
        for (const char* word : GermanWords)
            FPatterns.emplace_back(
                QString::fromUtf8(word),
                QRegularExpression(QStringLiteral("(?<![\\w-])") +
                                       QRegularExpression::escape(QString::fromUtf8(word)) +
                                       QStringLiteral("(?![\\w-])"),
                                   QRegularExpression::UseUnicodePropertiesOption));
    }

    // Blank texts are neither counted nor matched. There is no stop at the first hit, so a text
    // with several German words collects them all.
    void Text(const QString& where, const QString& text) {
        if (text.trimmed().isEmpty())
            return;
        // Counts readings, not different texts: a label read before and after the buttons counts
        // twice.
        ++FTexts;
        for (const auto& [word, pattern] : FPatterns)
            if (pattern.match(text).hasMatch()) {
                // Line breaks become a visible \n, so that a text of several lines stays on one
                // line of the report. The copy is needed because replace() changes the string it
                // works on.
                TFinding& f = FFound[QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"))];
                f.Words.insert(word);
                f.Places.insert(where);
            }
    }

    // An action without a tool tip of its own returns one derived from its text, so a German
    // action text usually shows up under both places. Action() and Menu() call each other down
    // through the submenus and end at actions that have no menu.
    void Action(const QString& where, QAction* a) {
        Text(where, a->text());
        Text(where + QStringLiteral(" (tool tip)"), a->toolTip());
        Text(where + QStringLiteral(" (status tip)"), a->statusTip());
        if (QMenu* m = a->menu())
            Menu(where + QStringLiteral(" / ") + a->text(), m);
    }

    // The place grows with each level, so a finding deep in a submenu carries the whole path of
    // titles that leads to it.
    void Menu(const QString& where, QMenu* menu) {
        Text(where, menu->title());
        for (QAction* a : menu->actions())
            Action(where + QStringLiteral(" / ") + a->text(), a);
    }

    // Every text a widget and its children show, hidden pages and tabs too.
    void Widget(const QString& where, QWidget* w) {
        Text(where + QStringLiteral(" (title)"), w->windowTitle());
        // Searches all levels, not just direct children, and takes hidden widgets too. The result
        // leaves out the widget itself, so it is put in front.
        QList<QWidget*> all = w->findChildren<QWidget*>();
        all.prepend(w);
        for (QWidget* c : all) {
            const QString at = where + QStringLiteral(" > ") + Name(c);
            Text(at + QStringLiteral(" (tool tip)"), c->toolTip());
            Text(at + QStringLiteral(" (whats this)"), c->whatsThis());
            Text(at + QStringLiteral(" (accessible)"), c->accessibleName());
            Text(at + QStringLiteral(" (accessible description)"), c->accessibleDescription());
            // These are the actions attached to the widget with addAction(), as in a tool bar or a
            // context menu.
            for (QAction* a : c->actions())
                Action(at + QStringLiteral(" [action]"), a);
            // At most one branch applies to a widget. A new kind of widget needs its own branch if
            // it keeps its text somewhere other than in the properties read above.
            if (auto* l = qobject_cast<QLabel*>(c))
                Text(at, l->text());
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                Text(at, b->text());
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                Text(at, g->title());
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                Text(at + QStringLiteral(" (placeholder)"), e->placeholderText());
            else if (auto* cb = qobject_cast<QComboBox*>(c)) {
                // Every entry is read, since the closed box shows only the current one.
                for (int i = 0; i < cb->count(); ++i)
                    Text(at + QStringLiteral(" (item)"), cb->itemText(i));
            } else if (auto* t = qobject_cast<QTabWidget*>(c)) {
                // The tab labels belong to the tab widget and not to its pages, so reading the
                // pages alone would miss them.
                for (int i = 0; i < t->count(); ++i)
                    Text(at + QStringLiteral(" (tab)"), t->tabText(i));
            } else if (auto* m = qobject_cast<QMenu*>(c)) {
                Menu(at, m);
            } else if (auto* bar = qobject_cast<QMenuBar*>(c)) {
                // The entries of a menu bar are actions that carry their menus, so Action() goes
                // on into each menu from here.
                for (QAction* a : bar->actions())
                    Action(at + QStringLiteral(" / ") + a->text(), a);
            } else if (auto* view = qobject_cast<QAbstractItemView*>(c)) {
                // The rows and headers of a view are not child widgets; their texts have to come
                // from the model.
                Model(at, view->model());
            } else if (auto* sb = qobject_cast<QStatusBar*>(c)) {
                // A temporary message is kept by the status bar itself and is in no label. Only
                // the one showing at this moment can be read.
                Text(at, sb->currentMessage());
            }
            // Drawn by the widget itself: what it tells the accessibility tree.
            if (QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(c)) {
                Text(at + QStringLiteral(" (accessible name)"), ai->text(QAccessible::Name));
                Text(at + QStringLiteral(" (accessible value)"), ai->text(QAccessible::Value));
                Text(at + QStringLiteral(" (accessible description)"), ai->text(QAccessible::Description));
            }
        }
    }

    // A view may have no model yet, hence the check for null.
    void Model(const QString& where, QAbstractItemModel* model) {
        if (!model)
            return;
        // Headers are read even when the table has no rows, so an empty list still has its column
        // titles checked.
        for (int c = 0; c < model->columnCount(); ++c) {
            Text(where + QStringLiteral(" (header)"), model->headerData(c, Qt::Horizontal).toString());
            Text(where + QStringLiteral(" (header tip)"),
                 model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
        }
        // Reads the first 50 rows at most, which bounds the time for long lists: of 1000 rows, 0
        // to 49 are read. The index has no parent, so in a tree only the top level is seen. A cell
        // without data gives an empty string, which Text() drops.
        for (int r = 0; r < std::min(model->rowCount(), 50); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                Text(where + QStringLiteral(" (cell)"), model->index(r, c).data().toString());
    }

    int Texts() const { return FTexts; }
    const std::map<QString, TFinding>& Found() const { return FFound; }

private:
    // Falls back to the class name, so a widget without an object name can still be told apart by
    // its kind in the report.
    static QString Name(QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    }

    std::vector<std::pair<QString, QRegularExpression>> FPatterns;
    // A sorted map, so the report lists the texts in the same order whatever the order in which
    // they were met.
    std::map<QString, TFinding> FFound;
    int FTexts = 0;
};

} // namespace

class TEnglishSweepTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noGermanInEnglish();
};

// Qt Test calls a slot of this name once before the test functions. The translators have to be in
// place before a window is built, because texts are translated when they are set.
void TEnglishSweepTest::initTestCase() {
    InstallLanguage(*QCoreApplication::instance(), TLanguage::English,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// Reads the main window, sets off its actions, goes through the registered windows, then adds what
// the fake dialogs recorded, and judges only at the end, so that one run lists every finding.
void TEnglishSweepTest::noGermanInEnglish() {
    // The sweep, the registry, the dialogs and the name in opened are declared before the form, so
    // they are destroyed after it. The form and the callbacks refer to them by pointer or
    // reference.
    TSweep sweep;
    QTemporaryDir dir;
    TChildWindowRegistry registry;
    RegisterProtokollWindow(registry);
    RegisterTrafficWindows(registry);
    RegisterInstrumentWindows(registry);
    RegisterPlotWindows(registry);
    RegisterReplayWindows(registry);

    TFakeDialogs dialogs;
    QString opened; // the window whose buttons are pressed now
    // Reads the dialog while it exists and then rejects it, so nothing entered there is taken
    // over. The name in opened is captured by reference and therefore tells what was pressed last,
    // not what was set when the callback was made.
    dialogs.Answer = [&](QDialog& d) {
        sweep.Widget(opened + QStringLiteral(" > dialog ") + d.metaObject()->className(), &d);
        return int(QDialog::Rejected);
    };
    TMainFormSetup setup;
    setup.Registry = &registry;
    setup.SettingsFile = dir.filePath(QStringLiteral("can-quarvel.ini"));
    setup.Version = QStringLiteral("2.0.0.4");
    setup.ReadmeCandidates = {QStringLiteral(QUARVEL_SOURCE_DIR "/resources/readme_en.txt")};
    // Nothing creates this file in the fresh temporary directory, so no library can be loaded from
    // it.
    setup.LibraryPath = dir.filePath(QStringLiteral("missing.so"));
    setup.Adapters = std::make_unique<TFakeAdapters>();
    setup.Dialogs = &dialogs;
    {
        // The block closes the file, and so flushes it, before the form is created with its path.
        // Its language has to agree with the one installed in initTestCase().
        QFile ini(setup.SettingsFile);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Allgemein]\r\nLizenz=0\r\nSprache=en\r\n");
    }

    // Whatever opens its own modal loop past the dialogs seam is read and
    // closed, so the sweep never hangs on it.
    QTimer watchdog;
    watchdog.setInterval(50);
    // A modal loop inside click() or trigger() holds up the test function but still delivers timer
    // events, so this runs within it. Closing the widget ends that loop and the press returns. If
    // several are stacked, later ticks deal with those that remain.
    connect(&watchdog, &QTimer::timeout, this, [&] {
        for (QWidget* w : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
            if (w) {
                sweep.Widget(
                    opened + QStringLiteral(" > modal past the seam ") + w->metaObject()->className(), w);
                w->close();
            }
    });
    // Started before the form is built, so that a box opened during construction or showing is
    // covered too.
    watchdog.start();

    // The setup is moved from and must not be used after this line.
    TMainForm form(std::move(setup));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    sweep.Widget(QStringLiteral("main window"), &form);

    // Every action of the main window once (connecting fails without an
    // adapter library: a message box), except closing the application.
    opened = QStringLiteral("main window");
    // The list is a snapshot: actions that come into being while others are triggered are not
    // visited.
    for (QAction* a : form.findChildren<QAction*>()) {
        // An action with a menu only opens it, and its entries are in the list themselves. The
        // words for closing are looked for in German as well, so an untranslated entry does not
        // end the run before it can be reported.
        if (a->menu() || a->isSeparator() || !a->isEnabled() ||
            a->text().contains(QLatin1String("Beenden")) || a->text().contains(QLatin1String("Exit")) ||
            a->text().contains(QLatin1String("Quit")))
            continue;
        // Set before the trigger, since a dialog may open and be read inside that call.
        opened = QStringLiteral("main window, after \"%1\"").arg(a->text());
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Read again, because actions can change captions, states and the status bar message.
    sweep.Widget(QStringLiteral("main window, after its actions"), &form);

    // Every registered window, read, its buttons and actions pressed once, read again.
    for (const TChildWindowClass& c : registry.Classes()) {
        // The pointer becomes null by itself when the window is destroyed, which one of its own
        // buttons may cause.
        QPointer<TChildForm> w = form.OpenChildWindow(c);
        if (!w) {
            // Counts as one text and matches none of the words; the loop then goes on with the
            // next class.
            sweep.Text(c.Name, QStringLiteral("(did not open)"));
            continue;
        }
        QCoreApplication::processEvents();
        opened = c.Name;
        sweep.Widget(c.Name, w);
        // Collected before anything is pressed, so controls that appear as a result are read
        // afterwards but not pressed.
        QList<QObject*> pressable;
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            pressable << b;
        for (QAction* a : w->findChildren<QAction*>())
            pressable << a;
        for (const QPointer<QObject> p : pressable) {
            // Once the window is gone there is nothing left to press.
            if (!w || !p)
                break;
            // A button must be visible, as a user could not click it otherwise; an action only has
            // to be enabled, since it may sit in a closed menu. Actions that merely open a submenu
            // are left out.
            if (auto* b = qobject_cast<QAbstractButton*>(p.data()); b && b->isEnabled() && b->isVisible())
                b->click();
            else if (auto* a = qobject_cast<QAction*>(p.data()); a && a->isEnabled() && !a->menu())
                a->trigger();
            QCoreApplication::processEvents();
        }
        // The second reading catches what the presses have changed, and is skipped if one of them
        // destroyed the window.
        if (w) {
            sweep.Widget(c.Name + QStringLiteral(", after its buttons"), w);
            w->close();
        }
        QCoreApplication::processEvents();
    }
    sweep.Widget(QStringLiteral("main window, at the end"), &form);
    // Null when there is no protocol window at this point; its lines are then left out.
    if (TProtokollForm* protocol = form.ProtocolWindow())
        for (const QString& line : protocol->Lines())
            sweep.Text(QStringLiteral("protocol window line"), line);

    // The fake dialogs gather their texts over the whole run, so the place given here is only the
    // kind of box and not the window it came from.
    for (const QString& t : dialogs.Errors)
        sweep.Text(QStringLiteral("error box"), t);
    for (const QString& t : dialogs.Infos)
        sweep.Text(QStringLiteral("information box"), t);
    for (const QString& t : dialogs.ProgressLabels)
        sweep.Text(QStringLiteral("progress box"), t);
    // Goes through pointers to the two lists, which avoids copying them.
    for (const auto* requests : {&dialogs.OpenRequests, &dialogs.SaveRequests})
        for (const TFileDialogRequest& r : *requests) {
            sweep.Text(QStringLiteral("file dialog title"), r.Title);
            sweep.Text(QStringLiteral("file dialog filter"), r.Filter);
        }
    watchdog.stop();

    // Without this a walk that read nothing would find no German and pass. 200 readings still
    // fail, 201 are enough.
    QVERIFY2(sweep.Texts() > 200, qPrintable(QString::number(sweep.Texts())));
    QStringList report;
    for (const auto& [text, f] : sweep.Found()) {
        QStringList words(f.Words.begin(), f.Words.end());
        // One arg() call with all three strings replaces the markers in a single pass, so a "%2"
        // inside a text that was found is not taken for a marker. The place named is the first in
        // sorted order, not the first one seen.
        QString line = QStringLiteral("\"%1\" [%2] at %3")
                           .arg(text, words.join(QStringLiteral(", ")), *f.Places.begin());
        // With three places the line names one and adds "(and 2 more)".
        if (f.Places.size() > 1)
            line += QStringLiteral(" (and %1 more)").arg(f.Places.size() - 1);
        report << line;
    }
    // Comes before the check, because a failed QVERIFY2 leaves the function at once. noquote()
    // keeps the line breaks and quotation marks readable.
    if (!report.isEmpty())
        qWarning().noquote() << "German in the English interface:\n" + report.join(QLatin1Char('\n'));
    // The first number counts different texts, the second all readings with repeats, so they do
    // not form a ratio.
    QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("%1 texts with German words of %2 texts read")
                                              .arg(report.size())
                                              .arg(sweep.Texts())));
}

QTEST_MAIN(TEnglishSweepTest)
#include "tst_english_sweep.moc"
