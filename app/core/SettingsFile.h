#pragma once
// The application settings file: general settings and the layout of the
// child windows.

#include "app/core/Channels.h"
#include "translations/Translations.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

class TIniFile;

struct TGeneralSettings {
    bool ShowInfoAtStart = true; // "Lizenz"
    // Channel 1 in the keys the adapter choice has always had ("DongleSerienNr",
    // "BaudIdx", "ListenOnly"; its data bit rate in "Datenrate"); further
    // channels, and channel 1's name and switch, in the section "Kanaele",
    // written only when there is more than one channel or channel 1 differs
    // from its defaults there.
    TChannelTable Channels;
    int32_t RxRefreshMs = 0;
    bool RxShowAscii = false;
    // Main window, in screen pixels.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    // "Sprache" (de, en), applied at the next start. Without the key: German,
    // whatever the system's locale, and the file stays without it.
    std::optional<TLanguage> Language;
};

// The language the application starts in: the settings file's "Sprache".
TLanguage StartLanguage(const TIniFile& file);

// One child window's section.
struct TChildWindowSection {
    QString Type; // class name ("Typ")
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    // Restore: all key=value lines of the section (including "Typ" and the
    // position keys). Write: the window's own state lines.
    QStringList Lines;
};

// Ranges of the values read: what lies outside is brought into range as it
// is read (a bit-rate index the table does not hold takes the default), so
// the application uses, and the next close writes, a value it can use.
constexpr int32_t MaxRxRefreshMs = 5000;
constexpr qsizetype MaxDongleSerialLength = 9;
// Windows restored at most; a file with thousands of window sections would
// keep the application from starting for minutes.
constexpr std::size_t MaxChildWindows = 100;

TGeneralSettings ReadGeneralSettings(const TIniFile& file);
void WriteGeneralSettings(TIniFile& file, const TGeneralSettings& settings);

// Child window sections in restore order: from the last section of the
// file to the first, of the first MaxChildWindows child window sections (the
// most recently used); skipped, if given, counts the others.
std::vector<TChildWindowSection> ReadChildWindowSections(const TIniFile& file,
                                                         std::size_t* skipped = nullptr);
// Erases every "MDIFormular..." section and writes the given windows as
// MDIFormular0, MDIFormular1, ...
void WriteChildWindowSections(TIniFile& file, const std::vector<TChildWindowSection>& windows);

// The CAN databases to load at start ("Datenbanken": Datei0, Datei1, ...),
// in load order. WriteDatabaseFiles leaves no section for an empty list.
QStringList ReadDatabaseFiles(const TIniFile& file);
// Beside each file the channels it applies to, by index of the files:
// "Kanaele<i>=PT,Chassis", only for a file that does not apply to every
// channel (an empty list), so a file of one channel's time stays as it was.
std::vector<QStringList> ReadDatabaseChannels(const TIniFile& file, qsizetype count);
void WriteDatabaseFiles(TIniFile& file, const QStringList& paths,
                        const std::vector<QStringList>& channels = {});

// A section of its own of a feature: its key=value lines in the file read
// from (source), and written into the file at target with the other
// sections of source as they are (so a seed file is carried over). No
// lines: no section. False, with the reason, when it cannot be written.
QStringList ReadSettingsSection(const QString& source, const QString& section);
bool WriteSettingsSection(const QString& source, const QString& target, const QString& section,
                          const QStringList& lines, QString& reason);

// An installed copy: the executable's folder has the data folder
// "../share/can-quarvel" beside it (/usr/bin and /usr/share/can-quarvel).
bool IsInstalledCopy(const QString& executablePath);
// Where the settings file lives: the executable's path with ".ini" appended;
// when that folder is not writable, or the copy is installed (also for
// root), the same name in configDir.
QString SettingsFilePath(const QString& executablePath, const QString& configDir);
// The file beside the executable when the settings live elsewhere (a
// read-only program folder, an installed copy); empty when they live there.
QString SettingsSeedPath(const QString& executablePath, const QString& settingsFile);
// The file to read: settingsFile once it exists; before, a readable seed
// file, which the first close then carries over with the changes.
QString SettingsReadPath(const QString& settingsFile, const QString& seedFile);
