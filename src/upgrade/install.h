#pragma once
// Plugs the upgrade window and its terminal into the program.
class Vantor;
void InstallUpgrade(Vantor& app);
