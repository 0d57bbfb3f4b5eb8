#include "IniFile.h"

#include "logfiles/core/FileErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Code points of the bytes 0x80..0x9F; the five unassigned bytes map to the
// C1 control with the same number, so they survive a round trip.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char EncodeCp1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (Cp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Sections and keys are compared trimmed and without regard to case.
// Blanks and control characters only; a no-break space (0xA0) is text.
QStringView Trimmed(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" -> name; false for any other line.
bool SectionName(const QString& line, QStringView& name) {
    const QStringView t = Trimmed(line);
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    name = Trimmed(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// "key=value" -> key; false for lines without "=", blank lines and comments.
bool KeyName(const QString& line, QStringView& key) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QStringView t = Trimmed(QStringView(line).left(eq));
    if (t.startsWith(u';'))
        return false;
    key = t;
    return true;
}

constexpr qsizetype MaxValueLength = 2047;

QString ValueOfLine(const QString& line) {
    QStringView v = Trimmed(QStringView(line).mid(line.indexOf(u'=') + 1));
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(MaxValueLength).toString();
}

// A line break inside a written name or value would start a new line of the
// file and could forge other keys or sections.
QString OneLine(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return s;
}

// Adds name to seen; false if it was there already.
bool Insert(QSet<QString>& seen, const QString& name) {
    const qsizetype before = seen.size();
    seen.insert(name);
    return seen.size() != before;
}

} // namespace

QByteArray ToWindows1252(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            out.append('?');
            continue;
        }
        out.append(EncodeCp1252(c));
    }
    return out;
}

QString FromWindows1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

bool TextToInt32(QStringView text, int32_t& value, bool unsignedDecimal) {
    QStringView t = Trimmed(text);
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(u"0x") || t.startsWith(u"0X")) {
        base = 16;
        t = t.mid(2);
    }
    bool negative = false;
    if (base == 10 && !t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty())
        return false;
    uint64_t v = 0;
    for (QChar ch : t) {
        const char16_t c = ch.unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        v = v * base + digit;
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (base == 16) {
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        return true;
    }
    if (negative) {
        if (v > 0x80000000ull)
            return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(0u - static_cast<uint32_t>(v)));
        return true;
    }
    if (v > 0x7FFFFFFFull && !unsignedDecimal)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = FromWindows1252(file.readAll());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (end > start && text[end - 1] == u'\r')
            --end;
        FLines.push_back(text.mid(start, end - start));
        start = next;
    }
}

int TIniFile::FindSection(const QString& section) const {
    const QStringView wanted = Trimmed(section);
    for (size_t i = 0; i < FLines.size(); ++i) {
        QStringView name;
        if (SectionName(FLines[i], name) && SameName(name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

int TIniFile::FindKey(int sectionLine, const QString& key) const {
    const QStringView wanted = Trimmed(key);
    for (size_t i = static_cast<size_t>(sectionLine) + 1; i < FLines.size(); ++i) {
        QStringView name;
        if (SectionName(FLines[i], name))
            break;
        if (KeyName(FLines[i], name) && SameName(name, wanted))
            return static_cast<int>(i);
    }
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    const int k = FindKey(s, key);
    if (k < 0)
        return defaultValue;
    return ValueOfLine(FLines[k]);
}

int32_t TIniFile::ReadInteger(const QString& section, const QString& key, int32_t defaultValue) const {
    int32_t value;
    if (TextToInt32(ReadString(section, key, QString()), value))
        return value;
    return defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString line = OneLine(Trimmed(key).toString()) + u'=' + OneLine(value);
    FDirty = true;
    int s = FindSection(section);
    if (s < 0) {
        FLines.push_back(u'[' + OneLine(Trimmed(section).toString()) + u']');
        FLines.push_back(line);
        return;
    }
    const int k = FindKey(s, key);
    if (k >= 0) {
        // Keep the key as the file spells it.
        const qsizetype eq = FLines[k].indexOf(u'=');
        FLines[k] = FLines[k].left(eq + 1) + OneLine(value);
        return;
    }
    // After the section's last key line, so blank lines and comments that
    // lead over to the next section stay in front of it.
    size_t insertAt = static_cast<size_t>(s) + 1;
    for (size_t i = insertAt; i < FLines.size(); ++i) {
        QStringView name;
        if (SectionName(FLines[i], name))
            break;
        if (KeyName(FLines[i], name))
            insertAt = i + 1;
    }
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int32_t value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSections() const {
    QStringList result;
    QSet<QString> seen; // folded names: a file may hold thousands of sections
    for (const QString& line : FLines) {
        QStringView name;
        if (SectionName(line, name) && Insert(seen, name.toString().toCaseFolded()))
            result.append(name.toString());
    }
    return result;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
    QStringList result;
    const int s = FindSection(section);
    if (s < 0)
        return result;
    for (size_t i = static_cast<size_t>(s) + 1; i < FLines.size(); ++i) {
        QStringView name;
        if (SectionName(FLines[i], name))
            break;
        if (KeyName(FLines[i], name)) {
            result.append(name.toString() + u'=' + ValueOfLine(FLines[i]));
            continue;
        }
        // A line without "=" is passed on as it stands; its reader decides.
        const QStringView bare = Trimmed(FLines[i]);
        if (!bare.isEmpty() && !bare.startsWith(u';') && bare.indexOf(u'=') < 0)
            result.append(bare.toString());
    }
    return result;
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

void TIniFile::EraseSection(const QString& section) {
    for (int s = FindSection(section); s >= 0; s = FindSection(section)) {
        size_t end = static_cast<size_t>(s) + 1;
        QStringView name;
        while (end < FLines.size() && !SectionName(FLines[end], name))
            ++end;
        FLines.erase(FLines.begin() + s, FLines.begin() + static_cast<std::ptrdiff_t>(end));
        FDirty = true;
    }
}

void TIniFile::EraseSections(const std::function<bool(const QString&)>& which) {
    std::vector<QString> kept;
    kept.reserve(FLines.size());
    bool erasing = false;
    for (QString& line : FLines) {
        QStringView name;
        if (SectionName(line, name))
            erasing = which(name.toString());
        if (!erasing)
            kept.push_back(std::move(line));
    }
    if (kept.size() != FLines.size())
        FDirty = true;
    FLines = std::move(kept);
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    const int s = FindSection(section);
    if (s < 0)
        return;
    for (int k = FindKey(s, key); k >= 0; k = FindKey(s, key)) {
        FLines.erase(FLines.begin() + k);
        FDirty = true;
    }
}

bool TIniFile::UpdateFile(QString* errorText, QString* reason) {
    if (!FDirty)
        return true;
    QByteArray bytes;
    for (const QString& line : FLines) {
        bytes += ToWindows1252(line);
        bytes += "\r\n";
    }
    // New file beside the old one, synced, then renamed over it: a failure
    // leaves the old file as it was.
    QSaveFile file(FFileName);
    TFileError error;
    bool ok = file.open(QIODevice::WriteOnly);
    if (!ok)
        error = FileErrorOf(file);
    else
        ok = WriteWhole(file, bytes) && CommitWhole(file, &error);
    if (!ok) {
        if (error.Kind == QFileDevice::NoError) // the write failed, the file is still open
            error = FileErrorOf(file);
        if (errorText)
            *errorText = QCoreApplication::translate("TIniFile",
                                                     "Die Datei \"%1\" konnte nicht geschrieben werden: %2")
                             .arg(FFileName, error.German());
        if (reason)
            *reason = error.German();
        return false;
    }
    // Make the rename itself survive a power loss.
    const int dir = ::open(QFile::encodeName(QFileInfo(FFileName).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    FDirty = false;
    return true;
}
