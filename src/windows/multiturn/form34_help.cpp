// Reference texts of the multiturn register window's help buttons. Every line starts on a line
// of its own, the first one included.
#include "app/help.h"
#include "windows/multiturn/form34.h"

namespace multiturnhelp {

namespace {
// The columns are lined up with spaces by hand, so a changed entry needs its padding redone. Code
// 5, SCLR, comes back in two other texts: it unlatches NOMAG_L in kReg12, and it is the 05h that
// state 9 of kStatePt3 sends to register 11h.
const HelpLine kCommands[] = {
    "",
    "Pvl Command Reg[x11]",
    "  Code  Name           Description",
    "  0     none           Reserved",
    "  1     none           Reserved",
    "  2     RESET          Soft Reset",
    "  3     REBOOT         Reboot and preset from EEPROM",
    "  4     SLEEP ENABLE   Halt Pvl position sensing",
    "  5     SCLR           Clear all status bits",
    "  6     none           Reserved",
    "  7     SLEEP DISABLE  Restart Pvl position sensing",
    "  -     none           no operation",
};

// The middle column is -20 Ecnts times the sync number. Sync 3 gives -60, so values from -100 to
// +20 meet the criterion. Neighbouring bands overlap: -70 also fits sync 4, which runs from -120
// to -40, so a value alone does not tell its sync.
const HelpLine kMps160[] = {
    "",
    "Sync of  Yields  Range Bound Of",
    "  0        0     +/-40 Ecnts",
    "  1      -20     +/-40 Ecnts",
    "  2      -40     +/-40 Ecnts",
    "  3      -60     +/-40 Ecnts",
    "  4      -80     +/-40 Ecnts",
    "  5     -100     +/-40 Ecnts",
    "  6     -120     +/-40 Ecnts",
    "  7     -140     +/-40 Ecnts",
    "",
    "If the criterion is not met, the Pvl mapping",
    "value is most likely bad.",
    "The criterion is valid when the motor is",
    "not moving.",
};

// These bit numbers are the key to masks in the other texts: 84h in kStatByte is 80h plus 04h,
// that is b7 PRESET and b2 CTR_ERR. A change here has to be carried into kControlByte, kStatByte
// and kPvlStatus.
const HelpLine kReg10[] = {
    "",
    "ic-Pvl Reg10h",
    "",
    "b0 STUP_ERR: Startup error.",
    "   No position acquisition; the interfaces are blocked.",
    "   Revise the configuration or the EEPROM, then reboot.",
    "",
    "b1 CFG_ERR: Internal configuration error.",
    "   A bit flip, seen as a wrong CRC. The position is invalid.",
    "",
    "b2 CTR_ERR: Internal counter error.",
    "   A bit flip, seen as a wrong CRC. The position is invalid.",
    "",
    "b3 POS_ERR: Magnetic position error.",
    "   A position jump, or a weak or lost magnet.",
    "   The position is invalid.",
    "",
    "b4 BAT_ERR: Battery undervoltage.",
    "   The position is invalid. Change the battery.",
    "",
    "b5 BAT_WRN: Battery early warning, self clearing.",
    "",
    "b6 PDR: Power-down reset detected.",
    "",
    "b7 PRESET: Pin preset detected.",
    "   Set after each start-up; may be reset by overwriting",
    "   or by a reset instruction. Set later in the field,",
    "   it is most likely unintentional.",
};

// b1 and b2 differ in how long they last: when a weak magnet recovers, b1 drops while b2 stays
// until command 5 of kCommands. b4 to b7 give one bit to each working state, so 20h reads as
// Active with no error.
const HelpLine kReg12[] = {
    "",
    "ic-Pvl Reg12h",
    "",
    "b0 AMPL_ERR: Amplitude below the threshold set by ATHR",
    "   for approx. 128 ms.",
    "b1 MAG_ERR: Magnet error currently detected (low amplitude",
    "   or position consistency error, condition set by NOMAG).",
    "b2 NOMAG_L: NoMagnet state entered at least once,",
    "   latched until command SCLR.",
    "b3 unused",
    "b4 POWON_ST: PowerOn working state.",
    "b5 ACTIVE_ST: Active working state.",
    "b6 NOMAG_ST: NoMagnet working state.",
    "b7 SLEEP_ST: Sleep working state.",
};

// The rows follow the start-up path and not the state numbers; states 4 and 5 have no row in any
// of the three parts. Bad reads in state 6 form a loop: the first six go to 3, which initialises
// the I2C hardware and returns to 6. The seventh goes to 2, which falls into 3 and then 1, so the
// configuration is written again.
const HelpLine kStatePt1[] = {
    "",
    "  Idx5506, Factory Test Information, Oct 05, 2018, V7.23.12",
    "==============================================================",
    "Definition of usPvlStateMachine",
    "==============================================================",
    "State  Description                                        Next",
    "  0    PowerUp; clear InitComplete",
    " 14    Initialisation of the Renesas I2C;",
    "       clear ConfigLoopCount                                 6",
    "  1    Write Pvl configuration registers         15 if ExpressToCase15,",
    "                                                        else 7",
    "  2    Trouble establishing communications with I2C;",
    "       set 1st pass                                  falls into 3",
    "  3    Trouble establishing communications with IIC;",
    "       initialise the I2C hardware (Renesas)   1 when coming from 2,",
    "                                                        else 6",
    "  6    Read configuration registers",
    "         all good: 7",
    "         communication good but configuration bad: 1 then 7",
    "         1st to 6th bad: 3;  7th bad: 2",
    "==============================================================",
};

// The cases turn on InitComplete. Before it is set, a good pass takes the position from the
// multiturn counters (2) and a bad one from the Lattice (5); afterwards case 6 changes the sync
// state alone. The usual round is 7, 10, 6 and back to 7, which cases 1 and 7 leave to rewrite the
// multiturn registers.
const HelpLine kStatePt2[] = {
    "",
    "  Idx5506, Factory Test Information, Oct 28, 2019, V7.23.32",
    "==============================================================",
    "Definition of usPvlStateMachine",
    "==============================================================",
    "State 7: read Pvl multiturn counter and status registers",
    " (1) No extract warning, check requested and the Lattice encoder",
    "     differs from the extracted position: re-encode the absolute",
    "     position from the Lattice, then 16, 1, 15, 9.",
    " (2) No extract warning and not InitComplete: set InitComplete,",
    "     derive the position and encoder count from the multiturn",
    "     counters, set sync state Known (5), then 10.",
    " (3) No extract warning and InitComplete:",
    "     a Syncing (2) state becomes Known (5).",
    " (4) Register 10h reads startup error: ignored, no update of",
    "     the sync state, then 10.",
    " (5) Extract warning of bad encoding or bad CRC and not",
    "     InitComplete: set InitComplete, encode the absolute position",
    "     from the Lattice, request a multiturn counter update,",
    "     set sync state Lost (4), then 10.",
    " (6) The same warning with InitComplete: set sync state Lost (4),",
    "     then 10.",
    " (7) Extract warning of a sync versus Timken correlation error and",
    "     not InitComplete: as (5) but then 16, 1, 15, 9.",
    "",
    " Register 10h reads configuration error while bConfigCrc is good:",
    "     schedule clearing of the configuration bit in the Pvl status",
    "     register, then 8.",
    " InitComplete with a sync versus Timken correlation error:",
    "     clear that extract warning, then 10.",
    "==============================================================",
};

// States 8, 12 and 13 do the same single write and differ in what follows: 10, 7, or the pause in
// 11, which has no exit of its own here. State 16 sets ExpressToCase15, which sends state 1 of
// kStatePt1 to 15 instead of 7 and so on to the write in 9.
const HelpLine kStatePt3[] = {
    "",
    "  Idx5506, Factory Test Information, Oct 05, 2018, V7.23.12",
    "==============================================================",
    "Definition of usPvlStateMachine",
    "==============================================================",
    "State  Description                                        Next",
    "  8    Service single write                                 10",
    "  9    Pvl multiturn registers write requested: the registers",
    "       get the encoding (from the factory group or from above);",
    "       if the sync state is Lost (4): 10;",
    "       else initiate clearing of status register 11h with 05h, 8,",
    "       set bCheckExtractedVsExpected and clear the latched",
    "       magnet error of usPvlStatus                       10 or 8",
    " 10    Update the 2841h status from register 10h and others;",
    "       interpret the 2840h control byte                      6",
    " 11    Pause                                       stays in 11",
    " 12    Service single write                                  7",
    " 13    Service single write, then pause                     11",
    " 15    Read the sync and chip release registers;",
    "       set bCheckExtractedVsExpected,",
    "       clear ucCheckFailedCount                              9",
    " 16    From homing; set bCheckExtractedVsExpected",
    "       and ExpressToCase15                                   1",
    "==============================================================",
};

// b7 and b6 between them cover the register 10h bits except one: b7 clears 8Fh, b6 clears 50h, and
// what remains is 20h, the battery early warning that kReg10 calls self clearing.
const HelpLine kControlByte[] = {
    "",
    "Idx2840",
    "Multiturn Control Byte",
    "  b7  Clears in the Pvl status: b0 (startup error),",
    "      b1 (configuration error), b2 (counter error),",
    "      b3 (magnetic error) and b7 (preset detected)",
    "  b6  Clears in the Pvl status: b4 (Pvl Vbat error)",
    "      and b6 (voltage lost)",
    "  b5  x",
    "  b4  x",
    "  b3  Restarts the I2C state machine",
    "  b2  x",
    "  b1  x",
    "  b0  x",
};

// The starred bits add up to C5h: 80h, 40h, 04h and 01h. PvlOutcomeOf in form38.cpp tests this
// byte with the same mask to tell a kept reference from a lost one, so the stars and that mask
// have to change together.
const HelpLine kStatByte[] = {
    "",
    "Idx2841",
    "Multiturn Status Byte",
    "  b7* Register 10h And 84h: Pvl preset or counter",
    "      error, also position error or Vbat error",
    "      at power-up",
    "  b6* Register 10h And 40h: power-down reset detected",
    "  b5  Register 10h And 20h: Pvl Vbat low warning",
    "      (not latched)",
    "  b4  usPvlStatus And 0300h: external battery",
    "      out of range",
    "  b3  unused",
    "  b2* I2C communication error with the Pvl",
    "      (usPvlRdError or usPvlWrError not 0)",
    "  b1  unused",
    "  b0* Encode warning or extract warning or reference",
    "      lost or Pvl startup error",
    "",
    "  * If b7, b6, b2 or b0 is set:",
    "    MultiTurn Info Lost. Rehome Recommended",
};

// Each group lists its four bits from high to low, separated by commas. So b9 is the external
// battery range high and b8 the range low, together the 0300h that kStatByte tests for its b4.
const HelpLine kPvlStatus[] = {
    "",
    "Idx5512",
    "Definition of usPvlStatus",
    "  b15..b12: 0, magnet error on power-up, Vbat error on power-up,",
    "            position error on power-up",
    "  b11..b8:  0, 0, external battery range high,",
    "            external battery range low",
    "  b7..b4:   preset detected or startup error (or the power-up errors),",
    "            power-down reset detected, Vbat warning,",
    "            external battery high/low range (each of register 10h)",
    "  b3..b0:   position error (register 10h),",
    "            usPvlRdError or usPvlWrError,",
    "            extract warning (multiturn coding or CRC only,",
    "            sync state Lost, startup error), encode warning",
};
} // namespace

// Objects of one file are initialised from top to bottom, so the topics stand below their arrays.
// A const object at namespace scope stays private to its file unless an earlier declaration says
// extern, so a new topic for use elsewhere needs one.
const HelpTopic Commands = MakeHelpTopic(kCommands, 5490, 4065, HelpLines::FitWidth);
const HelpTopic Mps160Normalized = MakeHelpTopic(kMps160, 4740, 4065, HelpLines::FitWidth);
const HelpTopic Reg10 = MakeHelpTopic(kReg10, 6705, 12870, HelpLines::FitWidth);
const HelpTopic Reg12 = MakeHelpTopic(kReg12, 7380, 7605, HelpLines::FitWidth);
// The state table is split over three topics, and a Next entry in one part may name a state
// described in another.
const HelpTopic StateMachinePt1 = MakeHelpTopic(kStatePt1, 7950, 6630, HelpLines::FitWidth);
const HelpTopic StateMachinePt2 = MakeHelpTopic(kStatePt2, 9300, 12660, HelpLines::FitWidth);
const HelpTopic StateMachinePt3 = MakeHelpTopic(kStatePt3, 7815, 8580, HelpLines::FitWidth);
const HelpTopic ControlByte2840 = MakeHelpTopic(kControlByte, 5535, 4800, HelpLines::FitWidth);
const HelpTopic StatByte2841 = MakeHelpTopic(kStatByte, 5790, 7050, HelpLines::FitWidth);
const HelpTopic PvlStatus5512 = MakeHelpTopic(kPvlStatus, 9855, 5565, HelpLines::FitWidth);

} // namespace multiturnhelp
