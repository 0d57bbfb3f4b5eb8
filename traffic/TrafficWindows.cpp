#include "traffic/TrafficWindows.h"

#include "app/ChildWindowRegistry.h"

void RegisterTrafficWindows(TChildWindowRegistry&) {}
