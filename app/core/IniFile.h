#pragma once
// INI files (settings file and instrument files).
//
// The file is read once at construction and kept in memory line by line, so
// a rewrite keeps every line it does not change. Writes go to memory; UpdateFile
// replaces the file atomically (new file, then rename), so a failure never
// leaves a half-written file behind. Text is Windows-1252 with CR LF.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int32_t value);
    void WriteBool(const QString& section, const QString& key, bool value);

    QStringList ReadSections() const;                          // in file order
    QStringList ReadSectionValues(const QString& section) const;  // "key=value" lines
    bool SectionExists(const QString& section) const;
    void EraseSection(const QString& section);

    // Writes the file if anything changed. On failure returns false and sets
    // errorText to "Unable to write to <file>".
    bool UpdateFile(QString* errorText = nullptr);

private:
    QString FFileName;
    std::vector<QString> FLines;
    bool FDirty = false;
    // helpers are the implementation's business
    int FindSection(const QString& section) const;
    int FindKey(int sectionLine, const QString& key) const;
};
