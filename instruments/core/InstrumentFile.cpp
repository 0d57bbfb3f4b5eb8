#include "instruments/core/InstrumentFile.h"

#include "app/core/IniFile.h"

#include <algorithm>

namespace {

const QString SectionGeneral = QStringLiteral("Allgemein");
const QString SectionInstrument = QStringLiteral("Instrument");
const QString SectionBits = QStringLiteral("BitIndikator");

// Gaps before a "Bit%u" position are filled, so a position is honoured up
// to this many LEDs, or up to the number of Bit keys for longer lists; a
// stray huge position cannot allocate a huge list.
constexpr int MaxLedGapFill = 1024;

TColor ReadColor(const TIniFile& file, const QString& section, const QString& key, TColor defaultValue) {
    return static_cast<TColor>(file.ReadInteger(section, key, static_cast<int32_t>(defaultValue)));
}

// System colours are written as negative numbers.
void WriteColor(TIniFile& file, const QString& section, const QString& key, TColor value) {
    file.WriteInteger(section, key, static_cast<int32_t>(value));
}

// Fields at every ";" and "="; a separator at the very end gives no field.
QStringList SplitLedFields(const QString& text) {
    QStringList fields;
    if (text.isEmpty())
        return fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(';') || c == QLatin1Char('=')) {
            fields.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        fields.append(text.mid(start));
    return fields;
}

} // namespace

const char* const InstrumentFileFilter =
    QT_TRANSLATE_NOOP("InstrumentFile", "Instrument (*.qvm);;Alle Dateien (*)");
const char* const InstrumentFileSuffix = "qvm";

TInstrumentGeneral ReadInstrumentGeneral(const TIniFile& file, bool withTerm) {
    TInstrumentGeneral g;
    g.Typ = file.ReadString(SectionGeneral, QStringLiteral("Typ"), QString());
    g.Name = file.ReadString(SectionGeneral, QStringLiteral("Name"), file.FileName());
    g.CanID = static_cast<uint32_t>(file.ReadInteger(SectionGeneral, QStringLiteral("CanID"), 0));
    if (withTerm)
        g.Term = file.ReadString(SectionGeneral, QStringLiteral("Term"), QStringLiteral("d0"));
    g.Channel = file.ReadString(SectionGeneral, QStringLiteral("Kanal"), QString()).trimmed();
    return g;
}

TScaleInstrumentSettings ReadScaleInstrumentSettings(const TIniFile& file) {
    const TScaleInstrumentSettings d;
    TScaleInstrumentSettings s;
    const QString& sec = SectionInstrument;
    s.Einheit = file.ReadString(sec, QStringLiteral("Einheit"), d.Einheit);
    s.BaseColor = ReadColor(file, sec, QStringLiteral("BaseColor"), d.BaseColor);
    s.WidgetSize = file.ReadInteger(sec, QStringLiteral("WidgetSize"), d.WidgetSize);
    s.MinSkala = file.ReadInteger(sec, QStringLiteral("MinSkala"), d.MinSkala);
    s.MaxSkala = file.ReadInteger(sec, QStringLiteral("MaxSkala"), d.MaxSkala);
    s.SkalenTeilung = file.ReadInteger(sec, QStringLiteral("SkalenTeilung"), d.SkalenTeilung);
    s.SkalenUnterTeilung = file.ReadInteger(sec, QStringLiteral("SkalenUnterTeilung"), d.SkalenUnterTeilung);
    s.IndMin = file.ReadInteger(sec, QStringLiteral("IndMin"), d.IndMin);
    s.IndMax = file.ReadInteger(sec, QStringLiteral("IndMax"), d.IndMax);
    s.EnableMinRange = file.ReadBool(sec, QStringLiteral("EnableMinRange"), d.EnableMinRange);
    s.EnableMidRange = file.ReadBool(sec, QStringLiteral("EnableMidRange"), d.EnableMidRange);
    s.EnableMaxRange = file.ReadBool(sec, QStringLiteral("EnableMaxRange"), d.EnableMaxRange);
    s.MinRangeColor = ReadColor(file, sec, QStringLiteral("MinRangeColor"), d.MinRangeColor);
    s.MidRangeColor = ReadColor(file, sec, QStringLiteral("MidRangeColor"), d.MidRangeColor);
    s.MaxRangeColor = ReadColor(file, sec, QStringLiteral("MaxRangeColor"), d.MaxRangeColor);
    return s;
}

TValueDisplaySettings ReadValueDisplaySettings(const TIniFile& file) {
    const TValueDisplaySettings d;
    TValueDisplaySettings s;
    const QString& sec = SectionInstrument;
    s.Einheit = file.ReadString(sec, QStringLiteral("Einheit"), d.Einheit);
    s.BaseColor = ReadColor(file, sec, QStringLiteral("BaseColor"), d.BaseColor);
    s.WidgetSize = file.ReadInteger(sec, QStringLiteral("WidgetSize"), d.WidgetSize);
    s.PrecDigits = file.ReadInteger(sec, QStringLiteral("PrecDigits"), d.PrecDigits);
    return s;
}

TLedDefinitions ReadLedDefinitions(const TIniFile& file) {
    TLedDefinitions leds;
    const QStringList lines = file.ReadSectionValues(SectionBits);
    const int maxCount = std::max(MaxLedGapFill, static_cast<int>(lines.size()));
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!key.startsWith(QLatin1String("Bit"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int pos = key.mid(3).toInt(&ok, 10);
        if (!ok || pos < 0 || pos >= maxCount)
            continue;
        // Unreadable fields keep their defaults, like every other file value.
        TLedDefinition led;
        LedDefinitionFromText(file.ReadString(SectionBits, key, QString()), led);
        while (static_cast<int>(leds.size()) <= pos) {
            TLedDefinition gap;
            gap.Bezeichnung = QStringLiteral("LED %1").arg(leds.size() + 1);
            gap.Farbe = 255;
            leds.push_back(gap);
        }
        leds[static_cast<size_t>(pos)] = led;
    }
    for (size_t i = 0; i < leds.size(); ++i)
        LedSignalFromText(file.ReadString(SectionBits, LedSignalKey(i), QString()), leds[i]);
    return leds;
}

QString ReadInstrumentSignal(const TIniFile& file) {
    return file.ReadString(SectionInstrument, QStringLiteral("Signal"), QString()).trimmed();
}

void WriteInstrumentGeneral(TIniFile& file, const TInstrumentGeneral& general, bool withTerm) {
    file.WriteString(SectionGeneral, QStringLiteral("Typ"), general.Typ);
    file.WriteString(SectionGeneral, QStringLiteral("Name"), general.Name);
    file.WriteInteger(SectionGeneral, QStringLiteral("CanID"), static_cast<int32_t>(general.CanID));
    if (withTerm)
        file.WriteString(SectionGeneral, QStringLiteral("Term"), general.Term);
    // Only for one channel, so that files of instruments on any channel stay as they were.
    if (general.Channel.isEmpty())
        file.DeleteKey(SectionGeneral, QStringLiteral("Kanal"));
    else
        file.WriteString(SectionGeneral, QStringLiteral("Kanal"), general.Channel);
}

void WriteScaleInstrumentSettings(TIniFile& file, const TScaleInstrumentSettings& s) {
    const QString& sec = SectionInstrument;
    file.WriteString(sec, QStringLiteral("Einheit"), s.Einheit);
    WriteColor(file, sec, QStringLiteral("BaseColor"), s.BaseColor);
    file.WriteInteger(sec, QStringLiteral("WidgetSize"), s.WidgetSize);
    file.WriteInteger(sec, QStringLiteral("MinSkala"), s.MinSkala);
    file.WriteInteger(sec, QStringLiteral("MaxSkala"), s.MaxSkala);
    file.WriteInteger(sec, QStringLiteral("SkalenTeilung"), s.SkalenTeilung);
    file.WriteInteger(sec, QStringLiteral("SkalenUnterTeilung"), s.SkalenUnterTeilung);
    file.WriteInteger(sec, QStringLiteral("IndMin"), s.IndMin);
    file.WriteInteger(sec, QStringLiteral("IndMax"), s.IndMax);
    file.WriteBool(sec, QStringLiteral("EnableMinRange"), s.EnableMinRange);
    file.WriteBool(sec, QStringLiteral("EnableMidRange"), s.EnableMidRange);
    file.WriteBool(sec, QStringLiteral("EnableMaxRange"), s.EnableMaxRange);
    WriteColor(file, sec, QStringLiteral("MinRangeColor"), s.MinRangeColor);
    WriteColor(file, sec, QStringLiteral("MidRangeColor"), s.MidRangeColor);
    WriteColor(file, sec, QStringLiteral("MaxRangeColor"), s.MaxRangeColor);
}

void WriteValueDisplaySettings(TIniFile& file, const TValueDisplaySettings& s) {
    const QString& sec = SectionInstrument;
    file.WriteString(sec, QStringLiteral("Einheit"), s.Einheit);
    WriteColor(file, sec, QStringLiteral("BaseColor"), s.BaseColor);
    file.WriteInteger(sec, QStringLiteral("WidgetSize"), s.WidgetSize);
    file.WriteInteger(sec, QStringLiteral("PrecDigits"), s.PrecDigits);
}

void WriteLedDefinitions(TIniFile& file, const TLedDefinitions& leds) {
    // Keys of a longer list saved earlier would come back as extra LEDs.
    file.EraseSection(SectionBits);
    for (size_t i = 0; i < leds.size(); ++i) {
        file.WriteString(SectionBits, QStringLiteral("Bit%1").arg(i), LedDefinitionToText(leds[i]));
        if (!leds[i].Signal.isEmpty())
            file.WriteString(SectionBits, LedSignalKey(i), LedSignalText(leds[i]));
    }
}

void WriteInstrumentSignal(TIniFile& file, const QString& signal) {
    if (signal.isEmpty())
        file.DeleteKey(SectionInstrument, QStringLiteral("Signal"));
    else
        file.WriteString(SectionInstrument, QStringLiteral("Signal"), signal);
}

QString ProposedInstrumentFileName(const QString& instrumentDateiName, const QString& name) {
    if (!instrumentDateiName.isEmpty())
        return instrumentDateiName;
    return name + QStringLiteral(".qvm");
}

QString LedDefinitionToText(const TLedDefinition& led) {
    // Joined, not formatted: a caption may hold "%1" and must stay as it is.
    return led.Bezeichnung + u';' + ColorToString(led.Farbe) + u';' + QString::number(led.ByteNr) + u';' +
           QString::number(led.BitNr);
}

bool LedDefinitionFromText(const QString& text, TLedDefinition& led) {
    const QStringList f = SplitLedFields(text);
    led.Bezeichnung = f.size() > 0 ? f[0].left(MaxLedCaptionLength) : QString();
    led.Farbe = 255;
    led.ByteNr = 0;
    led.BitNr = 0;
    bool ok = true;
    if (f.size() > 1 && !StringToColor(f[1].trimmed(), led.Farbe))
        ok = false;
    if (f.size() > 2) {
        int32_t v;
        if (TextToInt32(f[2], v))
            led.ByteNr = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
        else
            ok = false;
    }
    if (f.size() > 3) {
        int32_t v;
        if (TextToInt32(f[3], v))
            led.BitNr = static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
        else
            ok = false;
    }
    return ok;
}

bool IsLedStateLine(const QString& line) {
    return line.startsWith(QLatin1String("LED"), Qt::CaseInsensitive);
}

QString LedSignalText(const TLedDefinition& led) {
    if (led.Signal.isEmpty() || !led.SignalValue)
        return led.Signal;
    return led.Signal + u'=' + QString::number(static_cast<qint64>(*led.SignalValue));
}

bool LedSignalFromText(const QString& text, TLedDefinition& led) {
    led.Signal.clear();
    led.SignalValue.reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const qsizetype eq = trimmed.indexOf(u'=');
    const QString name = trimmed.left(eq).trimmed();
    // "Message.Signal": a dot with a name on each side, no blanks or
    // control characters (the INI layer would change them).
    const qsizetype dot = name.indexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    for (const QChar c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    if (eq >= 0) {
        const QString number = trimmed.mid(eq + 1).trimmed();
        bool ok = false;
        uint64_t value = static_cast<uint64_t>(number.toLongLong(&ok, 10));
        if (!ok)
            value = number.toULongLong(&ok, 10); // above the signed range, as written by hand
        if (!ok)
            return false;
        led.SignalValue = value;
    }
    led.Signal = name;
    return true;
}

QString LedSignalKey(size_t index) {
    return QStringLiteral("Signal%1").arg(index);
}

bool LedDefinitionFromStateLine(const QString& line, TLedDefinition& led) {
    // Field 0 is the key; the definition's fields follow its separator.
    qsizetype sep = 0;
    while (sep < line.size() && line.at(sep) != QLatin1Char(';') && line.at(sep) != QLatin1Char('='))
        ++sep;
    return LedDefinitionFromText(line.mid(sep + 1), led);
}

int CountInstrumentFileValues(const TIniFile& file) {
    int count = 0;
    for (const QString& section : file.ReadSections())
        count += static_cast<int>(file.ReadSectionValues(section).size());
    return count;
}
