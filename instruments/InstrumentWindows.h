#pragma once
class TChildWindowRegistry;
// Registers TAnalogInstrumentForm, TOszillogrammForm, TBitIndikatorForm, TWertAnzeigeForm.
void RegisterInstrumentWindows(TChildWindowRegistry& registry);
