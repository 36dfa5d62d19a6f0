#pragma once
// Help texts of the hybrid functionality window (data).
#include "app/help.h"

struct Form23Help {
    HelpTopic velocityFilter;    // Cmd1_Help_Velocity_Filter
    HelpTopic autoSync;          // Cmd1Help1
    HelpTopic modes;             // Cmd1Help4
    HelpTopic controlByte;       // Cmd1Help5
    HelpTopic status;            // Cmd1Help6
    HelpTopic lockedRotor;       // Cmd1Help7
    HelpTopic calibrationMethod; // Cmd1Help8
};
const Form23Help& Form23HelpTopics();
