#pragma once
// Program start: the adapter, or the model the simulated drive poses as, from the command line or
// the environment.
#include <QString>
#include <QStringList>
#include <vector>

// A model the simulated drive can pose as, as the command line names it.
struct SimUnitChoice {
    QString name;   // what --sim-unit takes, e.g. "zrk-open-loop"
    QString title;  // the model's own name, taken as well, e.g. "ZRK23 open loop"
};

// The variables the start reads: VANTOR_ADAPTER and VANTOR_SIM_UNIT.
struct StartEnvironment {
    QString adapter;
    QString simUnit;
};
StartEnvironment ReadStartEnvironment();

struct StartOptions {
    QString adapter;   // "PLUGIN:INTERFACE", empty for the simulated drive
    int simUnit = -1;  // index of the chosen model in the choices given; -1: the standard drive
    bool help = false;
    QString error;     // set when the arguments are not understood
};

// Reads "--adapter PLUGIN:INTERFACE" and "--sim-unit NAME" (each also as "--option=value");
// an option not given is taken from the environment. A model name matches a choice's name or
// title, whatever its case, with blanks, "-" and "_" alike.
StartOptions ParseStartOptions(const QStringList& args, const StartEnvironment& env,
                               const std::vector<SimUnitChoice>& simUnits = {});
QString UsageText(const std::vector<SimUnitChoice>& simUnits = {});

// Puts the window system's side of the event pumps in place (the hold of the user's input at Qt's
// window-system queue, src/winsys), once the application has been made.
void InstallWindowSystemInput();
