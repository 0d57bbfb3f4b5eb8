// Gateway rules and the engine with a fake transmit port: the rules in their
// settings section, what keeps a rule from forwarding, and the engine's
// forwarding (filter, new identifier, CAN FD frames whole) with its counts
// when the target refuses or the queue is full.
#include "gateway/core/GatewayEngine.h"
#include "signals/core/DatabaseSet.h"
#include "tests/support/FakeTransmitPort.h"

#include <QTest>
#include <condition_variable>

namespace {
TChannelTable ThreeChannels() {
    TChannelTable t;
    t.Add();
    t.Add();
    t.At(0).Name = QStringLiteral("PT");
    t.At(1).Name = QStringLiteral("Chassis");
    t.At(2).Name = QStringLiteral("Body");
    return t;
}

TGatewayRule Rule(const char* from, const char* to, const char* filter, int newId = -1) {
    TGatewayRule r;
    r.From = QString::fromLatin1(from);
    r.To = QString::fromLatin1(to);
    r.Filter = QString::fromLatin1(filter);
    r.NewId = newId >= 0;
    r.Id = newId >= 0 ? uint32_t(newId) : 0;
    return r;
}

std::shared_ptr<const TGatewayRoutes> Routes(const std::vector<TGatewayRule>& rules) {
    std::vector<int> countSlots;
    for (std::size_t i = 0; i < rules.size(); ++i)
        countSlots.push_back(int(i));
    QStringList problems;
    auto routes = CompileGatewayRoutes(rules, countSlots, ThreeChannels(),
                                       std::make_shared<const TDatabaseSet>(), problems);
    for (const QString& p : problems)
        if (!p.isEmpty())
            qWarning("%s", qPrintable(p));
    return routes;
}

TCanFrame Classic(uint32_t id, uint8_t channel, uint8_t flags = 0) {
    const uint8_t data[2] = {uint8_t(id), 0x5A};
    TCanFrame f = frames::ClassicFrame(id, false, false, 2, data);
    f.Channel = channel;
    f.Flags |= flags;
    return f;
}

// Blocks the first Transmit until released, to fill the engine's queue.
class TBlockingPort : public TFakeTransmitPort {
public:
    int32_t Transmit(const TCanFrame* frames, int32_t count) override {
        std::unique_lock lock(FGate);
        FInside = true;
        FChanged.notify_all();
        FChanged.wait(lock, [this] { return FOpen; });
        lock.unlock();
        return TFakeTransmitPort::Transmit(frames, count);
    }
    void WaitInside() {
        std::unique_lock lock(FGate);
        FChanged.wait(lock, [this] { return FInside; });
    }
    void Open() {
        std::lock_guard lock(FGate);
        FOpen = true;
        FChanged.notify_all();
    }

private:
    std::mutex FGate;
    std::condition_variable FChanged;
    bool FInside = false, FOpen = false;
};
} // namespace

class TstGateway : public QObject {
    Q_OBJECT
private slots:
    void rulesInTheirSection() {
        std::vector<TGatewayRule> rules{Rule("PT", "Chassis", "100-1FF, msg:Motor*"),
                                        Rule("Chassis", "PT", "", 0x18FF0000)};
        rules[1].Active = false;
        const QStringList lines = GatewayRuleLines(rules);
        QCOMPARE(lines.first(), QStringLiteral("Regeln=2"));
        QVERIFY(lines.contains(QStringLiteral("Regel1NeueId=18FF0000")));
        QVERIFY(lines.contains(QStringLiteral("Regel0NeueId=")));
        QCOMPARE(ReadGatewayRules(lines), rules);
        // No section, a count that is no number, an identifier that is none.
        QVERIFY(ReadGatewayRules({}).empty());
        QVERIFY(ReadGatewayRules({QStringLiteral("Regeln=zwei")}).empty());
        const auto read = ReadGatewayRules({QStringLiteral("Regeln=1"), QStringLiteral("Regel0NeueId=xyz")});
        QCOMPARE(read.size(), std::size_t(1));
        QVERIFY(read[0].Active && !read[0].NewId);
    }

    void whatKeepsARuleFromForwarding_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("problem");
        QTest::newRow("forwards") << "pt"
                                  << "Body"
                                  << "@1, 7DF" << true << "";
        QTest::newRow("off") << "PT"
                             << "Body"
                             << "" << false << "";
        QTest::newRow("no such channel") << "PT"
                                         << "Diag"
                                         << "" << true << "Kanal Diag gibt es nicht";
        QTest::newRow("to itself") << "Body"
                                   << "body"
                                   << "" << true << "Von und Nach sind derselbe Kanal";
        QTest::newRow("filter") << "PT"
                                << "Body"
                                << "msg:" << true << "Filter:";
    }
    void whatKeepsARuleFromForwarding() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, filter);
        QFETCH(bool, active);
        QFETCH(QString, problem);
        TGatewayRule r;
        r.From = from;
        r.To = to;
        r.Filter = filter;
        r.Active = active;
        QStringList problems;
        const auto routes =
            CompileGatewayRoutes({r}, {7}, ThreeChannels(), std::make_shared<const TDatabaseSet>(), problems);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problem.isEmpty() ? problems[0].isEmpty() : problems[0].startsWith(problem),
                 qPrintable(problems[0]));
        QCOMPARE(routes->Routes.size(), std::size_t(active && problem.isEmpty()));
        if (!routes->Routes.empty())
            QCOMPARE(routes->Routes[0].Slot, 7);
    }

    // Only received frames of the rule's channel that its filter passes go,
    // each on its target channel; an FD frame whole, its bit rate switch
    // kept, its error state indicator not.
    void forwardsUnderAFilter() {
        TFakeTransmitPort port;
        TGatewayEngine engine(port);
        engine.SetRoutes(
            Routes({Rule("PT", "Chassis", "100-1FF"), Rule("PT", "Body", "type:fd", 0x18FF0000)}));
        uint8_t data[64];
        for (int k = 0; k < 64; ++k)
            data[k] = uint8_t(k * 3);
        const TCanFrame fd = frames::FdFrame(0x300, false, MsgFlagBrs | MsgFlagEsi, 64, data);
        const TCanFrame in[] = {
            Classic(0x100, 0), Classic(0x200, 0), Classic(0x150, 1), Classic(0x120, 0, MsgFlagTx), fd,
            Classic(0x1FF, 0)};
        engine.Take(in, int32_t(std::size(in)), 0);
        QTRY_COMPARE(port.Frames().size(), std::size_t(3));
        const std::vector<TCanFrame> out = port.Frames();
        QCOMPARE(out[0].Id, 0x100u);
        QCOMPARE(int(out[0].Channel), 1);
        QCOMPARE(out[1].Id, 0x1FFu);
        QCOMPARE(int(out[1].Channel), 1);
        QCOMPARE(out[2].Id, 0x18FF0000u);
        QCOMPARE(int(out[2].Channel), 2);
        QCOMPARE(int(out[2].Flags), int(MsgFlagFd | MsgFlagBrs | MsgFlagExtended));
        QCOMPARE(int(out[2].Length), 64);
        QCOMPARE(QByteArray((const char*)out[2].Data, 64), QByteArray((const char*)data, 64));
        QCOMPARE(engine.Counts(0).Forwarded, uint64_t(2));
        QCOMPARE(engine.Counts(1).Forwarded, uint64_t(1));
        std::vector<TCanFrame> sent;
        QCOMPARE(engine.TakeSent(sent), uint64_t(0));
        QCOMPARE(sent.size(), std::size_t(3));
        for (const TCanFrame& f : sent)
            QVERIFY(f.Flags & MsgFlagTx);

        // Without routes nothing goes.
        engine.SetRoutes(nullptr);
        engine.Take(in, int32_t(std::size(in)), 0);
        QTest::qWait(20);
        QCOMPARE(port.Frames().size(), std::size_t(3));
    }

    // A target that refuses costs only its own frames; a full queue is
    // counted per rule, never waited for.
    void refusedAndNoRoom() {
        {
            TFakeTransmitPort port;
            port.SetRefusedChannel(1);
            TGatewayEngine engine(port);
            engine.SetRoutes(Routes({Rule("PT", "Chassis", "100"), Rule("PT", "Body", "200")}));
            const TCanFrame in[] = {Classic(0x100, 0), Classic(0x200, 0), Classic(0x100, 0)};
            engine.Take(in, 3, 0);
            QTRY_COMPARE(engine.Counts(0).Refused, uint64_t(2));
            QTRY_COMPARE(engine.Counts(1).Forwarded, uint64_t(1));
            QCOMPARE(engine.Counts(0).Forwarded, uint64_t(0));
        }
        TBlockingPort port;
        TGatewayEngine engine(port, 4);
        engine.SetRoutes(Routes({Rule("PT", "Chassis", "")}));
        const TCanFrame first = Classic(0x1, 0);
        engine.Take(&first, 1, 0);
        port.WaitInside(); // the sending thread holds the first frame
        std::vector<TCanFrame> burst;
        for (uint32_t id = 2; id < 12; ++id)
            burst.push_back(Classic(id, 0));
        engine.Take(burst.data(), int32_t(burst.size()), 0);
        QCOMPARE(engine.Counts(0).NoRoom, uint64_t(6));
        port.Open();
        QTRY_COMPARE(engine.Counts(0).Forwarded, uint64_t(5));
        const std::vector<TCanFrame> out = port.Frames();
        QCOMPARE(out.back().Id, 5u); // the first four of the burst, in order
    }
};

QTEST_GUILESS_MAIN(TstGateway)
#include "tst_gateway.moc"
