#pragma once
// The application's languages: German, the source language of every text,
// and English from the embedded translations.

#include <QString>
#include <QStringList>

class QCoreApplication;

enum class TLanguage { German, English };

// "de" / "en" as the settings file keeps it; anything else is German.
QString LanguageCode(TLanguage language);
TLanguage LanguageFromCode(const QString& code);

// The embedded translations of a language (":/i18n/app_en.qm", ...), sorted.
QStringList EmbeddedTranslations(TLanguage language);

// Installs the embedded translations of a language; the translators belong
// to app.
void InstallTranslations(QCoreApplication& app, TLanguage language);

// Makes the language the application's: the default locale (how numbers
// are shown: decimal comma or point, no group separators), the embedded translations and Qt's own
// (qtbase_de/qtbase_en from qtTranslationsDir, where the system installs them). Call once, before the first
// window; the translators belong to app.
void InstallLanguage(QCoreApplication& app, TLanguage language, const QString& qtTranslationsDir);
