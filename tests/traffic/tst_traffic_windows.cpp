// Receive list and send list windows with the fake main-window services.
#include "displays/CellTextPainter.h"
#include "displays/RepaintThrottle.h"
#include "filters/FilterBar.h"
#include "filters/FilterEdit.h"
#include "logfiles/core/LogFile.h"
#include "signals/core/DbcReader.h"
#include "tests/support/FakeServices.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/Records.h"
#include "tests/support/SmallDbc.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/SendGrid.h"
#include "traffic/Senden.h"
#include "traffic/SignalPane.h"
#include "traffic/core/TimerThread.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Drives the receive list and send list windows as a user, the bus and the dialogs would, with a
// fake in place of the main window's services. Most tests set up the fake first, build a window on
// it, feed messages or mouse and key events, and then check cell texts, pixels, saved files and
// what the fake recorded. The fake is declared before the window so that it outlives it. Message
// times are numbers chosen by the test, so intervals and silences come out exactly, while repaints
// depend on the event loop; tests therefore poll with the QTRY macros or call the refresh handler
// directly.
void Receive(TEmpfangForm& form, uint32_t id, uint32_t timeMs, uint8_t dlc = 0,
             std::initializer_list<uint8_t> data = {}, uint8_t flags = 0) {
    TNachricht m = Message(id, data, timeMs, flags, dlc);
    bool owned = true;
    form.ReceiveMessage(&m, owned);
    QVERIFY(owned); // the window keeps its own copy
}

// The rectangle is in viewport coordinates, so mouse events made from this point have to go to the
// viewport, not to the grid itself.
QPoint CellCenter(TSendGrid* grid, int row, int column) {
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// Press and release land on the same cell, which is what the send grid needs before a cell acts.
// Row comes before column here, as in the Qt model.
void Click(TSendGrid* grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(grid, row, column));
}
} // namespace

// QTest runs the private slots in the order they are declared, with initTestCase before them. A
// slot ending in _data supplies the rows for the test of the same name, which then runs once per
// row. The tests share no members, so each can be run alone by its name.
class TstTrafficWindows : public QObject {
    Q_OBJECT
private slots:
    // Numbers as the application shows them in German.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // At their minimum sizes both lists still show every caption of their
    // head rows whole, and never go below their design minimum.
    void minimumSizesFitTheCaptions() {
        TFakeMainServices services;
        TEmpfangForm receive(services);
        TSendenForm send(services);
        // The second value of each pair is the design minimum, the floor that must hold even if
        // the captions would fit into less.
        const std::pair<QMdiSubWindow*, QSize> windows[] = {{&receive, QSize(476, 160)},
                                                            {&send, QSize(570, 160)}};
        for (const auto& [window, designMinimum] : windows) {
            QVERIFY(window->minimumWidth() >= designMinimum.width());
            QVERIFY(window->minimumHeight() >= designMinimum.height());
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // Activating the layout and processing events makes the new size reach the buttons.
            // Without these steps the checks below would measure the geometry from before the
            // resize.
            window->resize(window->minimumSize());
            window->widget()->layout()->activate();
            QCoreApplication::processEvents();
            // QAbstractButton takes in push buttons, check boxes and radio buttons alike, at any
            // depth below the content widget. The count check after it keeps the loop from passing
            // because it found nothing.
            const QList<QAbstractButton*> buttons = window->widget()->findChildren<QAbstractButton*>();
            QVERIFY(buttons.size() >= 4);
            for (QAbstractButton* b : buttons) {
                // A button narrower than its minimum size hint would cut its caption.
                QVERIFY2(b->width() >= b->minimumSizeHint().width(), qPrintable(b->text()));
                // The button may sit inside a nested panel, so its position is mapped to the
                // content widget before asking whether it lies wholly inside.
                const QRect inContent(b->mapTo(window->widget(), QPoint(0, 0)), b->size());
                QVERIFY2(window->widget()->rect().contains(inContent), qPrintable(b->text()));
            }
            window->hide();
        }
    }

    // In an MDI area a new list opens with every column whole, the longest
    // message name of the databases included; made wider, the name column
    // (without a database the last one) takes the room, so the columns fill
    // the list; narrower again, they are as they were.
    void defaultSizeShowsEveryColumn() {
        // A name of 39 characters, so that the name column has to widen for it.
        const QString longName = QStringLiteral("EBCMBrakePedalPositionWithAVeryLongName");
        const QByteArray dbc = "VERSION \"\"\n\nBU_: ECU\n\nBO_ 241 " + longName.toLatin1() +
                               ": 6 ECU\n SG_ Pedal : 0|8@1+ (1,0) [0|255] \"\" ECU\n";
        // Both cases run the same steps. With a database the name column exists and stretches;
        // without one it is hidden and the time column takes that part.
        for (bool database : {true, false}) {
            TFakeMainServices services;
            if (database) {
                const TDbcReadResult read = ReadDbc(QByteArrayView(dbc), QStringLiteral("long.dbc"));
                QVERIFY(read.Database);
                // The database goes into the set before the window is built, because the test is
                // about the width the window opens with.
                std::vector<TDiagnostic> diagnostics;
                services.DatabaseSet.Add(read.Database, diagnostics);
            }
            QMdiArea area;
            area.resize(1200, 900);
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
            // The MDI area takes ownership of the sub-window, hence the plain new. The area is
            // declared after the services, so it and the window are destroyed first at the end of
            // each round.
            auto* form = new TEmpfangForm(services);
            area.addSubWindow(form);
            form->show();
            QCoreApplication::processEvents();
            TRxGrid* grid = form->Grid();
            // Adds up the widths as displayed, stretching included, and skips hidden columns.
            // ColumnWidth, in contrast, gives the width a column was set to.
            auto shownTotal = [grid] {
                int total = 0;
                for (int c = 0; c < grid->ColumnCount(); ++c)
                    if (grid->ColumnVisible(c))
                        total += grid->ShownWidth(c);
                return total;
            };
            QVERIFY2(grid->viewport()->width() >= grid->ContentWidth(),
                     qPrintable(QString("%1 < %2").arg(grid->viewport()->width()).arg(grid->ContentWidth())));
            QVERIFY(!grid->horizontalScrollBar()->isVisible());
            // Must name the column that takes the spare room, as the checks below compare its
            // shown width with its set width.
            const int stretch = database ? int(TEmpfangForm::ColName) : int(TEmpfangForm::ColZeit);
            if (database)
                QVERIFY(grid->ColumnWidth(TEmpfangForm::ColName) >=
                        grid->fontMetrics().horizontalAdvance(longName));
            // The set width is the baseline: 200 pixels more window must show up as at least 200
            // pixels more in this column, and at the minimum size the column must be back at
            // exactly this value.
            const int given = grid->ColumnWidth(stretch);
            form->resize(form->width() + 200, form->height());
            QCoreApplication::processEvents();
            // Equality, not just "at least": a gap to the right of the last column would fail as
            // well as an overflow.
            QCOMPARE(shownTotal(), grid->viewport()->width());
            QVERIFY(grid->ShownWidth(stretch) >= given + 200);
            form->resize(form->minimumSize());
            QCoreApplication::processEvents();
            // The stretch is given back but the column does not shrink below its set width. What
            // no longer fits is reached with the horizontal scroll bar instead.
            QCOMPARE(grid->ShownWidth(stretch), given);
            QVERIFY(grid->horizontalScrollBar()->isVisible());
        }
    }

    // Cell texts look exactly as drawText into the box draws them, the
    // first time and from the kept glyphs alike: position, pen, font, and
    // the cut where a text leaves its box.
    void cellTextLooksAsDrawText() {
        // The mix covers plain hex, digits, descenders with an umlaut, a text far too long for the
        // narrow box, a tab and the empty text.
        const QStringList texts = {"$7F",  "0", "123456789", "Gjy_Äpq", "Ein langer Botschaftsname",
                                   "1\t2", ""};
        const QFont fonts[] = {QApplication::font(), QFontDatabase::systemFont(QFontDatabase::FixedFont)};
        const QColor pens[] = {Qt::black, QColor(255, 176, 64)};
        // The first box is 34 pixels wide and cuts the long texts; the second, 160 by 30, leaves
        // far more room. Both start away from the origin, so a painter that ignored the box
        // position would be noticed.
        const QRect boxes[] = {QRect(1, 2, 34, 13), QRect(12, 7, 160, 30)};
        for (const QFont& font : fonts) {
            // One painter lives through all passes of a font. Creating it inside the pass loop
            // would test the first drawing three times and never the kept glyphs.
            TCellTextPainter cells;
            for (int pass = 0; pass < 3; ++pass) { // met, kept, drawn from what was kept
                for (const QString& text : texts) {
                    for (const QColor& pen : pens) {
                        for (const QRect& box : boxes) {
                            // Both images have the same size, format and white ground, so the
                            // comparison of whole images below fails only where the drawing
                            // differs.
                            QImage expected(200, 50, QImage::Format_RGB32);
                            QImage actual(200, 50, QImage::Format_RGB32);
                            expected.fill(Qt::white);
                            actual.fill(Qt::white);
                            QPainter e(&expected), a(&actual);
                            for (QPainter* p : {&e, &a}) {
                                // The shifted origin proves that the painter's transform is
                                // respected: the box at (1, 2) has to appear at (4, 3).
                                p->translate(3, 1);
                                p->setFont(font);
                                p->setPen(pen);
                            }
                            e.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
                            cells.Draw(a, box, text);
                            // Both painters are ended before the images are read, so that the
                            // drawing is complete in them.
                            e.end();
                            a.end();
                            QVERIFY2(
                                actual == expected,
                                qPrintable(QString("%1 in %2 (pass %3)").arg(text, font.family()).arg(pass)));
                        }
                    }
                }
            }
        }
    }

    // A "Protokoll" list taking rows repaints its rows, not its scroll bars
    // (the styled bars are costly to paint), and still shows a bar once needed.
    void growingListLeavesItsScrollBarsAlone() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        // In this view each message adds a row, while the identifier list would stay at a single
        // row for the one identifier sent below.
        form.SetAnsicht(TEmpfangForm::TAnsicht::Protokoll);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScrollBar* vertical = form.Grid()->verticalScrollBar();
        QScrollBar* horizontal = form.Grid()->horizontalScrollBar();
        // Makes the horizontal bar appear at the start, so that its paints can be counted along
        // with those of the vertical one.
        form.Grid()->SetColumnWidth(TEmpfangForm::ColZeit, 400); // wider than the list
        QTRY_VERIFY(horizontal->isVisible());
        QVERIFY(!vertical->isVisible());
        // Captured by reference and advanced in the loop, so time runs on from one batch to the
        // next.
        uint32_t time = 0;
        auto receive = [&](int count) {
            for (int i = 0; i < count; ++i, ++time)
                Receive(form, 0x100, time, 8, {uint8_t(time), 2, 3, 4, 5, 6, 7, 8});
            // Waiting past the throttle's minimum interval gives each batch a repaint of its own.
            // Without the wait several batches could share one, and the paint count would prove
            // little.
            QTest::qWait(TRepaintThrottle::MinIntervalMs + 10);
        };
        receive(50);
        QTRY_VERIFY(vertical->isVisible());
        // The bar has just appeared; its first paints should be over before the counter is
        // installed.
        QTest::qWait(50);
        PaintCounter paints;
        vertical->installEventFilter(&paints);
        horizontal->installEventFilter(&paints);
        for (int k = 0; k < 10; ++k)
            receive(100);
        // 50 rows from the first batch plus 10 times 100 make 1050.
        QCOMPARE(form.Grid()->RowCount(), qsizetype(1050));
        // The maximum is the number of rows less those that fit below the title row, whole rows
        // only. With a row height of 16 and a viewport of 180, (180 - 16) / 16 gives 10, so the
        // maximum would be 1040. It proves that the bar's range followed the rows although the bar
        // was hardly painted.
        QCOMPARE(vertical->maximum(),
                 1050 - (form.Grid()->viewport()->height() - TRxGrid::RowHeight) / TRxGrid::RowHeight);
        // Two paints are tolerated over ten batches; a bar repainted with each batch would reach
        // ten.
        QVERIFY2(paints.Count <= 2, qPrintable(QString::number(paints.Count)));
    }

    // Feeds three identifiers out of order and checks that the rows come sorted, that CellText
    // answers at once from the entries, and that the grid's row count follows with the next
    // repaint.
    void receiveListCells() {
        TFakeMainServices services;
        services.ShowAscii = true;
        TEmpfangForm form(services);
        QCOMPARE(form.Grid()->RowCount(), qsizetype(1)); // title row plus one blank row
        Receive(form, 0x300, 1000, 3, {0x41, 0x0A, 0x42});
        Receive(form, 0x100, 1000, 0, {}, MsgFlagRemote);
        Receive(form, 0x200, 1000);
        // With the first frame at 1000 the intervals are 10 and 20 ms. The time column of this
        // view shows their average, 15; an identifier seen once has no interval and shows "-".
        for (uint32_t t : {1010u, 1030u})
            Receive(form, 0x300, t, 3, {0x41, 0x0A, 0x42});
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 0), QStringLiteral("$100"));
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 2), QStringLiteral("$300"));
        QVERIFY(form.RowIsRemote(0));
        QCOMPARE(form.CellText(TEmpfangForm::ColZeit, 0), QStringLiteral("-"));
        QCOMPARE(form.CellText(TEmpfangForm::ColZeit, 2), QStringLiteral("15"));
        QCOMPARE(form.CellText(TEmpfangForm::ColD0 + 2, 2), QStringLiteral("$42"));
        // The frame has three bytes, so the fourth data column stays blank instead of showing a
        // zero.
        QCOMPARE(form.CellText(TEmpfangForm::ColD0 + 3, 2), QString());
        // 0x0A is not printable and appears as a dot. The text is padded to eight characters, here
        // with five blanks.
        QCOMPARE(form.CellText(TEmpfangForm::ColAscii, 2), QStringLiteral("A.B     "));
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColAscii));

        // Rate 0 follows every message, one repaint per event-loop pass;
        // one row per entry, no blank row below the last.
        QCOMPARE(form.Grid()->RowCount(), qsizetype(1));
        QTRY_COMPARE(form.Grid()->RowCount(), qsizetype(3));
        QTest::keyClick(form.Grid(), Qt::Key_End);
        QCOMPARE(form.Grid()->CurrentRow(), qsizetype(2));

        form.ProtokollRadio()->click();
        // Switching the view empties the list, in both directions. Later tests rely on this and
        // send their messages again after a switch.
        QCOMPARE(form.Count(), std::size_t(0));
        Receive(form, 5, 4000);
        // The "Protokoll" view shows the message's own time in the column where the other view
        // shows the average interval.
        QCOMPARE(form.CellText(TEmpfangForm::ColZeit, 0), QStringLiteral("4000"));
        form.IdListRadio()->click();
        QCOMPARE(form.Count(), std::size_t(0));
    }

    // Screen readers and test tools press a radio button by its first
    // accessible action, which toggles it without a click.
    void viewButtonsSwitchThroughTheAccessibilityInterface() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        auto press = [](QRadioButton* button) {
            QAccessibleActionInterface* actions =
                QAccessible::queryAccessibleInterface(button)->actionInterface();
            // The interface pointer may be null for a widget without actions, so it is checked
            // before its list of names is read.
            QVERIFY(actions && !actions->actionNames().isEmpty());
            actions->doAction(actions->actionNames().first());
        };
        // A window that listened to clicks alone would mark the button here but keep the old view;
        // the check of Ansicht() after it tells the two apart.
        press(form.ProtokollRadio());
        QVERIFY(form.ProtokollRadio()->isChecked());
        QCOMPARE(form.Ansicht(), TEmpfangForm::TAnsicht::Protokoll);
        press(form.IdListRadio());
        QCOMPARE(form.Ansicht(), TEmpfangForm::TAnsicht::IdListe);
        QVERIFY(!form.ProtokollRadio()->isChecked());
    }

    // Two windows on the same services receive the same identifier. Overwriting or emptying the
    // rows of one must not reach the other, which would happen if they shared entries.
    void listsOwnTheirRows() {
        TFakeMainServices services;
        TEmpfangForm a(services), b(services);
        for (TEmpfangForm* f : {&a, &b})
            Receive(*f, 0x123, 1000, 1, {0x11});
        Receive(a, 0x123, 1010, 1, {0x22}); // overwriting in one leaves the other
        QCOMPARE(b.CellText(TEmpfangForm::ColD0, 0), QStringLiteral("$11"));
        a.ListeLeeren();
        QCOMPARE(b.Count(), std::size_t(1));
    }

    void refreshTimerDecouplesRepaint() {
        TFakeMainServices services;
        // Set before the window is built, so that it starts with a 50 ms refresh rate. A later
        // change needs RxSettingsChanged, as further down.
        services.RefreshMs = 50;
        TEmpfangForm form(services);
        // One hundred different identifiers, 0 to 99, give one hundred rows in the identifier
        // list.
        for (uint32_t i = 0; i < 100; ++i)
            Receive(form, i, i);
        // With rate 0 this pass of the event loop would already bring the rows into the grid. With
        // the timer the grid still has its single blank row.
        QCoreApplication::processEvents();
        QCOMPARE(form.Grid()->RowCount(), qsizetype(1)); // only the timer refreshes
        QTRY_COMPARE(form.Grid()->RowCount(), qsizetype(100));
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColAscii));
        services.RefreshMs = 0;
        services.ShowAscii = true;
        form.RxSettingsChanged(); // the settings dialog was confirmed
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColAscii));
        // Identifier 1000 is new to the list, so the count goes from 100 to 101, now without
        // waiting for a timer.
        Receive(form, 1000, 0);
        QTRY_COMPARE(form.Grid()->RowCount(), qsizetype(101));
    }

    void receiveLogSave() {
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        TEmpfangForm form(services);
        // Saving an empty list reports the error and returns before a file dialog is opened, which
        // is why no save request may be recorded.
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.Errors, QStringList{QStringLiteral("Keine Daten zum Speichern!")});
        QVERIFY(dialogs.SaveRequests.empty());

        QTemporaryDir dir;
        // The name of the last log is what the dialog offers. Once a file is saved, the chosen
        // name replaces it in the services.
        services.RxLogFile = dir.filePath("alt.csv");
        dialogs.SaveAnswers.push_back(dir.filePath("neu.csv"));
        Receive(form, 0x123, 1000, 2, {0x11, 0x22});
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests.size(), std::size_t(1));
        const TFileDialogRequest& r = dialogs.SaveRequests[0];
        QCOMPARE(r.Title, QStringLiteral("CAN-Log speichern"));
        QCOMPARE(r.Filter, QStringLiteral("CAN-Log (*.csv);;Alle Dateien (*.*)"));
        QCOMPARE(r.DefaultSuffix, QStringLiteral("csv"));
        QCOMPARE(r.FileName, dir.filePath("alt.csv"));
        QCOMPARE(services.RxLogFile, dir.filePath("neu.csv"));
        QFile f(dir.filePath("neu.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The log is decimal: 291 is 0x123, 17 and 34 are 0x11 and 0x22. Bytes beyond the length
        // are written as 0, the next 0 is the remote field, the time stays empty in this view, and
        // the interval is 0 after a single message.
        QCOMPARE(f.readAll(), QByteArray("ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n"
                                         "291;2;17;34;0;0;0;0;0;0;0;;0\r\n"));

        // The directory "fehlt" does not exist, so the file cannot be created. The error has to
        // name the file the user chose.
        dialogs.SaveAnswers.push_back(dir.filePath("fehlt/neu.csv"));
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.Errors.size(), 2);
        QVERIFY(dialogs.Errors[1].contains("fehlt/neu.csv"));
    }

    // One classic channel: the columns of old; the kind shows once a frame
    // needs it (sent by us here), the channel once one comes from another.
    void newColumnsOnlyWhenNeeded() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        // The width before any message, kept to prove that hidden columns take no room, both now
        // and after the list is emptied.
        const int width = form.Grid()->ContentWidth();
        Receive(form, 0x100, 1000, 2, {1, 2});
        // Calling the timer's handler directly runs the refresh at once, so the column checks need
        // no waiting.
        form.RefreshTimerTimer();
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColKanal));
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColArt));
        QCOMPARE(form.Grid()->ContentWidth(), width);
        Receive(form, 0x101, 1000, 2, {1, 2}, MsgFlagTx);
        form.RefreshTimerTimer();
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColArt));
        QCOMPARE(form.CellText(TEmpfangForm::ColArt, 1), QStringLiteral("Tx"));
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColKanal));
        // Built by hand because the Receive helper has no channel parameter.
        TNachricht other = Message(0x100, {}, 1000);
        other.Channel = 2;
        bool owned = true;
        form.ReceiveMessage(&other, owned);
        form.RefreshTimerTimer();
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColKanal));
        // Channels count from 0 inside and from 1 on screen, so index 2 shows as "3" when the
        // table has no name for it. The row comes third although its identifier is 0x100: rows are
        // ordered by channel first, then by identifier.
        QCOMPARE(form.CellText(TEmpfangForm::ColKanal, 2), QStringLiteral("3"));
        // An emptied list needs neither any more.
        form.ListeLeeren();
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColKanal));
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColArt));
        QCOMPARE(form.Grid()->ContentWidth(), width);
    }

    // One 64-byte CAN FD frame on the second channel through every path of
    // the receive list: both views (all bytes, eight a line; ASCII; the
    // channel and kind), change marks on every byte, filter, search, saves
    // in every format and their reading back, with every byte and the
    // channel unchanged. A classic frame beside it keeps its one line.
    void fdFrameOnSecondChannelThroughTheList() {
        // The frame fd is the reference all through this test: the list is fed copies of it, and
        // the saved files are compared with it at the end. A step that alters fd or the list's
        // bytes must put them back before the next save.
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        // The table starts with one channel; the added one has index 1 and receives a name, which
        // the channel column, the filter and the search then use.
        services.ChannelTable.Add();
        services.ChannelTable.At(1).Name = QStringLiteral("Chassis");
        TEmpfangForm form(services);
        form.resize(900, 400);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        uint8_t bytes[64];
        for (int i = 0; i < 64; ++i)
            bytes[i] = uint8_t(0x20 + i); // printable, but the last
        bytes[63] = 0x07;
        TNachricht fd = frames::FdFrame(0x18DAF110, true, MsgFlagBrs | MsgFlagEsi, 64, bytes);
        fd.Channel = 1;
        fd.TimeUs = 3'000'250;
        TNachricht classic = Message(0x100, {0x41, 0x42}, 3000);
        // Takes the message by value, so whatever the window does with it cannot touch fd or
        // classic.
        const auto receive = [&form](TNachricht m) {
            bool owned = true;
            form.ReceiveMessage(&m, owned);
        };
        // The expected cell texts, built without the window. Data column k holds byte k of each
        // line, one below the other: column 3 shows bytes 3, 11, 19 and so on up to 59.
        QString dataLines[8], asciiText;
        for (int k = 0; k < 8; ++k) {
            QStringList lines;
            for (int line = 0; line < 8; ++line)
                lines << services.Settings.FormatDataByte(bytes[line * 8 + k]);
            dataLines[k] = lines.join(u'\n');
        }
        // Eight characters a line, joined by line breaks. The last line takes seven characters
        // from the bytes and a dot for 0x07.
        for (int line = 0; line < 8; ++line)
            asciiText +=
                (line ? QStringLiteral("\n") : QString()) +
                QString::fromLatin1(reinterpret_cast<const char*>(bytes) + line * 8, line == 7 ? 7 : 8) +
                (line == 7 ? QStringLiteral(".") : QString());
        // Used for both views and for the filtered list, as the frame must look the same in each.
        // The length column shows 15, the DLC code that stands for 64 bytes in CAN FD.
        const auto showsWhole = [&](std::size_t row) {
            QCOMPARE(form.RowLineCount(row), 8);
            QCOMPARE(form.CellText(TEmpfangForm::ColKanal, row), QStringLiteral("Chassis"));
            QCOMPARE(form.CellText(TEmpfangForm::ColArt, row), QStringLiteral("FD BRS ESI"));
            QCOMPARE(form.CellText(TEmpfangForm::ColDlc, row), QStringLiteral("15"));
            for (int k = 0; k < 8; ++k)
                QCOMPARE(form.CellText(TEmpfangForm::ColD0 + k, row), dataLines[k]);
            QCOMPARE(form.CellText(TEmpfangForm::ColAscii, row), asciiText);
        };

        // "ID Liste": the channel's row after the first channel's; the grid gives it its eight lines.
        receive(classic);
        receive(fd);
        form.RefreshTimerTimer();
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColKanal));
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColArt));
        QCOMPARE(form.Count(), std::size_t(2));
        QCOMPARE(form.RowLineCount(0), 1);
        QCOMPARE(form.CellText(TEmpfangForm::ColKanal, 0), QStringLiteral("CAN1"));
        QCOMPARE(form.CellText(TEmpfangForm::ColArt, 0), QString());
        showsWhole(1);
        QCOMPARE(form.Grid()->CellRect(TEmpfangForm::ColD0, 1).height(), 8 * TRxGrid::RowHeight);
        QCOMPARE(form.Grid()->CellRect(TEmpfangForm::ColD0, 0).height(), TRxGrid::RowHeight);
        // Cut off at the foot of a small list, the frame's bytes are in a data cell's tool tip.
        QVERIFY(form.CellToolTip(TEmpfangForm::ColD0 + 3, 1).isEmpty());
        // The tool tip depends on whether the row is cut off: empty while all eight lines are
        // visible, filled once the row reaches below the viewport, and empty again after the
        // window has grown back.
        form.resize(form.minimumSize());
        QTRY_VERIFY(form.Grid()->CellRect(TEmpfangForm::ColD0, 1).bottom() >=
                    form.Grid()->viewport()->height());
        const QString tip = form.CellToolTip(TEmpfangForm::ColAscii, 1);
        QVERIFY2(tip.startsWith(QStringLiteral("64 Datenbytes:\n+0: ")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("\n+48: ") + services.Settings.FormatDataByte(bytes[48]) + u' '),
                 qPrintable(tip));
        QVERIFY(tip.endsWith(u' ' + services.Settings.FormatDataByte(bytes[63])));
        // The heading is followed by four lines of 16 bytes, at offsets 0, 16, 32 and 48, which
        // makes four line breaks.
        QCOMPARE(tip.count(u'\n'), 4);
        form.resize(900, 400);
        QTRY_VERIFY(form.CellToolTip(TEmpfangForm::ColD0, 1).isEmpty());
        // A change in byte 60 lights D4 of the eighth line, and only it.
        fd.Data[60] ^= 0xFF;
        receive(fd);
        fd.Data[60] ^= 0xFF;
        // The mark fades with time, so just after the change it must still be near its full
        // strength. The other 63 bytes must have none at all.
        QVERIFY(form.ByteHighlight(1, 60) > 200);
        for (int k = 0; k < 64; ++k)
            if (k != 60)
                QCOMPARE(form.ByteHighlight(1, k), 0);
        form.RefreshTimerTimer();
        // One picture serves all colour checks below, so the fading mark has the same strength in
        // each of them.
        const QImage image = form.Grid()->viewport()->grab().toImage();
        // Picks a pixel a little to the right of the cell's middle, 8 pixels below the top of the
        // wanted line. The checks use red minus blue: a neutral background gives 0, the warm
        // highlight more than 60.
        const auto lineColour = [&](int column, int line) {
            const QRect cell = form.Grid()->CellRect(column, 1);
            return QColor(image.pixel(cell.center().x() + 8, cell.top() + line * TRxGrid::RowHeight + 8));
        };
        QVERIFY(lineColour(TEmpfangForm::ColD0 + 4, 7).red() - lineColour(TEmpfangForm::ColD0 + 4, 7).blue() >
                60);
        // The line above in the same column and, next, the neighbouring column in the same line
        // must stay neutral. Together they show that one line of one cell is lit and not the whole
        // tall cell.
        QCOMPARE(lineColour(TEmpfangForm::ColD0 + 4, 6).red() - lineColour(TEmpfangForm::ColD0 + 4, 6).blue(),
                 0);
        QCOMPARE(lineColour(TEmpfangForm::ColD0 + 3, 7).red() - lineColour(TEmpfangForm::ColD0 + 3, 7).blue(),
                 0);
        // Brings the original byte 60 back into the list. Without it the saved file would hold
        // 0xA3 there and differ from fd, and the filter for "5C 5D 5E" would not match.
        receive(fd);

        QTemporaryDir dir;
        // Opens a saved file and compares its CAN FD frames with fd; classic frames are passed
        // over. The flag makes a file without any such frame fail, where the loop alone would have
        // passed it.
        const auto readBack = [&](const QString& name) {
            const auto reader = OpenLogReader(dir.filePath(name));
            TLogFrame f;
            bool found = false;
            while (reader->Next(f))
                if (f.Frame.Fd()) {
                    QVERIFY2(frames::SameFrame(f.Frame, fd), qPrintable(name));
                    found = true;
                }
            QVERIFY2(found, qPrintable(name + u' ' + reader->Error()));
        };
        dialogs.SaveAnswers.push_back(dir.filePath(QStringLiteral("ids.csv")));
        form.SpeichernBtnClick();
        readBack(QStringLiteral("ids.csv"));

        // The filter: by channel name and number, kind and bytes beyond the eighth.
        form.FilterBar()->Apply(QStringLiteral("@Chassis and type:brs and data:5C 5D 5E"));
        QVERIFY(form.FilterBar()->Error().Ok());
        QCOMPARE(form.Count(), std::size_t(1));
        showsWhole(0);
        // The number counts from 1, so "@2" is the channel with index 1 and its negation rejects
        // the remaining frame. The count becomes 0, not 1: the classic row dropped by the filter
        // before does not come back.
        form.FilterBar()->Apply(QStringLiteral("!@2"));
        QCOMPARE(form.Count(), std::size_t(0));
        // The empty expression removes the filter; otherwise "!@2" would keep the frame out of the
        // "Protokoll" view below.
        form.FilterBar()->Apply(QString());

        // "Protokoll": the same frame whole, then found by channel and its last bytes.
        form.SetAnsicht(TEmpfangForm::TAnsicht::Protokoll);
        // The rows are in the order of arrival, so the frame sits at index 13 among 19 classic
        // ones, each with a single line.
        for (int i = 0; i < 20; ++i)
            receive(i == 13 ? fd : classic);
        form.RefreshTimerTimer();
        QCOMPARE(form.Count(), std::size_t(20));
        showsWhole(13);
        QCOMPARE(form.RowLineCount(12), 1);
        TProtokollSuche* search = form.Suche();
        search->Open();
        // 5D 5E 07 are the last three bytes, 61 to 63. The pattern is found only if the search
        // reads to the very end of the frame.
        search->Edit()->setText(QStringLiteral("ch:chassis and data:5D 5E 07"));
        search->FindNext();
        // The result is polled for, so the test does not depend on the search being finished when
        // FindNext returns.
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(13));
        // The extension of the chosen name decides the format, and reading back goes through the
        // same four kinds of file.
        for (const char* name : {"p.csv", "p.log", "p.asc", "p.blf"}) {
            dialogs.SaveAnswers.push_back(dir.filePath(QLatin1String(name)));
            form.SpeichernBtnClick();
            readBack(QLatin1String(name));
        }
        QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join("; ")));
    }

    // A frame on another channel keeps its channel in both views' saves:
    // the receive log's fields beyond its fifteen, candump's interface name.
    void savesKeepTheChannel() {
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        TEmpfangForm form(services);
        TNachricht m = Message(0x123, {0x11, 0x22}, 1000, 0, 2);
        m.Channel = 1;
        bool owned = true;
        form.ReceiveMessage(&m, owned);
        QTemporaryDir dir;
        const QString idList = dir.filePath("ids.csv");
        dialogs.SaveAnswers.push_back(idList);
        form.SpeichernBtnClick();
        form.SetAnsicht(TEmpfangForm::TAnsicht::Protokoll);
        // The switch of view emptied the list, so the frame has to be received again before it can
        // be saved.
        form.ReceiveMessage(&m, owned);
        for (const char* name : {"p.csv", "p.log"}) {
            dialogs.SaveAnswers.push_back(dir.filePath(name));
            form.SpeichernBtnClick();
        }
        QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join("; ")));
        // A file that cannot be opened gives an empty array, which then fails the comparison with
        // the expected text.
        const auto text = [&](const char* name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The channel is the sixteenth field and counts from 1, so index 1 is written as 2. In the
        // "Protokoll" line the time 1000 fills the twelfth field and the interval stays empty,
        // while the channel keeps its place.
        QVERIFY(text("ids.csv").endsWith("\r\n291;2;17;34;0;0;0;0;0;0;0;;0;;;2;;\r\n"));
        QVERIFY(text("p.csv").endsWith("\r\n291;2;17;34;0;0;0;0;0;0;0;1000;;;;2;;\r\n"));
        // candump's interface name counts from 0, unlike the field in the receive log: index 1 is
        // "can1" here and 2 there. Reading back must give index 1 from all three files.
        QCOMPARE(text("p.log"), QByteArray("(0000000001.000000) can1 123#1122\n"));
        for (const char* name : {"ids.csv", "p.csv", "p.log"}) {
            const auto reader = OpenLogReader(dir.filePath(name));
            TLogFrame f;
            QVERIFY(reader->Next(f));
            QCOMPARE(int(f.Frame.Channel), 1);
        }
    }

    void changedBytesStandOut() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.resize(700, 300);
        form.show();
        // The two frames differ in the second byte alone, 0x02 becoming 0x03, so the first byte
        // serves as the unmarked neighbour.
        Receive(form, 0x100, 1000, 2, {0x01, 0x02});
        Receive(form, 0x100, 1010, 2, {0x01, 0x03});
        QVERIFY(form.ByteHighlight(0, 1) > 200);
        QCOMPARE(form.ByteHighlight(0, 0), 0);
        QTRY_COMPARE(form.Grid()->RowCount(), qsizetype(1));
        // The changed byte's cell is painted in the highlight colour, its neighbour is not.
        auto cellColour = [&](int column) {
            const QImage image = form.Grid()->viewport()->grab().toImage();
            return QColor(image.pixel(form.Grid()->CellRect(column, 0).center() + QPoint(8, 0)));
        };
        const QColor changed = cellColour(TEmpfangForm::ColD0 + 1);
        const QColor same = cellColour(TEmpfangForm::ColD0);
        QVERIFY2(changed.red() - changed.blue() > 60, qPrintable(changed.name()));
        QCOMPARE(same.red() - same.blue(), 0);
        // The highlight fades out by itself within about a second.
        QTRY_COMPARE_WITH_TIMEOUT(form.ByteHighlight(0, 1), 0, 2000);

        // Now the first byte changes, 0x01 to 0x05, so there is a fresh mark to remove. Switching
        // the check box off has to clear it at once instead of letting it fade.
        Receive(form, 0x100, 1020, 2, {0x05, 0x03});
        QVERIFY(form.ByteHighlight(0, 0) > 0);
        form.AenderungenCheck()->click();
        QCOMPARE(form.ByteHighlight(0, 0), 0);
    }

    // The throttle repaints changed rows only: painting a part of the list
    // alone gives the pixels a paint of the whole list gives there.
    void partOfTheListPaintsAsTheWhole() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.resize(700, 300);
        form.show();
        // One frame each: no changed byte fading while the pictures are taken.
        for (uint32_t id = 0x100; id < 0x106; ++id)
            Receive(form, id, 1000, 3, {0x01, uint8_t(id), 0x42});
        QTRY_COMPARE(form.Grid()->RowCount(), qsizetype(6));
        QWidget* viewport = form.Grid()->viewport();
        // Focus and a current cell put the selection into the picture; how it is drawn has to
        // agree between a partial and a full paint as well. The column comes before the row in
        // this call.
        form.Grid()->setFocus();
        form.Grid()->SetCurrentCell(TEmpfangForm::ColD0 + 1, 2);
        QImage whole(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&whole);
        const QRect parts[] = {
            form.Grid()->CellRect(TEmpfangForm::ColD0 + 1, 2),                  // the focused cell
            QRect(0, form.Grid()->CellRect(0, 3).top(), viewport->width(), 40), // rows, cut
            QRect(30, 0, 200, TRxGrid::RowHeight + 5),                          // the title row and a bit
        };
        for (const QRect& part : parts) {
            // The copy supplies the same size and format, and magenta then covers its contents. A
            // pixel the partial paint leaves out stays magenta and differs from the whole picture.
            QImage alone = whole.copy();
            alone.fill(Qt::magenta);
            // The offset repeats the part's own position, so that a pixel has the same coordinates
            // in both images and can be compared directly.
            viewport->render(&alone, part.topLeft(), QRegion(part));
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    if (alone.pixel(x, y) != whole.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }

    void timingHealth() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColMin));
        QVERIFY(form.RowToolTip(0).isEmpty());
        form.ZeitverhaltenCheck()->click();
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColMin));
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColMax));
        // Intervals of 10 and 20 ms: the shortest is 10, the longest 20 and the average 15.
        for (uint32_t t : {1000u, 1010u, 1030u})
            Receive(form, 0x100, t);
        // Silence is measured against the time of the latest message of any identifier, not
        // against a clock. This frame moves the bus time to 1040, so 0x100, last seen at 1030, has
        // been silent for 10 ms.
        Receive(form, 0x200, 1040);
        QCOMPARE(form.CellText(TEmpfangForm::ColMin, 0), QStringLiteral("10"));
        QCOMPARE(form.CellText(TEmpfangForm::ColMax, 0), QStringLiteral("20"));
        QCOMPARE(form.CellText(TEmpfangForm::ColMin, 1), QStringLiteral("-"));
        QVERIFY(!form.RowIsOverdue(0)); // 10 ms of silence, average 15
        // Moves the bus time to 1076: 1076 - 1030 is 46, just beyond the limit of 45.
        Receive(form, 0x200, 1076);
        QVERIFY(form.RowIsOverdue(0));  // 46 ms > 3 x 15
        QVERIFY(!form.RowIsOverdue(1)); // no average yet
        const QString tip = form.RowToolTip(0);
        QVERIFY2(tip.contains(QStringLiteral("Mittel 15 ms, kürzestes 10 ms, längstes 20 ms")),
                 qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("Überfällig")));

        // The "Protokoll" view has none of it.
        form.ProtokollRadio()->click();
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColMin));
        Receive(form, 0x100, 5000);
        QVERIFY(!form.RowIsOverdue(0));
        QVERIFY(form.RowToolTip(0).isEmpty());
    }

    // With a database: the message's name beside the identifier, the current
    // row's signals in the pane (refreshed with the list), nothing of it in
    // the saved list; without one the list looks as before.
    void databaseNamesAndSignalPane() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColName));
        QVERIFY(form.SignalPane()->isHidden());
        const std::initializer_list<uint8_t> engine = {0x2B, 0x70, 0x03, 0x82, 0, 0, 0, 0};
        // These two frames arrive before the database is loaded, so they show that rows already in
        // the list get their names with DatabasesChanged.
        Receive(form, EngineId, 1000, 8, engine);
        Receive(form, 0x100, 1000, 1, {0x01});
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 0), QString());

        // The set is filled first and the window told afterwards; DatabasesChanged is what makes
        // the window look its rows up again.
        LoadSmallDbc(services.DatabaseSet);
        form.DatabasesChanged();
        QVERIFY(form.Grid()->ColumnVisible(TEmpfangForm::ColName));
        QVERIFY(!form.SignalPane()->isHidden());
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 0), QStringLiteral("EngineData"));
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 1), QString());
        Receive(form, DistanceId, 1000, 4, {0x10, 0x27, 0, 0}, MsgFlagExtended); // a new row looks itself up
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 2), QStringLiteral("Distance"));
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 0), QStringLiteral("$0C9")); // columns after it as before
        QCOMPARE(form.CellText(TEmpfangForm::ColD0 + 1, 0), QStringLiteral("$70"));

        // The refresh brings the new rows into the grid, so that a current cell can be set on them
        // and the pane can follow it.
        form.RefreshTimerTimer();
        form.Grid()->SetCurrentCell(0, 0);
        const TSignalPane& pane = *form.SignalPane();
        // Joins name, value and raw value of each signal into one string, so a single comparison
        // covers content, order and number of rows.
        auto paneRows = [&pane] {
            QStringList rows;
            for (int r = 0; r < pane.RowCount(); ++r)
                rows << pane.CellText(TSignalPane::ColSignal, r) + "|" +
                            pane.CellText(TSignalPane::ColWert, r) + "|" +
                            pane.CellText(TSignalPane::ColRoh, r);
            return rows;
        };
        // The raw values come from the bytes: 0x2B70 is 11120, and a quarter of it is 2780,00;
        // 0x82 is 130, shown as 90 degrees. The decimal comma comes from the German default locale
        // set at the start.
        QCOMPARE(paneRows(),
                 QStringList({"EngineRPM|2780,00 rpm|11120", "Gear|third|3", "CoolantTemp|90 degC|130"}));
        QCOMPARE(pane.Caption(), QStringLiteral("EngineData – Engine state"));
        // The new frame has 0x2B71, which is 11121 or 2780,25 rpm, but the pane keeps the old
        // value until the next refresh of the list.
        Receive(form, EngineId, 1010, 8, {0x2B, 0x71, 0x02, 0x82, 0, 0, 0, 0});
        QCOMPARE(pane.CellText(TSignalPane::ColWert, 0), QStringLiteral("2780,00 rpm")); // not per frame
        form.RefreshTimerTimer();
        QCOMPARE(paneRows(),
                 QStringList({"EngineRPM|2780,25 rpm|11121", "Gear|second|2", "CoolantTemp|90 degC|130"}));
        QTest::keyClick(form.Grid(), Qt::Key_End); // the extended row, scaled by 0.001
        // The bytes 0x10 0x27 are read low byte first: 0x2710 is 10000, times 0.001 gives 10,000
        // km.
        QCOMPARE(paneRows(), QStringList({"Odometer|10,000 km|10000"}));
        QTest::keyClick(form.Grid(), Qt::Key_Up); // no database knows 0x100
        QCOMPARE(pane.RowCount(), 0);

        QTemporaryDir dir;
        const QString csv = dir.filePath("list.csv");
        services.FakeDialogs.SaveAnswers.push_back(csv);
        form.SpeichernBtnClick();
        QFile saved(csv);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // Either spelling of the identifier will do, hexadecimal 0C9 or decimal 201. What matters
        // is that the row is there while its name is not.
        QVERIFY(text.contains("0C9") || text.contains("201"));
        QVERIFY2(!text.contains("EngineData") && !text.contains("Name"), text.constData());

        form.ProtokollRadio()->click(); // the "Protokoll" view names the message too
        Receive(form, 0x100, 2000, 1, {0x01});
        Receive(form, EngineId, 2001, 8, engine);
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 1), QStringLiteral("EngineData"));
        form.RefreshTimerTimer();
        form.Grid()->SetCurrentCell(0, 1);
        // Signal row 1 is the gear. The engine frame sent to this view carries 3 there again,
        // hence "third".
        QCOMPARE(pane.CellText(TSignalPane::ColWert, 1), QStringLiteral("third"));

        services.DatabaseSet.Clear(); // removed: the pane forgets the message it showed
        form.DatabasesChanged();
        QVERIFY(!form.Grid()->ColumnVisible(TEmpfangForm::ColName));
        QVERIFY(form.SignalPane()->isHidden());
        QCOMPARE(form.CellText(TEmpfangForm::ColName, 1), QString());
    }

    // A database of the second channel only: its frames' rows (both views)
    // carry the message's name and the pane decodes a signal from bytes 40
    // and 41 of the 64-byte frame; the same identifier on the first channel
    // stays unnamed.
    void fdSignalsFromTheDatabasesOfTheFramesChannel() {
        TFakeMainServices services;
        services.ChannelTable.Add();
        // In a DBC file bit 31 marks an extended identifier: 2566849024 is 0x98FF0200, which
        // stands for 0x18FF0200. The signal starts at bit 327, the top bit of byte 40 (40 * 8 +
        // 7), and runs high byte first over 16 bits.
        const TDbcReadResult read =
            ReadDbc(QByteArrayView("VERSION \"\"\n\nBU_: ECU\n\n"
                                   "BO_ 2566849024 Status: 64 ECU\n"
                                   " SG_ EngineSpeed : 327|16@0+ (1,0) [0|8000] \"rpm\" X\n"),
                    QStringLiteral("status.dbc"));
        std::vector<TDiagnostic> diagnostics;
        // The channel mask ties the database to index 1. Without it the frame on the first channel
        // would be named too.
        services.DatabaseSet.Add(read.Database, diagnostics, ChannelBit(1));
        TEmpfangForm form(services);
        uint8_t bytes[64] = {};
        // 0x0BB8 is 3000, the raw value expected in the pane; the other bytes are zero.
        bytes[40] = 0x0B;
        bytes[41] = 0xB8;
        TNachricht frame = frames::FdFrame(0x18FF0200, true, MsgFlagBrs, 64, bytes);
        for (TEmpfangForm::TAnsicht view :
             {TEmpfangForm::TAnsicht::IdListe, TEmpfangForm::TAnsicht::Protokoll}) {
            form.SetAnsicht(view);
            // The second channel goes first on purpose, so that the order of arrival differs from
            // the order by channel.
            for (uint8_t channel : {1, 0}) {
                frame.Channel = channel;
                bool owned = true;
                form.ReceiveMessage(&frame, owned);
            }
            form.RefreshTimerTimer();
            // The identifier list sorts by channel, which puts the named frame in row 1; the
            // "Protokoll" keeps the order of arrival, which puts it in row 0.
            const std::size_t fd = view == TEmpfangForm::TAnsicht::IdListe ? 1 : 0;
            QCOMPARE(form.CellText(TEmpfangForm::ColName, fd), QStringLiteral("Status"));
            QCOMPARE(form.CellText(TEmpfangForm::ColName, 1 - fd), QString());
            form.Grid()->SetCurrentCell(0, qsizetype(fd));
            QCOMPARE(form.SignalPane()->RowCount(), 1);
            QCOMPARE(form.SignalPane()->CellText(TSignalPane::ColRoh, 0), QStringLiteral("3000"));
            form.Grid()->SetCurrentCell(0, qsizetype(1 - fd));
            QCOMPARE(form.SignalPane()->RowCount(), 0);
        }
    }

    // The database's cycle time decides when a row is overdue; rows it does
    // not know keep the measured average.
    void overdueByDatabaseCycleTime() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.ZeitverhaltenCheck()->click();
        // Both identifiers come 100 ms apart, so by their measured average they would be overdue
        // only after 300 ms of silence.
        for (uint32_t t : {1000u, 1100u}) {
            Receive(form, EngineId, t, 8, {});
            Receive(form, 0x100, t, 1, {0x01});
        }
        Receive(form, 0x300, 1140);                              // bus time 1140: 40 ms of silence
        QVERIFY(!form.RowIsOverdue(0) && !form.RowIsOverdue(1)); // average 100 ms
        LoadSmallDbc(services.DatabaseSet);
        form.DatabasesChanged();
        // Nothing was received in between: loading the database alone changes the verdict, as the
        // limit drops from 300 to 30 ms. The row of 0x100 is unknown to it and keeps its 300 ms.
        QVERIFY(form.RowIsOverdue(0)); // 40 ms > 3 x 10 ms
        QVERIFY(!form.RowIsOverdue(1));
        QVERIFY(form.RowToolTip(0).contains(QStringLiteral("Zykluszeit laut Datenbank: 10 ms")));
        QVERIFY(form.RowToolTip(0).contains(QStringLiteral("länger als 3 Zykluszeiten")));
        Receive(form, DistanceId, 1140, 4, {}, MsgFlagExtended); // seen once, no cycle time: never overdue
        // Moves the bus time to 5000, 3860 ms after the row's single frame. The extended
        // identifier sorts last, hence row 3.
        Receive(form, 0x300, 5000);
        QVERIFY(!form.RowIsOverdue(3));
    }

    void protokollSavesCandumpLog() {
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        TEmpfangForm form(services);
        form.ProtokollRadio()->click();
        Receive(form, 0x123, 1234, 2, {0xAB, 0x01});
        Receive(form, 0x1ABCDE, 2000, 1, {0xFF}, MsgFlagExtended);
        Receive(form, 0x7FF, 2001, 3, {}, MsgFlagRemote);
        QTemporaryDir dir;
        // The answers are used up in order, one per save: first the candump log, then the receive
        // log.
        dialogs.SaveAnswers = {dir.filePath("drive.log"), dir.filePath("drive.csv")};
        form.SpeichernBtnClick();
        QVERIFY(dialogs.SaveRequests[0].Filter.contains(QStringLiteral("candump-Log (*.log)")));
        QFile log(dir.filePath("drive.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // Milliseconds become seconds with six decimals, so 1234 is 1.234000. Standard identifiers
        // have three hex digits, extended ones eight, and a remote frame has R and its length
        // instead of data.
        QCOMPARE(log.readAll(), QByteArray("(0000000001.234000) can0 123#AB01\n"
                                           "(0000000002.000000) can0 001ABCDE#FF\n"
                                           "(0000000002.001000) can0 7FF#R3\n"));
        // Any other name keeps the receive log as it was.
        form.SpeichernBtnClick();
        QFile csv(dir.filePath("drive.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The same first frame in decimal: 0x123 is 291 and 0xAB is 171.
        QVERIFY(
            csv.readAll().startsWith("ID;DLC;D0;D1;D2;D3;D4;D5;D6;D7;Rem.;Zeit;Interval\r\n291;2;171;1;"));
        // ASC as the extension says.
        dialogs.SaveAnswers = {dir.filePath("drive.asc")};
        form.SpeichernBtnClick();
        QFile asc(dir.filePath("drive.asc"));
        QVERIFY(asc.open(QIODevice::ReadOnly));
        const QByteArray trace = asc.readAll();
        QVERIFY(trace.startsWith("date "));
        // In ASC the channel counts from 1, an "x" after the identifier marks an extended one, and
        // "r" in place of "d" marks the remote frame, which has a length but no data.
        QVERIFY(trace.contains("\n   1.234000 1  123             Rx   d 2 AB 01\n"
                               "   2.000000 1  1ABCDEx         Rx   d 1 FF\n"
                               "   2.001000 1  7FF             Rx   r 3\nEnd TriggerBlock\n"));
        QVERIFY(dialogs.SaveRequests[0].Filter.contains(QStringLiteral("ASC-Log (*.asc)")));
        // The "ID Liste" view offers no candump log.
        form.IdListRadio()->click();
        // The switch emptied the list, and an empty list would end in an error before the dialog
        // is asked. The frame is needed for the request to be recorded at all.
        Receive(form, 0x123, 1234, 2, {0xAB, 0x01});
        // An empty name is a cancelled dialog; here just the filter offered in the request
        // matters.
        dialogs.SaveAnswers = {QString()};
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests.back().Filter, QStringLiteral("CAN-Log (*.csv);;Alle Dateien (*.*)"));
    }

    // A long "Protokoll" is written off the GUI thread with progress through
    // the dialogs seam; cancelled, no file is left.
    void protokollSavesInTheBackground() {
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        TEmpfangForm form(services);
        form.ProtokollRadio()->click();
        constexpr int Rows = 150'000;
        // The mask keeps identifiers within the 11 bits of a standard frame. The data byte is the
        // row number modulo 256, which lets the reader below check the order.
        for (int i = 0; i < Rows; ++i)
            Receive(form, uint32_t(i & 0x7FF), uint32_t(i), 1, {uint8_t(i)});
        QTemporaryDir dir;
        const QString path = dir.filePath("lang.asc");
        // The fake cancels at the first sign of progress. Cancelling is the user's wish and not an
        // error, so the error list must stay empty as well.
        dialogs.CancelProgressAfter = 1;
        dialogs.SaveAnswers = {path};
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.ProgressLabels, QStringList{QStringLiteral("Protokoll wird gespeichert: lang.asc")});
        QVERIFY(!QFile::exists(path));
        QVERIFY(dialogs.Errors.isEmpty());

        // With -1 the fake does not cancel, and the same list is saved again in full. The
        // cancelled save must therefore have left the rows intact.
        dialogs.CancelProgressAfter = -1;
        dialogs.SaveAnswers = {path};
        form.SpeichernBtnClick();
        QVERIFY(dialogs.Errors.isEmpty());
        const auto reader = OpenLogReader(path);
        TLogFrame frame;
        int frames = 0;
        // The counter advances with each frame read, and the byte must match it modulo 256. A lost
        // or swapped row breaks the sequence, and the final count finds rows missing at the end.
        while (reader->Next(frame))
            QVERIFY(frame.Frame.Data[0] == uint8_t(frames++));
        QCOMPARE(frames, Rows);
    }

    // Goes through the mouse and keyboard paths of the send grid in turn: send, abandoned press,
    // the two toggling cells, and an emptied list.
    void sendByClick() {
        TFakeMainServices services;
        TSendenForm form(services);
        form.resize(800, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSendGrid* grid = form.Grid();
        QCOMPARE(form.Rows().size(), std::size_t(1));
        QCOMPARE(grid->rowHeight(0), 16);
        // Writes straight into the window's rows, from which the click below sends; nothing has to
        // be typed into the grid.
        form.Rows()[0].Id = 0x7DF;
        form.Rows()[0].Dlc = 8;
        form.Rows()[0].Data[0] = 2;

        Click(grid, 0, SendColSenden);
        QCOMPARE(services.Sent.size(), std::size_t(1));
        QCOMPARE(services.Sent[0].Id, 0x7DFu);
        QCOMPARE(int(services.Sent[0].Dlc), 8);
        QCOMPARE(int(services.Sent[0].Flags), 0);
        QCOMPARE(services.Sent[0].Data[0], uint8_t(2));
        QCOMPARE(services.ProtocolLines, QStringList{QStringLiteral("Senden Nr.: 0")});
        QCOMPARE(services.TxCount, 1);

        // Pressed on "Senden", released over another cell: nothing is sent.
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(grid, 0, SendColSenden));
        // The pressed row is stored as row number plus one, so 1 means row 0, and 0 means that no
        // button is down.
        QCOMPARE(grid->GedrueckteZeile, 1);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(grid, 0, SendColInterval));
        QCOMPARE(grid->GedrueckteZeile, 0);
        QCOMPARE(services.Sent.size(), std::size_t(1));

        // Rem cycles 0 -> 2 -> 3 -> 0 by Space; Auto by Space and by click.
        grid->setCurrentIndex(grid->model()->index(0, SendColRem));
        QList<int> states;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(grid, Qt::Key_Space);
            states << (form.Rows()[0].Flags & SendFlagRemMask);
        }
        // The state 1 is not reached by the key: from 0 the cycle goes straight to 2, and from 3
        // back to 0.
        QCOMPARE(states, (QList<int>{2, 3, 0}));
        grid->setCurrentIndex(grid->model()->index(0, SendColAuto));
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(form.Rows()[0].Flags & SendFlagAuto);
        Click(grid, 0, SendColAuto);
        QVERIFY(!(form.Rows()[0].Flags & SendFlagAuto));

        // An emptied list keeps one inert blank row.
        form.ListeLeeren();
        // The model still reports a row although Rows() is empty. Click, Space and editing on it
        // must therefore check for a real row first, since there is no entry behind it.
        QCOMPARE(grid->model()->rowCount(), 1);
        Click(grid, 0, SendColSenden);
        grid->setCurrentIndex(grid->model()->index(0, SendColRem));
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, SendColId)) & Qt::ItemIsEditable));
        QCOMPARE(services.Sent.size(), std::size_t(1));
        QVERIFY(form.Rows().empty());
        form.HinzufuegenBtnClick();
        QCOMPARE(form.Rows().size(), std::size_t(1));
    }

    // Typed characters never move to another row (no keyboard search): the
    // following Space toggles the row the user is on.
    void keysActOnlyOnTheCurrentCell_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Auto, 't' of \"true\"") << int(SendColAuto) << "t";
        QTest::newRow("Rem, '3' of state 3") << int(SendColRem) << "3";
        QTest::newRow("Senden, 'ss'") << int(SendColSenden) << "ss";
    }
    void keysActOnlyOnTheCurrentCell() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        TFakeMainServices services;
        TSendenForm form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.HinzufuegenBtnClick();
        // The second row holds just the values the typed characters stand for, so a keyboard
        // search would jump to it.
        form.Rows()[1].Flags = 3 | SendFlagAuto; // what the search would find
        TSendGrid* grid = form.Grid();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        QTest::keyClicks(grid, typed);
        QCOMPARE(grid->currentIndex().row(), 0);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(form.Rows()[1].Flags, uint8_t(3 | SendFlagAuto));
        // One press of Space takes Rem from 0 to 2 and switches Auto on. On "Senden" it changes no
        // flag, and nothing is sent in any of the three cases.
        const uint8_t expected = column == SendColRem ? 2 : column == SendColAuto ? SendFlagAuto : 0;
        QCOMPARE(form.Rows()[0].Flags, expected);
        QVERIFY(services.Sent.empty());
    }

    // Only the cell the button went down on acts, and only when the button
    // comes up over it again, whatever cells the mouse crossed.
    void pressAndReleaseOnDifferentCells_data() {
        // In these points x is the column and y the row, the reverse of the order CellCenter
        // takes.
        QTest::addColumn<QPoint>("from"); // (column, row)
        QTest::addColumn<QPoint>("to");
        QTest::newRow("Rem to Auto of the next row") << QPoint(SendColRem, 0) << QPoint(SendColAuto, 1);
        QTest::newRow("Rem to Rem of the next row") << QPoint(SendColRem, 0) << QPoint(SendColRem, 1);
        QTest::newRow("Auto to Rem") << QPoint(SendColAuto, 1) << QPoint(SendColRem, 1);
        QTest::newRow("Senden to Senden of the next row")
            << QPoint(SendColSenden, 0) << QPoint(SendColSenden, 1);
        QTest::newRow("Senden to Auto") << QPoint(SendColSenden, 1) << QPoint(SendColAuto, 1);
    }
    void pressAndReleaseOnDifferentCells() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        TFakeMainServices services;
        TSendenForm form(services);
        form.resize(800, 300);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.HinzufuegenBtnClick();
        TSendGrid* grid = form.Grid();
        const QPoint start = CellCenter(grid, from.y(), from.x());
        const QPoint end = CellCenter(grid, to.y(), to.x());
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, start);
        // Dragging over the grid moves its current cell along.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(grid->viewport(), start + (end - start) * step / 4);
        // The current cell has followed the mouse to the target, so the release may not simply act
        // on whatever cell is current.
        QCOMPARE(grid->currentIndex(), grid->model()->index(to.y(), to.x()));
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, end);
        // Neither the cell left nor the cell reached has toggled, nothing was sent, and the
        // pressed row is back at 0, ready for the next press.
        QCOMPARE(form.Rows()[0].Flags, uint8_t(0));
        QCOMPARE(form.Rows()[1].Flags, uint8_t(0));
        QVERIFY(services.Sent.empty());
        QCOMPARE(grid->GedrueckteZeile, 0);
    }

    void editorParsesEveryChange() {
        TFakeMainServices services;
        TSendenForm form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TSendGrid* grid = form.Grid();
        grid->setCurrentIndex(grid->model()->index(0, SendColInterval));
        grid->edit(grid->currentIndex());
        // The editor is a child of the viewport and exists only while a cell is being edited, so
        // it is looked up after edit().
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("0"));
        editor->selectAll();
        QTest::keyClicks(editor, "10");
        // Typing 1 and 0 has already set the interval to 10. With one more 0 the countdown reads
        // 100, which shows that it follows the interval with each key.
        QCOMPARE(form.Rows()[0].Interval, 10u); // before the editor closes
        QTest::keyClick(editor, '0');
        QCOMPARE(form.Rows()[0].Countdown, 100u);
    }

    void sendListFiles() {
        TFakeMainServices services;
        TFakeDialogs& dialogs = services.FreshDialogs();
        TSendenForm form(services);
        QTemporaryDir dir;
        const QString path = dir.filePath("liste.csv");
        form.Rows()[0].Id = 0x7FF;
        form.Rows()[0].Interval = 100;
        form.Rows()[0].Flags = 3 | SendFlagAuto;
        dialogs.SaveAnswers.push_back(path);
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.SaveRequests.at(0).Title, QStringLiteral("CAN-Sendeliste speichern"));
        QCOMPARE(services.SendListFile, path);

        // Adds a line whose identifier is no number after the valid one, to see what loading keeps
        // when it meets an error.
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("12abc;1\r\n");
        f.close();
        // A second row in the window, so that the size of 1 after loading proves that the file
        // replaces the list and is not added to it.
        form.HinzufuegenBtnClick();
        dialogs.OpenAnswers.push_back(path);
        form.LadenBtnClick();
        QCOMPARE(dialogs.OpenRequests.at(0).Title, QStringLiteral("CAN-Sendeliste laden"));
        QCOMPARE(dialogs.OpenRequests.at(0).FileName, path);
        QCOMPARE(services.OpenDialogName, path); // what the shared open dialog offers next
        // The bad line is reported, and the row read before it stays in the list.
        QCOMPARE(dialogs.Errors, QStringList{QStringLiteral("'12abc' is not a valid integer value")});
        QCOMPARE(form.Rows().size(), std::size_t(1));
        QCOMPARE(form.Rows()[0].Id, 0x7FFu);
        // Saved as 3 with automatic sending on, loaded as 3 alone: a loaded list does not start
        // sending by itself. The countdown begins at the full interval.
        QCOMPARE(form.Rows()[0].Flags, uint8_t(3));
        QCOMPARE(form.Rows()[0].Countdown, 100u);

        form.ListeLeeren();
        form.SpeichernBtnClick();
        QCOMPARE(dialogs.Errors.last(), QStringLiteral("Keine Daten zum Speichern!"));
    }

    // While no adapter sends, automatic sending waits and the list says why;
    // it goes on when one sends again. A click that no adapter takes is not
    // counted, and the protocol says why.
    void sendingWaitsWhileNoAdapterSends() {
        TFakeMainServices services;
        // Two separate settings: the readiness says why sending is not possible, and the result of
        // -1 is what a send attempt returns.
        services.Readiness = TSendReadiness::NotConnected;
        services.SendResult = -1;
        TSendenForm form(services);
        form.show();
        // Sends row 0 as a click would. The warning carries the reason, while the counter and the
        // normal protocol lines stay untouched.
        form.NachrichtSenden(0);
        QCOMPARE(services.TxCount, 0);
        QVERIFY(services.ProtocolLines.isEmpty());
        QCOMPARE(services.ProtocolWarnings,
                 QStringList{QStringLiteral("Senden Nr.: 0 nicht gesendet: kein Adapter verbunden")});

        form.Rows()[0].Flags = SendFlagAuto;
        form.Rows()[0].Interval = 2;
        QVERIFY(form.WaitNote()->isHidden()); // "General Auto Aktiv" is off: nothing waits
        form.GeneralChecker()->setChecked(true);
        QVERIFY(form.WaitNote()->isVisible());
        QCOMPARE(form.WaitNote()->text(),
                 QStringLiteral("Automatisches Senden wartet: kein Adapter verbunden"));
        // Fifteen times the interval of 2 ms, long enough for sends to show if the timer thread
        // did not wait.
        QTest::qWait(30);
        QVERIFY(services.Port.Frames().empty());
        QVERIFY(services.Port.Calls().empty()); // not even tried

        services.Readiness = TSendReadiness::Ready;
        // The window does not watch the readiness itself; this call is what makes it read the new
        // state, in both directions.
        form.ConnectionChanged();
        QVERIFY(form.WaitNote()->isHidden());
        QTRY_VERIFY(services.TxCount >= 3);

        services.Readiness = TSendReadiness::ListenOnly;
        form.ConnectionChanged();
        QCOMPARE(form.WaitNote()->text(),
                 QStringLiteral("Automatisches Senden wartet: Lauschmodus (listen only)"));
        // Gives a send already under way time to finish before the calls are counted. From then on
        // the number must not move.
        QTest::qWait(20);
        const std::size_t calls = services.Port.Calls().size();
        QTest::qWait(30);
        QCOMPARE(services.Port.Calls().size(), calls);
    }

    void automaticSendingAndShutdown() {
        TFakeMainServices services;
        // Created with new because the test has to destroy the window at a chosen moment and look
        // at the services afterwards.
        auto* form = new TSendenForm(services);
        form->Rows()[0].Id = 0x12;
        form->Rows()[0].Dlc = 1;
        form->Rows()[0].Flags = SendFlagAuto;
        form->Rows()[0].Interval = 2;
        QTest::qWait(20);
        QVERIFY(services.Port.Frames().empty()); // "General Auto Aktiv" is off
        form->GeneralChecker()->setChecked(true);
        QTRY_VERIFY(services.Port.Frames().size() >= 5);
        // The refresh brings the thread's sends into the counter and the protocol.
        QTRY_VERIFY(services.TxCount >= 5);
        // The thread sends by itself; the refresh in the GUI thread later adds its sends to
        // counter and protocol together, so the two numbers agree.
        QVERIFY(services.ProtocolLines.size() == services.TxCount);
        QCOMPARE(services.ProtocolLines.first(), QStringLiteral("Senden Nr.: 0"));
        // An edit in the grid goes out with the next send.
        TSendGrid* grid = form->Grid();
        // Sets the cell through the model as an editor would, while the thread is sending. "$5A"
        // is read as hexadecimal.
        grid->model()->setData(grid->model()->index(0, SendColD0), QStringLiteral("$5A"), Qt::EditRole);
        QTRY_COMPARE(int(services.Port.Frames().back().Data[0]), 0x5A);
        QVERIFY(services.Sent.empty()); // nothing went through the GUI thread's send
        delete form;                    // stops and joins the thread before the rows go
        const std::size_t sent = services.Port.Frames().size();
        QCOMPARE(services.TxCount, int(sent)); // the last sends are collected too
        // Ten intervals after the window is gone. A thread still running would have added frames
        // to the port by then.
        QTest::qWait(20);
        QCOMPARE(services.Port.Frames().size(), sent);
    }
};

// The variable has to be set before the QApplication is created, since that is when Qt chooses its
// event dispatcher. The return value of qExec becomes the exit code, which is 0 when all tests
// passed.
int main(int argc, char** argv) {
    // Qt's own event dispatcher: the sanitizer cannot see inside the
    // uninstrumented glib one and reports its wake-ups as races.
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    TstTrafficWindows test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_traffic_windows.moc"
