// The filter field and the search of the receive list, as a user drives them.
#include "filters/FilterBar.h"
#include "filters/FilterEdit.h"
#include "plot/Signalverlauf.h"
#include "signals/core/DbcReader.h"
#include "tests/signals/SignalCorpus.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Records.h"
#include "traffic/Empfang.h"
#include "traffic/ProtokollSuche.h"
#include "traffic/RxGrid.h"
#include "traffic/SignalPane.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {
void Receive(TEmpfangForm& form, uint32_t id, std::initializer_list<uint8_t> data = {}, uint32_t timeMs = 0) {
    TNachricht m = Message(id, data, timeMs);
    bool owned = true;
    form.ReceiveMessage(&m, owned);
}

void Receive2(TEmpfangPrototypForm& form, uint32_t id, uint8_t d0) {
    TNachricht m = Message(id, {d0});
    bool owned = true;
    form.ReceiveMessage(&m, owned);
}

void Receive2(TEmpfangPrototypForm& form, uint32_t id, uint8_t d0, uint8_t d1, uint8_t d2) {
    TNachricht m = Message(id, {d0, d1, d2});
    bool owned = true;
    form.ReceiveMessage(&m, owned);
}

// A database of the shared corpus: Dlc3 (0x202) carries D3_A (bytes 0 and
// the high half of 1, factor 0.5) and D3_C (byte 2, value table: 0 "Zero").
void LoadEdgeDatabase(TFakeMainServices& services) {
    const TDbcReadResult read =
        ReadDbcFile(SignalCorpus::DatabasePath(QStringLiteral("edge_bits_scaling.dbc")));
    QVERIFY(read.Database);
    std::vector<TDiagnostic> ignored;
    services.DatabaseSet.Add(read.Database, ignored);
}

void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}
} // namespace

class TstFilterWindows : public QObject {
    Q_OBJECT
private slots:
    // Both views keep only what passes and count the rest.
    void filterHoldsFramesBack_data() {
        QTest::addColumn<bool>("protokoll");
        QTest::newRow("ID Liste") << false;
        QTest::newRow("Protokoll") << true;
    }
    void filterHoldsFramesBack() {
        QFETCH(bool, protokoll);
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        if (protokoll)
            form.ProtokollRadio()->click();
        TFilterBar* bar = form.FilterBar();
        Type(bar->Edit(), QStringLiteral("100-1FF, !150"));
        QVERIFY(bar->Error().Ok());
        for (uint32_t id : {0x100u, 0x150u, 0x1FFu, 0x200u, 0x100u})
            Receive(form, id);
        QCOMPARE(form.Count(), std::size_t(protokoll ? 3 : 2));
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 0), QStringLiteral("$100"));
        QCOMPARE(form.HeldBack(), uint64_t(2));
        QTRY_VERIFY(bar->StatusLabel()->text().contains(QStringLiteral("Zurückgehalten: 2")));

        // Emptying the list starts the count again; an empty filter keeps everything.
        form.ListeLeeren();
        QCOMPARE(form.HeldBack(), uint64_t(0));
        Type(bar->Edit(), QString());
        Receive(form, 0x150);
        QCOMPARE(form.Count(), std::size_t(1));
        QCOMPARE(form.HeldBack(), uint64_t(0));
        QVERIFY(bar->StatusLabel()->text().isEmpty());
    }

    // A filter set later goes over what the "ID Liste" shows: the rows it
    // now holds back go (their data would stand still), the signal pane with
    // them; an identifier comes back with its next frame that passes.
    void newFilterDropsStaleIdRows() {
        TFakeMainServices services;
        LoadEdgeDatabase(services);
        TEmpfangForm form(services);
        form.DatabasesChanged();
        form.show();
        for (uint32_t id : {0x0C1u, 0x0F1u, 0x100u, 0x150u, 0x1FFu, 0x202u})
            Receive(form, id, {0x2F, 0xF5, 0x00});
        form.RefreshTimerTimer();
        form.Grid()->SetCurrentCell(0, 5);
        QVERIFY(form.SignalPane()->RowCount() > 0); // Dlc3's signals
        form.Grid()->SetCurrentCell(0, 4);          // $1FF

        Type(form.FilterBar()->Edit(), QStringLiteral("100-1FF, !150"));
        QCOMPARE(form.Count(), std::size_t(2));
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 0), QStringLiteral("$100"));
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 1), QStringLiteral("$1FF"));
        QCOMPARE(form.Grid()->CurrentRow(), qsizetype(1)); // still on $1FF
        form.Grid()->SetCurrentCell(0, 0);
        form.FilterBar()->Apply(QStringLiteral("200-2FF"));
        QCOMPARE(form.Count(), std::size_t(0));
        QCOMPARE(form.SignalPane()->RowCount(), 0);

        form.FilterBar()->Apply(QString());
        Receive(form, 0x0C1, {0x01});
        QCOMPARE(form.Count(), std::size_t(1));
        QCOMPARE(form.CellText(TEmpfangForm::ColD0, 0), QStringLiteral("$01"));
    }

    // What does not parse is said under the field and filters nothing; the
    // text typed takes effect only with Enter.
    void faultyAndUnconfirmedText() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        TFilterBar* bar = form.FilterBar();
        Type(bar->Edit(), QStringLiteral("100-"));
        QVERIFY(bar->ErrorLabel()->isVisible());
        QVERIFY(bar->ErrorLabel()->text().contains(QStringLiteral("Zeichen 5: Nach „-“ fehlt das Ende")));
        QCOMPARE(bar->Edit()->cursorPosition(), 4);
        Receive(form, 0x300);
        QCOMPARE(form.Count(), std::size_t(1));

        Type(bar->Edit(), QStringLiteral("300"));
        QVERIFY(!bar->ErrorLabel()->isVisible());
        QTest::keyClicks(bar->Edit(), QStringLiteral(", 4"));
        QCOMPARE(bar->StatusLabel()->text(), QStringLiteral("Eingabetaste übernimmt den Filter."));
        QCOMPARE(bar->AppliedText(), QStringLiteral("300"));
        Receive(form, 0x304);
        QCOMPARE(form.HeldBack(), uint64_t(1));
        QTest::keyClicks(bar->Edit(), QStringLiteral("x"));
        QVERIFY(bar->ErrorLabel()->text().startsWith(QStringLiteral("Zeichen 6:")));
    }

    // The filter goes with the layout in a key of its own; a section without it
    // restores a window without a filter, and such a window writes no key.
    void keptWithTheLayout() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        QStringList lines;
        form.SaveState(lines);
        QVERIFY(lines.isEmpty());
        form.FilterBar()->Apply(QStringLiteral("  7E0-7EF, data:41 0C "));
        form.SaveState(lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Filter=7E0-7EF, data:41 0C")});

        TEmpfangForm restored(services);
        QVERIFY(restored.LoadState(QStringList{QStringLiteral("Typ=TEmpfangForm"), QStringLiteral("XPos=3"),
                                               QStringLiteral("filter=7E0-7EF, data:41 0C")}));
        QCOMPARE(restored.FilterBar()->Edit()->text(), QStringLiteral("7E0-7EF, data:41 0C"));
        Receive(restored, 0x7E8, {0x03, 0x41, 0x0C});
        Receive(restored, 0x7E8, {0x03, 0x41, 0x0D});
        QCOMPARE(restored.Count(), std::size_t(1));

        TEmpfangForm plain(services);
        QVERIFY(plain.LoadState(QStringList{QStringLiteral("Typ=TEmpfangForm")}));
        QVERIFY(!plain.FilterBar()->Filter().Active());
        QVERIFY(plain.FilterBar()->Edit()->text().isEmpty());
    }

    // With a database the filter knows message names and signal values, and
    // the field offers them. A filter restored before its database loads
    // waits with its error and takes effect when the databases change.
    void databaseFilters_data() {
        QTest::addColumn<bool>("protokoll");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QList<uint32_t>>("kept"); // first data byte of each frame kept, in order
        QTest::newRow("message name")
            << true << QStringLiteral("msg:Dlc*") << QList<uint32_t>{0x2F, 0x10, 0x2F, 0x2F};
        QTest::newRow("value-table text")
            << true << QStringLiteral("D3_C == \"Zero\"") << QList<uint32_t>{0x2F};
        QTest::newRow("physical value")
            << true << QStringLiteral("Dlc3.D3_A > 300") << QList<uint32_t>{0x2F, 0x2F, 0x2F};
        QTest::newRow("name blocked, ID Liste")
            << false << QStringLiteral("!msg:Dlc3") << QList<uint32_t>{0x01};
    }
    void databaseFilters() {
        QFETCH(bool, protokoll);
        QFETCH(QString, filter);
        QFETCH(QList<uint32_t>, kept);
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        if (protokoll)
            form.ProtokollRadio()->click();
        QVERIFY(form.LoadState({QStringLiteral("Filter=") + filter}));
        TFilterBar* bar = form.FilterBar();
        QVERIFY(!bar->Error().Ok());
        LoadEdgeDatabase(services);
        form.DatabasesChanged();
        QVERIFY2(bar->Error().Ok(), qPrintable(bar->Error().ToString()));
        QVERIFY(bar->Filter().UsesDatabase());

        Receive(form, 0x202, {0x2F, 0xF5, 0x1B}); // D3_A 383.5, D3_C 27
        Receive(form, 0x200, {0x01, 0x02});       // Scaling
        Receive(form, 0x202, {0x10, 0x05, 0xFF}); // D3_A 128, D3_C -1 "Error"
        Receive(form, 0x202, {0x2F, 0xF5, 0x00}); // D3_A 383.5, D3_C 0 "Zero"
        Receive(form, 0x202, {0x2F, 0xF5}, 0);    // too short for D3_C
        const qsizetype rows = protokoll ? kept.size() : 1;
        QCOMPARE(form.Count(), std::size_t(rows));
        if (protokoll)
            for (qsizetype r = 0; r < rows; ++r)
                QCOMPARE(form.CellText(TEmpfangForm::ColD0, r).remove(u'$').toUInt(nullptr, 16), kept[r]);
        const uint64_t heldBack = uint64_t(5 - (protokoll ? kept.size() : 1));
        QCOMPARE(form.HeldBack(), heldBack);
        QTRY_VERIFY(bar->StatusLabel()->text().contains(QStringLiteral("Zurückgehalten: %1").arg(heldBack)));
    }

    void completesDatabaseNames() {
        TFakeMainServices services;
        LoadEdgeDatabase(services);
        TEmpfangForm form(services);
        TSignalverlaufForm plot(services);
        for (TFilterBar* bar : {form.FilterBar(), plot.FilterBar()}) {
            bar->window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(bar->window()));
            bar->Edit()->setFocus();
            QTest::keyClicks(bar->Edit(), QStringLiteral("msg:Dl"));
            QTRY_VERIFY(bar->Edit()->Completer()->popup()->isVisible());
            QCOMPARE(bar->Edit()->Completer()->currentCompletion(), QStringLiteral("msg:Dlc3"));
            QTest::keyClick(bar->Edit()->Completer()->popup(), Qt::Key_Escape);
            bar->Edit()->clear();
            QTest::keyClicks(bar->Edit(), QStringLiteral("D3_"));
            QTRY_VERIFY(bar->Edit()->Completer()->popup()->isVisible());
            QCOMPARE(bar->Edit()->Completer()->completionCount(), 3);
            QTest::keyClick(bar->Edit()->Completer()->popup(), Qt::Key_Escape);
        }
        // Databases gone: the names go too, and a filter naming them says so.
        services.DatabaseSet.Clear();
        plot.FilterBar()->Apply(QStringLiteral("msg:Dlc3"));
        plot.DatabasesChanged();
        QVERIFY(!plot.FilterBar()->Error().Ok());
        const QAbstractItemModel* words = plot.FilterBar()->Edit()->Completer()->model();
        for (int i = 0; i < words->rowCount(); ++i) {
            const QString word = words->index(i, 0).data().toString();
            QVERIFY2(word.startsWith(u'@') || word.startsWith(u"ch:") || word.startsWith(u"type:"),
                     qPrintable(word));
        }
    }

    // The filter offers the channels by name and reads them again when the
    // table changes: a name no longer in it says so and holds nothing back.
    void channelsByName() {
        TFakeMainServices services;
        services.ChannelTable.Add();
        services.ChannelTable.At(1).Name = QStringLiteral("Chassis");
        TEmpfangForm form(services);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TFilterEdit* edit = form.FilterBar()->Edit();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("100, !@Ch"));
        QTRY_VERIFY(edit->Completer()->popup()->isVisible());
        QCOMPARE(edit->Completer()->currentCompletion(), QStringLiteral("@Chassis"));
        QTest::keyClick(edit->Completer()->popup(), Qt::Key_Down);
        QTest::keyClick(edit->Completer()->popup(), Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("100, !@Chassis"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(form.FilterBar()->Error().Ok());
        TNachricht m = Message(0x100, {1});
        bool owned = true;
        for (uint8_t channel : {0, 1, 1}) {
            m.Channel = channel;
            form.ReceiveMessage(&m, owned);
        }
        QCOMPARE(form.Count(), std::size_t(1));
        QCOMPARE(form.HeldBack(), uint64_t(2));

        services.ChannelTable.At(1).Name = QStringLiteral("Body");
        form.ChannelsChanged();
        QVERIFY(form.FilterBar()->Error().Text.contains(QStringLiteral("die Kanäle heißen CAN1, Body")));
        form.ReceiveMessage(&m, owned);
        QCOMPARE(form.Count(), std::size_t(2));
        form.FilterBar()->Apply(QStringLiteral("@body"));
        QVERIFY(form.FilterBar()->Error().Ok());
        QCOMPARE(form.Count(), std::size_t(1));
    }

    // The search knows the databases as the filter does, also ones loaded
    // after it was first opened.
    void searchByMessageName() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        form.ProtokollRadio()->click();
        for (uint32_t i = 0; i < 100; ++i)
            Receive(form, i == 60 ? 0x202 : 0x100, {0x2F, 0xF5, 0x00}, i);
        form.RefreshTimerTimer();
        TProtokollSuche* search = form.Suche();
        search->Open();
        LoadEdgeDatabase(services);
        form.DatabasesChanged();
        search->Edit()->setText(QStringLiteral("msg:Dlc3 and D3_C == \"Zero\""));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(60));
    }

    // The plot filters by signal condition too: frames held back give no points.
    void plotDatabaseFilter() {
        TFakeMainServices services;
        LoadEdgeDatabase(services);
        TSignalverlaufForm plot(services);
        TCurveSetup curve;
        curve.Id = 0x202;
        curve.Term = QStringLiteral("d0");
        plot.AddCurve(curve);
        plot.FilterBar()->Apply(QStringLiteral("D3_C == \"Zero\""));
        QVERIFY(plot.FilterBar()->Error().Ok());
        for (uint8_t c : {0x00, 0x1B, 0x00, 0xFF})
            Receive2(plot, 0x202, 0x2F, 0xF5, c);
        QCOMPARE(plot.Curves()[0].Store.Count(), std::size_t(2));
        QCOMPARE(plot.HeldBack(), uint64_t(2));
    }

    // The plot takes the same field: held-back frames give no points, and
    // the filter goes with the plot's layout.
    void plotFilter() {
        TFakeMainServices services;
        TSignalverlaufForm plot(services);
        TCurveSetup curve;
        curve.Id = 0x100;
        curve.Term = QStringLiteral("d0");
        plot.AddCurve(curve);
        plot.FilterBar()->Apply(QStringLiteral("data:01, !data:02"));
        for (uint8_t b : {1, 2, 3, 1})
            Receive2(plot, 0x100, b);
        QCOMPARE(plot.Curves()[0].Store.Count(), std::size_t(2));
        QCOMPARE(plot.HeldBack(), uint64_t(2));

        QStringList lines;
        plot.SaveState(lines);
        QVERIFY(lines.contains(QStringLiteral("Filter=data:01, !data:02")));
        TSignalverlaufForm restored(services);
        QVERIFY(restored.LoadState(lines));
        QCOMPARE(restored.FilterBar()->AppliedText(), QStringLiteral("data:01, !data:02"));
        lines.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("Filter=")); });
        QVERIFY(restored.LoadState(lines));
        QVERIFY(!restored.FilterBar()->Filter().Active());
    }

    // Ctrl+F opens the search in the "Protokoll" view; Enter and F3 go on,
    // Shift goes back, and the row found becomes the current row.
    void searchProtokoll() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.ProtokollRadio()->click();
        for (uint32_t i = 0; i < 5000; ++i)
            Receive(form, i % 100 == 42 ? 0x7E8 : 0x100, {uint8_t(i), uint8_t(i >> 8)}, i);
        form.RefreshTimerTimer();
        TProtokollSuche* search = form.Suche();
        QVERIFY(!search->isVisible());
        form.Grid()->setFocus();
        QTest::keySequence(form.Grid(), QKeySequence::Find);
        QVERIFY(search->isVisible());
        QVERIFY(search->Edit()->hasFocus());

        QTest::keyClicks(search->Edit(), QStringLiteral("7E8"));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(42));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(142));
        QTest::keyClick(search->Edit(), Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(42));
        QTest::keyClick(search->Edit(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(4942));
        QVERIFY(search->Status()->text().contains(QStringLiteral("fortgesetzt")));

        // Data bytes: 0x1234 = 4660 is the row whose bytes are 34 12.
        search->Edit()->clear();
        QTest::keyClicks(search->Edit(), QStringLiteral("data:34 12"));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QTRY_COMPARE(form.Grid()->CurrentRow(), qsizetype(4660));

        search->Edit()->clear();
        QTest::keyClicks(search->Edit(), QStringLiteral("data:FF FF"));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QTRY_COMPARE(search->Status()->text(), QStringLiteral("Nicht gefunden"));
        QCOMPARE(form.Grid()->CurrentRow(), qsizetype(4660));

        search->Edit()->clear();
        QTest::keyClicks(search->Edit(), QStringLiteral("msg:Engine"));
        QTest::keyClick(search->Edit(), Qt::Key_Return);
        QVERIFY(search->Status()->text().contains(QStringLiteral("Datenbank")));

        QTest::keyClick(search->Edit(), Qt::Key_Escape);
        QVERIFY(!search->isVisible());
        // The "ID Liste" has no search.
        form.IdListRadio()->click();
        QTest::keySequence(form.Grid(), QKeySequence::Find);
        QVERIFY(!search->isVisible());
    }

    // Millions of kept "Protokoll" rows: a filter set later hides them in
    // slices while the window goes on working, the rows kept since and the
    // search follow it, and no filter shows them all again at once. Past
    // the bound the list says how many of the oldest it dropped.
    void newFilterGoesOverKeptRows() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        form.ProtokollRadio()->click();
        const uint32_t ids[] = {0x0C1, 0x100, 0x150, 0x1FF, 0x0F1};
        const std::size_t bound = form.Protokoll().Bound();
        const std::size_t total = bound + 1234;
        for (std::size_t i = 0; i < total; ++i) {
            TNachricht m = Message(
                ids[i % 5], {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)}, uint32_t(i));
            bool owned = true;
            form.ReceiveMessage(&m, owned);
        }
        form.RefreshTimerTimer();
        QVERIFY(form.DroppedLabel()->isVisible());
        QCOMPARE(form.DroppedLabel()->text(),
                 QStringLiteral(
                     "Das Protokoll behält die letzten 4.000.000 Nachrichten: 1.234 ältere verworfen."));
        QCOMPARE(form.PlaybackEnded(), QStringLiteral("Empfang: 1.234 ältere Nachrichten verworfen"));
        QCOMPARE(form.Count(), bound);
        form.Grid()->SetCurrentCell(0, 10); // $0F1 of frame 1244: the next row shown becomes current

        TFilterBar* bar = form.FilterBar();
        Type(bar->Edit(), QStringLiteral("100-1FF, !150"));
        QVERIFY(form.View().Running()); // not within Enter
        bool ticked = false;
        QTimer::singleShot(0, this, [&] { ticked = true; });
        QCoreApplication::processEvents();
        QVERIFY(ticked);
        QTRY_VERIFY(!form.View().Running());
        QCOMPARE(form.Count(), bound / 5 * 2);
        for (std::size_t row : {std::size_t(0), std::size_t(1), bound / 5 * 2 - 1})
            QCOMPARE(form.CellText(TEmpfangForm::ColId, row),
                     row % 2 ? QStringLiteral("$1FF") : QStringLiteral("$100"));
        QCOMPARE(form.CellText(TEmpfangForm::ColD0, form.Grid()->CurrentRow()),
                 QStringLiteral("$DE")); // $100 of frame 1246 = 0x4DE
        QTRY_VERIFY(bar->StatusLabel()->text().contains(QStringLiteral("ausgeblendet: 2.400.000")));
        // Frames from now on pass the filter or are not kept.
        Receive(form, 0x150, {}, 1);
        Receive(form, 0x101, {}, 2);
        form.RefreshTimerTimer();
        QCOMPARE(form.Count(), bound / 5 * 2 + 1);
        QCOMPARE(form.CellText(TEmpfangForm::ColId, form.Count() - 1), QStringLiteral("$101"));
        // The search looks at the rows shown only.
        TProtokollSuche* search = form.Suche();
        search->Open();
        search->Edit()->setText(QStringLiteral("150, 1FF"));
        search->FindNext();
        QTRY_VERIFY(!search->Running());
        QCOMPARE(form.CellText(TEmpfangForm::ColId, form.Grid()->CurrentRow()), QStringLiteral("$1FF"));

        // Without a filter every kept row is back at once.
        Type(bar->Edit(), QString());
        QVERIFY(!form.View().Running());
        QCOMPARE(form.Count(), bound);
        QCOMPARE(form.CellText(TEmpfangForm::ColId, 0),
                 QStringLiteral("$0C1")); // frame 1235, the oldest kept
        form.ListeLeeren();
        QVERIFY(!form.DroppedLabel()->isVisible());
        QVERIFY(form.PlaybackEnded().isEmpty());
        QLocale::setDefault(QLocale::c());
    }

    // Over millions of rows the search runs in slices: the event loop keeps
    // going and the search can be cancelled.
    void longSearchStaysResponsiveAndCancels() {
        TFakeMainServices services;
        TEmpfangForm form(services);
        form.show();
        form.ProtokollRadio()->click();
        for (uint32_t i = 0; i < 3'000'000; ++i)
            Receive(form, 0x100, {uint8_t(i)});
        TProtokollSuche* search = form.Suche();
        search->Open();
        search->Edit()->setText(QStringLiteral("data:01 and data:02"));
        search->FindNext();
        QVERIFY(search->Running());
        // Other events get their turn between two slices.
        bool ticked = false;
        QTimer::singleShot(0, this, [&] { ticked = true; });
        QCoreApplication::processEvents();
        QVERIFY(ticked);
        QVERIFY(search->Running());
        QTest::keyClick(search->Edit(), Qt::Key_Escape);
        QVERIFY(!search->Running());
        QCOMPARE(search->Status()->text(), QStringLiteral("Abgebrochen"));
        QVERIFY(search->isVisible());
    }
};

QTEST_MAIN(TstFilterWindows)
#include "tst_filter_windows.moc"
