#include "instruments/InstrumentWindows.h"

#include "app/ChildWindowRegistry.h"
#include "instruments/AnalogInstrument.h"
#include "instruments/BitIndikator.h"
#include "instruments/Oszillogramm.h"
#include "instruments/WertAnzeige.h"

void RegisterInstrumentWindows(TChildWindowRegistry& registry) {
    registry.Register(
        {QStringLiteral("TAnalogInstrumentForm"), true,
         [](TMainServices& services) -> TChildForm* { return new TAnalogInstrumentForm(services); }});
    registry.Register({QStringLiteral("TOszillogrammForm"), true, [](TMainServices& services) -> TChildForm* {
                           return new TOszillogrammForm(services);
                       }});
    registry.Register({QStringLiteral("TWertAnzeigeForm"), true, [](TMainServices& services) -> TChildForm* {
                           return new TWertAnzeigeForm(services);
                       }});
    registry.Register({QStringLiteral("TBitIndikatorForm"), true, [](TMainServices& services) -> TChildForm* {
                           return new TBitIndikatorForm(services);
                       }});
}
