// Searching the "Protokoll" rows in slices: next and previous, going round,
// rows that arrive or fall out while a search runs; a filter laid over the
// rows kept, also while rows arrive and fall out.
#include "tests/support/Records.h"
#include "traffic/core/ProtokollSearch.h"

#include <QTest>

namespace {
using TState = TProtokollSearch::TState;

TFrameFilter FilterOf(const char* text) {
    TFilterError error;
    TFrameFilter f = TFrameFilter::Compile(QString::fromLatin1(text), nullptr, error);
    if (!error.Ok())
        qFatal("%s", qPrintable(error.ToString()));
    return f;
}

// Rows with the identifiers given, in this order (sequence numbers from 0).
void Fill(TProtokollStore& store, std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids)
        store.Append(Message(id));
}

// Runs a search to its end in slices of one row; the found sequence number or -1.
int64_t Search(const TProtokollStore& store, const char* filter, uint64_t from, bool forward,
               bool* wentRound = nullptr) {
    TProtokollSearch s;
    s.Start(store, FilterOf(filter), from, forward);
    int steps = 0;
    while (s.Step(store, 1) == TState::Running)
        ++steps;
    if (steps > int(store.Count()))
        qFatal("a search looked at rows more than once");
    if (wentRound)
        *wentRound = s.WentRound();
    return s.State() == TState::Found ? int64_t(s.FoundSeq()) : -1;
}
} // namespace

class TstProtokollSearch : public QObject {
    Q_OBJECT
private slots:
    void nextAndPrevious_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<qint64>("from"); // -1: no start row
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qint64>("found");
        QTest::addColumn<bool>("wentRound");
        // Rows: 0:100 1:200 2:300 3:200 4:400
        QTest::newRow("first from nowhere") << "200" << qint64(-1) << true << qint64(1) << false;
        QTest::newRow("last from nowhere") << "200" << qint64(-1) << false << qint64(3) << false;
        QTest::newRow("next") << "200" << qint64(1) << true << qint64(3) << false;
        QTest::newRow("next goes round") << "200" << qint64(3) << true << qint64(1) << true;
        QTest::newRow("previous") << "200" << qint64(3) << false << qint64(1) << false;
        QTest::newRow("previous goes round") << "200" << qint64(1) << false << qint64(3) << true;
        QTest::newRow("only the start row") << "300" << qint64(2) << true << qint64(2) << true;
        QTest::newRow("none") << "500" << qint64(2) << true << qint64(-1) << false;
        QTest::newRow("last row next") << "100" << qint64(4) << true << qint64(0) << true;
    }
    void nextAndPrevious() {
        QFETCH(QString, filter);
        QFETCH(qint64, from);
        QFETCH(bool, forward);
        QFETCH(qint64, found);
        QFETCH(bool, wentRound);
        TProtokollStore store;
        Fill(store, {0x100, 0x200, 0x300, 0x200, 0x400});
        bool round = false;
        QCOMPARE(Search(store, filter.toLatin1().constData(),
                        from < 0 ? TProtokollSearch::NoRow : uint64_t(from), forward, &round),
                 found);
        QCOMPARE(round, wentRound);
    }

    void emptyStoreFindsNothing() {
        TProtokollStore store;
        TProtokollSearch s;
        s.Start(store, FilterOf("100"), TProtokollSearch::NoRow, true);
        QCOMPARE(s.State(), TState::NotFound);
    }

    // A long search goes on in slices while the ring drops its oldest rows
    // and new ones arrive: dropped rows are skipped, new ones are not looked
    // at, and what it finds is a row still kept.
    void storeChangesMeanwhile() {
        TProtokollStore store(1000);
        for (int i = 0; i < 1000; ++i)
            store.Append(Message(i == 700 ? 0x7E8 : (i == 100 ? 0x7E8 : 0x100)));
        TProtokollSearch s;
        s.Start(store, FilterOf("7E8"), TProtokollSearch::NoRow, true);
        QCOMPARE(s.Step(store, 50), TState::Running);
        QVERIFY(s.Progress() > 0.04 && s.Progress() < 0.06);
        // 300 new rows push out rows 0..299, among them the hit at 100.
        for (int i = 0; i < 300; ++i)
            store.Append(Message(0x7E8));
        while (s.Step(store, 64) == TState::Running) {
        }
        QCOMPARE(s.State(), TState::Found);
        QCOMPARE(s.FoundSeq(), uint64_t(700));
        QCOMPARE(store.Row(std::size_t(s.FoundSeq() - store.FirstSeq())).Id, 0x7E8u);

        // Emptied while searching: nothing left to find, and no row read.
        s.Start(store, FilterOf("123"), TProtokollSearch::NoRow, false);
        s.Step(store, 10);
        store.Clear();
        while (s.Step(store, 100) == TState::Running) {
        }
        QCOMPARE(s.State(), TState::NotFound);
    }

    // A filter laid over the kept rows in slices while rows arrive and the
    // bound drops the oldest: checked against what the rows shown must be
    // (before the pass ends: the old ones; then the rows kept before the
    // pass that pass the filter and every row kept since), through every
    // way the window reads the view.
    void viewOverKeptRows_data() {
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("slice");
        QTest::newRow("row by row, no drops") << 1000 << 1;
        QTest::newRow("slices, dropping") << 120 << 7;
        QTest::newRow("whole pass at once, dropping") << 150 << 100000;
        QTest::newRow("bound of one") << 1 << 3;
        QTest::newRow("large, memory given back") << 300000 << 100000;
    }
    void viewOverKeptRows() {
        QFETCH(int, bound);
        QFETCH(int, slice);
        TProtokollStore store{std::size_t(bound)};
        TProtokollView view;
        view.ShowAll(store);
        // The rule the shown rows follow: every row, or the filter's rows before the pass's end.
        struct TRule {
            const char* Filter = nullptr;
            uint64_t End = 0;
        } shown, pending;
        uint32_t random = 12345;
        auto append = [&](int n) {
            for (int i = 0; i < n; ++i) {
                random = random * 1103515245u + 12345u;
                store.Append(Message(0x100 + (random >> 16) % 16, {uint8_t(random >> 8)}));
            }
        };
        auto check = [&](const char* when) {
            const TFrameFilter filter = shown.Filter ? FilterOf(shown.Filter) : TFrameFilter();
            std::vector<uint64_t> expected;
            for (uint64_t seq = store.FirstSeq(); seq < store.EndSeq(); ++seq)
                if (seq >= shown.End || filter.Pass(store.Row(std::size_t(seq - store.FirstSeq()))))
                    expected.push_back(seq);
            QVERIFY2(view.Count(store) == expected.size(), when);
            std::vector<uint32_t> ids;
            view.ForEach(store, [&](const TRxFrame& row) { ids.push_back(row.Id); });
            QVERIFY2(ids.size() == expected.size(), when);
            // Every row of a small store; of a large one a sample.
            const uint64_t every = store.Count() > 5000 ? 97 : 1;
            std::size_t next = 0;
            for (uint64_t seq = store.FirstSeq(); seq <= store.EndSeq(); seq += every) {
                while (next < expected.size() && expected[next] < seq)
                    ++next;
                QVERIFY2(view.RowAtOrAfter(store, seq) == next, when);
                std::size_t row = 0;
                const bool isShown = next < expected.size() && expected[next] == seq;
                QVERIFY2(view.RowOf(store, seq, row) == isShown, when);
                if (isShown) {
                    QVERIFY2(row == next && view.Seq(store, row) == seq, when);
                    QVERIFY2(view.Row(store, row).Id == ids[row], when);
                    QVERIFY2(store.Row(std::size_t(seq - store.FirstSeq())).Id == ids[row], when);
                }
            }
        };
        auto pass = [&](const char* filter, int arriving) {
            view.Start(store, FilterOf(filter));
            pending = {filter, store.EndSeq()};
            while (view.Running()) {
                check("while the pass runs");
                const bool more = view.Step(store, std::size_t(slice));
                append(arriving);
                if (!more)
                    shown = pending;
            }
            check("after the pass");
        };
        append(bound + bound / 2);
        check("all shown");
        pass("100-107, !103", 2);
        append(bound * 2 / 3);
        check("rows arrived after the pass");
        view.Trim(store);
        check("trimmed");
        // A second filter shows rows the first one hid, and hides others.
        pass("103, 10F", 1);
        // Started again before it ends: the last one counts.
        view.Start(store, FilterOf("100"));
        const uint64_t end = store.EndSeq();
        if (!view.Step(store, 1))
            shown = {"100", end};
        pass("data:00 or 101", 0);
        append(2 * bound);
        view.Trim(store);
        check("all listed rows dropped");
        view.ShowAll(store);
        shown = {};
        check("shown again");
        QCOMPARE(view.BytesReserved(), std::size_t(0));
    }

    // The search finds only rows the view shows.
    void searchSkipsHiddenRows() {
        TProtokollStore store;
        Fill(store, {0x100, 0x200, 0x300, 0x200, 0x400});
        TProtokollView view;
        view.Start(store, FilterOf("!200"));
        while (view.Step(store, 2)) {
        }
        TProtokollSearch s;
        s.Start(store, FilterOf("200, 400"), TProtokollSearch::NoRow, true);
        while (s.Step(store, 1, &view) == TState::Running) {
        }
        QCOMPARE(s.State(), TState::Found);
        QCOMPARE(s.FoundSeq(), uint64_t(4));
    }

    void cancelStops() {
        TProtokollStore store;
        Fill(store, {0x100, 0x200});
        TProtokollSearch s;
        s.Start(store, FilterOf("200"), TProtokollSearch::NoRow, true);
        s.Cancel();
        QCOMPARE(s.Step(store, 10), TState::Idle);
    }
};

QTEST_GUILESS_MAIN(TstProtokollSearch)
#include "tst_protokoll_search.moc"
