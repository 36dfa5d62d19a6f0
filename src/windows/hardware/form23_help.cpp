/*
 * Keeps the help texts as constant tables of lines and joins each with a window size and a line
 * layout into a topic. A line may carry a condition from helpif, so one table serves several unit
 * families. All topics sit in one constant object that lives as long as the program and is handed
 * out by reference.
 */
#include "windows/hardware/form23_help.h"

#include "windows/hardware/helpconditions.h"

using namespace helpif;

namespace {

// The only topic made with HelpLines::AsGiven. The codes listed, 0 to 4 and 8 to 10, are the ones
// kFilterMethods has texts for; the window shows others as "reserved".
const HelpLine kVelocityFilter[] = {
    "",
    "  ucVelocity_actl_filter_2708h ",
    "    Actual Velocity in Idx606C can be filtered. Selectable.",
    "      0 = Based on Velocity Generator, except for TorqueMode",
    "          In TorqueMode            Tau= 256ms",
    "      1 = Based on Encoder readings Tau=  64ms",
    "      2 = Based on Encoder readings Tau= 128ms",
    "      3 = Based on Encoder readings Tau= 196ms",
    "      4 = Based on Encoder readings Tau= 256ms",
    "      8 = Based on Encoder readings Tau=  16ms, FIR",
    "      9 = Based on Encoder readings Tau=  24ms, FIR",
    "     10 = Based on Encoder readings Tau=  32ms, FIR",
};

// The bit 2 lines and the closing note carry opposite conditions, so a unit sees one group or the
// other. As an example, 18h has bits 5,4 = 01 and bit 3 = 1: the position is set from the encoder,
// with encoder operations enabled.
const HelpLine kAutoSyncHelp[] = {
    "Auto Sync Option will Automatically sync the encoder ",
    "  with the demanded position (Idx6062h) when the controlword",
    "  commands Enable_Operation and the encoder settling time",
    "  (Idx2037h) has expired.",
    "",
    "Idx2031h",
    "  Bits 5,4  EncoderAutoSync Action",
    "    0 0  None",
    "    0 1  Position <== f(Encoder)",
    "    1 0  Encoder  <== f(Position)",
    "    1 1  Position <== -HomeOffset",
    "         Encoder <== f(-HomeOffset)",
    "         Note: 1 1 Equivalent to homing 35",
    "  Bit 3  Enable Encoder Operation Bit",
    "    0 = Do not enable encoder operations",
    "    1 = Enable encoder operations",
    {"  Bit 2  CaptIn Vs TripOut Pin Direction Bit", NotInFamily},
    {"    0 = Configured as CaptIn Pins (Input)", NotInFamily},
    {"    1 = Configured as TripOut Pins (Output)", NotInFamily},
    {"Note: Encoder settings not allowed for Open Loop Units", InFamily},
    {"  Allowed settings:", InFamily},
    {"    Open Loop:    00h, 30h", InFamily},
    {"    Closed Loop:  00h, 10h, 20h, 30h, 01h, 11h, 21h, 31h", InFamily},
};

// The last two lines exclude each other, so the text has the same height for both families. They
// match the 2703h description, which shows a velocity on ZRK units and a period on others.
const HelpLine kModes[] = {
    // the lines are packed to fit the help window's given size
    "Idx2702h, Hybrid Mode Functionality ",
    "",
    "  Bit 7  VelCur",
    "    0 = Fixed current intensity, regardless of phase alignment",
    "    1 = Variable current intensity, based on phase alignment",
    "  Bits 6..5  Bnds",
    "    00 = 1.1 Full Steps,  01 = 1.3,  10 = 1.5,  11 = 1.7",
    "  Bits 1..0  MakeUp Mode",
    "    00 = Don't MakeUp,  01 = reserved,  10 = MakeUp at 2.5MHz",
    {"    11 = MakeUp at MakeUp Speed (Idx2703)", Zrk},
    {"    11 = MakeUp at MakeUp Period (Idx2703)", NotZrk},
};

// Each command is a single bit: 80h starts the calibration and 08h clears a locked rotor.
const HelpLine kControlByte[] = {
    "Idx2740",
    "Hybrid Control Byte",
    "  Bit 7  Write 1 to Start Hybrid Calibration (Stator with Rotor)",
    "         Clears itself to 0",
    "  Bit 3  Write 1 to Clear Locked Rotor.",
};

// By the closing note, an unfiltered 99h with a filter of 08h reads as 08h in Idx2741, leaving
// only the locked rotor bit. The window's locked rotor label follows Idx2742 and is not affected
// by the filter.
const HelpLine kStatusHelp[] = {
    "Idx2741 (Filtered), Idx2742 (Unfiltered)",
    "Hybrid Status Byte",
    "  Bit 7  CalDone",
    "    0 = Hybrid Mode NOT Calibrated. No movement.",
    "    1 = Hybrid Calibration Complete",
    "  Bit 4  AS_Active",
    "    0 = Hybrid hardware, Not Intervening",
    "    1 = Reacting to keep stator and rotor in phase.",
    "  Bit 3  LockedRotor",
    "    1 = Rotor is stalled for a period of time.",
    "  Bit 0  Fault",
    "    1 = A condition has been tripped, preventing bridge powering",
    "",
    "Note: Idx2741 = Idx2742 And Idx2743",
};

// Bit 3 of Idx2742h is the bit kLockedRotor tests, so this time decides when the window's label
// turns red.
const HelpLine kLockedRotorHelp[] = {
    "Idx2710",
    "Locked Rotor Indicator",
    "  2 to 65535 = Time in ms after which a locked rotor",
    "               sets bit 3 of status byte Idx2742h",
    "  0          = Function disabled",
};

// Bit 0 selects between HST and SSM and bit 1 adds the line-up between encoder edges, so 3 is SSM
// with line-up. The button for this topic is hidden on ZRK units together with its row.
const HelpLine kCalibrationMethod[] = {
    "Idx2202",
    "Bridge Calibration Method ",
    "  Bits 1,0",
    "    00 = HST (Hard Stop Tolerant)",
    "    01 = SSM (Shaft Snap Minimizer)",
    "    10 = HST with line up between encoder edge.",
    "    11 = SSM with line up between encoder edge.",
    "",
    "On the first bridge enable the calibration aligns stator and",
    "rotor. A wrong alignment can make the motor turn uncommanded.",
    "",
    "HST makes sure the shaft can move so that stator and",
    "rotor are aligned.",
    "  It takes longer (typically 3 s, up to 16 s) and",
    "  moves the shaft.",
    "",
    "SSM is faster (under 300 ms) and keeps the shaft snap under",
    "3 encoder counts.",
    "  It assumes a free shaft: no significant compliant torque,",
    "  and not against a hard stop.",
    "",
    "WARNING: Understand the calibration method before",
    "changing from HST to SSM.",
    "  Please refer further questions to the",
    "  applications department.",
};

// Filled by position, so the order must be that of the members of Form23Help. They all have the
// same type: two swapped entries would still compile and open the wrong text.
const Form23Help kForm23Help = {
    MakeHelpTopic(kVelocityFilter, 7080, 3360, HelpLines::AsGiven),
    MakeHelpTopic(kAutoSyncHelp, 7080, 6045, HelpLines::FitWidth),
    MakeHelpTopic(kModes, 8100, 3615, HelpLines::FitWidth),
    MakeHelpTopic(kControlByte, 7800, 2190, HelpLines::FitWidth),
    MakeHelpTopic(kStatusHelp, 7695, 4425, HelpLines::FitWidth),
    MakeHelpTopic(kLockedRotorHelp, 7080, 2265, HelpLines::FitWidth),
    MakeHelpTopic(kCalibrationMethod, 6615, 7905, HelpLines::FitWidth),
};

} // namespace

// Must stay a reference to the lasting object: the help buttons keep pointers to the topics inside
// it, which would dangle if a copy were returned and destroyed.
const Form23Help& Form23HelpTopics() { return kForm23Help; }
