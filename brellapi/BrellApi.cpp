// placeholder, replaced by the simulated adapter
#include "brellapi.h"
