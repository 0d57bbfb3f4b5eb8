#pragma once
// INI files (settings file and instrument files).
//
// The file is read once at construction and kept in memory line by line, so
// a rewrite keeps every line it does not change. Writes go to memory; UpdateFile
// replaces the file atomically (new file, then rename), so a failure never
// leaves a half-written file behind. Text is Windows-1252 with CR LF.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

// Windows-1252 text. Characters the code page cannot hold become '?'.
QByteArray ToWindows1252(QStringView text);
QString FromWindows1252(const QByteArray& bytes);

// Reads a whole text (blanks around it ignored) as a signed 32-bit integer:
// decimal with an optional sign, or hexadecimal after "$", "0x" or "0X" of up
// to 32 bits ("$FFFFFFFF" is -1). With unsignedDecimal, decimal values from
// 2147483648 to 4294967295 give their 32-bit pattern. False if unreadable.
bool TextToInt32(QStringView text, int32_t& value, bool unsignedDecimal = false);

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }
    // The next UpdateFile writes everything held to fileName.
    void SetFileName(const QString& fileName) {
        FFileName = fileName;
        FDirty = true;
    }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    QStringList ReadSections() const; // in file order
    // "key=value" lines, and lines without "=" as they stand (blanks trimmed).
    QStringList ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    void EraseSection(const QString& section);
    // Erases every section whose name which() accepts, in one pass.
    void EraseSections(const std::function<bool(const QString&)>& which);
    // Removes every line of the key in the section; nothing if there is none.
    void DeleteKey(const QString& section, const QString& key);

    // Writes the file if anything changed. On failure returns false and sets
    // errorText to a German message naming the file and the system's reason,
    // and reason to the reason alone.
    bool UpdateFile(QString* errorText = nullptr, QString* reason = nullptr);

private:
    QString FFileName;
    std::vector<QString> FLines;
    bool FDirty = false;
    // helpers are the implementation's business
    int FindSection(const QString& section) const;
    int FindKey(int sectionLine, const QString& key) const;
};
