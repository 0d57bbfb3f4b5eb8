#include "recording/RecordingWindows.h"

#include "app/ChildWindowRegistry.h"
#include "recording/Aufzeichnung.h"

void RegisterRecordingWindows(TChildWindowRegistry& registry) {
    registry.Register(
        {QStringLiteral("TAufzeichnungForm"), false,
         [](TMainServices& services) -> TChildForm* { return new TAufzeichnungForm(services); }});
}
