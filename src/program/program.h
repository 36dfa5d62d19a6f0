#pragma once
// The whole program: the application with every subsystem installed.
#include <memory>

#include "app/vantor.h"

std::unique_ptr<Vantor> MakeProgram(CanAdapter& adapter, Clock& clock, EventPump& pump, Dialogs& dialogs);
