#include "StateLines.h"

#include "IniFile.h"

// The value after the first "=" of the first line whose name matches; a null
// view if there is none.
static QStringView FindStateValue(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return QStringView(line).mid(eq + 1);
    }
    return {};
}

int32_t ReadStateInt(const QStringList& lines, const QString& name, int32_t defaultValue) {
    const QStringView text = FindStateValue(lines, name);
    int32_t value;
    // Windows write 32-bit values with "%u"; those above 2^31-1 come back as
    // the same bit pattern.
    if (!text.isEmpty() && TextToInt32(text, value, true))
        return value;
    return defaultValue;
}

QString ReadStateString(const QStringList& lines, const QString& name, const QString& defaultValue) {
    const QStringView text = FindStateValue(lines, name);
    return text.isEmpty() ? defaultValue : text.toString();
}
