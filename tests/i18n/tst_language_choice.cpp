// "Sprache" in the settings dialog: what the dialog offers, what the next
// start reads, and the note that it applies after a restart.

#include "app/Einstellungen.h"
#include "app/Hauptfenster.h"
#include "app/Protokoll.h"
#include "app/core/IniFile.h"
#include "app/core/SettingsFile.h"
#include "tests/shell/ShellFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Qt Test pairs each slot with the one of the same name plus _data and runs it once per row, so
// both must be renamed together.
class TLanguageChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void commandLineInTheChosenLanguage_data();
    void commandLineInTheChosenLanguage();
};

void TLanguageChoiceTest::choice_data() {
    // Carries its own line end, because it is appended unchanged to the settings text.
    QTest::addColumn<QByteArray>("stored"); // "Sprache" line, empty: none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QByteArray>("written"); // empty: no key in the file
    QTest::addColumn<QString>("protocol");
    // Confirming the dialog without a change adds no key and no note, unlike "de kept", where the
    // key that is already there stays.
    QTest::newRow("no key, Deutsch kept") << QByteArray() << "Deutsch"
                                          << "Deutsch" << QByteArray() << QString();
    QTest::newRow("no key, English") << QByteArray() << "Deutsch"
                                     << "English" << QByteArray("Sprache=en")
                                     << "Sprache: English – gilt nach einem Neustart";
    QTest::newRow("en, Deutsch") << QByteArray("Sprache=en\r\n") << "English"
                                 << "Deutsch" << QByteArray("Sprache=de")
                                 << "Sprache: Deutsch – gilt nach einem Neustart";
    QTest::newRow("de kept") << QByteArray("Sprache=de\r\n") << "Deutsch"
                             << "Deutsch" << QByteArray("Sprache=de") << QString();
}

void TLanguageChoiceTest::choice() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(QByteArray, written);
    QFETCH(QString, protocol);
    TShellFixture fx;
    // Written before Create(), so that the form finds the stored language when it starts.
    fx.WriteSettings("[Allgemein]\r\nLizenz=0\r\n" + stored);
    {
        auto form = fx.Create();
        form->show();
        // The protocol window has to be open before the dialog is answered: its lines are read
        // below through a pointer that is not checked.
        form->FActProtokoll->trigger();
        QString shownNow;
        // Runs inside the trigger() of the settings action, while the dialog is open. The cast to
        // a reference throws if another dialog appears, so a wrong one cannot go unnoticed.
        fx.DialogAnswer = [&](QDialog& d) {
            auto& s = dynamic_cast<TEinstellungenForm&>(d);
            shownNow = s.SpracheCombo->currentText();
            s.SpracheCombo->setCurrentIndex(s.SpracheCombo->findText(chosen));
            return int(QDialog::Accepted);
        };
        form->FActEinstellungen->trigger();
        QCOMPARE(shownNow, shown);
        // Compares the whole list, so an extra line fails as much as a missing one.
        QCOMPARE(form->ProtocolWindow()->Lines(), protocol.isEmpty() ? QStringList() : QStringList(protocol));
        // The form is closed, and destroyed at the end of the block, before the file is examined.
        form->close();
    }
    QFile file(fx.SettingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    if (written.isEmpty())
        QVERIFY2(!text.contains("Sprache"), text.constData());
    else
        QVERIFY2(text.contains("\r\n" + written + "\r\n"), text.constData());
    // Opens the file anew, as the next start would, so only what was really written counts.
    QCOMPARE(StartLanguage(TIniFile(fx.SettingsPath())),
             chosen == QLatin1String("English") ? TLanguage::English : TLanguage::German);
}

void TLanguageChoiceTest::commandLineInTheChosenLanguage_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("start"); // of what it prints
    // The same option has to print "Usage" with Sprache=en and "Aufruf" without the key, so German
    // is the default.
    QTest::newRow("help, English") << QByteArray("[Allgemein]\r\nSprache=en\r\n") << "--help"
                                   << QByteArray("Usage: can-quarvel [--help | --version]");
    QTest::newRow("help, no key") << QByteArray("[Allgemein]\r\nLizenz=0\r\n") << "--help"
                                  << QByteArray("Aufruf: can-quarvel [--help | --version]");
    QTest::newRow("unknown option, English") << QByteArray("[Allgemein]\r\nSprache=en\r\n") << "--frob"
                                             << QByteArray("can-quarvel: unknown option --frob\nUsage: ");
}

// The copy beside its settings file reads them there.
void TLanguageChoiceTest::commandLineInTheChosenLanguage() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, option);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("can-quarvel"));
    // QFile::copy() takes the permissions along, so the copy can be executed.
    QVERIFY(QFile::copy(QStringLiteral(QUARVEL_BIN_DIR "/can-quarvel"), exe));
    QFile ini(dir.filePath(QStringLiteral("can-quarvel.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(settings);
    // Closing flushes the text; otherwise the process could find an empty file.
    ini.close();
    QProcess app;
    app.start(exe, {option});
    // Also false if the program could not be started; the limit is 20 seconds.
    QVERIFY(app.waitForFinished(20000));
    // Both channels are joined, so the test does not depend on which of them a message is printed
    // to.
    const QByteArray out = app.readAllStandardOutput() + app.readAllStandardError();
    // The text may begin the output or any later line, so lines printed ahead of it do no harm.
    QVERIFY2(out.startsWith(start) || out.contains("\n" + start), out.constData());
}

QTEST_MAIN(TLanguageChoiceTest)
#include "tst_language_choice.moc"
