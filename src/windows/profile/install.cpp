#include "windows/profile/install.h"

#include "app/vantor.h"

void InstallProfile(Vantor& app) {}
