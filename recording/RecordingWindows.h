#pragma once
class TChildWindowRegistry;
// Registers TAufzeichnungForm.
void RegisterRecordingWindows(TChildWindowRegistry& registry);
