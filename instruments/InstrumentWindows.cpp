#include "instruments/InstrumentWindows.h"

#include "app/ChildWindowRegistry.h"

void RegisterInstrumentWindows(TChildWindowRegistry&) {}
