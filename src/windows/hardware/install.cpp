#include "windows/hardware/install.h"

#include "app/vantor.h"

void InstallHardware(Vantor& app) {}
