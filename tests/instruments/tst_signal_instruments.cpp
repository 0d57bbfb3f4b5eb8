// Instruments bound to database signals: decoding through the binding, the
// configuration dialogs' signal choice, the new keys in state lines and
// instrument files, old files without them, and the missing-signal report.

#include "../support/FakeServices.h"
#include "../support/Records.h"
#include "../support/SignalFixtures.h"

#include "app/core/IniFile.h"
#include "displays/A3nalogGauge.h"
#include "displays/CaptionLed.h"
#include "displays/LEDDisplay.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/AnalogKonfig.h"
#include "instruments/BitIndikator.h"
#include "instruments/BitIndikatorKonfig.h"
#include "instruments/LinesLabel.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"
#include "instruments/WerteKonfig.h"
#include "instruments/core/InstrumentFile.h"
#include "instruments/core/SignalBinding.h"
#include "signals/SignalPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

void Receive(TEmpfangPrototypForm& window, TNachricht msg) {
    bool owned = true;
    window.ReceiveMessage(&msg, owned);
}

QStringList Saved(TEmpfangPrototypForm& window) {
    QStringList lines;
    window.SaveState(lines);
    return lines;
}

// Digits of the display, ' ' for a dark cell, '.' after a cell with point.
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

// Answers the signal picker with the one signal the filter leaves.
std::function<int(QDialog&)> PickerChooses(const QString& filter) {
    return [filter](QDialog& dialog) {
        auto* picker = qobject_cast<TSignalPicker*>(&dialog);
        if (!picker)
            return int(QDialog::Rejected);
        picker->SetFilter(filter);
        if (picker->ShownCount() != 1)
            return int(QDialog::Rejected);
        picker->SelectShown(0);
        return int(QDialog::Accepted);
    };
}

} // namespace

class TestSignalInstruments : public QObject {
    Q_OBJECT

    TFakeMainServices services;

private slots:
    // Numbers as the application shows them in German.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void init() {
        services.FreshDialogs();
        services.ProtocolLines.clear();
        services.DatabaseSet.Clear();
        LoadDbc(services.DatabaseSet, MotorDbc, QStringLiteral("motor.dbc"));
    }

    // The value display's dialog takes the signal from the picker; the
    // window then shows the physical value with the factor's decimals, and
    // the value-table text where the value has one.
    void valueDisplayThroughThePicker() {
        TWertAnzeigeForm window(services);
        // The configuration dialog runs first, the picker inside it.
        int runs = 0;
        services.FakeDialogs.Answer = [&runs](QDialog& dialog) {
            if (++runs == 1) {
                static_cast<TWerteKonfigForm&>(dialog).SignalBtn->click();
                return int(QDialog::Accepted);
            }
            return PickerChooses(QStringLiteral("Temp"))(dialog);
        };
        window.ConfigBtnClick();
        QCOMPARE(runs, 2);
        QCOMPARE(window.SignalName(), QStringLiteral("Motor.Temp"));
        QCOMPARE(window.Caption(), QStringLiteral("Temp"));
        QCOMPARE(window.Einheit(), QStringLiteral("degC"));
        QCOMPARE(window.NachrichtenID(), 0x123u);
        QCOMPARE(window.LEDDisplay->FractionDigits(), 2);

        Receive(window, Message(0x123, {51, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(window.LEDDisplay->Value(), 12.75);
        QCOMPARE(CellText(*window.LEDDisplay), QStringLiteral("  12.75"));
        // The term is not evaluated: the default term would give 13056.
        Receive(window, Message(0x123, {4, 0}));
        QCOMPARE(window.LEDDisplay->Value(), 1.0);
        QVERIFY(services.FakeDialogs.Errors.isEmpty());

        // Bound to Gang: the value-table text stands in for the unit.
        TWerteKonfigForm dialog(services, window.ClassName(), &window);
        window.FillDialog(dialog);
        const TSignalRef gang = services.DatabaseSet.FindSignal(QStringLiteral("Motor.Gang"));
        dialog.ApplySignalDefaults(SignalDefaultsOf(*gang.Message, gang.Signal));
        QCOMPARE(dialog.PrecDigitEdit->value(), 0);
        window.TakeBack(dialog);
        Receive(window, Message(0x123, {0, 0x01}));
        QCOMPARE(window.LEDDisplay->Value(), 1.0);
        QCOMPARE(window.EinheitLabel->text(), QStringLiteral("Erster"));
        Receive(window, Message(0x123, {0, 0x05}));
        QCOMPARE(window.EinheitLabel->text(), QString()); // no text for 5: the (empty) unit
        Receive(window, Message(0x123, {0, 0x0F}));
        QCOMPARE(window.EinheitLabel->text(), QStringLiteral("Fehler"));
        // The window was sized for the widest text once.
        QVERIFY(window.EinheitLabel->width() >= window.EinheitLabel->sizeHint().width());
    }

    // While bound to a signal of the loaded databases the dialog previews
    // the signal's physical value from its message's last frame and greys
    // the term, which it keeps and does not check on OK; a signal the
    // databases lack leaves the term in charge. A gauge takes a round scale.
    void dialogWhileASignalDecides() {
        services.LastFrames[0x123] = Message(0x123, {51, 0x01, 0, 0, 0, 0, 0, 0});
        services.LastFrames[0x300] = Message(0x300, {2, 0x10, 0x27}, 0, MsgFlagExtended);
        TAnalogInstrumentForm window(services);
        TAnalogKonfigForm dialog(services, window.ClassName(), &window);
        window.FillDialog(dialog);
        dialog.BerechnungsTermEdit->setText(QStringLiteral("(d0 << 8) + d1"));
        QCOMPARE(dialog.TermVorschauLabel->text(),
                 QStringLiteral("Vorschau: noch keine Nachricht mit dieser ID empfangen"));
        auto bind = [&](const char* name) {
            const TSignalRef ref = services.DatabaseSet.FindSignal(QString::fromLatin1(name));
            dialog.ApplySignalDefaults(SignalDefaultsOf(*ref.Message, ref.Signal));
        };
        bind("Motor.Temp");
        QVERIFY(dialog.SignalDecides());
        QVERIFY(!dialog.BerechnungsTermEdit->isEnabled());
        QCOMPARE(dialog.BerechnungsTermEdit->text(), QStringLiteral("(d0 << 8) + d1"));
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 12,75 degC"));
        QCOMPARE(dialog.MinSkalaSpin->value(), 0);
        QCOMPARE(dialog.MaxSkalaSpin->value(), 70);
        QCOMPARE(dialog.SkalaTeilungSpin->value(), 7);
        bind("Motor.Gang");
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): Erster (1)"));
        // The last frame of the multiplexed message selects the other signal.
        bind("Mux.Druck");
        QCOMPARE(dialog.TermVorschauLabel->text(),
                 QStringLiteral("Vorschau: die letzte Nachricht dieser ID trägt das Signal nicht"));
        bind("Mux.Strom");
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 100,00 A"));

        // A term OK would refuse is no obstacle while the signal decides.
        dialog.BerechnungsTermEdit->setText(QStringLiteral("1000/d0"));
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(services.FakeDialogs.Errors.isEmpty());
        // Let go, the term is the user's again, previewed and checked.
        dialog.setResult(QDialog::Rejected);
        dialog.SignalLoesenBtnClick();
        QVERIFY(dialog.BerechnungsTermEdit->isEnabled());
        QVERIFY(dialog.TermVorschauLabel->text().startsWith(QStringLiteral("Fehler")));
        dialog.OKBtnClick();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(services.FakeDialogs.Errors.size(), 1);
        // Bound to a signal no database has: the term decides.
        dialog.BerechnungsTermEdit->setText(QStringLiteral("(d0 << 8) + d1"));
        dialog.SetSignalName(QStringLiteral("Motor.Nichts"));
        QVERIFY(!dialog.SignalDecides());
        QVERIFY(dialog.BerechnungsTermEdit->isEnabled());
        // The term over the identifier's last frame ($300 since Strom): (2 << 8) + 0x10.
        QCOMPARE(dialog.TermVorschauLabel->text(), QStringLiteral("Vorschau (letzte Nachricht): 528"));
    }

    // "Signal lösen" returns to the term, which stayed as it was.
    void unbindReturnsToTheTerm() {
        TAnalogInstrumentForm window(services);
        window.LoadState({"NachrichtenID=291", "Term=d0 + 1000", "Signal=Motor.Temp"});
        QVERIFY(window.SignalActive());
        Receive(window, Message(0x123, {40}));
        QCOMPARE(window.Gauge->Position(), 10.0);

        TAnalogKonfigForm dialog(services, window.ClassName(), &window);
        window.FillDialog(dialog);
        QCOMPARE(dialog.SignalLabel->text(), QStringLiteral("Motor.Temp"));
        QVERIFY(dialog.SignalLoesenBtn->isEnabled());
        dialog.SignalLoesenBtn->click();
        QVERIFY(!dialog.SignalLoesenBtn->isEnabled());
        QCOMPARE(dialog.BerechnungsTermEdit->text(), QStringLiteral("d0 + 1000"));
        window.TakeBack(dialog);
        QVERIFY(window.SignalName().isEmpty());
        Receive(window, Message(0x123, {40}));
        QCOMPARE(window.Gauge->Position(), 1040.0);
        QVERIFY(!Saved(window).join('|').contains("Signal"));
    }

    // A multiplexed signal moves only with frames whose multiplexor selects
    // it, and only with its own frame format.
    void multiplexedSignal() {
        TAnalogInstrumentForm analog(services);
        TOszillogrammForm osz(services);
        osz.AktivChecker->setChecked(true);
        for (TEmpfangPrototypForm* w : std::initializer_list<TEmpfangPrototypForm*>{&analog, &osz})
            w->LoadState({"NachrichtenID=768", "Signal=Mux.Druck"});
        auto feed = [&](const TNachricht& m) {
            Receive(analog, m);
            Receive(osz, m);
        };
        feed(Message(0x300, {1, 0x10, 0x27}, 0, MsgFlagExtended)); // 10000 x 0.1
        QCOMPARE(analog.Gauge->Position(), 1000.0);
        feed(Message(0x300, {2, 0xFF, 0xFF}, 0, MsgFlagExtended)); // Strom's frame
        feed(Message(0x300, {1, 0x00, 0x00}));                     // standard 0x300
        feed(Message(0x300, {1, 0x00}, 0, MsgFlagExtended));       // too short for Druck
        feed(Message(0x300, {}, 0, MsgFlagExtended | MsgFlagRemote, 3));
        QCOMPARE(analog.Gauge->Position(), 1000.0);
        feed(Message(0x300, {1, 0x05, 0x00}, 0, MsgFlagExtended)); // 0.5 rounds to even
        QCOMPARE(analog.Gauge->Position(), 0.5);
        QCOMPARE(osz.Messwerte().Count(), size_t(2));
        QCOMPARE(osz.Messwerte()[0].Datenwert, 1000);
        QCOMPARE(osz.Messwerte()[1].Datenwert, 0);
    }

    // State lines: "Signal=" only while bound, and back; lines without it
    // leave a new window on its term.
    void stateLinesRoundTrip() {
        TWertAnzeigeForm bound(services);
        bound.LoadState({"Name=T", "NachrichtenID=291", "Signal=Motor.Temp", "PrecDigits=2"});
        const QStringList lines = Saved(bound);
        QCOMPARE(lines.last(), QStringLiteral("Signal=Motor.Temp"));
        QCOMPARE(lines.size(), 8);
        TWertAnzeigeForm copy(services);
        QVERIFY(copy.LoadState(lines));
        QCOMPARE(Saved(copy), lines);
        QVERIFY(copy.SignalActive());

        TWertAnzeigeForm old(services);
        old.LoadState({"Name=T", "NachrichtenID=291", "Term=d0", "PrecDigits=2"});
        QVERIFY(old.SignalName().isEmpty());
        Receive(old, Message(0x123, {51}));
        QCOMPARE(old.LEDDisplay->Value(), 51.0);
        QCOMPARE(Saved(old).size(), 7);
        QVERIFY(services.ProtocolLines.isEmpty());
    }

    // Instrument files: the dialog saves "Signal" in [Instrument] and loads
    // it back; saving an unbound instrument over the file removes it; a file
    // without the key opens on the term.
    void instrumentFileRoundTrip() {
        TFakeDialogs& dialogs = services.FakeDialogs;
        QTemporaryDir dir;
        const QString path = dir.filePath("druck.qvm");
        TAnalogInstrumentForm window(services);
        window.LoadState({"Name=Druck", "NachrichtenID=768", "Term=d0", "Signal=Mux.Druck"});
        TAnalogKonfigForm saving(services, window.ClassName(), &window);
        window.FillDialog(saving);
        dialogs.SaveAnswers = {path};
        saving.SpeichernBtnClick();
        QCOMPARE(TIniFile(path).ReadString("Instrument", "Signal", ""), QStringLiteral("Mux.Druck"));

        TAnalogInstrumentForm opened(services);
        opened.ApplyInstrumentFile(TIniFile(path));
        QCOMPARE(opened.SignalName(), QStringLiteral("Mux.Druck"));
        TAnalogKonfigForm loading(services, opened.ClassName(), &opened);
        dialogs.OpenAnswers = {path};
        loading.LadenBtnClick();
        QCOMPARE(loading.SignalName(), QStringLiteral("Mux.Druck"));

        loading.SignalLoesenBtnClick();
        dialogs.SaveAnswers = {path};
        loading.SpeichernBtnClick();
        const TIniFile unbound(path);
        QCOMPARE(unbound.ReadString("Instrument", "Signal", "none"), QStringLiteral("none"));
        QCOMPARE(unbound.ReadInteger("Allgemein", "CanID", 0), 768);

        // A value display file of before: the term decides, the dialog loads no binding.
        TWertAnzeigeForm wert(services);
        wert.LoadState({"Signal=Motor.Temp"});
        TWerteKonfigForm wertDialog(services, wert.ClassName(), &wert);
        wert.FillDialog(wertDialog);
        dialogs.OpenAnswers = {path};
        wertDialog.LadenBtnClick();
        QVERIFY(wertDialog.SignalName().isEmpty());
        TWertAnzeigeForm fromOld(services);
        fromOld.ApplyInstrumentFile(unbound);
        QVERIFY(fromOld.SignalName().isEmpty());
        Receive(fromOld, Message(768, {7}));
        QCOMPARE(fromOld.LEDDisplay->Value(), 7.0); // the file's term "d0"
    }

    // A signal not in the loaded databases is said once in the protocol
    // window, the term stands in; it resolves when a database brings it, and
    // is said again only after it went missing anew.
    void missingSignalSaidOnce() {
        TAnalogInstrumentForm window(services);
        window.LoadState({"Name=Zähler", "NachrichtenID=1024", "Term=d0", "Signal=Extra.Zaehler"});
        QCOMPARE(services.ProtocolLines,
                 QStringList{"Zähler: Signal \"Extra.Zaehler\" fehlt in den geladenen Datenbanken, "
                             "der Berechnungs-Term gilt."});
        Receive(window, Message(0x400, {3, 1}));
        QCOMPARE(window.Gauge->Position(), 3.0);
        window.DatabasesChanged();
        Receive(window, Message(0x400, {4, 1}));
        QCOMPARE(services.ProtocolLines.size(), 1);

        LoadDbc(services.DatabaseSet, ExtraDbc, QStringLiteral("extra.dbc"));
        window.DatabasesChanged();
        QVERIFY(window.SignalActive());
        Receive(window, Message(0x400, {4, 1}));
        QCOMPARE(window.Gauge->Position(), 260.0);
        QCOMPARE(services.ProtocolLines.size(), 1);

        // Removed without a notice: the next frame finds the set changed.
        QVERIFY(services.DatabaseSet.Remove(QStringLiteral("extra.dbc")));
        Receive(window, Message(0x400, {5, 1}));
        QCOMPARE(window.Gauge->Position(), 5.0);
        QCOMPARE(services.ProtocolLines.size(), 2);
    }

    // LEDs: one on a 1-bit signal, one on "Gang equals Fehler", one on its
    // bit of another identifier; kept in state lines and instrument files as
    // "Signal%u" beside the unchanged LED and Bit lines.
    void bitIndicatorSignals() {
        TBitIndikatorForm window(services);
        const QStringList lines{"Name=Anzeigen",          "NachrichtenID=512",
                                "LED0=Warnung;clRed;0;0", "LED1=Fehler;clYellow;0;0",
                                "LED2=Bit;clLime;0;1",    "Signal0=Motor.Warnung",
                                "Signal1=Motor.Gang=15"};
        QVERIFY(window.LoadState(lines));
        QVERIFY(window.LedSignalActive(0) && window.LedSignalActive(1) && !window.LedSignalActive(2));
        auto states = [&window] {
            QString s;
            for (TCaptionLed* led : window.LedAnzeigen())
                s += led->State() ? '1' : '0';
            return s;
        };
        Receive(window, Message(0x123, {0, 0x1F}));
        QCOMPARE(states(), QStringLiteral("110"));
        Receive(window, Message(0x200, {0xFF}));
        QCOMPARE(states(), QStringLiteral("111"));
        Receive(window, Message(0x123, {0, 0x01}));
        QCOMPARE(states(), QStringLiteral("001"));
        QCOMPARE(Saved(window), lines);

        // Through the dialog and an instrument file.
        QTemporaryDir dir;
        const QString path = dir.filePath("leds.qvm");
        TBitKonfigForm dialog(services, &window);
        dialog.LoadLedDefinitions(window.LedDefinitionen());
        services.FakeDialogs.SaveAnswers = {path};
        dialog.SpeichernBtnClick();
        const TIniFile file(path);
        QCOMPARE(file.ReadSectionValues("BitIndikator"),
                 QStringList({"Bit0=Warnung;clRed;0;0", "Signal0=Motor.Warnung", "Bit1=Fehler;clYellow;0;0",
                              "Signal1=Motor.Gang=15", "Bit2=Bit;clLime;0;1"}));
        TBitIndikatorForm opened(services);
        opened.ApplyInstrumentFile(file);
        QCOMPARE(Saved(opened).mid(2), lines.mid(2));
    }

    // Binding a LED in the dialog: a 1-bit signal as it is, a signal with a
    // value table to the entry chosen, any other refused.
    void bitDialogBindsLeds() {
        TBitKonfigForm dialog(services);
        dialog.HinzufuegenBtnClick();
        const TSignalRef warnung = services.DatabaseSet.FindSignal(QStringLiteral("Motor.Warnung"));
        const TSignalRef gang = services.DatabaseSet.FindSignal(QStringLiteral("Motor.Gang"));
        const TSignalRef temp = services.DatabaseSet.FindSignal(QStringLiteral("Motor.Temp"));
        QVERIFY(dialog.BindLed(0, *warnung.Message, warnung.Signal));
        services.FakeDialogs.Answer = [](QDialog& chooser) {
            auto* entries = chooser.findChild<QComboBox*>();
            if (!entries || entries->count() != 3 || entries->itemText(1) != QStringLiteral("1: Erster"))
                return int(QDialog::Rejected);
            entries->setCurrentIndex(1);
            return int(QDialog::Accepted);
        };
        QVERIFY(dialog.BindLed(1, *gang.Message, gang.Signal));
        QVERIFY(!dialog.BindLed(1, *temp.Message, temp.Signal));
        QCOMPARE(services.FakeDialogs.Errors.size(), 1);
        const TLedDefinitions& leds = dialog.LedDefinitionen();
        QCOMPARE(leds[0].Bezeichnung, QStringLiteral("Warnung"));
        QCOMPARE(LedSignalText(leds[0]), QStringLiteral("Motor.Warnung"));
        QCOMPARE(leds[1].Bezeichnung, QStringLiteral("Erster"));
        QCOMPARE(LedSignalText(leds[1]), QStringLiteral("Motor.Gang=1"));
        QCOMPARE(dialog.SignalLabel->text(), QStringLiteral("LED \"Erster\": Signal Motor.Gang = 1"));
        dialog.SignalLoesenBtnClick();
        QVERIFY(dialog.LedDefinitionen()[1].Signal.isEmpty());
        QCOMPARE(dialog.LedDefinitionen()[1].Bezeichnung, QStringLiteral("Erster"));
    }
};

QTEST_MAIN(TestSignalInstruments)
#include "tst_signal_instruments.moc"
