#include "DisplaySettings.h"

void TDisplaySettings::SetIdFormat(TIdFormat format) {
    FIdFormat = format;
    if (format == TIdFormat::Extended) {
        FIdHexDigits = 8;
        FIdMaxValue = 0x1FFFFFFF;
    } else {
        FIdHexDigits = 3;
        FIdMaxValue = 0x7FF;
    }
}

static const char HexDigits[] = "0123456789ABCDEF";

QString TDisplaySettings::FormatCanId(uint32_t id) const {
    if (IdDisplayMode == TIdDisplayMode::Decimal)
        return QString::number(id);
    // The right-most digits only: a wider identifier loses its leading digits.
    QChar buf[9];
    buf[0] = QLatin1Char('$');
    const int digits = FIdHexDigits;
    for (int i = digits; i >= 1; --i) {
        buf[i] = QLatin1Char(HexDigits[id & 0xF]);
        id >>= 4;
    }
    return QString(buf, digits + 1);
}

QString TDisplaySettings::FormatDataByte(uint8_t b) const {
    switch (DataDisplayMode) {
    case TDataDisplayMode::Decimal:
        return QString::number(b);
    case TDataDisplayMode::Hexadecimal: {
        const QChar buf[3] = {QLatin1Char('$'), QLatin1Char(HexDigits[b >> 4]),
                              QLatin1Char(HexDigits[b & 0xF])};
        return QString(buf, 3);
    }
    case TDataDisplayMode::Binary:
    default: {
        QChar buf[8];
        for (int i = 0; i < 8; ++i)
            buf[i] = QLatin1Char((b & (0x80 >> i)) ? '1' : '0');
        return QString(buf, 8);
    }
    }
}

static bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 32;
}

void ParseNumber(const QString& text, uint32_t& value, uint32_t limit) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    if (begin == end)
        return;

    int base;
    const char16_t first = text[begin].toLower().unicode();
    if (first == u'$') {
        base = 16;
        ++begin;
    } else if (first >= u'0' && first <= u'9') {
        base = 10;
    } else if (first == u'b') {
        base = 2;
        ++begin;
    } else {
        return;
    }

    uint32_t v = 0;
    for (qsizetype i = begin; i < end && v <= limit; ++i) {
        const char16_t c = text[i].toLower().unicode();
        uint32_t digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            break;
        if (digit >= static_cast<uint32_t>(base))
            break;
        v = v * static_cast<uint32_t>(base) + digit;
    }
    value = v;
}

void ParseByte(const QString& text, uint8_t& value, uint32_t limit) {
    uint32_t wide = value;
    ParseNumber(text, wide, limit);
    value = static_cast<uint8_t>(wide);
}
