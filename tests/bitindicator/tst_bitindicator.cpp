// Bit indicator window and its configuration dialog, headless.

#include "app/IdEdit.h"
#include "app/core/IniFile.h"
#include "displays/CaptionLed.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/core/InstrumentFile.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Records.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

void Receive(TBitIndikatorForm& w, TNachricht m) {
    bool owned = true;
    w.ReceiveMessage(&m, owned);
    QVERIFY(owned);
}

// Where the keyboard goes: an open drop-down list, else the focus widget.
QWidget* KeyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// The drop-down editor open in the grid, if any.
QComboBox* Editor(const TBitKonfigForm& d) {
    return qobject_cast<QComboBox*>(d.CellEditor());
}

QStringList StateLines(TBitIndikatorForm& w) {
    QStringList lines;
    w.SaveState(lines);
    return lines;
}

} // namespace

class TestBitIndicator : public QObject {
    Q_OBJECT

private slots:
    void ledFollowsItsBit_data();
    void ledFollowsItsBit();
    void clientAreaBeforeAndAfterLeds();
    void stateLinesRoundTrip();
    void loadStateLines_data();
    void loadStateLines();
    void conversionErrorEndsLoading();
    void newDialogAndTheCountLimits();
    void captionLengthRule_data();
    void captionLengthRule();
    void byteChosenAndLeftWithTab();
    void returnInAnEditorKeepsItsValue_data();
    void returnInAnEditorKeepsItsValue();
    void valueTheEditorCannotShowIsKept();
    void cancelLeavesWindowUnchangedOkTakesOver();
    void saveAndLoadInDialog();
    void saveFailureIsShown();
    void sameFileOpenedTwiceGivesEqualWindows();

private:
    // Runs the window's configuration through the dialogs seam; run answers
    // in place of the user (true = OK).
    void Configure(TBitIndikatorForm& w, const std::function<bool(TBitKonfigForm&)>& run) {
        FServices.FakeDialogs.Answer = [&run](QDialog& d) {
            return run(static_cast<TBitKonfigForm&>(d)) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        w.ConfigBtnClick();
        FServices.FakeDialogs.Answer = nullptr;
    }

    TFakeMainServices FServices;
    QTemporaryDir FDir;
};

void TestBitIndicator::ledFollowsItsBit_data() {
    QTest::addColumn<int>("byteNr");
    QTest::addColumn<int>("bitNr");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("dataByte1");
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<QString>("expected"); // after a first message that lit it

    QTest::newRow("0x80 lit") << 1 << 7 << 0x101u << 0 << 0x80 << true << "on";
    QTest::newRow("0xFF lit") << 1 << 7 << 0x101u << 0 << 0xFF << true << "on";
    QTest::newRow("0x7F dark") << 1 << 7 << 0x101u << 0 << 0x7F << true << "off";
    QTest::newRow("extended same number")
        << 1 << 7 << 0x101u << int(MsgFlagExtended) << 0x7F << true << "off";
    QTest::newRow("other identifier ignored") << 1 << 7 << 0x102u << 0 << 0x00 << true << "on";
    QTest::newRow("inactive ignores") << 1 << 7 << 0x101u << 0 << 0x00 << false << "on";
    QTest::newRow("byte 9 of an 8-byte frame never lit") << 9 << 0 << 0x101u << 0 << 0xFF << true << "on";
    QTest::newRow("bit 8 never lit") << 1 << 8 << 0x101u << 0 << 0xFF << true << "on";
}

void TestBitIndicator::ledFollowsItsBit() {
    QFETCH(int, byteNr);
    QFETCH(int, bitNr);
    QFETCH(uint, id);
    QFETCH(int, flags);
    QFETCH(int, dataByte1);
    QFETCH(bool, aktiv);
    QFETCH(QString, expected);

    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState({"NachrichtenID=257", "LED0=Probe;clRed;1;7",
                         QStringLiteral("LED1=Test;clLime;%1;%2").arg(byteNr).arg(bitNr)}));
    Receive(w, Message(0x101, {0, 0x80}));
    QCOMPARE(w.LedAnzeigen()[0]->State(), true);
    const bool lit = w.LedAnzeigen()[1]->State();

    w.AktivBtn->trigger();
    QCOMPARE(w.Aktiv(), false);
    if (aktiv)
        w.AktivBtn->trigger();
    Receive(w, Message(id, {0, static_cast<uint8_t>(dataByte1), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0,
                       static_cast<uint8_t>(flags)));
    QCOMPARE(w.LedAnzeigen()[0]->State() ? QString("on") : QString("off"), expected);
    if (byteNr > 7 || bitNr > 7)
        QVERIFY(!lit && !w.LedAnzeigen()[1]->State());
}

void TestBitIndicator::clientAreaBeforeAndAfterLeds() {
    QMdiArea area;
    area.resize(800, 600);
    auto* w = new TBitIndikatorForm(FServices);
    area.addSubWindow(w);
    area.show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The frame fits around the client area.
    QCOMPARE(w->widget()->geometry().size(), QSize(213, 31));
    QVERIFY(w->LedAnzeigen().empty());
    QCOMPARE(w->Caption(), QStringLiteral("Bit Indikator"));

    QVERIFY(w->LoadState({"LED0=A;clRed;0;0", "LED1=B;clRed;0;1", "LED2=C;clRed;0;2"}));
    QTRY_COMPARE(w->widget()->geometry().size(), QSize(200, 75));
    QCOMPARE(w->LedAnzeigen().size(), size_t(3));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w->LedAnzeigen()[static_cast<size_t>(i)]->geometry(), QRect(0, 25 * i, 200, 25));
    QCOMPARE(w->LedAnzeigen()[2]->Caption(), QStringLiteral("C"));
    QCOMPARE(w->LedAnzeigen()[2]->OffColor(), 0xC0C0C0u);

    // No LED line: all LEDs go, the size stays.
    QVERIFY(w->LoadState({"Name=Leer"}));
    QVERIFY(w->LedAnzeigen().empty());
    QCOMPARE(w->widget()->geometry().size(), QSize(200, 75));
}

void TestBitIndicator::stateLinesRoundTrip() {
    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState({"Name=Bit Indikator", "LED0=Lampe;clRed;0;0", "LED1=Motor;clLime;2;7"}));
    QCOMPARE(StateLines(w), QStringList({"Name=Bit Indikator", "NachrichtenID=0", "LED0=Lampe;clRed;0;0",
                                         "LED1=Motor;clLime;2;7"}));

    QVERIFY(w.LoadState({"Name=Farben", "NachrichtenID=4294967295", "LED0=Ohne Namen;$00030201;3;4"}));
    const QStringList lines = StateLines(w);
    QCOMPARE(lines,
             QStringList({"Name=Farben", "NachrichtenID=4294967295", "LED0=Ohne Namen;$00030201;3;4"}));
    QCOMPARE(w.MenuEntry()->text(), QStringLiteral("Farben"));

    TBitIndikatorForm copy(FServices);
    QVERIFY(copy.LoadState(lines));
    QCOMPARE(StateLines(copy), lines);
    QCOMPARE(copy.LedAnzeigen()[0]->OnColor(), 0x030201u);
}

void TestBitIndicator::loadStateLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected"); // state lines afterwards

    QTest::newRow("lower-case key") << QStringList{"led5=Licht;clYellow;3;4"}
                                    << QStringList{"Name=Bit Indikator", "NachrichtenID=0",
                                                   "LED0=Licht;clYellow;3;4"};
    QTest::newRow("LED7 without equals")
        << QStringList{"LED7"} << QStringList{"Name=Bit Indikator", "NachrichtenID=0", "LED0=;clRed;0;0"};
    QTest::newRow("258 stored as 2") << QStringList{"LED0=X;clRed;258;1"}
                                     << QStringList{"Name=Bit Indikator", "NachrichtenID=0",
                                                    "LED0=X;clRed;2;1"};
    QTest::newRow("order of lines, other keys ignored")
        << QStringList{"Typ=TBitIndikatorForm", "LED9=Zwei;clRed;0;0", "XPos=10", "LED1=Eins;clRed;0;0",
                       "NachrichtenID=junk"}
        << QStringList{"Name=Bit Indikator", "NachrichtenID=0", "LED0=Zwei;clRed;0;0", "LED1=Eins;clRed;0;0"};
}

void TestBitIndicator::loadStateLines() {
    QFETCH(QStringList, lines);
    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState(lines));
    QTEST(StateLines(w), "expected");
    QCOMPARE(w.LedAnzeigen().size(), w.LedDefinitionen().size());
}

void TestBitIndicator::conversionErrorEndsLoading() {
    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState({"LED0=Alt;clRed;0;0", "LED1=Alt2;clRed;0;0", "LED2=Alt3;clRed;0;0"}));
    // The caption holds ";": its rest lands in the colour field.
    QVERIFY(!w.LoadState({"Name=Neu", "NachrichtenID=5", "LED0=Vorn;clBlue;1;1", "LED1=Tür;links;clRed;0;0",
                          "LED2=Hinten;clRed;0;0"}));
    QCOMPARE(w.Caption(), QStringLiteral("Neu"));
    QCOMPARE(w.NachrichtenID(), 5u);
    QCOMPARE(w.LedDefinitionen().size(), size_t(1));
    QCOMPARE(w.LedDefinitionen()[0].Bezeichnung, QStringLiteral("Vorn"));
    // The LEDs show what was read, not the old captions.
    QCOMPARE(w.LedAnzeigen().size(), size_t(1));
    QCOMPARE(w.LedAnzeigen()[0]->Caption(), QStringLiteral("Vorn"));
}

void TestBitIndicator::newDialogAndTheCountLimits() {
    TBitKonfigForm d(FServices);
    QCOMPARE(d.windowTitle(), QStringLiteral("Bit Indikator Konfiguration"));
    QCOMPARE(d.LedDefinitionen().size(), size_t(1));
    QCOMPARE(d.LedDefinitionen()[0].Bezeichnung, QStringLiteral("LED 1"));
    QCOMPARE(d.LedDefinitionen()[0].Farbe, 255u);
    QCOMPARE(d.BitNameGrid->model()->rowCount(), 1);

    d.EntfernenBtnClick(); // never fewer than one
    QCOMPARE(d.LedDefinitionen().size(), size_t(1));
    d.HinzufuegenBtnClick();
    d.HinzufuegenBtnClick();
    d.HinzufuegenBtnClick();
    QCOMPARE(d.LedDefinitionen().back().Bezeichnung, QStringLiteral("LED 4"));
    // The last goes, whichever row is selected.
    d.BitNameGrid->setCurrentIndex(d.BitNameGrid->model()->index(0, 0));
    d.EntfernenBtnClick();
    QCOMPARE(d.LedDefinitionen()[0].Bezeichnung, QStringLiteral("LED 1"));
    d.HinzufuegenBtn->click();
    QCOMPARE(d.LedDefinitionen().size(), size_t(4));
    QCOMPARE(d.LedDefinitionen().back().Bezeichnung, QStringLiteral("LED 4"));

    for (int i = 0; i < 30; ++i)
        d.HinzufuegenBtnClick();
    QCOMPARE(d.LedDefinitionen().size(), size_t(23));
    QCOMPARE(d.LedDefinitionen().back().Bezeichnung, QStringLiteral("LED 23"));
    QCOMPARE(d.BitNameGrid->model()->rowCount(), 23);
    QCOMPARE(d.BitNameGrid->model()->data(d.BitNameGrid->model()->index(22, 1)).toString(),
             QStringLiteral("clRed"));

    // A window may hand in more; nothing is cut, nothing added.
    TLedDefinitions many(25, TLedDefinition{QStringLiteral("X"), 0, 0, 0});
    d.LoadLedDefinitions(many);
    d.HinzufuegenBtnClick();
    QCOMPARE(d.LedDefinitionen().size(), size_t(25));
    d.LoadLedDefinitions({});
    QCOMPARE(d.LedDefinitionen().size(), size_t(25));
}

void TestBitIndicator::captionLengthRule_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    QTest::newRow("39 taken") << 39 << true;
    QTest::newRow("40 dropped") << 40 << false;
    QTest::newRow("empty taken") << 0 << true;
}

void TestBitIndicator::captionLengthRule() {
    QFETCH(int, length);
    QFETCH(bool, taken);
    TBitKonfigForm d(FServices);
    const QString text(length, QLatin1Char('a'));
    QAbstractItemModel* model = d.BitNameGrid->model();
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    model->setData(model->index(0, 0), text);
    const QString expected = taken ? text : QStringLiteral("LED 1");
    QCOMPARE(d.LedDefinitionen()[0].Bezeichnung, expected);
    QCOMPARE(model->data(model->index(0, 0)).toString(), expected);
}

void TestBitIndicator::byteChosenAndLeftWithTab() {
    TBitKonfigForm d(FServices);
    d.SetOpenEditorLists(false);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));

    d.BitNameGrid->setCurrentIndex(d.BitNameGrid->model()->index(0, 2));
    QComboBox* bits = Editor(d);
    QVERIFY(bits && bits->isVisible());
    QVERIFY(!d.BitNameGrid->indexWidget(d.BitNameGrid->model()->index(0, 1)));
    QCOMPARE(bits->currentIndex(), 0);
    QVERIFY(d.BitNameGrid->isAncestorOf(bits));
    QCOMPARE(bits->geometry().topLeft(),
             d.BitNameGrid->visualRect(d.BitNameGrid->model()->index(0, 2)).topLeft());

    bits->setCurrentIndex(5);
    QTest::keyClick(bits, Qt::Key_Tab);
    QCOMPARE(d.LedDefinitionen()[0].ByteNr, 5);
    QCOMPARE(d.LedDefinitionen()[0].BitNr, 0);
    // The grid moved on to the bit cell, and the focus stayed in the grid.
    QCOMPARE(d.BitNameGrid->currentIndex().column(), 3);
    QVERIFY(QApplication::focusWidget() == d.BitNameGrid ||
            d.BitNameGrid->isAncestorOf(QApplication::focusWidget()));

    // The colour box stores the chosen colour when it is left.
    d.BitNameGrid->setCurrentIndex(d.BitNameGrid->model()->index(0, 1));
    QComboBox* colors = Editor(d);
    QVERIFY(colors && colors->isVisible());
    QCOMPARE(colors->count(), 20);
    QCOMPARE(colors->itemText(16), QStringLiteral("Blassgrün"));
    colors->setCurrentIndex(colors->findText(QStringLiteral("Hellgrün")));
    d.NameEdit->setFocus();
    QVERIFY(!Editor(d));
    QCOMPARE(d.LedDefinitionen()[0].Farbe, 0xFF00u);
    // Moving from one editor to the next wrote nothing into another cell.
    QCOMPARE(d.LedDefinitionen()[0].ByteNr, 5);
    QCOMPARE(d.LedDefinitionen()[0].BitNr, 0);
}

void TestBitIndicator::returnInAnEditorKeepsItsValue_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed"); // empty: Down in the drop-down list
    QTest::addColumn<int>("returns");   // until the dialog is confirmed
    QTest::addColumn<QString>("line");
    // The caption's text editor ends the edit with the first Return.
    QTest::newRow("caption") << 0 << "Neu" << 2 << "LED0=Neu;clRed;1;2";
    QTest::newRow("colour") << 1 << "" << 1 << "LED0=Blinker;clLime;1;2";
    QTest::newRow("byte") << 2 << "" << 1 << "LED0=Blinker;clRed;2;2";
    QTest::newRow("bit") << 3 << "" << 1 << "LED0=Blinker;clRed;1;3";
}

// Enter confirms the dialog with the value being edited, never without it.
void TestBitIndicator::returnInAnEditorKeepsItsValue() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, returns);
    QFETCH(QString, line);
    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState({"Name=Tacho", "LED0=Blinker;clRed;1;2"}));
    bool confirmed = false;
    Configure(w, [&](TBitKonfigForm& d) {
        d.show();
        d.activateWindow();
        [&] {
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QTableView* grid = d.BitNameGrid;
            const QPoint cell = grid->visualRect(grid->model()->index(0, column)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            if (typed.isEmpty()) {
                // The list drops down; Down picks the next entry, Return
                // takes it and closes the list.
                QTest::keyClick(KeyTarget(), Qt::Key_Down);
                QTest::keyClick(KeyTarget(), Qt::Key_Return);
                QVERIFY(!QApplication::activePopupWidget());
            } else {
                for (QChar c : typed) // the first key opens the text editor
                    QTest::keyClick(KeyTarget(), c.toLatin1());
            }
            for (int i = 0; i < returns; ++i) {
                QVERIFY(d.isVisible());
                QTest::keyClick(KeyTarget(), Qt::Key_Return);
                QCoreApplication::processEvents(); // the text editor closes late
            }
        }();
        confirmed = d.result() == QDialog::Accepted;
        return confirmed;
    });
    QVERIFY(confirmed);
    QCOMPARE(StateLines(w).last(), line);
}

void TestBitIndicator::valueTheEditorCannotShowIsKept() {
    TBitKonfigForm d(FServices);
    d.SetOpenEditorLists(false);
    d.LoadLedDefinitions({{QStringLiteral("Seltsam"), 0x123456u, 70, 200}});
    QAbstractItemModel* model = d.BitNameGrid->model();
    // Each editor stores when the next cell becomes current.
    d.BitNameGrid->setCurrentIndex(model->index(0, 1));
    QCOMPARE(Editor(d)->currentIndex(), -1);
    d.BitNameGrid->setCurrentIndex(model->index(0, 2));
    QCOMPARE(Editor(d)->currentIndex(), -1);
    d.BitNameGrid->setCurrentIndex(model->index(0, 3));
    d.BitNameGrid->setCurrentIndex(model->index(0, 0));
    QVERIFY(!Editor(d));
    const TLedDefinition& led = d.LedDefinitionen()[0];
    QCOMPARE(led.Farbe, 0x123456u);
    QCOMPARE(led.ByteNr, 70);
    QCOMPARE(led.BitNr, 200);
    QCOMPARE(d.BitNameGrid->model()->data(d.BitNameGrid->model()->index(0, 1)).toString(),
             QStringLiteral("$00123456"));
}

void TestBitIndicator::cancelLeavesWindowUnchangedOkTakesOver() {
    TBitIndikatorForm w(FServices);
    QVERIFY(w.LoadState({"Name=Tacho", "NachrichtenID=291", "LED0=Blinker;clYellow;1;2"}));
    const QStringList before = StateLines(w);

    Configure(w, [](TBitKonfigForm& d) {
        [&] {
            QCOMPARE(d.NameEdit->text(), QStringLiteral("Tacho"));
            QCOMPARE(d.CANIDEdit->text(), QStringLiteral("$123"));
            QCOMPARE(d.CanId(), 291u);
            QCOMPARE(d.LedDefinitionen().size(), size_t(1));
        }();
        d.NameEdit->setText(QStringLiteral("Anders"));
        d.CANIDEdit->setText(QStringLiteral("$7FF"));
        d.HinzufuegenBtnClick();
        d.BitNameGrid->model()->setData(d.BitNameGrid->model()->index(0, 0), QStringLiteral("Neu"));
        return false;
    });
    QCOMPARE(StateLines(w), before);
    QCOMPARE(w.LedAnzeigen()[0]->Caption(), QStringLiteral("Blinker"));

    Configure(w, [](TBitKonfigForm& d) {
        d.NameEdit->setText(QStringLiteral("Anders"));
        d.CANIDEdit->setText(QStringLiteral("$7FF"));
        d.HinzufuegenBtnClick();
        d.OKBtnClick();
        return d.result() == QDialog::Accepted;
    });
    QCOMPARE(StateLines(w), QStringList({"Name=Anders", "NachrichtenID=2047", "LED0=Blinker;clYellow;1;2",
                                         "LED1=LED 2;clRed;0;0"}));
    QCOMPARE(w.LedAnzeigen().size(), size_t(2));
    QCOMPARE(w.MenuEntry()->text(), QStringLiteral("Anders"));

    // A window without definitions gets the dialog's first one on OK.
    TBitIndikatorForm empty(FServices);
    Configure(empty, [](TBitKonfigForm&) { return true; });
    QCOMPARE(StateLines(empty).last(), QStringLiteral("LED0=LED 1;clRed;0;0"));
}

void TestBitIndicator::saveAndLoadInDialog() {
    TFakeDialogs& dialogs = FServices.FreshDialogs();
    const QString path = FDir.filePath(QStringLiteral("blinker.qvm"));
    {
        TBitKonfigForm d(FServices);
        d.NameEdit->setText(QStringLiteral("Blinker"));
        d.CANIDEdit->setText(QStringLiteral("$3A0"));
        d.LoadLedDefinitions(
            {{QStringLiteral("Links"), 0x030201u, 2, 0}, {QStringLiteral("Rechts"), 0xFFu, 2, 1}});
        dialogs.SaveAnswers.push_back(QString()); // cancelled: nothing written
        d.SpeichernBtnClick();
        QVERIFY(!QFile::exists(path));
        dialogs.SaveAnswers.push_back(path);
        d.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests.back().Title, QStringLiteral("Instrumenten-Einstellungen speichern"));
        QCOMPARE(dialogs.SaveRequests.back().FileName, QStringLiteral("Blinker.qvm"));
        QCOMPARE(dialogs.SaveRequests.back().DefaultSuffix, QStringLiteral("qvm"));
        QCOMPARE(d.InstrumentDateiName, path);
    }
    const TIniFile file(path);
    QCOMPARE(file.ReadString("Allgemein", "Typ", ""), QStringLiteral("TBitIndikatorForm"));
    QCOMPARE(file.ReadInteger("Allgemein", "CanID", 0), 0x3A0);
    QCOMPARE(file.ReadString("BitIndikator", "Bit0", ""), QStringLiteral("Links;$00030201;2;0"));

    TBitKonfigForm d(FServices);
    dialogs.OpenAnswers.push_back(path);
    d.LadenBtnClick();
    QCOMPARE(dialogs.OpenRequests.back().Title, QStringLiteral("Instrumenten-Einstellungen laden"));
    QCOMPARE(d.NameEdit->text(), QStringLiteral("Blinker"));
    QCOMPARE(d.InstrumentDateiName, QStringLiteral("Blinker"));
    QCOMPARE(d.CANIDEdit->text(), QStringLiteral("$3A0"));
    QCOMPARE(d.CanId(), 0x3A0u);
    QCOMPARE(d.LedDefinitionen().size(), size_t(2));
    QCOMPARE(LedDefinitionToText(d.LedDefinitionen()[1]), QStringLiteral("Rechts;clRed;2;1"));
    QCOMPARE(d.BitNameGrid->model()->rowCount(), 2);

    // A name typed for a missing file: defaults, the path as name, one LED.
    const QString missing = FDir.filePath(QStringLiteral("fehlt.qvm"));
    dialogs.OpenAnswers.push_back(missing);
    d.LadenBtnClick();
    QCOMPARE(d.NameEdit->text(), missing);
    QCOMPARE(d.CanId(), 0u);
    QCOMPARE(d.LedDefinitionen().size(), size_t(1));
    QCOMPARE(d.LedDefinitionen()[0].Bezeichnung, QStringLiteral("LED 1"));
}

void TestBitIndicator::saveFailureIsShown() {
    TFakeDialogs& dialogs = FServices.FreshDialogs();
    TBitKonfigForm d(FServices);
    const QString path = FDir.filePath(QStringLiteral("kein/ordner/x.qvm"));
    dialogs.SaveAnswers.push_back(path);
    d.SpeichernBtnClick();
    QCOMPARE(dialogs.Errors, QStringList({QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden: "
                                                         "Datei oder Ordner nicht vorhanden")
                                              .arg(path)}));
}

void TestBitIndicator::sameFileOpenedTwiceGivesEqualWindows() {
    const QString path = FDir.filePath(QStringLiteral("zweimal.qvm"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Allgemein]\r\nTyp=TBitIndikatorForm\r\nName=Tueren\r\nCanID=$2A1\r\n"
                "[BitIndikator]\r\nBit0=Fahrer;clLime;4;0\r\nBit1=Beifahrer;clLime;4;1\r\n");
    }
    const TIniFile file(path);
    TBitIndikatorForm a(FServices), b(FServices);
    a.ApplyInstrumentFile(file);
    b.ApplyInstrumentFile(file);
    QCOMPARE(StateLines(a), StateLines(b));
    QCOMPARE(StateLines(a), QStringList({"Name=Tueren", "NachrichtenID=673", "LED0=Fahrer;clLime;4;0",
                                         "LED1=Beifahrer;clLime;4;1"}));
    QCOMPARE(a.Client()->size(), QSize(200, 50));
    QCOMPARE(a.MenuEntry()->text(), QStringLiteral("Tueren"));

    // Without a Name, the path; without LEDs, the dialog's first one.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Allgemein]\r\nTyp=TBitIndikatorForm\r\n");
    f.close();
    TBitIndikatorForm c(FServices);
    c.ApplyInstrumentFile(TIniFile(path));
    QCOMPARE(StateLines(c), QStringList({"Name=" + path, "NachrichtenID=0", "LED0=LED 1;clRed;0;0"}));
}

QTEST_MAIN(TestBitIndicator)
#include "tst_bitindicator.moc"
