#pragma once
// Instrument files (*.qvm): section "Allgemein" plus "Instrument" or
// "BitIndikator". Reading fills defaults for missing or unreadable keys.

#include "app/core/Colors.h"
#include "instruments/core/LedDefinition.h"

#include <QString>
#include <cstdint>

class TIniFile;

struct TInstrumentGeneral {
    QString Typ;  // class name of the instrument window
    QString Name; // default when read: the file's full path
    uint32_t CanID = 0;
    QString Term = "d0"; // not in bit indicator files
    // The database signal the instrument is bound to ("Message.Signal");
    // empty: the term decides. Kept in the kind's section, key "Signal"
    // (ReadInstrumentSignal), and in the state lines as "Signal=".
    QString Signal{};
    // The channel whose frames the instrument shows (its name); empty: any
    // channel. Key "Kanal", in the state lines "Kanal=".
    QString Channel{};
};

// Keys of the analog instrument and the oscillogram.
struct TScaleInstrumentSettings {
    QString Einheit = "Einheit";
    TColor BaseColor = 0;
    int32_t WidgetSize = 0; // 0 klein, 1 mittel, 2 gross, -1 none chosen
    int32_t MinSkala = 0;
    int32_t MaxSkala = 1000;
    int32_t SkalenTeilung = 10;
    int32_t SkalenUnterTeilung = 5;
    int32_t IndMin = 1;
    int32_t IndMax = 1;
    bool EnableMinRange = false;
    bool EnableMidRange = false;
    bool EnableMaxRange = false;
    TColor MinRangeColor = 0;
    TColor MidRangeColor = 0;
    TColor MaxRangeColor = 0;
};

// Keys of the value display.
struct TValueDisplaySettings {
    QString Einheit = "Einheit";
    TColor BaseColor = 0;
    int32_t WidgetSize = 0;
    int32_t PrecDigits = 0;
};

extern const char* const InstrumentFileFilter; // Qt filter text for *.qvm
extern const char* const InstrumentFileSuffix; // "qvm"

// Reading. withTerm: false for bit indicator files.
TInstrumentGeneral ReadInstrumentGeneral(const TIniFile& file, bool withTerm = true);
TScaleInstrumentSettings ReadScaleInstrumentSettings(const TIniFile& file);
TValueDisplaySettings ReadValueDisplaySettings(const TIniFile& file);
// With the LEDs' signals ("Signal%u" beside "Bit%u").
TLedDefinitions ReadLedDefinitions(const TIniFile& file);
// The signal an analog instrument, oscillogram or value display is bound to:
// key "Signal" of its section, "Message.Signal"; empty when not bound.
QString ReadInstrumentSignal(const TIniFile& file);

// Writing, keys in table order; the caller calls TIniFile::UpdateFile.
void WriteInstrumentGeneral(TIniFile& file, const TInstrumentGeneral& general, bool withTerm = true);
void WriteScaleInstrumentSettings(TIniFile& file, const TScaleInstrumentSettings& settings);
void WriteValueDisplaySettings(TIniFile& file, const TValueDisplaySettings& settings);
void WriteLedDefinitions(TIniFile& file, const TLedDefinitions& leds);
// Removes the key when not bound, so a file saved over keeps no old binding.
void WriteInstrumentSignal(TIniFile& file, const QString& signal);

// The file name saving proposes: InstrumentDateiName, else name + ".qvm".
QString ProposedInstrumentFileName(const QString& instrumentDateiName, const QString& name);

// Text of one LED definition, as in "LED%u=" state lines and "Bit%u" keys:
// "Bezeichnung;Farbe;ByteNr;BitNr" (Farbe as colour text).
QString LedDefinitionToText(const TLedDefinition& led);
// Missing fields give an empty caption, red (255), byte 0, bit 0; the caption
// is cut to MaxLedCaptionLength. Fields are split at every ";" and "=".
// Returns false when the colour, byte or bit field is present but unreadable;
// led then holds every readable field and defaults for the others.
bool LedDefinitionFromText(const QString& text, TLedDefinition& led);
// The same for a whole state line "LED%u=..." (the key itself is skipped).
bool LedDefinitionFromStateLine(const QString& line, TLedDefinition& led);
// True for lines that begin with "LED" (any case).
bool IsLedStateLine(const QString& line);

// The value of a LED's "Signal%u" key (instrument files and state lines):
// "Message.Signal", or "Message.Signal=<raw>" for "equals this value-table
// entry" (the raw value's 64-bit pattern as a signed decimal number). Empty
// for a LED that is not bound.
QString LedSignalText(const TLedDefinition& led);
// Sets the LED's binding from such a text; an empty text unbinds it. False,
// and unbound, when the text is not empty but unreadable.
bool LedSignalFromText(const QString& text, TLedDefinition& led);
// "Signal%u": never begins with "Bit" or "LED", so older versions skip it.
QString LedSignalKey(size_t index);

// Number of key=value lines in all sections together.
int CountInstrumentFileValues(const TIniFile& file);
