#include "replay/ReplayWindows.h"

#include "app/ChildWindowRegistry.h"
#include "replay/LogSenden.h"

void RegisterReplayWindows(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TLogSendenForm"), false,
                       [](TMainServices& services) -> TChildForm* { return new TLogSendenForm(services); }});
}
