#include "plot/PlotWindows.h"

#include "app/ChildWindowRegistry.h"
#include "plot/Signalverlauf.h"

void RegisterPlotWindows(TChildWindowRegistry& registry) {
    registry.Register(
        {QStringLiteral("TSignalverlaufForm"), true,
         [](TMainServices& services) -> TChildForm* { return new TSignalverlaufForm(services); }});
}
