#include "gateway/GatewayWindows.h"

#include "app/ChildWindowRegistry.h"
#include "gateway/Gateway.h"

void RegisterGatewayWindows(TChildWindowRegistry& registry) {
    registry.Register({QStringLiteral("TGatewayForm"), false,
                       [](TMainServices& services) -> TChildForm* { return new TGatewayForm(services); }});
}
