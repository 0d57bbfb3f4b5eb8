#include "app/EmpfangPrototyp.h"

void TEmpfangPrototypForm::ReceiveMessage(TNachricht*, bool&) {}
void TEmpfangPrototypForm::ApplyInstrumentFile(const TIniFile&) {}
