#pragma once
// Plugs the motion windows into the program.
class Vantor;
void InstallMotion(Vantor& app);
