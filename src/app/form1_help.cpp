// The main window's help buttons and their texts.
#include "app/form1.h"
#include "app/forms.h"
#include "app/help.h"
#include "app/vantor.h"

namespace {
// Holds the help texts of the main window and connects its five help buttons. Four of them pass a
// constant topic, built at compile time from an array of lines, to ShowHelpTopic; the fifth opens
// window 18 instead. connectHelpButtons is called near the end of buildControls, because the
// buttons must exist before they can be connected.
const HelpLine kAbsRefLostLines[] = {
    "",
    "Absolute (Multiturn) Units (ZRKAA) only",
    "  Idx6041, Bit8, Absolute Reference Lost",
    "    Manufacturer Specific",
    "      0   Absolute (Multiturn) reference is known.",
    "      1   Absolute Reference has been lost",
    "",
    "    The bit is equivalent (set) on (Idx2841h & 0xC5)",
    "    - Bit can be cleared by rehoming the unit.",
    "    - OR using Multiturn Status Idx2840h,",
    "      to clear appropiate Idx2841h status bits.",
    "      (advanced users).",
};
// Being constexpr, the topic can refer to the line array only because that array has static
// storage; as an ordinary local variable it would not compile. In the text above, the mask C5h is
// 1100 0101 in binary, so bits 7, 6, 2 and 0 of Idx2841h set the bit.
constexpr HelpTopic kAbsRefLost = MakeHelpTopic(kAbsRefLostLines, 5910, 3285, HelpLines::AsGiven);

// The columns are lined up with spaces, so a changed line has to keep its padding.
const HelpLine kVelocityFilterLines[] = {
    "",
    "  ucVelocity_actl_filter_2708h (ZRK only)",
    "    Actual Velocity in Idx606C can be filtered. Selectable.",
    "      0   Based on Velocity Generator, except for TorqueMode",
    "            In TorqueMode            Tau= 256ms",
    "      1   Based on Encoder readings, Tau=  64ms",
    "      2   Based on Encoder readings, Tau= 128ms",
    "      3   Based on Encoder readings, Tau= 196ms",
    "      4   Based on Encoder readings, Tau= 256ms",
    "      8   Based on Encoder readings, Tau=  16ms, FIR",
    "      9   Based on Encoder readings, Tau=  24ms, FIR",
    "     10   Based on Encoder readings, Tau=  32ms, FIR",
};
constexpr HelpTopic kVelocityFilter = MakeHelpTopic(kVelocityFilterLines, 7080, 3360, HelpLines::AsGiven);

// Shown by the button beside the "Layer Setting Services" caption, not by the one for NMT resets.
const HelpLine kLssBaudrateLines[] = {
    "Layer Setting Services (Baudrate activation)",
    "The relevant document is CiA305.",
    "",
    "1) The baudrate is changed by means of the LSS 'activate bit timing.",
    "2) A method to activate the new baudrate timing is : ",
    "   a) LSS configure new baudrate timing, ",
    "   b) LSS store configuration to non-volatile memory, ",
    "   c) power reset.",
    "Note: A NMT reset command has no influence on the new baudrate.",
    "    : The new baud rate will take effect upon a power cycle.",
};
constexpr HelpTopic kLssBaudrate = MakeHelpTopic(kLssBaudrateLines, 7290, 3045, HelpLines::AsGiven);

// The figures in the example depend on each other: from 1,879,000,192 to the roll back point
// 1,879,048,192 is 48,000 steps, and the 52,000 after it make up the 100,000 of the move. The
// point itself is 7/8 of 2^31, or 70000000h. Change one number and the others have to follow.
const HelpLine kRolloverLines[] = {
    "",
    "                     Counters and Rollback",
    "  ------------------------------------------------------------------------",
    "",
    "  To prevent rollover of Idx6062h (Position_demand_counter)",
    "  an automatic rollback feature has been incorporated.",
    "  When this counter",
    "  reaches or exceeds 7/8 of the way (ie. 70000000h=1,879,048,192),",
    "  the counter is rolled back by that value.",
    "",
    "  This is done to avoid confusing the internal micro-stepper state machine",
    "  from interpreting a very positive number (>2^31) as a negative number.",
    "  It also prevents the software routines from doing the same.",
    "",
    "  Example:",
    "  Starting position (Idx6062h):        1,879,000,192",
    "  Move Absolute (Idx607A):             1,879,100,192",
    "  Idx6062h will show 1,879,000,192 --> 1,879,048,192 --> 0",
    "                                   -->        52,000  then stop.",
    "",
    "  Note: The move is relatively correct, namely it moved 100,000 uSteps.",
    "  Also note that the Encoder Cnts (Idx5231h) ARE NOT rolled back.",
    "  There is no roll back feature on the encoder.",
    "  As a result, if Idx6064h (Position) is based on the encoder,",
    "  Idx6064h (Actual) value will be offset from Idx6062h (Demand),",
    "  and a following error will be set.",
    "",
    "  ZRK Units version 7.17_9",
    "  7/8 1879048192    roll back point.",
    "  8/8 2147483647    maximum positive value the counter can handle.",
    "",
    "  Torvex Units",
    "  ZRK (< v7.17_9)",
    "  4/8 1073741824    roll back point.",
    "",
    "  Note: The converse is true in the negative direction.",
};
constexpr HelpTopic kRollover = MakeHelpTopic(kRolloverLines, 8265, 8400, HelpLines::AsGiven);
} // namespace

// Each connection names the form as its context, so it ends with the form and no lambda runs on a
// deleted one. A second call would connect the buttons twice and open the help twice per click.
void Form1::connectHelpButtons()
{
    connect(Cmd1_AbsRefLost, &QPushButton::clicked, this, [this] { Cmd1_AbsRefLost_Click(); });
    connect(Cmd1_Help_Velocity_Filter, &QPushButton::clicked, this, [this] { Cmd1_Help_Velocity_Filter_Click(); });
    connect(Cmd1Help_LSS_Baudrate, &QPushButton::clicked, this, [this] { Cmd1Help_LSS_Baudrate_Click(); });
    connect(Cmd1HelpRollover, &QPushButton::clicked, this, [this] { Cmd1HelpRollover_Click(); });
    connect(Cmd1HelpResetAndNMT, &QPushButton::clicked, this, [this] { Cmd1HelpResetAndNMT_Click(); });
}

// The four topic handlers differ only in the constant they pass on; a new help text needs its
// array, its topic, a handler like these and a connection above.
void Form1::Cmd1_AbsRefLost_Click() { ShowHelpTopic(app(), kAbsRefLost); }
void Form1::Cmd1_Help_Velocity_Filter_Click() { ShowHelpTopic(app(), kVelocityFilter); }
void Form1::Cmd1Help_LSS_Baudrate_Click() { ShowHelpTopic(app(), kLssBaudrate); }
void Form1::Cmd1HelpRollover_Click() { ShowHelpTopic(app(), kRollover); }

void Form1::Cmd1HelpResetAndNMT_Click()
{
    // Fetched at each click and not kept, since Form18 is destroyed on close and made anew when
    // next shown.
    VForm& w = app().forms.get(18);
    w.show();
    // show() does nothing for a window that is already visible, so raise() is needed to bring it
    // out from behind others.
    w.raise();
}
