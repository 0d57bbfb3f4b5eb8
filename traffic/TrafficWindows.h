#pragma once
class TChildWindowRegistry;
// Registers TEmpfangForm and TSendenForm.
void RegisterTrafficWindows(TChildWindowRegistry& registry);
