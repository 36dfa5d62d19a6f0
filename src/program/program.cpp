/*
 * Builds the application on the caller's adapter, clock, pump and dialogs, runs the six subsystem
 * installers on it in a fixed order, and returns it with sole ownership.
 */
#include "program/program.h"

#include "trace/install.h"
#include "upgrade/install.h"
#include "windows/hardware/install.h"
#include "windows/motion/install.h"
#include "windows/multiturn/install.h"
#include "windows/profile/install.h"

std::unique_ptr<Vantor> MakeProgram(CanAdapter& adapter, Clock& clock, EventPump& pump, Dialogs& dialogs)
{
    auto app = std::make_unique<Vantor>(adapter, clock, pump, dialogs);
    InstallTrace(*app);
    InstallUpgrade(*app);
    InstallMotion(*app);
    InstallProfile(*app);
    InstallHardware(*app);
    InstallMultiturn(*app);
    return app;
}
