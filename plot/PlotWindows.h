#pragma once
class TChildWindowRegistry;
// Registers TSignalverlaufForm.
void RegisterPlotWindows(TChildWindowRegistry& registry);
