#pragma once
// Help texts of the step, direction, capture and charger window (data).
#include "app/help.h"

struct Form13Help {
    HelpTopic batteryLimits;  // Cmd13Help1
    HelpTopic batteryReading; // Cmd13Help2
    HelpTopic chargerStates;  // Cmd13Help3
    HelpTopic chargerNotes;   // Cmd13Help4
    HelpTopic autoSync;       // Cmd1Help1
    HelpTopic stepDirection;  // Cmd1Help4
    HelpTopic stepWidth;      // Cmd1Help5 and Cmd1Help9
    HelpTopic captureIn;      // Cmd1Help6
    HelpTopic optionWord;     // Cmd1Help7
    HelpTopic tripOut;        // Cmd1Help8
    HelpTopic pinDirection;   // Cmd1Help10
    HelpTopic analogIn;       // Cmd1Help11
    HelpTopic supplyLimits;   // both Cmd1Help12
    HelpTopic encoderFilter;  // Cmd1Help13
    HelpTopic ledsZrk;        // CmdHelpLed1 on ZRK units
    HelpTopic ledsOther;      // CmdHelpLed1 on all other unit types
};
const Form13Help& Form13HelpTopics();
