#pragma once
class TChildWindowRegistry;
// Registers TLogSendenForm.
void RegisterReplayWindows(TChildWindowRegistry& registry);
