#pragma once
// Plugs the profile windows into the program.
class Vantor;
void InstallProfile(Vantor& app);
