#pragma once
// Plugs the multiturn windows into the program.
class Vantor;
void InstallMultiturn(Vantor& app);
