/*
 * Converts colours between numeric values, identifiers and the names shown in colour boxes.
 * Lookups by value or identifier go through FindName, which scans three constant tables and
 * returns a pointer into them, valid for the whole run. A value without an entry is written as hex
 * digits.
 */
#include "Colors.h"

#include "IniFile.h"

#include <iterator>

namespace {

// Blue is in the high byte, so clRed is 0x0000FF and clBlue 0xFF0000, the reverse of web notation.
constexpr TColorName StandardNames[] = {
    {0x000000, "clBlack"},      {0x000080, "clMaroon"},  {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"},       {0x800080, "clPurple"},  {0x808000, "clTeal"},  {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},     {0x0000FF, "clRed"},     {0x00FF00, "clLime"},  {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},       {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},  {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
};

// The index is not the array position: 25 and 26 are absent, so clGradientActiveCaption with index
// 27 stands at position 25.
constexpr TColorName SystemNames[] = {
    {SystemColorFlag | 0, "clScrollBar"},
    {SystemColorFlag | 1, "clBackground"},
    {SystemColorFlag | 2, "clActiveCaption"},
    {SystemColorFlag | 3, "clInactiveCaption"},
    {SystemColorFlag | 4, "clMenu"},
    {SystemColorFlag | 5, "clWindow"},
    {SystemColorFlag | 6, "clWindowFrame"},
    {SystemColorFlag | 7, "clMenuText"},
    {SystemColorFlag | 8, "clWindowText"},
    {SystemColorFlag | 9, "clCaptionText"},
    {SystemColorFlag | 10, "clActiveBorder"},
    {SystemColorFlag | 11, "clInactiveBorder"},
    {SystemColorFlag | 12, "clAppWorkSpace"},
    {SystemColorFlag | 13, "clHighlight"},
    {SystemColorFlag | 14, "clHighlightText"},
    {SystemColorFlag | 15, "clBtnFace"},
    {SystemColorFlag | 16, "clBtnShadow"},
    {SystemColorFlag | 17, "clGrayText"},
    {SystemColorFlag | 18, "clBtnText"},
    {SystemColorFlag | 19, "clInactiveCaptionText"},
    {SystemColorFlag | 20, "clBtnHighlight"},
    {SystemColorFlag | 21, "cl3DDkShadow"},
    {SystemColorFlag | 22, "cl3DLight"},
    {SystemColorFlag | 23, "clInfoText"},
    {SystemColorFlag | 24, "clInfoBk"},
    {SystemColorFlag | 27, "clGradientActiveCaption"},
    {SystemColorFlag | 28, "clGradientInactiveCaption"},
};

constexpr TColorName SpecialNames[] = {
    {clDefault, "clDefault"},
    {clNone, "clNone"},
};

// The first match wins; null when no table has one, so callers must check.
template <typename F> const TColorName* FindName(F matches) {
    for (const TColorName& n : StandardNames)
        if (matches(n))
            return &n;
    for (const TColorName& n : SpecialNames)
        if (matches(n))
            return &n;
    for (const TColorName& n : SystemNames)
        if (matches(n))
            return &n;
    return nullptr;
}

const TColorName* NameOf(TColor color) {
    return FindName([color](const TColorName& n) { return n.Value == color; });
}

QString HexText(TColor color) {
    // Padded to eight digits: 0x12ABCD becomes "$0012ABCD".
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const TColorName* StandardColorNames(int& count) {
    count = static_cast<int>(std::size(StandardNames));
    return StandardNames;
}

const TColorName* SystemColorNames(int& count) {
    count = static_cast<int>(std::size(SystemNames));
    return SystemNames;
}

const TColorName* SpecialColorNames(int& count) {
    count = static_cast<int>(std::size(SpecialNames));
    return SpecialNames;
}

QString ColorToString(TColor color) {
    if (const TColorName* n = NameOf(color))
        return QLatin1String(n->Name);
    return HexText(color);
}

bool StringToColor(const QString& text, TColor& color) {
    const QStringView t = QStringView(text).trimmed();
    // Case and surrounding blanks do not matter: " CLRED " gives 0x0000FF.
    const TColorName* n = FindName(
        [t](const TColorName& c) { return t.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0; });
    if (n) {
        color = n->Value;
        return true;
    }
    // Parsed into a local so that color stays untouched when the text is no number.
    int32_t value;
    if (!TextToInt32(t, value, true))
        return false;
    // Negative numbers keep their bit pattern: -2147483643 becomes 0x80000005, which is clWindow.
    color = static_cast<TColor>(value);
    return true;
}

QString ColorDisplayName(TColor color) {
    const TColorName* n = NameOf(color);
    if (!n)
        return HexText(color);
    // Drops the "cl"; every name in the tables has to begin with these two characters.
    const QLatin1String id(n->Name + 2);
    QString result;
    result.reserve(id.size() + 4);
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char c = id[i].toLatin1();
        // Each capital gets its own blank, even in a run: "cl3DDkShadow" becomes "3 D Dk Shadow".
        // The first character gets none, so the name has no leading blank.
        if (i > 0 && c >= 'A' && c <= 'Z')
            result += u' ';
        result += QLatin1Char(c);
    }
    return result;
}
