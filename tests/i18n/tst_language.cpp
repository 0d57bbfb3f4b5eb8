// The language choice: "Sprache" in the settings file, and what installing a
// language makes of the application (locale, embedded and Qt's translations).

#include "app/core/BusLoad.h"
#include "app/core/Channels.h"
#include "app/core/IniFile.h"
#include "app/core/SettingsFile.h"
#include "translations/Translations.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

class TLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void everyTranslationEmbedded();
    void english();
};

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first finished message of a .ts file: context, source, translation.
QStringList FirstTranslated(const QString& tsFile) {
    QFile f(tsFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation") && xml.attributes().value("type").isEmpty())
            if (const QString t = xml.readElementText(); !t.isEmpty() && t != source)
                return {context, source, t};
    }
    return {};
}

TBusLoadReading HalfLoad() {
    TBusLoadReading r;
    r.Percent = 54.5;
    return r;
}

QStringList SourceTranslations() {
    return QDir(QStringLiteral(QUARVEL_SOURCE_DIR "/translations"))
        .entryList({QStringLiteral("*_en.ts")}, QDir::Files, QDir::Name);
}

} // namespace

void TLanguageTest::settingsRoundTrip_data() {
    QTest::addColumn<QByteArray>("line");    // in [Allgemein]; empty: no key
    QTest::addColumn<int>("language");       // StartLanguage
    QTest::addColumn<QByteArray>("written"); // the key after the next write
    QTest::newRow("no key: German, and no key written")
        << QByteArray() << int(TLanguage::German) << QByteArray();
    QTest::newRow("de") << QByteArray("Sprache=de") << int(TLanguage::German) << QByteArray("Sprache=de");
    QTest::newRow("en") << QByteArray("Sprache=en") << int(TLanguage::English) << QByteArray("Sprache=en");
    QTest::newRow("EN, blanks") << QByteArray("Sprache= EN ") << int(TLanguage::English)
                                << QByteArray("Sprache=en");
    QTest::newRow("unknown: German") << QByteArray("Sprache=fr") << int(TLanguage::German)
                                     << QByteArray("Sprache=de");
}

void TLanguageTest::settingsRoundTrip() {
    QFETCH(QByteArray, line);
    QFETCH(int, language);
    QFETCH(QByteArray, written);
    // The system's locale has no say.
    QLocale::setDefault(QLocale(QLocale::English));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ini"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Allgemein]\r\nLizenz=0\r\n" + (line.isEmpty() ? QByteArray() : line + "\r\n"));
    }
    TIniFile file(path);
    QCOMPARE(int(StartLanguage(file)), language);
    WriteGeneralSettings(file, ReadGeneralSettings(file));
    QVERIFY(file.UpdateFile());
    const QByteArray text = ReadAll(path);
    if (written.isEmpty())
        QVERIFY2(!text.contains("Sprache"), text.constData());
    else
        QVERIFY2(text.contains("[Allgemein]\r\nLizenz=0\r\n" + written + "\r\n") ||
                     text.contains("\r\n" + written + "\r\n"),
                 text.constData());
    // Chosen in the dialog, it lands in the file and comes back.
    TGeneralSettings s = ReadGeneralSettings(file);
    s.Language = TLanguage::English;
    WriteGeneralSettings(file, s);
    QVERIFY(file.UpdateFile());
    QCOMPARE(int(StartLanguage(TIniFile(path))), int(TLanguage::English));
    s.Language = TLanguage::German;
    WriteGeneralSettings(file, s);
    QVERIFY(file.UpdateFile());
    QCOMPARE(int(StartLanguage(TIniFile(path))), int(TLanguage::German));
    QVERIFY(ReadAll(path).contains("Sprache=de\r\n"));
}

// Every translations/*_en.ts of the sources is compiled and embedded.
void TLanguageTest::everyTranslationEmbedded() {
    QStringList embedded;
    for (const QString& file : EmbeddedTranslations(TLanguage::English))
        embedded << QFileInfo(file).completeBaseName() + QStringLiteral(".ts");
    QCOMPARE(embedded, SourceTranslations());
    QVERIFY(EmbeddedTranslations(TLanguage::German).isEmpty());
}

// German first (the source texts, decimal comma, Qt's German buttons), then
// English over it as the application does at start in English.
void TLanguageTest::english() {
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    {
        QCoreApplication* app = QCoreApplication::instance();
        InstallLanguage(*app, TLanguage::German, qtDir);
        QCOMPARE(QLocale().toString(1296.75, 'f', 2), QStringLiteral("1296,75"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        QCOMPARE(BusLoadText(HalfLoad()), QStringLiteral("Buslast 54,5 %"));
        QCOMPARE(DataRateName(2500), QStringLiteral("2,5 MBit/s"));
        for (QTranslator* t : app->findChildren<QTranslator*>()) {
            app->removeTranslator(t);
            delete t;
        }
    }
    InstallLanguage(*QCoreApplication::instance(), TLanguage::English, qtDir);
    QCOMPARE(QLocale().toString(1296.75, 'f', 2), QStringLiteral("1296.75"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // A text of the status bar: its words and its number in English.
    QCOMPARE(BusLoadText(HalfLoad()), QStringLiteral("Bus load 54.5 %"));
    QCOMPARE(DataRateName(2500), QStringLiteral("2.5 MBit/s"));
    QCOMPARE(DataRateName(0), QStringLiteral("off"));
    // One finished entry of each file reaches the application.
    for (const QString& ts : SourceTranslations()) {
        const QStringList entry = FirstTranslated(QStringLiteral(QUARVEL_SOURCE_DIR "/translations/") + ts);
        if (entry.isEmpty())
            continue;
        QCOMPARE(QCoreApplication::translate(entry[0].toUtf8().constData(), entry[1].toUtf8().constData()),
                 entry[2]);
    }
}

QTEST_GUILESS_MAIN(TLanguageTest)
#include "tst_language.moc"
