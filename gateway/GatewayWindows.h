#pragma once
class TChildWindowRegistry;
// Registers TGatewayForm.
void RegisterGatewayWindows(TChildWindowRegistry& registry);
