// The send list by signal, with the fake main-window services: a row added
// for a database message, edited in the signal editor (multiplexing, limits,
// a counter), opened by a double click on its identifier, and the counter
// counting on the send thread.
#include "signals/SignalPicker.h"
#include "signals/core/DbcReader.h"
#include "tests/support/FakeServices.h"
#include "traffic/SendGrid.h"
#include "traffic/Senden.h"
#include "traffic/SignalEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

namespace {
// Ctrl is multiplexed: Mode selects whether byte 1 onwards holds Speed (m1) or Temp (m2), so the
// two share bits and only one is valid at a time. Alive starts at bit 63 in Motorola order and so
// fills the upper four bits of byte 7. Ext's identifier 2147484672 is 0x80000400: bit 31 marks an
// extended frame, leaving 0x400. In Body64, bit 320 is the start of byte 40, and Seq fills byte
// 60.
const char* const Dbc = R"(VERSION ""
BS_:
BU_: ECU
BO_ 291 Ctrl: 8 ECU
 SG_ Mode M : 0|4@1+ (1,0) [0|15] "" ECU
 SG_ Speed m1 : 8|12@1+ (0.1,0) [0|500] "km/h" ECU
 SG_ Temp m2 : 8|8@1- (1,-40) [-40|100] "degC" ECU
 SG_ Alive : 63|4@0+ (1,0) [0|15] "" ECU
BO_ 292 Other: 1 ECU
 SG_ Flag : 0|1@1+ (1,0) [0|1] "" ECU
BO_ 2147484672 Ext: 1 ECU
 SG_ Level : 0|8@1+ (1,0) [0|255] "" ECU
BO_ 1536 Body64: 64 ECU
 SG_ Rpm : 320|16@1+ (0.25,0) [0|16383.75] "rpm" ECU
 SG_ Seq : 487|8@0+ (1,0) [0|255] "" ECU
BA_DEF_ SG_ "GenSigStartValue" INT 0 100000;
BA_DEF_ BO_ "GenMsgCycleTime" INT 0 10000;
BA_ "GenMsgCycleTime" BO_ 291 20;
BA_ "GenSigStartValue" SG_ 291 Mode 1;
BA_ "GenSigStartValue" SG_ 291 Speed 500;
VAL_ 291 Mode 1 "Fahrt" 2 "Stand" 3 "Aus" ;
)";

// Covers the first 8 bytes only, so it is no full comparison for a 64-byte row.
QByteArray Hex(const uint8_t* data) {
    return QByteArray(reinterpret_cast<const char*>(data), 8).toHex();
}
} // namespace

// Each test builds its own TSendenForm on fresh fake services. The form's dialogs end up in the
// Answer callback, which gets the dialog, works its controls as a user would and returns the
// result code; what it notes in captured locals is checked after the form's call returns.
class TstSendBySignal : public QObject {
    Q_OBJECT
private slots:
    // The expected limit text "409,5 km/h" needs the decimal comma, so the locale must be set
    // before a form or editor is made.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    } // as the application

    // Runs before each test, so no row, setting or recorded frame carries over. If the database
    // does not parse, the QVERIFY fails here and Qt Test skips the test function.
    void init() {
        FServices = std::make_unique<TFakeMainServices>();
        TDbcReadResult r = ReadDbc(QByteArrayView(Dbc), QStringLiteral("ctrl.dbc"));
        QVERIFY(r.Database && !r.HasErrors());
        std::vector<TDiagnostic> clashes;
        FServices->DatabaseSet.Add(r.Database, clashes);
    }
    // The form is a local of the test function and is gone by now, so it never outlives the
    // services it was given.
    void cleanup() { FServices.reset(); }

    // Goes through the picker five times: into the blank row, appended, cancelled, and an extended
    // message under the standard and then the extended identifier format.
    void addsARowForAMessage() {
        TSendenForm form(*FServices);
        QVERIFY(form.NachrichtAusDatenbankAction()->isEnabled());
        QVERIFY(!form.SignaleBearbeitenAction()->isEnabled()); // identifier 0 is no message
        TFakeDialogs& dialogs = FServices->FreshDialogs();
        int shown = -1;
        dialogs.Answer = [&](QDialog& d) {
            auto* picker = qobject_cast<TSignalPicker*>(&d);
            if (!picker)
                return int(QDialog::Rejected);
            // The filter leaves Ctrl alone in the list, so accepting without selecting a row by
            // hand takes that message.
            picker->SetFilter(QStringLiteral("ctrl"));
            shown = picker->ShownCount();
            return int(QDialog::Accepted);
        };
        form.NachrichtAusDatenbank();
        QCOMPARE(shown, 1);                           // one row per message, not per signal
        QCOMPARE(form.Rows().size(), std::size_t(1)); // the blank row became the message's
        const TSendeNachricht& row = form.Rows()[0];
        QCOMPARE(row.Id, 291u);
        QCOMPARE(int(row.Dlc), 8);
        QCOMPARE(row.Interval, 20u);
        // Built from the start values, which are raw: Mode 1 gives byte 0 = 01, and Speed 500 =
        // 0x1F4 gives F4 in byte 1 and 1 in the low half of byte 2. Temp is not selected by Mode 1
        // and adds nothing.
        QCOMPARE(Hex(row.Data), QByteArray("01f4010000000000"));
        QVERIFY(form.SignaleBearbeitenAction()->isEnabled());
        QVERIFY(dialogs.Infos.isEmpty());

        form.NachrichtAusDatenbank(); // a second one is appended
        QCOMPARE(form.Rows().size(), std::size_t(2));

        dialogs.Answer = nullptr; // cancelled
        form.NachrichtAusDatenbank();
        QCOMPARE(form.Rows().size(), std::size_t(2));

        // An extended message while the list sends standard frames: said so.
        dialogs.Answer = [](QDialog& d) {
            qobject_cast<TSignalPicker*>(&d)->SetFilter(QStringLiteral("ext"));
            return int(QDialog::Accepted);
        };
        form.NachrichtAusDatenbank();
        // The row is added in spite of the notice, with the bare identifier and without bit 31.
        QCOMPARE(form.Rows().size(), std::size_t(3));
        QCOMPARE(form.Rows()[2].Id, 0x400u);
        QCOMPARE(dialogs.Infos.size(), 1);
        QVERIFY(dialogs.Infos[0].contains(QStringLiteral("Erweiterte ID")));
        FServices->Settings.SetIdFormat(TIdFormat::Extended);
        form.NachrichtAusDatenbank();
        // Still one notice: with the extended format set, the same message is added without a
        // further one.
        QCOMPARE(dialogs.Infos.size(), 1);
    }

    void editsBySignal() {
        TSendenForm form(*FServices);
        form.Rows()[0].Id = 291;
        form.Rows()[0].Dlc = 8;
        // Byte 7 holds 5 in its lower half, which belongs to no signal, so a careless write of
        // Alive would show.
        const uint8_t start[8] = {0x01, 0xF4, 0x01, 0, 0, 0, 0, 0x05};
        std::memcpy(form.Rows()[0].Data, start, 8);
        TFakeDialogs& dialogs = FServices->FreshDialogs();

        form.SignaleBearbeiten(0); // cancelled: nothing changes
        QCOMPARE(Hex(form.Rows()[0].Data), Hex(start));

        QString limitedSpeed, limitedAfterSwitch;
        // Each flag starts as the opposite of what is expected, so the test fails if the callback
        // never runs.
        bool speedFirst = false, tempFirst = true, tempAfter = false, speedAfter = true;
        dialogs.Answer = [&](QDialog& d) {
            auto* editor = qobject_cast<TSignalEditor*>(&d);
            if (!editor)
                return int(QDialog::Rejected);
            speedFirst = editor->IsShown(QStringLiteral("Speed"));
            tempFirst = editor->IsShown(QStringLiteral("Temp"));
            // The database allows Speed up to 500, but 12 bits end at raw 4095, which is 409.5
            // km/h; the editor has to name that limit.
            editor->SpinBox(QStringLiteral("Speed"))->setValue(450); // 4500 does not fit 12 bits
            limitedSpeed = editor->LimitText();
            QComboBox* mode = editor->ComboBox(QStringLiteral("Mode"));
            mode->setCurrentIndex(mode->findText(QStringLiteral("Stand")));
            tempAfter = editor->IsShown(QStringLiteral("Temp"));
            speedAfter = editor->IsShown(QStringLiteral("Speed"));
            limitedAfterSwitch = editor->LimitText(); // Speed is no longer written
            // With the offset of -40, -41 degC is raw -1, the byte FF; this checks the sign as
            // well.
            editor->SpinBox(QStringLiteral("Temp"))->setValue(-41);
            editor->CounterBox(QStringLiteral("Alive"))->setChecked(true);
            return int(QDialog::Accepted);
        };
        form.SignaleBearbeiten(0);
        QVERIFY(speedFirst && !tempFirst);
        QVERIFY2(limitedSpeed.contains(QStringLiteral("Speed: 409,5 km/h")), qPrintable(limitedSpeed));
        QVERIFY(tempAfter && !speedAfter);
        QVERIFY(limitedAfterSwitch.isEmpty());
        // Mode 2, Temp raw -1; Speed's upper bits in byte 2 and the rest of byte 7 stay.
        QCOMPARE(Hex(form.Rows()[0].Data), QByteArray("02ff010000000005"));
        const std::vector<TCounterField> counters = form.CountersOfRow(0);
        QCOMPARE(counters.size(), std::size_t(1));
        // For a Motorola signal the start bit is the most significant one, so 63 with length 4
        // means bits 63 down to 60.
        QCOMPARE(int(counters[0].StartBit), 63);
        QCOMPARE(int(counters[0].Length), 4);
        QVERIFY(counters[0].BigEndian);

        // The mark shows again in the editor and goes when unticked.
        bool markShown = false;
        dialogs.Answer = [&](QDialog& d) {
            auto* editor = qobject_cast<TSignalEditor*>(&d);
            markShown = editor->CounterBox(QStringLiteral("Alive"))->isChecked();
            editor->CounterBox(QStringLiteral("Alive"))->setChecked(false);
            return int(QDialog::Accepted);
        };
        form.SignaleBearbeiten(0);
        QVERIFY(markShown);
        QVERIFY(form.CountersOfRow(0).empty());
        QCOMPARE(Hex(form.Rows()[0].Data), QByteArray("02ff010000000005")); // nothing edited, nothing moved
    }

    // A double click on a known identifier opens the signal editor; on an
    // unknown one the cell's own editor.
    void doubleClickOnTheIdentifier() {
        // Row 0 has an identifier the database knows, row 1 has none. The form must be shown
        // first, as the clicks go to cell positions on the laid-out grid.
        TSendenForm form(*FServices);
        form.Rows()[0].Id = 291;
        form.HinzufuegenBtnClick(); // identifier 0
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TFakeDialogs& dialogs = FServices->FreshDialogs();
        TSendGrid* grid = form.Grid();
        // A plain click goes before the double click, as with a real mouse. Both go to the
        // viewport, whose coordinates visualRect uses.
        auto doubleClick = [grid](int row) {
            const QPoint at = grid->visualRect(grid->model()->index(row, SendColId)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        };
        doubleClick(1);
        QCOMPARE(dialogs.DialogsRun, 0);
        // The line edit inside the viewport is the cell's own editor; no dialog has run up to
        // here.
        QVERIFY(grid->viewport()->findChild<QLineEdit*>());
        doubleClick(0);
        QCOMPARE(dialogs.DialogsRun, 1);
    }

    // Each automatic send counts the marked signal up by one, wrapping at
    // its four bits; the other bytes stay.
    void counterCountsOnTheSendThread() {
        TSendenForm form(*FServices);
        TSendeNachricht& row = form.Rows()[0];
        row.Id = 291;
        row.Dlc = 8;
        row.Interval = 1;
        // Byte 7 = D5 puts the counter at 13, close to its wrap, with 5 in the bits beside it.
        const uint8_t start[8] = {0x01, 0xF4, 0x01, 0, 0, 0, 0, 0xD5};
        std::memcpy(row.Data, start, 8);
        FServices->FreshDialogs().Answer = [](QDialog& d) {
            qobject_cast<TSignalEditor*>(&d)->CounterBox(QStringLiteral("Alive"))->setChecked(true);
            return int(QDialog::Accepted);
        };
        form.SignaleBearbeiten(0);
        ToggleAuto(form.Rows()[0]);
        // Switched on last, when the counter mark and the row's Auto are set, so that the very
        // first frame is already a counted one.
        form.GeneralChecker()->setChecked(true);
        // Forty frames take the four-bit counter through its wrap more than once, at frames 3, 19
        // and 35.
        QTRY_VERIFY_WITH_TIMEOUT(FServices->Port.Frames().size() >= 40, 10000);
        form.GeneralChecker()->setChecked(false);
        const std::vector<TCanFrame> frames = FServices->Port.Frames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The first frame carries the row's own value and counting starts after it: 13, 14,
            // 15, 0, 1 and so on.
            QCOMPARE(int(frames[i].Data[7] >> 4), int((0xD + i) % 16));
            QCOMPARE(int(frames[i].Data[7] & 0x0F), 5);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(frames[i].Data), 7).toHex(),
                     QByteArray("01f40100000000"));
        }
        QCOMPARE(Hex(form.Rows()[0].Data), Hex(start)); // the grid keeps the row's own bytes
    }

    // A 64-byte message is a CAN FD row; its signals beyond byte 8 are
    // edited, and a counter at byte 60 counts in every 64-byte frame sent.
    void fdMessageBySignal() {
        TSendenForm form(*FServices);
        TFakeDialogs& dialogs = FServices->FreshDialogs();
        dialogs.Answer = [](QDialog& d) {
            qobject_cast<TSignalPicker*>(&d)->SetFilter(QStringLiteral("body64"));
            return int(QDialog::Accepted);
        };
        form.NachrichtAusDatenbank();
        QCOMPARE(form.Rows().size(), std::size_t(1));
        QVERIFY(form.Rows()[0].Fd());
        QCOMPARE(RowBytes(form.Rows()[0]), 64);
        // No signal covers byte 63, so its value must survive both the edit and the counting.
        form.Rows()[0].Data[63] = 0x77;
        bool seqCounts = false;
        dialogs.Answer = [&](QDialog& d) {
            auto* editor = qobject_cast<TSignalEditor*>(&d);
            editor->SpinBox(QStringLiteral("Rpm"))->setValue(1000); // raw 4000
            // Noted before ticking, because setChecked also works on a disabled box and would hide
            // a counter that the editor does not offer.
            seqCounts = editor->CounterBox(QStringLiteral("Seq"))->isEnabled();
            editor->CounterBox(QStringLiteral("Seq"))->setChecked(true);
            return int(QDialog::Accepted);
        };
        form.SignaleBearbeiten(0);
        QVERIFY(seqCounts);
        // 1000 rpm at factor 0.25 is raw 4000 = 0x0FA0, stored low byte first in bytes 40 and 41.
        QCOMPARE(int(form.Rows()[0].Data[40]), 0xA0);
        QCOMPARE(int(form.Rows()[0].Data[41]), 0x0F);
        QCOMPARE(int(form.Rows()[0].Data[63]), 0x77);
        form.Rows()[0].Interval = 1;
        ToggleAuto(form.Rows()[0]);
        form.GeneralChecker()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(FServices->Port.Frames().size() >= 10, 10000);
        form.GeneralChecker()->setChecked(false);
        const std::vector<TCanFrame> frames = FServices->Port.Frames();
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QCOMPARE(int(frames[i].Length), 64);
            QVERIFY(frames[i].Fd());
            // Seq has no start value and begins at 0, so the frame's index is its expected count,
            // modulo 256 for a long run.
            QCOMPARE(int(frames[i].Data[60]), int(i % 256));
            QCOMPARE(int(frames[i].Data[41]), 0x0F);
            QCOMPARE(int(frames[i].Data[63]), 0x77);
        }
    }

private:
    std::unique_ptr<TFakeMainServices> FServices;
};

// Supplies the QApplication that the widgets need and runs the private slots, with init and
// cleanup around each test.
QTEST_MAIN(TstSendBySignal)
#include "tst_send_by_signal.moc"
