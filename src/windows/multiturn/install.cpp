#include "windows/multiturn/install.h"

#include "app/vantor.h"

void InstallMultiturn(Vantor& app) {}
