#pragma once
// Plugs the hardware windows into the program.
class Vantor;
void InstallHardware(Vantor& app);
