// Instrument files and LED lines: any file reads; the LED list read from it
// (with the LEDs' signals) is saved and read again with every LED, and every
// LED line that reads gives a text that reads back to the same LED.
// Input: the file.

#include "app/core/IniFile.h"
#include "fuzz/FuzzSupport.h"
#include "instruments/core/InstrumentFile.h"

#include <algorithm>

namespace {

bool SameLed(const TLedDefinition& a, const TLedDefinition& b) {
    return a.Bezeichnung == b.Bezeichnung && a.Farbe == b.Farbe && a.ByteNr == b.ByteNr &&
           a.BitNr == b.BitNr && a.Signal == b.Signal && a.SignalValue == b.SignalValue;
}

bool SameLeds(const TLedDefinitions& a, const TLedDefinitions& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::InputFile input("instrument.qvm");
    TIniFile file(input.Write(data, size));
    (void)ReadInstrumentGeneral(file, true);
    (void)ReadScaleInstrumentSettings(file);
    (void)ReadValueDisplaySettings(file);
    (void)CountInstrumentFileValues(file);
    (void)ReadInstrumentSignal(file);

    const TLedDefinitions leds = ReadLedDefinitions(file);
    for (const TLedDefinition& led : leds) {
        FUZZ_CHECK(led.Bezeichnung.size() <= MaxLedCaptionLength);
        TLedDefinition back;
        FUZZ_CHECK(LedDefinitionFromText(LedDefinitionToText(led), back));
        FUZZ_CHECK(LedSignalFromText(LedSignalText(led), back));
        FUZZ_CHECK(SameLed(led, back));
    }
    // Saving keeps every LED. The INI layer may tidy a caption once (a CR
    // inside a value becomes a blank, quotes around a value go), after that
    // a list saves and loads unchanged.
    WriteLedDefinitions(file, leds);
    const TLedDefinitions once = ReadLedDefinitions(file);
    FUZZ_CHECK(once.size() == leds.size());
    WriteLedDefinitions(file, once);
    FUZZ_CHECK(SameLeds(ReadLedDefinitions(file), once));

    // Every line as a bit indicator's state line.
    const QString text = FromWindows1252(fuzz::Bytes(data, size));
    for (const QStringView line : QStringView(text).split(u'\n')) {
        TLedDefinition led;
        if (!LedDefinitionFromStateLine(line.toString(), led))
            continue;
        TLedDefinition back;
        FUZZ_CHECK(LedDefinitionFromText(LedDefinitionToText(led), back));
        FUZZ_CHECK(SameLed(led, back));
    }
    return 0;
}
