#pragma once
// How identifiers and data bytes are shown and read back.

#include <QString>
#include <cstdint>

enum class TIdDisplayMode { Decimal, Hexadecimal };
enum class TDataDisplayMode { Decimal, Hexadecimal, Binary };
enum class TIdFormat { Standard, Extended };

class TDisplaySettings {
public:
    TIdDisplayMode IdDisplayMode = TIdDisplayMode::Hexadecimal;
    TDataDisplayMode DataDisplayMode = TDataDisplayMode::Hexadecimal;

    TIdFormat IdFormat() const { return FIdFormat; }
    void SetIdFormat(TIdFormat format);
    int IdHexDigits() const { return FIdHexDigits; }
    uint32_t IdMaxValue() const { return FIdMaxValue; }

    QString FormatCanId(uint32_t id) const;
    QString FormatDataByte(uint8_t b) const;

private:
    TIdFormat FIdFormat = TIdFormat::Standard;
    int FIdHexDigits = 3;
    uint32_t FIdMaxValue = 0x7FF;
};

// Reads a number typed by the user; see the rules at the definition.
void ParseNumber(const QString& text, uint32_t& value, uint32_t limit);
void ParseByte(const QString& text, uint8_t& value, uint32_t limit);
