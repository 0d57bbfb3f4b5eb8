#pragma once
// One received CAN message as it travels through the application: the
// application's one frame record, under the name the windows have always
// used.

#include "frames/CanFrame.h"

using TNachricht = TCanFrame;
