#include "traffic/TrafficWindows.h"

#include "app/ChildWindowRegistry.h"
#include "traffic/Empfang.h"
#include "traffic/Senden.h"

void RegisterTrafficWindows(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TEmpfangForm"), true,
                       [](TMainServices& services) -> TChildForm* { return new TEmpfangForm(services); }});
    registry.Register({QStringLiteral("TSendenForm"), false,
                       [](TMainServices& services) -> TChildForm* { return new TSendenForm(services); }});
}
