// The "Log senden" window on a services double: a log chosen, its channels
// mapped onto the application's, sent to the transmit port with the sends
// counted and handed to the receive lists, waiting for the adapter, a
// faulty filter, and its settings kept.
#include "replay/LogSenden.h"
#include "tests/support/FakeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "filters/FilterEdit.h"

namespace {
class TServices : public TFakeMainServices {
public:
    TChannelTable Table;
    std::vector<TCanFrame> Shown;
    QStringList Warnings;
    const TChannelTable& Channels() const override { return Table; }
    void ShowSentFrames(const TCanFrame* frames, int32_t count) override {
        Shown.insert(Shown.end(), frames, frames + count);
    }
};

// An ASC trace of frames on channels 1 and 2, 2 ms apart.
QString WriteTrace(const QTemporaryDir& dir, int count) {
    const QString path = dir.filePath(QStringLiteral("trace.asc"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "base hex  timestamps absolute\n";
    for (int n = 0; n < count; ++n)
        text += QByteArray::number(0.002 * n, 'f', 6) + ' ' + QByteArray::number(n % 2 + 1) + "  " +
                QByteArray::number(0x100 + n % 2, 16) + "  Rx   d 1 " +
                QByteArray::number(n & 0xFF, 16).rightJustified(2, '0') + "\n";
    f.write(text);
    return path;
}

// Polls the window as its timer does until pred holds, and once more, so
// that it shows what pred saw.
template <typename P> bool PollUntil(TLogSendenForm& form, P pred) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 10000)
            return false;
        QThread::msleep(5);
        form.Poll();
    }
    form.Poll();
    return true;
}

bool Ended(const TLogSendenForm& form) {
    const TReplayState s = form.Engine().Progress().State;
    return s == TReplayState::Finished || s == TReplayState::Stopped;
}
} // namespace

class TstLogSenden : public QObject {
    Q_OBJECT
private slots:
    void sendsTheMappedChannels() {
        QTemporaryDir dir;
        const QString log = WriteTrace(dir, 40);
        TServices services;
        QVERIFY(services.Table.Add()); // CAN1, CAN2
        TLogSendenForm form(services);
        form.SetLog(log);
        // Log channel 1 onto CAN1 (by its number), 2 onto CAN2; then 1 onto
        // CAN2 and 2 held back.
        QCOMPARE(form.MapBox(0)->currentText(), QStringLiteral("CAN1"));
        QCOMPARE(form.MapBox(1)->currentText(), QStringLiteral("CAN2"));
        form.MapBox(0)->setCurrentIndex(form.MapBox(0)->findData(1));
        form.MapBox(1)->setCurrentIndex(form.MapBox(1)->findData(TChannelMap::None));
        form.FastestBox()->setChecked(true);
        form.SendenBtnClick();
        QVERIFY(PollUntil(form, [&] { return Ended(form); }));
        form.Poll();
        const std::vector<TCanFrame> sent = services.Port.Frames();
        QCOMPARE(sent.size(), std::size_t(20));
        for (const TCanFrame& m : sent) {
            QCOMPARE(m.Id, 0x100u);
            QCOMPARE(m.Channel, uint8_t(1));
        }
        QCOMPARE(services.TxCount, 20);
        QCOMPARE(services.Shown.size(), std::size_t(20));
        QVERIFY(services.Shown.front().Flags & MsgFlagTx);
        QCOMPARE(services.Shown.front().Channel, uint8_t(1));
        QVERIFY(form.CountsLabel()->text().contains(QStringLiteral("Gesendet: 20")));
        QVERIFY(form.CountsLabel()->text().contains(QStringLiteral("nicht gesendet: 20")));
        QCOMPARE(services.ProtocolLines.size(), 1);
        QVERIFY(services.ProtocolLines.front().startsWith(
            QStringLiteral("Log gesendet: 20 Frames, 0 verspätet")));
        QVERIFY(form.SendenBtn()->isEnabled());
    }

    void quietBenchShowsNothingInTheLists() {
        QTemporaryDir dir;
        TServices services;
        TLogSendenForm form(services);
        form.SetLog(WriteTrace(dir, 10));
        form.ShowSentBox()->setChecked(false);
        form.FastestBox()->setChecked(true);
        form.SendenBtnClick();
        QVERIFY(PollUntil(form, [&] { return Ended(form); }));
        form.Poll();
        QCOMPARE(services.TxCount, 10);
        QVERIFY(services.Shown.empty());
    }

    void waitsForTheAdapter() {
        QTemporaryDir dir;
        TServices services;
        TLogSendenForm form(services);
        form.SetLog(WriteTrace(dir, 2000)); // 4 s
        services.Readiness = TSendReadiness::NotConnected;
        form.SendenBtnClick();
        QCOMPARE(int(form.Engine().Progress().State), int(TReplayState::Idle));
        QVERIFY(form.StateLabel()->text().contains(QStringLiteral("kein Adapter verbunden")));
        services.Readiness = TSendReadiness::Ready;
        form.SendenBtnClick();
        QVERIFY(PollUntil(form, [&] { return form.Engine().Progress().Sent > 5; }));
        // Lost: the replay waits; back: it goes on by itself.
        services.Readiness = TSendReadiness::NotConnected;
        form.ConnectionChanged();
        QVERIFY(PollUntil(form, [&] { return form.Engine().Progress().State == TReplayState::Paused; }));
        QVERIFY(form.StateLabel()->text().contains(QStringLiteral("kein Adapter verbunden")));
        QCOMPARE(form.PauseBtn()->text(), QStringLiteral("Weiter"));
        services.Readiness = TSendReadiness::Ready;
        form.ConnectionChanged();
        QVERIFY(PollUntil(form, [&] { return form.Engine().Progress().State == TReplayState::Running; }));
        form.StoppBtnClick();
        QCOMPARE(int(form.Engine().Progress().State), int(TReplayState::Stopped));
        QCOMPARE(form.StateLabel()->text(), QStringLiteral("Gestoppt"));
    }

    void aFaultyFilterSaysWhy() {
        QTemporaryDir dir;
        TServices services;
        TLogSendenForm form(services);
        form.SetLog(WriteTrace(dir, 10));
        form.FilterField()->setText(QStringLiteral("100-"));
        form.SendenBtnClick();
        QCOMPARE(int(form.Engine().Progress().State), int(TReplayState::Idle));
        QVERIFY(services.Port.Frames().empty());
    }

    void keepsItsSettings() {
        QTemporaryDir dir;
        const QString log = WriteTrace(dir, 10);
        TServices services;
        QStringList lines;
        {
            TLogSendenForm form(services);
            form.SetLog(log);
            form.SpeedBox()->setValue(2.5);
            form.RoundsBox()->setValue(3);
            form.EndlessBox()->setChecked(true);
            form.FromBox()->setValue(1.25);
            form.ToBox()->setValue(7.5);
            form.FilterField()->setText(QStringLiteral("100-1FF"));
            form.ShowSentBox()->setChecked(false);
            form.SaveState(lines);
        }
        TLogSendenForm again(services);
        QVERIFY(again.LoadState(lines));
        QCOMPARE(again.SpeedBox()->value(), 2.5);
        QCOMPARE(again.RoundsBox()->value(), 3);
        QVERIFY(again.EndlessBox()->isChecked());
        QCOMPARE(again.FromBox()->value(), 1.25);
        QCOMPARE(again.ToBox()->value(), 7.5);
        QCOMPARE(again.FilterField()->text(), QStringLiteral("100-1FF"));
        QVERIFY(!again.ShowSentBox()->isChecked());
        QCOMPARE(again.MapBox(1)->currentText(), QStringLiteral("CAN1")); // one channel: both on it
    }
};

QTEST_MAIN(TstLogSenden)
#include "tst_log_senden.moc"
