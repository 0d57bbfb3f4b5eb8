#include "app/EmpfangPrototyp.h"

void TEmpfangPrototypForm::ReceiveMessage(TNachricht*, bool&) {}
void TEmpfangPrototypForm::SaveState(QStringList&) {}
bool TEmpfangPrototypForm::LoadState(const QStringList&) { return true; }
void TEmpfangPrototypForm::ApplyInstrumentFile(const TIniFile&) {}
