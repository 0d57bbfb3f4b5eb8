// The analog instrument, oscillogram and value display windows and their
// configuration dialogs, headless with fake services and dialogs.

#include "../support/FakeServices.h"
#include "../support/Records.h"

#include "app/IdEdit.h"
#include "app/core/IniFile.h"
#include "displays/A3nalogGauge.h"
#include "displays/LEDDisplay.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikator.h"
#include "instruments/ColorBox.h"
#include "instruments/InstrumentKonfigDialog.h"
#include "instruments/LinesLabel.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"
#include "instruments/core/InstrumentFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

void Receive(TEmpfangPrototypForm& window, TNachricht msg) {
    bool owned = true;
    window.ReceiveMessage(&msg, owned);
    QVERIFY(owned);
}

QStringList Saved(TEmpfangPrototypForm& window) {
    QStringList lines;
    window.SaveState(lines);
    return lines;
}

// Text of the digit cells: digits, ' ' for a dark cell, '.' after a cell with point.
QString CellText(const TLEDDisplay& display) {
    QString text;
    for (int i = 0; i < display.NumDigits(); ++i) {
        const TDigitCell& cell = display.Cells()[i];
        char c = ' ';
        for (char d : QByteArray("0123456789-"))
            if (cell.Segments != 0 && SegmentsForChar(d) == cell.Segments)
                c = d;
        text += QLatin1Char(c);
        if (cell.Point)
            text += QLatin1Char('.');
    }
    return text;
}

const QString Prefix = QStringLiteral("Im Berechnungs Term ist ein Fehler aufgetretten:\r\n");
} // namespace

class TestInstrumentWindows : public QObject {
    Q_OBJECT

    TFakeMainServices services;

private slots:
    void init() { services.Settings = TDisplaySettings(); }

    void newWindowsStateLines() {
        TAnalogInstrumentForm analog(services);
        QCOMPARE(Saved(analog),
                 QStringList({"Name=Analog Instrument", "NachrichtenID=0", "Einheit=x", "Term=(d0 << 8) + d1",
                              "WidgetColor=16777215", "SizeType=1", "MinWert=0", "MaxWert=100",
                              "SkalenTeilung=10", "SkalenSubTeilung=5", "IndMinimum=30", "IndMaximum=70",
                              "EnableMinRange=0", "EnableMidRange=0", "EnableMaxRange=0",
                              "MinRangeColor=32768", "MidRangeColor=65535", "MaxRangeColor=255"}));
        TOszillogrammForm osz(services);
        QCOMPARE(Saved(osz), QStringList({"Name=Oszillogramm", "NachrichtenID=0", "Term=(d0 << 8) + d1",
                                          "MinWert=0", "MaxWert=10000"}));
        TWertAnzeigeForm wert(services);
        QCOMPARE(Saved(wert),
                 QStringList({"Name=Wert Anzeige", "NachrichtenID=0", "Term=(d0 << 8) + d1", "Einheit=x",
                              "WidgetColor=16776960", "SizeType=1", "PrecDigits=0"}));
        QCOMPARE(analog.ClientSize(), QSize(250, 250));
        QCOMPARE(osz.ClientSize(), QSize(412, 144));
        QCOMPARE(wert.ClientSize().height(), 62);
    }

    void analogLoadState_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected"); // lines the next save holds
        QTest::newRow("system colour written unsigned")
            << QStringList{"WidgetColor=2147483663"}
            << QStringList{"WidgetColor=2147483663", "EnableMinRange=0"};
        QTest::newRow("unreadable colour kept")
            << QStringList{"WidgetColor=abc"} << QStringList{"WidgetColor=16777215"};
        QTest::newRow("missing range keys switch arcs off, missing colour kept")
            << QStringList{"MinRangeColor=1", "MaxRangeColor=2", "EnableMidRange=1"}
            << QStringList{"MinRangeColor=1",  "MidRangeColor=65535", "MaxRangeColor=2",
                           "EnableMinRange=0", "EnableMidRange=1",    "EnableMaxRange=0"};
        QTest::newRow("empty name keeps caption")
            << QStringList{"Name="} << QStringList{"Name=Analog Instrument"};
        QTest::newRow("keys without case, first line wins, other keys ignored")
            << QStringList{"Typ=TAnalogInstrumentForm", "XPos=3", "nachrichtenid=291", "NachrichtenID=5",
                           "Term=d0"}
            << QStringList{"NachrichtenID=291", "Term=d0"};
        QTest::newRow("negative values round trip") << QStringList{"MinWert=-100", "IndMinimum=4294967246"}
                                                    << QStringList{"MinWert=-100", "IndMinimum=4294967246"};
        QTest::newRow("unknown size type kept") << QStringList{"SizeType=7"} << QStringList{"SizeType=7"};
    }
    void analogLoadState() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        TAnalogInstrumentForm window(services);
        window.LoadState({"EnableMinRange=1", "EnableMidRange=1", "EnableMaxRange=1"});
        QVERIFY(window.LoadState(lines));
        const QStringList saved = Saved(window);
        QCOMPARE(saved.size(), 18);
        for (const QString& line : expected)
            QVERIFY2(saved.contains(line), qPrintable(line + " in " + saved.join('|')));
        QCOMPARE(services.Entries.back()->text(), window.Caption());
    }

    void analogSizeTypes_data() {
        QTest::addColumn<int>("sizeType");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<int>("font");
        QTest::newRow("klein") << 0 << 150 << 1 << 8;
        QTest::newRow("groß") << 2 << 400 << 4 << 14;
        QTest::newRow("other") << 7 << 250 << 2 << 8;
    }
    void analogSizeTypes() {
        QFETCH(int, sizeType);
        QFETCH(int, side);
        QFETCH(int, arrow);
        QFETCH(int, font);
        TAnalogInstrumentForm window(services);
        window.ApplySizeType(sizeType);
        window.FormResize();
        QCOMPARE(window.ClientSize(), QSize(side, side));
        QCOMPARE(window.Gauge->ArrowWidth(), arrow);
        QCOMPARE(window.Gauge->TicksWidth(), arrow);
        QCOMPARE(window.Gauge->FontSize(), font);
        QCOMPARE(window.SizeType(), sizeType);
    }

    void valueDisplayLoadState() {
        TWertAnzeigeForm window(services);
        window.LoadState({"PrecDigits=7", "WidgetColor=255", "Einheit="});
        QCOMPARE(window.LEDDisplay->FractionDigits(), 5);
        QVERIFY(Saved(window).contains("PrecDigits=5"));
        QCOMPARE(window.EinheitLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(window.Einheit(), QStringLiteral("x"));
        window.LoadState({"PrecDigits=x"});
        QCOMPARE(window.LEDDisplay->ColorLED(), TColor(255));
        QCOMPARE(window.LEDDisplay->FractionDigits(), 5);

        const int narrow = window.ClientSize().width();
        window.LoadState({"Einheit=km/h"});
        QCOMPARE(window.ClientSize().width() - narrow,
                 QFontMetrics(window.EinheitLabel->font()).horizontalAdvance("km/h") -
                     QFontMetrics(window.EinheitLabel->font()).horizontalAdvance("x"));
        QCOMPARE(window.EinheitLabel->geometry().right() + 1, window.ClientSize().width());
        QCOMPARE(window.EinheitLabel->geometry().bottom() + 1, window.LEDDisplay->geometry().bottom() + 1);

        window.ApplySizeType(0);
        QCOMPARE(window.LEDDisplay->size(), QSize(120, 30));
        QCOMPARE(window.EinheitLabel->font().pointSize(), 10);
        window.ApplySizeType(5);
        QCOMPARE(window.LEDDisplay->size(), QSize(120, 30));
        QVERIFY(Saved(window).contains("SizeType=5"));
    }

    void valueDisplayText_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("cells");
        QTest::newRow("1234 with 2 decimals") << 2 << "1234"
                                              << "1234.00";
        QTest::newRow("0 leaves all cells dark") << 0 << "d2"
                                                 << "      ";
        QTest::newRow("default term 0x12 0x34") << 0 << "(d0 << 8) + d1"
                                                << "  4660";
    }
    void valueDisplayText() {
        QFETCH(int, decimals);
        QFETCH(QString, term);
        QFETCH(QString, cells);
        TWertAnzeigeForm window(services);
        window.LoadState({"PrecDigits=" + QString::number(decimals), "Term=" + term, "NachrichtenID=256"});
        Receive(window, Message(0x100, {0x12, 0x34}, 0, MsgFlagExtended));
        QCOMPARE(CellText(*window.LEDDisplay), cells);
    }

    void analogNeedleFollowsMatchingMessages() {
        TAnalogInstrumentForm window(services);
        window.LoadState({"NachrichtenID=291", "MaxWert=10000"});
        Receive(window, Message(0x124, {0x12, 0x34}));
        QCOMPARE(window.Gauge->Position(), 0.0);
        Receive(window, Message(0x123, {0x12, 0x34}, 0, MsgFlagExtended)); // the flags take no part
        QCOMPARE(window.Gauge->Position(), 4660.0);
    }

    // d0 / d1 with d1 = 0: inactive, one error box, "Aktiv" still checked;
    // two clicks on "Aktiv" reactivate.
    void termFailureDeactivatesOnce() {
        TFakeDialogs& dialogs = services.FreshDialogs();
        TAnalogInstrumentForm analog(services);
        TWertAnzeigeForm wert(services);
        for (TEmpfangPrototypForm* window : std::initializer_list<TEmpfangPrototypForm*>{&analog, &wert}) {
            dialogs.Errors.clear();
            window->LoadState({"Term=d0 / d1", "NachrichtenID=7"});
            Receive(*window, Message(7, {5, 0}));
            Receive(*window, Message(7, {5, 0}));
            // A zero divisor has no message of the interpreter's; the box still gives the reason.
            QCOMPARE(dialogs.Errors, QStringList{Prefix + "Division durch 0."});
            QAction* aktiv = window == &analog ? analog.AktivBtn : wert.AktivBtn;
            auto isActive = [&] { return window == &analog ? analog.Aktiv() : wert.Aktiv(); };
            QVERIFY(!isActive());
            QVERIFY(aktiv->isChecked());
            aktiv->trigger();
            QVERIFY(!isActive());
            aktiv->trigger();
            QVERIFY(isActive());
            Receive(*window, Message(7, {5, 0}));
            QCOMPARE(dialogs.Errors.size(), 2);
        }
        QCOMPARE(wert.LEDDisplay->Value(), 0.0);

        TOszillogrammForm osz(services);
        osz.LoadState({"Term=d0 / d1", "NachrichtenID=7"});
        dialogs.Errors.clear();
        Receive(osz, Message(7, {5, 0}));
        QCOMPARE(osz.Messwerte().Count(), size_t(0)); // a new window records nothing
        osz.AktivChecker->setChecked(true);
        Receive(osz, Message(7, {5, 0}));
        Receive(osz, Message(7, {5, 0}));
        QVERIFY(!osz.AktivChecker->isChecked());
        QCOMPARE(dialogs.Errors, QStringList{Prefix + "Division durch 0."});
        QCOMPARE(osz.Messwerte().Count(), size_t(0));
    }

    // The configure entries run their dialog through the services: cancel
    // changes nothing, OK takes the dialog's values.
    void configureThroughTheDialogsSeam() {
        TAnalogInstrumentForm analog(services);
        TWertAnzeigeForm wert(services);
        TOszillogrammForm osz(services);
        const std::pair<TTermInstrumentForm*, std::function<void()>> windows[] = {
            {&analog, [&] { analog.ConfigBtn->trigger(); }},
            {&wert, [&] { wert.ConfigBtn->trigger(); }},
            {&osz, [&] { osz.KonfigBtn->click(); }},
        };
        for (const auto& [window, configure] : windows) {
            TFakeDialogs& dialogs = services.FreshDialogs();
            const QStringList before = Saved(*window);
            auto edit = [](int answer) {
                return [answer](QDialog& d) {
                    auto& dialog = static_cast<TInstrumentKonfigDialog&>(d);
                    [&] { QCOMPARE(dialog.BerechnungsTermEdit->text(), QStringLiteral("(d0 << 8) + d1")); }();
                    dialog.NameEdit->setText(QStringLiteral("Neu"));
                    dialog.CANIDEdit->setText(QStringLiteral("$12"));
                    dialog.BerechnungsTermEdit->setText(QStringLiteral("d3"));
                    return answer;
                };
            };
            dialogs.Answer = edit(QDialog::Rejected);
            configure();
            QCOMPARE(Saved(*window), before);
            dialogs.Answer = edit(QDialog::Accepted);
            configure();
            QCOMPARE(dialogs.DialogsRun, 2);
            QCOMPARE(window->Caption(), QStringLiteral("Neu"));
            QCOMPARE(window->NachrichtenID(), 0x12u);
            QCOMPARE(window->Term(), QStringLiteral("d3"));
        }
    }

    // After 405 samples the trace fills the plot and the vertical grid lines
    // stand at columns 4, 14, ...; both the picture and the window show it.
    void oscillogramPicture() {
        TOszillogrammForm window(services);
        window.LoadState({"NachrichtenID=16", "Term=d0*100", "MaxWert=10000"});
        window.AktivChecker->setChecked(true);
        for (int i = 0; i < 405; ++i)
            Receive(window, Message(16, {50}, uint32_t(i)));
        Receive(window, Message(17, {99}));
        QCOMPARE(window.Messwerte().Count(), size_t(405));
        const QImage& plot = window.PlotBild();
        const QRgb trace = qRgb(220, 200, 10), grid = qRgb(10, 65, 10), background = qRgb(10, 50, 10);
        for (int x : {0, 4, 5, 14, 394, 398}) {
            QCOMPARE(plot.pixel(x, 50), trace);
            QCOMPARE(plot.pixel(x, 55), x % 10 == 4 ? grid : background);
        }
        const QImage shown = window.widget()->grab().toImage();
        QCOMPARE(shown.pixel(TOszillogrammForm::PlotOrigin + QPoint(398, 50)), trace);
        QCOMPARE(shown.pixel(TOszillogrammForm::PlotOrigin + QPoint(394, 55)), grid);

        // A new scale redraws the kept samples; equal ends draw on the bottom row.
        TAnalogKonfigForm dialog(services, window.ClassName(), &window);
        window.FillDialog(dialog);
        dialog.MaxSkalaSpin->setValue(20000);
        window.TakeBack(dialog);
        QCOMPARE(window.PlotBild().pixel(200, 75), trace);
        QCOMPARE(window.PlotBild().pixel(200, 50), grid);
        window.LoadState({"MaxWert=0"});
        QCOMPARE(window.PlotBild().pixel(200, 100), trace);

        window.LoeschenBtn->click();
        QCOMPARE(window.Messwerte().Count(), size_t(0));
        QCOMPARE(window.PlotBild().pixel(399, 100), grid);
    }

    void oscillogramDataLog() {
        TFakeDialogs& dialogs = services.FreshDialogs();
        QTemporaryDir dir;
        TOszillogrammForm window(services);
        window.LoadState({"Name=Drehzahl", "NachrichtenID=1", "Term=d0 - 3"});
        window.AktivChecker->setChecked(true);
        Receive(window, Message(1, {0}, 1500));
        Receive(window, Message(1, {4}, 1510));
        const QString path = dir.filePath("log.csv");
        dialogs.SaveAnswers = {path, QString(), dir.filePath("missing/x.csv")};
        window.SpeichernBtn->click();
        QCOMPARE(dialogs.SaveRequests[0].FileName, QStringLiteral("Drehzahl.csv"));
        QCOMPARE(dialogs.SaveRequests[0].Title, QStringLiteral("Daten-Log speichern"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Zeitstempel;Datenwert\r\n1500;-3\r\n1510;1\r\n"));
        window.SpeichernBtn->click(); // cancelled
        QCOMPARE(dialogs.SaveRequests[1].FileName, path);
        window.SpeichernBtn->click();
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY(dialogs.Errors[0].contains(dir.filePath("missing/x.csv")));
        QCOMPARE(window.LogDateiName(), dir.filePath("missing/x.csv"));
        QCOMPARE(window.Messwerte().Count(), size_t(2));
    }

    void dialogTermCheck_data() {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("selected");
        QTest::newRow("valid") << "(d0 << 8) + d1" << true << "";
        QTest::newRow("divides by a byte") << "1000/d0" << false << "";
        QTest::newRow("unknown name selected") << "d0 + (speed * 2)" << false << "speed";
    }
    void dialogTermCheck() {
        QFETCH(QString, term);
        QFETCH(bool, accepted);
        QFETCH(QString, selected);
        TFakeDialogs& dialogs = services.FreshDialogs();
        TAnalogKonfigForm scale(services, "TAnalogInstrumentForm", nullptr);
        TWerteKonfigForm value(services, "TWertAnzeigeForm", nullptr);
        for (TInstrumentKonfigDialog* dialog :
             std::initializer_list<TInstrumentKonfigDialog*>{&scale, &value}) {
            dialogs.Errors.clear();
            dialog->InstrumentDateiName = "x";
            dialog->BerechnungsTermEdit->setText(term);
            dialog->OKBtnClick();
            QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
            QCOMPARE(dialogs.Errors.size(), accepted ? 0 : 1);
            QCOMPARE(dialog->BerechnungsTermEdit->selectedText(), selected);
            QVERIFY(dialog->InstrumentDateiName.isEmpty());
        }
    }

    void termPreviewFollowsTyping() {
        TNachricht frame{};
        frame.Id = 0x0C9;
        frame.Dlc = frame.Length = 3;
        frame.Data[1] = 0x14;
        frame.Data[2] = 0xA0;
        services.LastFrames = {{0x0C9, frame}};
        TAnalogKonfigForm scale(services, "TAnalogInstrumentForm", nullptr);
        TWerteKonfigForm value(services, "TWertAnzeigeForm", nullptr);
        for (TInstrumentKonfigDialog* dialog :
             std::initializer_list<TInstrumentKonfigDialog*>{&scale, &value}) {
            dialog->SetCanId(0x123);
            dialog->BerechnungsTermEdit->setText("(d1 << 8) + d2");
            QCOMPARE(dialog->TermVorschauLabel->text(),
                     QStringLiteral("Vorschau: noch keine Nachricht mit dieser ID empfangen"));
            dialog->SetCanId(0x0C9);
            QCOMPARE(dialog->TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 5280"));
            // Typing: each keystroke shows its value or its failure.
            dialog->BerechnungsTermEdit->setText("(d1 << 8)");
            QCOMPARE(dialog->TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 5120"));
            QTest::keyClicks(dialog->BerechnungsTermEdit, " + ");
            QCOMPARE(dialog->TermVorschauLabel->text().left(25), QStringLiteral("Fehler: Ein Operand fehlt"));
            QTest::keyClicks(dialog->BerechnungsTermEdit, "d2");
            QCOMPARE(dialog->TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 5280"));
            dialog->BerechnungsTermEdit->setText("d1 + (speed * 2)");
            QCOMPARE(dialog->TermVorschauLabel->text().left(20), QStringLiteral("Fehler bei Zeichen 7"));
            // A new frame shows without typing.
            services.LastFrames[0x0C9].Data[1] = 1;
            dialog->BerechnungsTermEdit->setText("d1");
            QTRY_COMPARE(dialog->TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 1"));
            services.LastFrames[0x0C9].Data[1] = 2;
            QTRY_COMPARE(dialog->TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 2"));
            services.LastFrames[0x0C9].Data[1] = 0x14;
        }
    }

    // A long error under the term never squeezes the controls below it.
    void longTermErrorKeepsTheLayout() {
        TAnalogKonfigForm scale(services, "TAnalogInstrumentForm", nullptr);
        TWerteKonfigForm value(services, "TWertAnzeigeForm", nullptr);
        for (TInstrumentKonfigDialog* dialog :
             std::initializer_list<TInstrumentKonfigDialog*>{&scale, &value}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QList<QWidget*> below;
            for (QWidget* w : dialog->SkalaGroup->findChildren<QWidget*>())
                if (qobject_cast<QAbstractSpinBox*>(w))
                    below << w;
            below << dialog->SizeEdit << dialog->ColorEdit;
            QVERIFY(below.size() > 2);
            const QString name(120, QLatin1Char('x'));
            dialog->BerechnungsTermEdit->setText("d0 + " + name);
            QVERIFY(dialog->TermVorschauLabel->text().contains(name));
            QVERIFY(dialog->TermVorschauLabel->toolTip().contains(name));
            dialog->layout()->activate();
            for (QWidget* w : below)
                QVERIFY2(w->height() >= w->minimumSizeHint().height(),
                         qPrintable(w->metaObject()->className()));
            dialog->hide();
        }
    }

    void idEdit_data() {
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<uint>("number");
        QTest::addColumn<QString>("shownOnExit");
        QTest::newRow("hex with blanks") << false << false << " $7ff " << 2047u << "$7FF";
        QTest::newRow("decimal typed in hex mode") << false << false << "291" << 291u << "$123";
        QTest::newRow("not a number keeps the value") << false << false << "x12" << 5u << "$005";
        QTest::newRow("limit stops reading") << false << false << "$FFFF" << 4095u << "$FFF";
        QTest::newRow("extended") << true << false << "b101" << 5u << "$00000005";
        QTest::newRow("decimal mode") << false << true << "$1A" << 26u << "26";
    }
    void idEdit() {
        QFETCH(bool, extended);
        QFETCH(bool, decimal);
        QFETCH(QString, typed);
        QFETCH(uint, number);
        QFETCH(QString, shownOnExit);
        services.Settings.SetIdFormat(extended ? TIdFormat::Extended : TIdFormat::Standard);
        services.Settings.IdDisplayMode = decimal ? TIdDisplayMode::Decimal : TIdDisplayMode::Hexadecimal;
        TWerteKonfigForm dialog(services, "TWertAnzeigeForm", nullptr);
        dialog.SetCanId(5);
        QCOMPARE(dialog.CanId(), 5u);
        dialog.CANIDEdit->setText(typed);
        QCOMPARE(dialog.CanId(), number);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(dialog.CANIDEdit, &out);
        QCOMPARE(dialog.CANIDEdit->text(), shownOnExit);
        QCOMPARE(dialog.CanId(), number);
    }

    void scaleFileRoundTrip() {
        TFakeDialogs& dialogs = services.FreshDialogs();
        QTemporaryDir dir;
        const QString path = dir.filePath("motor.qvm");
        TAnalogInstrumentForm window(services);
        window.LoadState({"Name=Motor", "NachrichtenID=1280", "Einheit=U/min", "Term=d0 * 40",
                          "WidgetColor=1193046", "SizeType=2", "MinWert=-10", "MaxWert=8000",
                          "IndMinimum=1000", "IndMaximum=6000", "EnableMaxRange=1",
                          "MaxRangeColor=2147483663"});
        TAnalogKonfigForm saving(services, window.ClassName(), &window);
        window.FillDialog(saving);
        QCOMPARE(saving.ColorEdit->Color(), TColor(1193046)); // unlisted colour kept
        dialogs.SaveAnswers = {path};
        saving.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests[0].Title, QStringLiteral("Instrumenten-Einstellungen speichern"));
        QCOMPARE(dialogs.SaveRequests[0].FileName, QStringLiteral("Motor.qvm"));
        QCOMPARE(dialogs.SaveRequests[0].DefaultSuffix, QStringLiteral("qvm"));
        QCOMPARE(TIniFile(path).ReadString("Allgemein", "Typ", ""), QStringLiteral("TAnalogInstrumentForm"));

        TAnalogInstrumentForm other(services);
        TAnalogKonfigForm loading(services, other.ClassName(), &other);
        other.FillDialog(loading);
        dialogs.OpenAnswers = {path};
        loading.LadenBtnClick();
        QCOMPARE(dialogs.OpenRequests[0].Title, QStringLiteral("Instrumenten-Einstellungen laden"));
        QCOMPARE(loading.InstrumentDateiName, QStringLiteral("Motor"));
        loading.LadenBtnClick(); // cancelled: the open dialog offered the name it held
        QCOMPARE(dialogs.OpenRequests[1].FileName, path);
        QCOMPARE(loading.CANIDEdit->text(), QStringLiteral("$500"));
        other.TakeBack(loading);
        QCOMPARE(Saved(other), Saved(window));

        // A failed save reports the INI layer's message.
        dialogs.SaveAnswers = {dir.filePath("missing/x.qvm")};
        loading.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests[1].FileName, QStringLiteral("Motor"));
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY(
            dialogs.Errors[0].endsWith("konnte nicht geschrieben werden: Datei oder Ordner nicht vorhanden"));
    }

    // A value display saved over a scale file keeps the scale keys; loading
    // it back clamps PrecDigits as the spin edit does.
    void valueFileOverScaleFile() {
        TFakeDialogs& dialogs = services.FreshDialogs();
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.qvm");
        {
            TIniFile file(path);
            TScaleInstrumentSettings scale;
            scale.MaxSkala = 4321;
            WriteScaleInstrumentSettings(file, scale);
            file.WriteInteger("Instrument", "PrecDigits", 7);
            QVERIFY(file.UpdateFile());
        }
        TWerteKonfigForm dialog(services, "TWertAnzeigeForm", nullptr);
        dialogs.OpenAnswers = {path};
        dialog.LadenBtnClick();
        QCOMPARE(dialog.PrecDigitEdit->value(), 3);
        QCOMPARE(dialog.NameEdit->text(), path); // no Name: the file's path
        QCOMPARE(dialog.BerechnungsTermEdit->text(), QStringLiteral("d0"));
        dialogs.SaveAnswers = {path};
        dialog.SpeichernBtnClick();
        const TIniFile file(path);
        QCOMPARE(file.ReadInteger("Instrument", "MaxSkala", 0), 4321);
        QCOMPARE(file.ReadInteger("Instrument", "PrecDigits", 0), 3);
        QCOMPARE(file.ReadString("Allgemein", "Typ", ""), QStringLiteral("TWertAnzeigeForm"));
    }

    void applyInstrumentFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.qvm");
        {
            TIniFile file(path);
            WriteInstrumentGeneral(file, {"TOszillogrammForm", "Trace", 0x1234, "d1"});
            TScaleInstrumentSettings scale;
            scale.MinSkala = -50;
            scale.MaxSkala = 50;
            scale.WidgetSize = 2;
            WriteScaleInstrumentSettings(file, scale);
            QVERIFY(file.UpdateFile());
        }
        const TIniFile file(path);
        TOszillogrammForm osz(services);
        osz.ApplyInstrumentFile(file);
        // The identifier as the dialog would hand it back: $234 under the standard format.
        QCOMPARE(Saved(osz),
                 QStringList({"Name=Trace", "NachrichtenID=564", "Term=d1", "MinWert=-50", "MaxWert=50"}));
        TAnalogInstrumentForm analog(services);
        analog.ApplyInstrumentFile(file);
        QCOMPARE(analog.SizeType(), 2);
        QCOMPARE(analog.ClientSize(), QSize(400, 400));
        QCOMPARE(analog.Gauge->Caption(), QStringLiteral("Einheit"));
        TWertAnzeigeForm wert(services);
        wert.ApplyInstrumentFile(file);
        QCOMPARE(wert.SizeType(), 2);
        QCOMPARE(wert.Caption(), QStringLiteral("Trace"));
    }

    // Instruments close only through "Löschen": the title bar shows the
    // system-menu button but no close button, and neither a click anywhere
    // on it, a double click on the system-menu button nor Ctrl+F4 or Ctrl+W
    // closes them. The oscillogram keeps the usual buttons.
    void titleBarCannotClose() {
        QMdiArea area;
        area.resize(900, 700);
        auto* analog = new TAnalogInstrumentForm(services);
        auto* wert = new TWertAnzeigeForm(services);
        auto* bits = new TBitIndikatorForm(services);
        auto* osz = new TOszillogrammForm(services);
        for (QMdiSubWindow* window : std::initializer_list<QMdiSubWindow*>{analog, wert, bits, osz})
            area.addSubWindow(window);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        QVERIFY(!(analog->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(bits->windowFlags() & Qt::WindowMinimizeButtonHint));
        for (TEmpfangPrototypForm* window :
             std::initializer_list<TEmpfangPrototypForm*>{bits, analog, wert}) {
            QPointer<QMdiSubWindow> guard(window);
            QVERIFY(window->windowFlags() & Qt::WindowSystemMenuHint);
            const int frame =
                window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
            const int title = window->widget()->y();
            for (int x = window->width() / 2; x < window->width() - frame; x += 3) {
                QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(x, title / 2));
                QCoreApplication::processEvents();
                QVERIFY2(guard && guard->isVisible(),
                         qPrintable(QString("closed by a click at x %1").arg(x)));
                window->showNormal(); // after the minimise or maximise button
            }
            const QPoint menuButton(frame + title / 2, title / 2);
            QTest::mouseMove(window, menuButton);
            QTest::mouseDClick(window, Qt::LeftButton, {}, menuButton);
            area.setActiveSubWindow(window);
            for (const QKeyCombination key : {Qt::CTRL | Qt::Key_F4, Qt::CTRL | Qt::Key_W}) {
                QTest::keyClick(window, key.key(), key.keyboardModifiers());
                QTest::keyClick(window->widget(), key.key(), key.keyboardModifiers());
            }
            QCoreApplication::processEvents();
            QVERIFY(guard && guard->isVisible());
            QVERIFY(window->systemMenu());
            for (QAction* entry : window->systemMenu()->actions())
                QVERIFY2(entry->shortcuts().isEmpty(), qPrintable(entry->text()));
        }
        for (QMdiSubWindow* window : std::initializer_list<QMdiSubWindow*>{analog, wert, osz}) {
            window->resize(50, 50); // as a restore with a smaller saved size would
            QCoreApplication::processEvents();
            QVERIFY(window->rect().contains(window->widget()->geometry())); // the client area is never cut
        }
        const size_t entries = services.Entries.size();
        QPointer<QMdiSubWindow> guard(analog);
        analog->DestroyBtn->trigger();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(services.Entries.size(), entries - 1);
    }

    // Maximised, an oscillogram or a bit indicator fills the area with its
    // client at the top left and nothing of the windows behind showing
    // through; restored, it fits its client again.
    void maximiseFillsTheArea_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("oscillogram") << "TOszillogrammForm";
        QTest::newRow("bit indicator") << "TBitIndikatorForm";
    }
    void maximiseFillsTheArea() {
        QFETCH(QString, kind);
        QMdiArea area;
        area.resize(800, 600);
        auto* behind = new QWidget;
        behind->setAutoFillBackground(true);
        QPalette red = behind->palette();
        red.setColor(QPalette::Window, Qt::red);
        behind->setPalette(red);
        area.addSubWindow(behind)->setGeometry(0, 0, 800, 600);
        TEmpfangPrototypForm* window = nullptr;
        if (kind == "TOszillogrammForm")
            window = new TOszillogrammForm(services);
        else
            window = new TBitIndikatorForm(services);
        area.addSubWindow(window);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        const QSize normal = window->size();
        QCOMPARE(normal, window->sizeHint());

        window->showMaximized();
        QCoreApplication::processEvents();
        QCOMPARE(window->geometry(), area.viewport()->rect());
        QVERIFY(window->widget()->y() <= window->height() / 4); // at the top, not centred
        const QImage shot = area.viewport()->grab().toImage();
        for (const QPoint p : {QPoint(790, 590), QPoint(790, 300), QPoint(400, 590)})
            QVERIFY2(shot.pixelColor(p) != QColor(Qt::red),
                     qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())));

        window->showNormal();
        QTRY_COMPARE(window->size(), normal);
        QCOMPARE(window->maximumSize(), normal); // fixed border again
    }
};

QTEST_MAIN(TestInstrumentWindows)
#include "tst_instrument_windows.moc"
