#include "translations/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace {

// Numbers in windows have never had group separators ("1296,75").
QLocale LocaleOf(TLanguage language) {
    QLocale locale = language == TLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                    : QLocale(QLocale::German, QLocale::Germany);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void Install(QCoreApplication& app, const QString& file) {
    auto* translator = new QTranslator(&app);
    if (translator->load(file))
        app.installTranslator(translator);
    else
        delete translator;
}

} // namespace

QString LanguageCode(TLanguage language) {
    return language == TLanguage::English ? QStringLiteral("en") : QStringLiteral("de");
}

TLanguage LanguageFromCode(const QString& code) {
    return code.trimmed().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? TLanguage::English
                                                                                 : TLanguage::German;
}

QStringList EmbeddedTranslations(TLanguage language) {
    const QString suffix = QLatin1Char('_') + LanguageCode(language) + QStringLiteral(".qm");
    QStringList files;
    const QDir dir(QStringLiteral(":/i18n"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        if (name.endsWith(suffix))
            files << dir.filePath(name);
    return files;
}

void InstallTranslations(QCoreApplication& app, TLanguage language) {
    for (const QString& file : EmbeddedTranslations(language))
        Install(app, file);
}

void InstallLanguage(QCoreApplication& app, TLanguage language, const QString& qtTranslationsDir) {
    QLocale::setDefault(LocaleOf(language));
    Install(app, QDir(qtTranslationsDir).filePath(QStringLiteral("qtbase_") + LanguageCode(language)));
    InstallTranslations(app, language);
}
