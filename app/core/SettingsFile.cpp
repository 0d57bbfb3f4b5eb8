#include "app/core/SettingsFile.h"

#include "app/core/IniFile.h"
#include "app/core/StatusTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

const QString General = QStringLiteral("Allgemein");
const QString Can = QStringLiteral("CAN");
const QString MainWindow = QStringLiteral("AppliFenster");
const QString ChildPrefix = QStringLiteral("MDIFormular");
const QString Databases = QStringLiteral("Datenbanken");
const QString DatabaseKey = QStringLiteral("Datei");
const QString DatabaseChannelsKey = QStringLiteral("Kanaele");
const QString FileUrlScheme = QStringLiteral("file:");
const QString ChannelSection = QStringLiteral("Kanaele");

// A channel's own keys carry its number: "Name2", "BaudIdx2".
QString ChannelKey(const char* key, int index) {
    return QLatin1String(key) + QString::number(index + 1);
}

int32_t ReadBaudIndex(const TIniFile& file, const QString& section, const QString& key) {
    const int32_t baudIndex = file.ReadInteger(section, key, TChannel().BaudIndex);
    return baudIndex >= 0 && baudIndex < BaudRateCount ? baudIndex : TChannel().BaudIndex;
}

uint32_t ReadDataKbits(const TIniFile& file, const QString& section, const QString& key) {
    const int32_t kbits = file.ReadInteger(section, key, 0);
    return kbits > 0 && uint32_t(kbits) <= MaxDataKbits ? uint32_t(kbits) : 0;
}

TChannelTable ReadChannels(const TIniFile& file) {
    TChannelTable table;
    TChannel& first = table.First();
    // Serial numbers are kept to 9 characters wherever they are taken.
    first.DongleSerial = file.ReadString(General, "DongleSerienNr", QString()).left(MaxDongleSerialLength);
    first.BaudIndex = ReadBaudIndex(file, Can, "BaudIdx");
    first.ListenOnly = file.ReadBool(Can, "ListenOnly", first.ListenOnly);
    first.DataKbits = ReadDataKbits(file, Can, "Datenrate");
    if (!file.SectionExists(ChannelSection))
        return table;
    first.Name = file.ReadString(ChannelSection, ChannelKey("Name", 0), first.Name).trimmed();
    first.Active = file.ReadBool(ChannelSection, ChannelKey("Aktiv", 0), first.Active);
    const int32_t count = std::clamp(file.ReadInteger(ChannelSection, "Anzahl", 1), 1, MaxChannels);
    for (int i = 1; i < count; ++i) {
        TChannel c;
        c.Name =
            file.ReadString(ChannelSection, ChannelKey("Name", i), TChannelTable::DefaultName(i)).trimmed();
        c.DongleSerial = file.ReadString(ChannelSection, ChannelKey("DongleSerienNr", i), QString())
                             .left(MaxDongleSerialLength);
        c.BaudIndex = ReadBaudIndex(file, ChannelSection, ChannelKey("BaudIdx", i));
        c.DataKbits = ReadDataKbits(file, ChannelSection, ChannelKey("Datenrate", i));
        c.ListenOnly = file.ReadBool(ChannelSection, ChannelKey("ListenOnly", i), c.ListenOnly);
        c.Active = file.ReadBool(ChannelSection, ChannelKey("Aktiv", i), c.Active);
        table.Append(c);
    }
    table.Normalise();
    return table;
}

// Channel 1's data bit rate and the section of further channels appear only
// when they say something: a file of one classic channel stays as it was.
void WriteChannels(TIniFile& file, const TChannelTable& table) {
    const TChannel& first = table.First();
    if (first.DataKbits > 0)
        file.WriteInteger(Can, "Datenrate", int32_t(first.DataKbits));
    else
        file.DeleteKey(Can, "Datenrate");
    file.EraseSection(ChannelSection);
    if (table.Count() == 1 && first.Name == TChannelTable::DefaultName(0) && first.Active)
        return;
    file.WriteInteger(ChannelSection, "Anzahl", table.Count());
    for (int i = 0; i < table.Count(); ++i) {
        const TChannel& c = table.At(i);
        file.WriteString(ChannelSection, ChannelKey("Name", i), c.Name);
        if (i > 0) {
            file.WriteString(ChannelSection, ChannelKey("DongleSerienNr", i), c.DongleSerial);
            file.WriteInteger(ChannelSection, ChannelKey("BaudIdx", i), c.BaudIndex);
            file.WriteInteger(ChannelSection, ChannelKey("Datenrate", i), int32_t(c.DataKbits));
            file.WriteBool(ChannelSection, ChannelKey("ListenOnly", i), c.ListenOnly);
        }
        file.WriteBool(ChannelSection, ChannelKey("Aktiv", i), c.Active);
    }
}

// A database's channels: names separated by ",", blanks around them dropped.
QStringList ChannelListFromText(const QString& text) {
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(',')))
        if (const QString name = part.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

bool IsChildSection(const QString& name) {
    return name.startsWith(ChildPrefix, Qt::CaseInsensitive);
}

// Key part of a "key=value" line; a line without "=" is a key alone.
QString KeyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

} // namespace

TGeneralSettings ReadGeneralSettings(const TIniFile& file) {
    TGeneralSettings s;
    s.ShowInfoAtStart = file.ReadBool(General, "Lizenz", s.ShowInfoAtStart);
    s.Channels = ReadChannels(file);
    s.RxRefreshMs = std::clamp(file.ReadInteger(General, "RxRefresh", s.RxRefreshMs), 0, MaxRxRefreshMs);
    s.RxShowAscii = file.ReadBool(General, "RxASCIIAnzeige", s.RxShowAscii);
    s.Left = file.ReadInteger(MainWindow, "XPos", 0);
    s.Top = file.ReadInteger(MainWindow, "YPos", 0);
    s.Width = file.ReadInteger(MainWindow, "Breite", 0);
    s.Height = file.ReadInteger(MainWindow, "Hoehe", 0);
    if (const QString code = file.ReadString(General, "Sprache", QString()); !code.isEmpty())
        s.Language = LanguageFromCode(code);
    return s;
}

void WriteGeneralSettings(TIniFile& file, const TGeneralSettings& s) {
    const TChannel& first = s.Channels.First();
    file.WriteBool(General, "Lizenz", s.ShowInfoAtStart);
    file.WriteString(General, "DongleSerienNr", first.DongleSerial);
    file.WriteInteger(Can, "BaudIdx", first.BaudIndex);
    file.WriteBool(Can, "ListenOnly", first.ListenOnly);
    file.WriteInteger(General, "RxRefresh", s.RxRefreshMs);
    file.WriteBool(General, "RxASCIIAnzeige", s.RxShowAscii);
    file.WriteInteger(MainWindow, "XPos", s.Left);
    file.WriteInteger(MainWindow, "YPos", s.Top);
    file.WriteInteger(MainWindow, "Breite", s.Width);
    file.WriteInteger(MainWindow, "Hoehe", s.Height);
    if (s.Language)
        file.WriteString(General, "Sprache", LanguageCode(*s.Language));
    WriteChannels(file, s.Channels);
}

TLanguage StartLanguage(const TIniFile& file) {
    return ReadGeneralSettings(file).Language.value_or(TLanguage::German);
}

std::vector<TChildWindowSection> ReadChildWindowSections(const TIniFile& file, std::size_t* skipped) {
    std::vector<TChildWindowSection> out;
    QStringList sections = file.ReadSections();
    sections.removeIf([](const QString& name) { return !IsChildSection(name); });
    if (skipped)
        *skipped = std::size_t(std::max<qsizetype>(0, sections.size() - qsizetype(MaxChildWindows)));
    sections.resize(std::min(sections.size(), qsizetype(MaxChildWindows)));
    for (qsizetype i = sections.size() - 1; i >= 0; --i) {
        const QString& name = sections[i];
        TChildWindowSection w;
        w.Type = file.ReadString(name, "Typ", QString());
        w.Left = file.ReadInteger(name, "XPos", 0);
        w.Top = file.ReadInteger(name, "YPos", 0);
        w.Width = file.ReadInteger(name, "Breite", 0);
        w.Height = file.ReadInteger(name, "Hoehe", 0);
        w.Lines = file.ReadSectionValues(name);
        out.push_back(std::move(w));
    }
    return out;
}

void WriteChildWindowSections(TIniFile& file, const std::vector<TChildWindowSection>& windows) {
    file.EraseSections(IsChildSection);
    unsigned i = 0;
    for (const auto& w : windows) {
        const QString name = ChildPrefix + QString::number(i++);
        file.WriteString(name, "Typ", w.Type);
        file.WriteInteger(name, "XPos", w.Left);
        file.WriteInteger(name, "YPos", w.Top);
        file.WriteInteger(name, "Breite", w.Width);
        file.WriteInteger(name, "Hoehe", w.Height);
        for (const QString& line : w.Lines) {
            const QString key = KeyOf(line);
            if (key.isEmpty())
                continue;
            file.WriteString(name, key, line.mid(key.size() + 1));
        }
    }
}

QStringList ReadDatabaseFiles(const TIniFile& file) {
    QStringList out;
    for (int i = 0;; ++i) {
        const QString value = file.ReadString(Databases, DatabaseKey + QString::number(i), QString());
        if (value.isEmpty())
            return out;
        out << (value.startsWith(FileUrlScheme) ? QUrl(value).toLocalFile() : value);
    }
}

std::vector<QStringList> ReadDatabaseChannels(const TIniFile& file, qsizetype count) {
    std::vector<QStringList> out;
    for (qsizetype i = 0; i < count; ++i)
        out.push_back(ChannelListFromText(
            file.ReadString(Databases, DatabaseChannelsKey + QString::number(i), QString())));
    return out;
}

void WriteDatabaseFiles(TIniFile& file, const QStringList& paths, const std::vector<QStringList>& channels) {
    file.EraseSection(Databases);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The file is Windows-1252: a path it cannot hold goes as an ASCII file URL.
        const QString& path = paths[i];
        const bool fits = FromWindows1252(ToWindows1252(path)) == path;
        file.WriteString(Databases, DatabaseKey + QString::number(i),
                         fits ? path : QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
        if (std::size_t(i) < channels.size() && !channels[std::size_t(i)].isEmpty())
            file.WriteString(Databases, DatabaseChannelsKey + QString::number(i),
                             channels[std::size_t(i)].join(QLatin1Char(',')));
    }
}

bool IsInstalledCopy(const QString& executablePath) {
    const QFileInfo exe(executablePath);
    return QFileInfo(exe.absolutePath() + QStringLiteral("/../share/can-quarvel")).isDir();
}

QString SettingsFilePath(const QString& executablePath, const QString& configDir) {
    const QFileInfo exe(executablePath);
    const QString name = exe.fileName() + QStringLiteral(".ini");
    const QFileInfo dir(exe.absolutePath());
    // An installed copy keeps out of the program folder even where it may
    // write there: a run as root would leave a file no package owns in /usr/bin.
    if (dir.isDir() && dir.isWritable() && !IsInstalledCopy(executablePath))
        return exe.absoluteFilePath() + QStringLiteral(".ini");
    return QDir(configDir).filePath(name);
}

QString SettingsSeedPath(const QString& executablePath, const QString& settingsFile) {
    const QString beside = QFileInfo(executablePath).absoluteFilePath() + QStringLiteral(".ini");
    return QFileInfo(settingsFile).absoluteFilePath() == beside ? QString() : beside;
}

QString SettingsReadPath(const QString& settingsFile, const QString& seedFile) {
    if (seedFile.isEmpty() || QFileInfo::exists(settingsFile) || !QFileInfo(seedFile).isReadable())
        return settingsFile;
    return seedFile;
}

QStringList ReadSettingsSection(const QString& source, const QString& section) {
    return TIniFile(source).ReadSectionValues(section);
}

bool WriteSettingsSection(const QString& source, const QString& target, const QString& section,
                          const QStringList& lines, QString& reason) {
    TIniFile file(source);
    if (file.FileName() != target)
        file.SetFileName(target);
    file.EraseSection(section);
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            file.WriteString(section, line.left(eq), line.mid(eq + 1));
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    return file.UpdateFile(nullptr, &reason);
}
