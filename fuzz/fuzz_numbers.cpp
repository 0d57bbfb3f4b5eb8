// Number reading: the typed-in identifiers and bytes, INI and state-line
// integers, send-list fields and the adapter library's configuration
// numbers, each against a plain reading of its rules.
// Input: one text in Windows-1252.

#include "app/core/DisplaySettings.h"
#include "app/core/IniFile.h"
#include "app/core/StateLines.h"
#include "brellapi/SimAdapterList.h"
#include "fuzz/FuzzSupport.h"
#include "traffic/core/TrafficCsv.h"

#include <optional>
#include <string>

namespace {

int DigitValue(char16_t c, int base) {
    int d = -1;
    if (c >= u'0' && c <= u'9')
        d = c - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c - u'A' + 10;
    return d < base ? d : -1;
}

// Magnitude of a run of digits that must reach the end; nullopt if empty or
// a character is no digit, 2^33 for anything at or above it.
std::optional<uint64_t> Magnitude(QStringView digits, int base) {
    if (digits.isEmpty())
        return std::nullopt;
    uint64_t v = 0;
    for (QChar c : digits) {
        const int d = DigitValue(c.unicode(), base);
        if (d < 0)
            return std::nullopt;
        v = std::min<uint64_t>(v * base + d, uint64_t{1} << 33);
    }
    return v;
}

QStringView TrimControl(QStringView s) {
    while (!s.isEmpty() && s.front().unicode() <= 32)
        s = s.mid(1);
    while (!s.isEmpty() && s.back().unicode() <= 32)
        s.chop(1);
    return s;
}

bool HasHexPrefix(QStringView t, qsizetype& skip) {
    skip = t.startsWith(u'$') ? 1 : (t.startsWith(u"0x") || t.startsWith(u"0X")) ? 2 : 0;
    return skip > 0;
}

// Signed decimal or unsigned hexadecimal after "$"/"0x"; hexadecimal is a
// 32-bit pattern, decimal must fit the signed range (or the unsigned one).
std::optional<int32_t> IniInteger(QStringView text, bool unsignedDecimal) {
    const QStringView t = TrimControl(text);
    qsizetype skip;
    if (HasHexPrefix(t, skip)) {
        const auto m = Magnitude(t.mid(skip), 16);
        if (!m || *m > 0xFFFFFFFFull)
            return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*m));
    }
    const bool negative = t.startsWith(u'-');
    const auto m = Magnitude(t.mid(t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0), 10);
    if (!m || *m > (negative ? 0x80000000ull : unsignedDecimal ? 0xFFFFFFFFull : 0x7FFFFFFFull))
        return std::nullopt;
    return static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(*m) : static_cast<uint32_t>(*m));
}

// The send list's fields: leading blanks, a sign, then a number; only an
// unsigned hexadecimal number may leave the signed range (bit pattern).
std::optional<int32_t> CsvInteger(QStringView t) {
    while (!t.isEmpty() && (t.front() == u' ' || t.front() == u'\t'))
        t = t.mid(1);
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+'))
        t = t.mid(1);
    qsizetype skip;
    const bool hex = HasHexPrefix(t, skip);
    const auto m = Magnitude(t.mid(skip), hex ? 16 : 10);
    const uint64_t limit = hex && !negative ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (!m || *m > limit)
        return std::nullopt;
    return static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(*m) : static_cast<uint32_t>(*m));
}

// Typed-in numbers: reading stops at the first other character or once
// the value is above the limit.
uint32_t TypedNumber(QStringView text, uint32_t start, uint32_t limit) {
    const QStringView t = TrimControl(text);
    if (t.isEmpty())
        return start;
    const char16_t first = t.front().toLower().unicode();
    const int base = first == u'$' ? 16 : first == u'b' ? 2 : (first >= u'0' && first <= u'9') ? 10 : 0;
    if (base == 0)
        return start;
    uint32_t v = 0;
    for (QChar c : t.mid(base == 10 ? 0 : 1)) {
        const int d = DigitValue(c.toLower().unicode(), base);
        if (v > limit || d < 0)
            break;
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return v;
}

// brellapi.ini and option strings: decimal or 0x-hexadecimal, nothing else,
// with C's white space around it.
std::optional<uint32_t> ConfigNumber(std::string t) {
    const char* const space = " \t\n\v\f\r";
    t.erase(0, std::min(t.size(), t.find_first_not_of(space)));
    t.erase(t.find_last_not_of(space) + 1);
    const QString q = QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
    const bool hex = q.startsWith(u"0x") || q.startsWith(u"0X");
    const auto m = Magnitude(QStringView(q).mid(hex ? 2 : 0), hex ? 16 : 10);
    if (!m || *m > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(*m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString text = FromWindows1252(bytes);

    for (const bool unsignedDecimal : {false, true}) {
        int32_t v = 0;
        const bool ok = TextToInt32(text, v, unsignedDecimal);
        const auto expected = IniInteger(text, unsignedDecimal);
        FUZZ_CHECK(ok == expected.has_value());
        if (ok)
            FUZZ_CHECK(v == *expected);
    }
    {
        int32_t v = 0;
        const bool ok = StrToIntChecked(bytes, v);
        const auto expected = CsvInteger(QString::fromLatin1(bytes));
        FUZZ_CHECK(ok == expected.has_value());
        if (ok)
            FUZZ_CHECK(v == *expected);
    }
    for (const uint32_t limit : {0x7FFu, 0x1FFFFFFFu, 60000u, 255u, 8u, 0xFFFFFFFFu}) {
        uint32_t v = 0xA5A5A5A5u;
        ParseNumber(text, v, limit);
        FUZZ_CHECK(v == TypedNumber(text, 0xA5A5A5A5u, limit));
        uint8_t b = 0x5A;
        ParseByte(text, b, limit);
        FUZZ_CHECK(b == static_cast<uint8_t>(TypedNumber(text, 0x5A, limit)));
    }
    {
        const std::string s(bytes.constData(), static_cast<size_t>(bytes.size()));
        uint32_t v = 7;
        const bool ok = brellsim::ParseConfigNumber(s, v);
        const auto expected = ConfigNumber(s);
        FUZZ_CHECK(ok == expected.has_value());
        FUZZ_CHECK(v == (ok ? *expected : 7u));
    }
    {
        const int32_t v = ReadStateInt({QStringLiteral("Wert=") + text}, QStringLiteral("wert"), -7);
        const auto expected = IniInteger(text, true);
        FUZZ_CHECK(v == (expected && !text.isEmpty() ? *expected : -7));
    }
    return 0;
}
