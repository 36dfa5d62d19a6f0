#pragma once
// Plugs the message screen, the trace writer and the timing monitor into the program.
class Vantor;
void InstallTrace(Vantor& app);
