// Log playback and bus load through the real main window: played frames
// take the road of the adapter's, connecting stops the playback, reading
// can be cancelled.

#include "ShellFixture.h"

#include "app/StatusPanels.h"
#include "app/Wiedergabe.h"
#include "tests/support/BlfBuilder.h"
#include "tests/support/FakeServices.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

QString WriteLog(const QTemporaryDir& dir, const char* name, int frames, int badEvery = 0) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the log");
    QByteArray text;
    for (int i = 0; i < frames; ++i) {
        if (badEvery && i % badEvery == badEvery - 1)
            text += "(1.0) can0 this is no frame\n";
        text += QStringLiteral("(%1.%2) can0 %3#%4\n")
                    .arg(1000 + i / 1000)
                    .arg(i % 1000 * 1000, 6, 10, QLatin1Char('0'))
                    .arg(i % 2 ? 0x100 : 0x200, 3, 16, QLatin1Char('0'))
                    .arg(i & 0xFF, 2, 16, QLatin1Char('0'))
                    .toLatin1();
    }
    f.write(text);
    return path;
}

} // namespace

class TestPlayback : public QObject {
    Q_OBJECT
private slots:
    // Shown numbers as the German interface shows them (the application sets the locale).
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void playsThroughEveryReceiver() {
        TShellFixture fx;
        TFakeDialogs& dialogs = *fx.Dialogs;
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\n");
        auto form = fx.Create();
        form->show();
        auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
        auto* gauge = static_cast<TTestReceiver*>(form->OpenChildWindow("TAnalogInstrumentForm"));
        auto* protocol = form->OpenChildWindow("TProtokollForm");
        QVERIFY(protocol);

        // 3 s of log, every tenth line malformed; played as fast as possible.
        // At its end the list says it could not keep all of it.
        list->PlaybackNote = QStringLiteral("Empfang: nicht alles behalten");
        dialogs.OpenAnswers.push_back(WriteLog(fx.Dir, "drive.log", 3000, 10));
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        QVERIFY(player && player->isVisible());
        player->SetSpeed(TLogPlayback::Fastest);
        QTRY_VERIFY(player->Playback().FrameCount() > 0);
        QTRY_VERIFY(player->Playback().AtEnd());
        QCOMPARE(player->Playback().FrameCount(), std::size_t(3000));
        QVERIFY(player->InfoLabel()->text().contains(QStringLiteral("300 fehlerhafte Zeilen")));
        QCOMPARE(form->RxCount(), 3000);
        QCOMPARE(list->Kept.size(), std::size_t(3000));
        QCOMPARE(gauge->OwnedSeen.size(), std::size_t(3000));
        // Time stamps count from the log's start, so the lists see its intervals.
        QCOMPARE(list->Kept.front().TimeMs(), 0u);
        QCOMPARE(list->Kept.back().TimeMs(), 2999u);
        QCOMPARE(list->Kept[255].Data[0], uint8_t(255));
        QCOMPARE(player->ProgressBar()->value(), player->ProgressBar()->maximum());
        QCOMPARE(player->ProgressBar()->text(), QStringLiteral("3,0 s / 3,0 s"));
        QVERIFY(qobject_cast<TProtokollForm*>(protocol)->Lines().join("\n").contains(
            QStringLiteral("drive.log: 300 fehlerhafte Zeilen übersprungen")));
        QTRY_COMPARE(list->PlaybackEnds, 1);
        QCOMPARE(gauge->PlaybackEnds, 1);
        QCOMPARE(qobject_cast<TProtokollForm*>(protocol)->Lines().filter(list->PlaybackNote).size(), 1);
        QVERIFY(player->InfoLabel()->text().endsWith(QLatin1Char('\n') + list->PlaybackNote));

        // The frames count into the bus load per second of log time, however
        // fast they were played: 1000 frames of 56 bits a second at 1 Mbit/s.
        // The status bar's timer takes the reading.
        const QRegularExpression expected(
            QStringLiteral("^Buslast der letzten Sekunde: 5,6 % von 1000 kBit/s, "
                           "(99\\d|100\\d) Nachrichten/s$"));
        QTRY_VERIFY2(expected.match(form->StatusPanels()->BusLoadToolTip()).hasMatch(),
                     qPrintable(form->StatusPanels()->BusLoadToolTip()));
        QCOMPARE(form->StatusPanels()->BusLoadText(), QStringLiteral("Buslast 5,6 %"));
        form->RefreshBusLoad();
        QCOMPARE(form->StatusPanels()->BusLoadText(), QStringLiteral("Buslast 0,0 %"));

        // At normal speed a second of log takes about a second: the bar moves part way.
        player->SetSpeed(TLogPlayback::Normal);
        player->Play();
        QTRY_VERIFY(player->ProgressBar()->value() > 0);
        QTest::qWait(300);
        QVERIFY(player->Playback().Playing());
        QVERIFY(player->ProgressBar()->value() < player->ProgressBar()->maximum());
        player->Pause();
        const std::size_t reached = player->Playback().Position();
        QTest::qWait(100);
        QCOMPARE(player->Playback().Position(), reached);
        QVERIFY(dialogs.Errors.isEmpty());
    }

    // "Stopp" ends the playback: back at the log's start, the windows told
    // what they could not keep, "Abspielen" starts again from the start. The
    // window says what a BLF file held beside its frames in its own words.
    void stopGoesBackToTheStart() {
        TShellFixture fx;
        TFakeDialogs& dialogs = *fx.Dialogs;
        auto form = fx.Create();
        form->show();
        auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
        TBlfBuilder blf;
        for (int i = 0; i < 3; ++i) {
            blf.Can(int64_t(i) * 1'000'000, frames::ClassicFrame(0x100, false, false, 0, nullptr));
        }
        const uint8_t text[13] = {1, 2, 3};
        blf.Object(65, 0, text, sizeof text);
        QFile file(fx.Dir.filePath(QStringLiteral("drive.blf")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(blf.File(true)) > 0);
        file.close();
        dialogs.OpenAnswers.push_back(file.fileName());
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        QTRY_COMPARE(player->Playback().FrameCount(), std::size_t(3));
        QCOMPARE(player->InfoLabel()->text(),
                 QStringLiteral("3 Nachrichten, 1 Objekt ohne CAN-Nachricht übersprungen"));
        player->Pause();

        dialogs.OpenAnswers.push_back(WriteLog(fx.Dir, "drive.log", 3000));
        player->OeffnenBtnClick();
        QTRY_COMPARE(player->Playback().FrameCount(), std::size_t(3000));
        QCOMPARE(player->InfoLabel()->text(), QStringLiteral("3000 Nachrichten, nichts übersprungen"));
        QVERIFY(player->Playback().Playing());
        QTRY_VERIFY(player->Playback().Position() > 0);
        QVERIFY(player->StopButton()->isEnabled());
        const int ends = list->PlaybackEnds;
        player->StopButton()->click();
        QVERIFY(!player->Playback().Playing());
        QCOMPARE(player->Playback().Position(), std::size_t(0));
        QCOMPARE(player->ProgressBar()->value(), 0);
        QVERIFY(!player->StopButton()->isEnabled());
        QTRY_COMPARE(list->PlaybackEnds, ends + 1);
        const std::size_t kept = list->Kept.size();
        player->PlayButton()->click();
        QTRY_VERIFY(list->Kept.size() > kept);
        QCOMPARE(list->Kept[kept].Data[0], uint8_t(0)); // the log's first frame again
        player->Pause();
    }

    // A log of several channels plays onto the configured ones - by name,
    // else by number, else onto channel 1 - as the window and the protocol
    // window say before it plays; CAN FD frames reach the windows whole.
    void channelsAndCanFdPlay() {
        TShellFixture fx;
        fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n[CAN]\r\nBaudIdx=8\r\n"
                         "[Kanaele]\r\nAnzahl=3\r\nName1=PT\r\nName3=Body\r\n");
        auto form = fx.Create();
        form->show();
        auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
        auto* protocol = qobject_cast<TProtokollForm*>(form->OpenChildWindow("TProtokollForm"));
        QByteArray bytes;
        for (int k = 0; k < 64; ++k)
            bytes += char(k * 3 + 1);
        const QByteArray hex = bytes.toHex().toUpper();
        const QString path = fx.Dir.filePath(QStringLiteral("three.log"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("(1.000000) pt 100##1" + hex + "\n(1.000100) can1 101#0102\n(1.000200) Chassis 102##0" +
                hex.left(24) + "\n(1.000300) can2 103#03 T\n");
        f.close();
        fx.Dialogs->OpenAnswers.push_back(path);
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        player->SetSpeed(TLogPlayback::Fastest);
        QTRY_VERIFY(player->Playback().FrameCount() > 0);
        QTRY_VERIFY(player->Playback().AtEnd());
        QCOMPARE(list->Kept.size(), std::size_t(4));
        const QString said = QStringLiteral("Kanäle: pt → PT, can1 → CAN2, Chassis → PT (kein Kanal dieses "
                                            "Namens oder dieser Nummer), can2 → Body");
        QVERIFY2(player->InfoLabel()->text().contains(said), qPrintable(player->InfoLabel()->text()));
        QVERIFY(protocol->Lines().join("\n").contains(QStringLiteral("three.log: ") + said));
        QCOMPARE(int(list->Kept[0].Channel), 0);
        QCOMPARE(int(list->Kept[1].Channel), 1);
        QCOMPARE(int(list->Kept[2].Channel), 0);
        QCOMPARE(int(list->Kept[3].Channel), 2);
        QVERIFY(list->Kept[0].Fd() && (list->Kept[0].Flags & MsgFlagBrs));
        QCOMPARE(int(list->Kept[0].Length), 64);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(list->Kept[0].Data), 64), bytes);
        QCOMPARE(int(list->Kept[2].Length), 12);
        QVERIFY(fx.Dialogs->Errors.isEmpty());
    }

    // TRC traces and captures play as the other logs do; the dialog offers them.
    void tracesAndCapturesPlay() {
        TShellFixture fx;
        auto form = fx.Create();
        form->show();
        auto* list = static_cast<TTestReceiver*>(form->OpenChildWindow("TEmpfangForm"));
        const QString fixtures = QStringLiteral(QUARVEL_SOURCE_DIR "/tests/logfiles/fixtures/");
        fx.Dialogs->OpenAnswers.push_back(fixtures + QStringLiteral("trc-v2.1.trc"));
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        QTRY_COMPARE(player->Playback().FrameCount(), std::size_t(7));
        QVERIFY2(
            player->InfoLabel()->text().contains(QStringLiteral("7 Nachrichten, 1 Error-Frame übersprungen")),
            qPrintable(player->InfoLabel()->text()));
        const QString filter = fx.Dialogs->OpenRequests.back().Filter;
        QVERIFY2(filter.contains(QStringLiteral("*.trc")) && filter.contains(QStringLiteral("*.pcapng")),
                 qPrintable(filter));
        player->SetSpeed(TLogPlayback::Fastest);
        QTRY_VERIFY(player->Playback().AtEnd());
        QCOMPARE(list->Kept.size(), std::size_t(7));
        QVERIFY(list->Kept[4].Fd() && list->Kept[4].Length == 64);

        fx.Dialogs->OpenAnswers.push_back(fixtures + QStringLiteral("cooked-sll2.pcapng"));
        player->OeffnenBtnClick();
        QTRY_COMPARE(player->Playback().FrameCount(), std::size_t(4));
        QVERIFY2(player->InfoLabel()->text().contains(
                     QStringLiteral("4 Nachrichten, 1 Paket ohne CAN-Nachricht übersprungen")),
                 qPrintable(player->InfoLabel()->text()));
        QVERIFY(fx.Dialogs->Errors.isEmpty());
    }

    void readingCanBeCancelled() {
        TShellFixture fx;
        TFakeDialogs& dialogs = *fx.Dialogs;
        auto form = fx.Create();
        // A short log first: one line of it is malformed.
        dialogs.OpenAnswers.push_back(WriteLog(fx.Dir, "short.log", 10, 10));
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        QTRY_VERIFY(player->Playback().FrameCount() > 0);
        const QString summary = QStringLiteral("10 Nachrichten, 1 fehlerhafte Zeile übersprungen");
        QCOMPARE(player->InfoLabel()->text(), summary);
        player->Pause();

        dialogs.OpenAnswers.push_back(WriteLog(fx.Dir, "big.log", 400'000));
        form->FActLogAbspielen->trigger();
        QVERIFY(player->Loading());
        QVERIFY(player->LoadingDialog());
        QVERIFY(!player->PlayButton()->isEnabled());
        player->CancelLoading();
        QTRY_VERIFY(!player->Loading());
        QCOMPARE(player->InfoLabel()->text(), QStringLiteral("Lesen abgebrochen"));
        // The short log stays loaded; playing it again says what plays.
        QCOMPARE(player->Playback().FrameCount(), std::size_t(10));
        player->PlayButton()->click();
        QVERIFY(player->Playback().Playing() || player->Playback().AtEnd());
        QCOMPARE(player->InfoLabel()->text(), summary);
        player->Pause();

        // A file that cannot be read is told, not played.
        player->LoadLog(fx.Dir.filePath(QStringLiteral("missing.log")));
        QTRY_VERIFY(!player->Loading());
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY(dialogs.Errors[0].contains(QStringLiteral("missing.log")));
        QVERIFY2(dialogs.Errors[0].endsWith(QStringLiteral(": Datei oder Ordner nicht vorhanden")),
                 qPrintable(dialogs.Errors[0]));
    }

    // "Log abspielen..." with a file that does not exist: the error box, and
    // no progress box over it or after it. The fake box runs its own loop for
    // longer than the progress box waits to show itself, as a user reading it would.
    void missingFileShowsOnlyTheError() {
        TShellFixture fx;
        TFakeDialogs& dialogs = *fx.Dialogs;
        auto form = fx.Create();
        const auto progressShown = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                    return true;
            return false;
        };
        bool shownOverBox = false;
        dialogs.WhileShown = [&] {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout,
                             [&] { shownOverBox = shownOverBox || progressShown(); });
            poll.start(100);
            QTimer::singleShot(4500, &loop, &QEventLoop::quit);
            loop.exec();
        };
        dialogs.OpenAnswers.push_back(fx.Dir.filePath(QStringLiteral("fehlt.log")));
        form->FActLogAbspielen->trigger();
        QTRY_VERIFY(!form->PlaybackWindow()->Loading());
        QCOMPARE(dialogs.Errors.size(), 1);
        QVERIFY(dialogs.Errors[0].contains(QStringLiteral("fehlt.log")));
        QVERIFY(!shownOverBox);
        QTest::qWait(300);
        QVERIFY(!progressShown());
        QVERIFY(!form->PlaybackWindow()->LoadingDialog());
    }

    void connectingStopsPlayback() {
        TShellFixture fx;
        TFakeDialogs& dialogs = *fx.Dialogs;
        auto form = fx.Create({}, QStringLiteral(QUARVEL_BIN_DIR "/libbrellapi.so"));
        form->show();
        dialogs.OpenAnswers.push_back(WriteLog(fx.Dir, "long.log", 60'000));
        form->FActLogAbspielen->trigger();
        TWiedergabeForm* player = form->PlaybackWindow();
        QTRY_VERIFY(player->Playback().Playing());
        form->OpenChildWindow("TProtokollForm");

        form->FActVerbinden->trigger();
        QVERIFY2(form->Connected(), qPrintable(form->BrellCAN().LoadErrorText()));
        QVERIFY(!player->Playback().Playing());
        QVERIFY(!player->PlayButton()->isEnabled());
        player->Play();
        QVERIFY(!player->Playback().Playing());
        QVERIFY(
            form->ProtocolWindow()->Lines().join("\n").contains(QStringLiteral("Log-Wiedergabe angehalten")));

        form->FActVerbinden->trigger();
        QVERIFY(!form->Connected());
        QVERIFY(player->PlayButton()->isEnabled());
        player->PlayButton()->click();
        QVERIFY(player->Playback().Playing());
    }
};

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
