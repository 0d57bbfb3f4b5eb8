// The "Aufzeichnung" window: what it records (channels, filter, names), its
// settings in its section, starting and stopping with the connection, and
// what it tells the user when it cannot record or loses frames.
#include "filters/FilterEdit.h"
#include "recording/Aufzeichnung.h"
#include "tests/support/FakeServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The main window's side: the tap the window sets, two channels.
class TServices : public TFakeMainServices {
public:
    std::shared_ptr<TFrameTap> Tap;
    int TapsSet = 0;
    QStringList Shown; // warnings that open the protocol window

    TServices() {
        ChannelTable.First().Name = QStringLiteral("PT");
        TChannel chassis;
        chassis.Name = QStringLiteral("Chassis");
        ChannelTable.Append(chassis);
    }
    void SetFrameTap(std::shared_ptr<TFrameTap> tap) override {
        Tap = std::move(tap);
        ++TapsSet;
    }
    void ProtokollShowWarning(const QString& line) override { Shown << line; }
    void ProtokollAddError(const QString& line) override { ProtocolWarnings << line; }

    // Frames on both channels, now, as the driver hands them over.
    void Feed(int count, uint32_t firstId = 0x100) {
        std::vector<TCanFrame> frames;
        for (int i = 0; i < count; ++i) {
            const uint8_t data[2] = {uint8_t(i), uint8_t(i >> 8)};
            TCanFrame f = frames::ClassicFrame(firstId + uint32_t(i % 16), false, false, 2, data);
            f.Channel = uint8_t(i % 2);
            f.TimeUs = TRecorder::SteadyNowUs() - 400'000 + i; // the hold behind it
            frames.push_back(f);
        }
        if (Tap)
            Tap->Take(frames.data(), int32_t(frames.size()), 0);
    }
};

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstAufzeichnung : public QObject {
    Q_OBJECT
private slots:
    // Only the channel ticked and what the filter passes, candump lines
    // naming the channel; the tap is there exactly while it records.
    void recordsTheChosenChannels() {
        QTemporaryDir dir;
        TServices services;
        TAufzeichnungForm w(services);
        services.FakeDialogs.SaveAnswers.push_back(dir.filePath(QStringLiteral("bus.log")));
        w.WaehlenBtnClick();
        QCOMPARE(w.FileField()->text(), dir.filePath(QStringLiteral("bus.log")));
        w.ChannelBox(0)->setChecked(false);
        w.FilterField()->setText(QStringLiteral("@Chassis, !101")); // by the channel's name too
        w.StartBtn()->click();
        QVERIFY(w.Recording());
        QVERIFY(services.Tap);
        QVERIFY(!w.StartBtn()->isEnabled() && w.StoppBtn()->isEnabled() && !w.FileField()->isEnabled());
        services.Feed(64);
        QTRY_COMPARE(w.Recorder().Status().Written, uint64_t(28)); // channel 2's 32 but four 0x101
        w.ShowStatus();
        QCOMPARE(w.StateLabel()->text(), QStringLiteral("Läuft"));
        w.StoppBtn()->click();
        QVERIFY(!w.Recording());
        QVERIFY(!services.Tap);
        QCOMPARE(services.TapsSet, 2);
        const QList<QByteArray> lines = Read(dir.filePath(QStringLiteral("bus.log"))).split('\n');
        QCOMPARE(lines.size(), 29);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].contains(") Chassis 1") && !lines[i].contains(" Chassis 101#"), lines[i]);
        QVERIFY(services.ProtocolLines.first().startsWith(QStringLiteral("Aufzeichnung gestartet: ")));
        QVERIFY2(services.ProtocolLines.last().startsWith(QStringLiteral(
                     "Aufzeichnung beendet: 28 Nachrichten in bus.log, 0 nicht aufgezeichnet")),
                 qPrintable(services.ProtocolLines.last()));
        QVERIFY(services.Shown.isEmpty());
    }

    // The window's section: only what differs from a new window, read back
    // as it was; a section without the keys opens as new.
    void keepsItsSettings() {
        TServices services;
        {
            TAufzeichnungForm fresh(services);
            QStringList none;
            fresh.SaveState(none);
            QCOMPARE(none, QStringList());
        }
        TAufzeichnungForm w(services);
        w.FileField()->setText(QStringLiteral("/data/drive.blf"));
        w.ChannelBox(1)->setChecked(false);
        w.FilterField()->setText(QStringLiteral("100-1FF, !1A0"));
        w.RotationBox()->setCurrentIndex(2);
        w.RotationValueBox()->setValue(7.5);
        w.KeepBox()->setChecked(true);
        w.KeepCountBox()->setValue(24);
        QStringList lines;
        w.SaveState(lines);
        QCOMPARE(lines, (QStringList{"Datei=/data/drive.blf", "Kanaele=PT", "Filter=100-1FF, !1A0",
                                     "NeueDateiMinuten=7.5", "Behalten=24"}));
        TAufzeichnungForm back(services);
        QVERIFY(back.LoadState(lines));
        QStringList again;
        back.SaveState(again);
        QCOMPARE(again, lines);
        QVERIFY(!back.ChannelBox(1)->isChecked());
        QVERIFY(back.KeepCountBox()->isEnabled());
    }

    // With "Mit der Verbindung": it begins when an adapter is connected
    // (the second channel's alone too) and ends when the last goes; a
    // recording the user began goes on.
    void followsTheConnection() {
        QTemporaryDir dir;
        TServices services;
        services.Readiness = TSendReadiness::NotConnected;
        TAufzeichnungForm w(services);
        w.FileField()->setText(dir.filePath(QStringLiteral("bus.blf")));
        w.WithConnectionBox()->setChecked(true);
        w.ConnectionChanged();
        QVERIFY(!w.Recording());
        services.Readiness = TSendReadiness::ListenOnly;
        w.ConnectionChanged();
        QVERIFY(w.Recording());
        services.Readiness = TSendReadiness::NotConnected;
        w.ConnectionChanged();
        QVERIFY(!w.Recording());
        services.ChannelReadiness[1] = TSendReadiness::Ready; // channel 1's adapter did not open
        w.ConnectionChanged();
        QVERIFY(w.Recording());
        services.ChannelReadiness.clear();
        w.ConnectionChanged();
        QVERIFY(!w.Recording());
        QVERIFY(!services.Tap);
        w.StartBtn()->click();
        w.ConnectionChanged();
        QVERIFY(w.Recording());
        w.StopRecording();
    }

    // Told that a connection is being made, it puts the tap in before the
    // adapters start: the frames from then on are in the file. One that
    // does not come takes the tap away, opens no file, and what came
    // meanwhile is in no later recording.
    void takesTheConnectionsFirstFrames() {
        QTemporaryDir dir;
        TServices services;
        services.Readiness = TSendReadiness::NotConnected;
        TAufzeichnungForm w(services);
        const QString path = dir.filePath(QStringLiteral("bus.log"));
        w.FileField()->setText(path);
        w.WithConnectionBox()->setChecked(true);
        w.ConnectionBeginning();
        QVERIFY(services.Tap);
        QVERIFY(!w.Recording());
        services.Feed(3, 0x300);
        w.ConnectionChanged();
        QVERIFY(!services.Tap);
        QVERIFY(!QFile::exists(path));

        w.ConnectionBeginning();
        services.Feed(10); // before the connection stands
        services.Readiness = TSendReadiness::Ready;
        w.ConnectionChanged();
        QVERIFY(w.Recording());
        services.Feed(6, 0x200);
        services.Readiness = TSendReadiness::NotConnected;
        w.ConnectionChanged();
        QVERIFY(!w.Recording());
        QVERIFY(!services.Tap);
        const QByteArray text = Read(path);
        QCOMPARE(text.count('\n'), 16);
        QVERIFY(!text.contains("#300"));
    }

    void saysWhyItCannotStart_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("error");
        QTest::newRow("no file") << ""
                                 << ""
                                 << "Für die Aufzeichnung ist keine Datei gewählt.";
        QTest::newRow("no such format") << "@/bus.csv"
                                        << ""
                                        << "\"bus.csv\" hat keine dieser Endungen";
        QTest::newRow("no such folder") << "/nonexistent/bus.blf"
                                        << ""
                                        << "konnte nicht angelegt werden";
        QTest::newRow("pcap of two channels") << "@/bus.pcap"
                                              << ""
                                              << "Ein pcap-Mitschnitt hält einen Kanal";
        QTest::newRow("filter") << "@/bus.blf"
                                << "msg:Unknown"
                                << "";
    }
    void saysWhyItCannotStart() {
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QFETCH(QString, error);
        QTemporaryDir dir;
        TServices services;
        TAufzeichnungForm w(services);
        w.FileField()->setText(file.replace(QLatin1Char('@'), dir.path()));
        w.FilterField()->setText(filter);
        QVERIFY(!w.StartRecording());
        QVERIFY(!w.Recording());
        QVERIFY(!services.Tap);
        if (error.isEmpty()) { // the filter's error beside the field, no box
            QCOMPARE(services.FakeDialogs.Errors, QStringList());
            return;
        }
        QCOMPARE(services.FakeDialogs.Errors.size(), 1);
        QVERIFY2(services.FakeDialogs.Errors.first().contains(error),
                 qPrintable(services.FakeDialogs.Errors.first()));
    }

    // Frames the buffer cannot take are said at once, beside the figure in
    // red; a file that vanishes stops the recording with a message.
    void tellsOfLossesAndStops() {
        QTemporaryDir dir;
        TServices services;
        TAufzeichnungForm w(services);
        const QString path = dir.filePath(QStringLiteral("bus.blf"));
        w.FileField()->setText(path);
        QVERIFY(w.StartRecording());
        for (int i = 0; i < 200 && w.Recorder().Status().NotRecorded == 0; ++i)
            services.Feed(20000);
        QVERIFY(w.Recorder().Status().NotRecorded > 0);
        QTRY_COMPARE(services.Shown.size(), 1);
        QVERIFY(
            services.Shown.first().startsWith(QStringLiteral("Aufzeichnung: Nachrichten gehen verloren")));
        w.ShowStatus();
        QVERIFY(w.NotRecordedLabel()->styleSheet().contains(QStringLiteral("color")));

        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(!w.Recording() && services.FakeDialogs.Errors.size() == 1, 5000);
        QVERIFY(services.FakeDialogs.Errors.first().contains(QStringLiteral("ist nicht mehr da")));
        QCOMPARE(services.Shown.size(), 2);
        QVERIFY(!services.Tap);
        QVERIFY(w.StateLabel()->text().contains(QStringLiteral("ist nicht mehr da")));
        QVERIFY(w.StartBtn()->isEnabled());
    }
};

QTEST_MAIN(TstAufzeichnung)
#include "tst_aufzeichnung.moc"
