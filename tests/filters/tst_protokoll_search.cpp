// Searching the "Protokoll" rows in slices: next and previous, going round,
// rows that arrive or fall out while a search runs.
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
