/*
 * Lets the user drive the CiA 402 state machine and set the drive's option codes. A clicked
 * command either changes the controlword at once or, with cycle reading on, is left as a request
 * on its button for the refresh to carry out. Each refresh serves the option combos, then marks
 * the state found in the statusword, then serves waiting commands, so the effect of a command
 * served there can show in a later refresh at the earliest. Constant tables supply captions, bit
 * masks, state codes and option texts, and their order ties them to the control arrays by index.
 */
#include "windows/motion/form10.h"

#include <QGridLayout>
#include <QGroupBox>

#include "app/layoutkit.h"
#include "app/cia402_commands.h"
#include "app/controlword.h"
#include "app/colours.h"
#include "app/controls.h"
#include "app/form1.h"
#include "app/help.h"
#include "app/optioncombo.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/textconv.h"

namespace {

// One controlword command: the new word is (old And mask) Or bits, so a bit that is 0 in the mask
// and 0 in bits ends up cleared. The pattern and numbers are label texts only and take no part in
// the calculation.
struct Transition {
    const char* caption;
    uint16_t mask;
    uint16_t bits;
    const char* pattern;
    const char* numbers;
};
// The index is the command number used by the buttons and by Fsa402Command. Entries 1 and 5 write
// the same bits, as do 2 and 6; only their captions and transition numbers differ. The first seven
// masks clear bit 7, which Fault Reset sets, so a Fault Reset after one of them gives a new rising
// edge.
const Transition kTransitions[8] = {
    {"Shutdown", 0xFF7E, 0x0006, "0xxx; x110", "2, 6, 8"},
    {"Switch On", 0xFF77, 0x0007, "0xxx; 0111", "3"},
    {"Switch On + Enable Operation", 0xFF7F, 0x000F, "0xxx; 1111", "3 + 4"},
    {"Disable Voltage", 0xFF7D, 0x0000, "0xxx; xx0x", "7a, 9, 10, 12"},
    {"Quick Stop", 0xFF7B, 0x0002, "0xxx; x01x", "7b, 10, 11"},
    {"Disable Operation", 0xFF77, 0x0007, "0xxx; 0111", "5"},
    {"Enable Operation", 0xFF7F, 0x000F, "0xxx; 1111", "4, 16"},
    {"Fault Reset", 0xFFFF, 0x0080, "1xxx; xxxx", "15"},
};

struct StateRow {
    const char* caption;
    // Where two codes differ, they differ only in bit 5, which does not matter for that state. A
    // state that needs one exact value repeats it.
    int codes[2]; // statusword And 6Fh
};
// The index is the state number that FsaStateOf returns and the index of the button
// HighlightFsaState402 marks. Bit 5 alone separates Operation Enabled (27h) from Quick Stop Active
// (07h).
const StateRow kStates[8] = {
    {"Not Ready to Switch On", {0x00, 0x20}}, {"Switch On Disabled", {0x40, 0x60}},
    {"Ready to Switch On", {0x21, 0x21}},     {"Switched On", {0x23, 0x23}},
    {"Operation Enabled", {0x27, 0x27}},      {"Quick Stop Active", {0x07, 0x07}},
    {"Fault Reaction Active", {0x0F, 0x2F}},  {"Fault", {0x08, 0x28}},
};

// In this and the following option lists the position of a text equals the number it starts with;
// the blank entries 3, 4, 7 and 8 keep that true here.
const char* const kQuickStop[] = {"0 = Disable drive function",
                                  "1 = Slow down on slow down ramp and transit into SwitchOnDisable",
                                  "2 = Slow down on quick stop ramp  and transit into SwitchOnDisable",
                                  "3 = ",
                                  "4 = ",
                                  "5 = Slow down on slow down ramp and stay in QUICK STOP",
                                  "6 = Slow down on quick stop ramp  and stay in QUICK STOP",
                                  "7 = ",
                                  "8 = "};
// Used by two rows, Shutdown and Disable operation, so a changed text shows in both combos.
const char* const kShutdown[] = {"0 = Disable drive function (switch off the drive power stage)",
                                 "1 = Slow down with slow down ramp; disable of the drive function"};
const char* const kHalt[] = {"0 = under range test case", "1 = Slow down on slow down ramp",
                             "2 = Slow down on quick stop ramp", "3 = over range test case"};
const char* const kFaultReaction[] = {"0 = Disable drive, motor is free to rotate", "1 = Slow down on slow down ramp",
                                      "2 = Slow down on quick stop ramp"};
const char* const kAbortConnection[] = {"0 = No action", "1 = Fault signal ==>  Idx605E", "2 = Disable voltage command",
                                        "3 = Quick stop command  ==>  Idx605A"};
const char* const kInhibitSwitch[] = {"0 = No action",
                                      "1 = Fault signal   (controlword overwrite)",
                                      "2 = Fault signal   (controlword over ride)",
                                      "3 = Disable voltage command   (controlword overwrite)",
                                      "4 = Disable voltage command   (controlword over ride)",
                                      "5 = Quick stop command   (controlword overwrite)",
                                      "6 = Quick stop command   (controlword over ride)",
                                      "7 = Shutdown command   (controlword overwrite)",
                                      "8 = Shutdown command   (controlword over ride)",
                                      "9 = Disable operation command   (controlword overwrite)",
                                      "10 = Disable operation command   (controlword over ride)",
                                      "11 = Halt command   (controlword overwrite)",
                                      "12 = Halt command   (controlword over ride)",
                                      "13 = over range test case"};
const char* const kLockedRotor[] = {"0 = Reserved", "1 = vQD Statusword set, Bridge will not Disable",
                                    "2 = vQD Statusword set, Bridge is to Disable (Path 9)",
                                    "3 = vQD Statusword and Main Fault are set, Bridge is to Disable (Path 14)",
                                    "4 = over range test case"};
const char* const kFollowingError[] = {"0 = No action",
                                       "1 = Reserved",
                                       "2 = Bridge is to Disable (Path 9)",
                                       "3 = Main Fault is set, Bridge is to Disable (Path 14)",
                                       "4 = Bridge is to Disable (Path 9), Send Emcy Message",
                                       "5 = Main Fault is set, Bridge is to Disable (Path 14), Send Emcy Message",
                                       "6 = over range test case"};

struct OptionRow {
    const char* name;
    OptionComboDef def;
};
// Row k supplies the address label, name and combo at index k, and the refresh serves combo k with
// the same definition. The order must therefore match kLockedRotorRow.
const OptionRow kOptionRows[9] = {
    {"Quick stop option code", {"Idx605Ah.0", kQuickStop, 2}},
    {"Shutdown option code", {"Idx605Bh.0", kShutdown, 2}},
    {"Disable operation option code", {"Idx605Ch.0", kShutdown, 2}},
    {"Halt option code", {"Idx605Dh.0", kHalt, 2}},
    {"Fault reaction option code", {"Idx605Eh.0", kFaultReaction, 2}},
    {"Abort connection option code", {"Idx6007h.0", kAbortConnection, 2}},
    {"Inhibit Switch reaction option code", {"Idx2007h.1", kInhibitSwitch, 1}},
    {"Locked Rotor reaction option code", {"Idx2711h.0", kLockedRotor, 1, 2}},
    {"Following Error reaction option code", {"Idx2712h.0", kFollowingError, 1, 2}},
};
// Index of the 2711h row in kOptionRows, which Form_Activate hides for some unit types; it must
// follow the row if the table is reordered.
constexpr int kLockedRotorRow = 7;

// Condition attached to the Locked Rotor help line; it is false for a unit type that IsWplUnit
// accepts.
bool NotExactlyWpl(const QString& unitType) { return !IsWplUnit(unitType); }

const HelpLine kOverWriteLines[] = {
    "       OverWrite vs OverRide",
    "",
    "A reaction marked \"controlword overwrite\" acts by",
    "writing the controlword (6040h). The written",
    "controlword feeds the state machine as if the master",
    "had sent it.",
    "",
    "A reaction marked \"controlword over ride\" sets the",
    "control bits of the state machine only; the",
    "controlword 6040h keeps the value the master wrote.",
};
const HelpLine kReactionLines[] = {
    "Option-code reactions by profile",
    "",
    "Reaction               Position  Velocity  Torque  Homing  Cyclic Synchronous",
    "                                           Mode    Mode    Position",
    {"2711h Locked Rotor        Y         Y        N       Y             Y", NotExactlyWpl},
    "2712h Following Error     Y         Y        N       N             Y",
    "",
    "Some reactions do not apply to all profiles.",
};
const HelpTopic kOverWriteHelp = MakeHelpTopic(kOverWriteLines, 5865, 3285, HelpLines::FitWidth);
const HelpTopic kReactionHelp = MakeHelpTopic(kReactionLines, 8250, 3150, HelpLines::FitWidth);

} // namespace

int FsaStateOf(int64_t statusword)
{
    // Drops bit 4 and everything above bit 6, which do not identify the state. For example 0237h
    // And 6Fh gives 27h, which is state 4, Operation Enabled; 01h matches no row and gives -1.
    const int masked = static_cast<int>(statusword & 0x6F);
    for (int s = 0; s < 8; ++s)
        if (kStates[s].codes[0] == masked || kStates[s].codes[1] == masked) return s;
    return -1;
}

void Fsa402Command(Vantor& app, int index)
{
    // These defaults serve an index outside 0..7: the mask becomes -1 when sign-extended, so the
    // controlword read is written back unchanged.
    uint16_t mask = 0xFFFF, bits = 0;
    const char* what = "Device control";
    if (index >= 0 && index < 8) {
        mask = kTransitions[index].mask;
        bits = kTransitions[index].bits;
        what = kTransitions[index].caption;
    }
    // The mask is taken as a signed 16-bit number, so the bits above the low 16 are kept.
    const int64_t signedMask = static_cast<int16_t>(mask);
    // Works on the value ChangeControlword hands in, so bits outside the command survive. Quick
    // Stop on 000Fh: 0Fh And FF7Bh is 0Bh, Or 02h stays 0Bh, so only bit 2 has dropped.
    ChangeControlword(app, what, [&](int64_t cw) { return (cw & signedMask) | bits; });
}

Form10::Form10(Vantor& app) : VForm(app, 10, QStringLiteral("More Device Control - DSP402 (Ch8)"))
{
    auto* top = new QGridLayout(this);

    auto* diagram = new QGroupBox(QStringLiteral("State machine"));
    auto* dg = new QGridLayout(diagram);
    // Labels 0..7 take the transition numbers and 8..15 the controlword patterns, so command i
    // owns labels i and 8 + i.
    for (int i = 0; i < 16; ++i) Label2Transit[i] = new QLabel;
    for (int i = 0; i < 8; ++i) {
        CmdDsp402[i] = new QPushButton(QString::fromLatin1(kTransitions[i].caption));
        CmdDsp402[i]->setObjectName(QStringLiteral("CmdDsp402_%1").arg(i));
        // An empty tag means that no request is waiting on the button.
        SetTag(CmdDsp402[i], QString());
        Label2Transit[i]->setText(QString::fromLatin1(kTransitions[i].numbers));
        Label2Transit[8 + i]->setText(QString::fromLatin1(kTransitions[i].pattern));
        dg->addWidget(Label2Transit[i], i, 0);
        dg->addWidget(CmdDsp402[i], i, 1);
        dg->addWidget(Label2Transit[8 + i], i, 2);
        // the transition numbers left of their command, its control word pattern right of it
        layoutkit::Pair(Label2Transit[i], CmdDsp402[i]);
        layoutkit::Pair(Label2Transit[8 + i], CmdDsp402[i], layoutkit::Side::Right);
        connect(CmdDsp402[i], &QPushButton::clicked, this, [this, i] { CmdDsp402_Click(i); });

        // These buttons act as indicators: no click is connected here, and their background colour
        // carries the state.
        CmdDsp402FSA[i] = new QPushButton(QString::fromLatin1(kStates[i].caption));
        CmdDsp402FSA[i]->setObjectName(QStringLiteral("CmdDsp402FSA_%1").arg(i));
        SetBackColour(CmdDsp402FSA[i], colour::ButtonFace);
        dg->addWidget(CmdDsp402FSA[i], i, 3);
    }
    top->addWidget(diagram, 0, 0);

    auto* options = new QGroupBox(QStringLiteral("Option Codes"));
    auto* og = new QGridLayout(options);
    for (int k = 0; k < 9; ++k) {
        const OptionRow& r = kOptionRows[k];
        LabelIdxXXXXhX[k] = new QLabel(QString::fromLatin1(r.def.address));
        Label1[k] = new QLabel(QString::fromLatin1(r.name));
        ComboXXXXhX[k] = MakeOptionCombo(r.def, QString());
        ComboXXXXhX[k]->setObjectName(QStringLiteral("ComboXXXXhX_%1").arg(k));
        og->addWidget(LabelIdxXXXXhX[k], k, 0);
        og->addWidget(Label1[k], k, 1);
        og->addWidget(ComboXXXXhX[k], k, 2);
        layoutkit::Pair(LabelIdxXXXXhX[k], Label1[k]);
        layoutkit::Pair(Label1[k], ComboXXXXhX[k]);
    }
    CmdReadForm = new QPushButton(QStringLiteral("Read"));
    CmdHelp = new QPushButton(QStringLiteral("? OverWrite vs OverRide?"));
    CmdHelp2 = new QPushButton(QStringLiteral("?"));
    og->addWidget(CmdReadForm, 9, 0);
    og->addWidget(CmdHelp, 9, 1);
    og->addWidget(CmdHelp2, 9, 2);
    top->addWidget(options, 1, 0);
    connect(CmdReadForm, &QPushButton::clicked, this, [this] { CmdReadForm_Click(); });
    connect(CmdHelp, &QPushButton::clicked, this, [this] { CmdHelp_Click(); });
    connect(CmdHelp2, &QPushButton::clicked, this, [this] { CmdHelp2_Click(); });
}

void Form10::showEvent(QShowEvent* e)
{
    VForm::showEvent(e);
    Form_Activate();
}

void Form10::Form_Activate()
{
    // Compares only the first three letters, so any unit type beginning with WPL hides the Locked
    // Rotor row. Hiding changes the display alone: the Read button and the refresh still go
    // through all nine combos.
    const bool shown = vb::Left(app().st.glbUnitType, 3) != QStringLiteral("WPL");
    Label1[kLockedRotorRow]->setVisible(shown);
    ComboXXXXhX[kLockedRotorRow]->setVisible(shown);
    LabelIdxXXXXhX[kLockedRotorRow]->setVisible(shown);
}

void Form10::CmdDsp402_Click(int index)
{
    // With cycle reading on the request waits for the window's turn (bus traffic stays in the tick).
    if (app().form1().CheckMonitorSdo->isChecked()) {
        // The index travels with the request, and RefreshDsp402ControlWindow later hands it to
        // Fsa402Command. The index must be 0..7 here, since it also selects the button.
        request::PostNumber(CmdDsp402[index], index, QString());
        return;
    }
    Fsa402Command(app(), index);
    // Drops a request still waiting from when cycle reading was on; otherwise a later refresh
    // would carry out the same command again.
    SetTag(CmdDsp402[index], QString());
}

void Form10::CmdReadForm_Click()
{
    // Only marks the combos; the refresh then passes each of them to ServeOptionCombo.
    for (QComboBox* c : ComboXXXXhX) SetTag(c, QStringLiteral("R"));
}

void Form10::CmdHelp_Click() { ShowHelpTopic(app(), kOverWriteHelp); }
void Form10::CmdHelp2_Click() { ShowHelpTopic(app(), kReactionHelp); }

void Form10::HighlightFsaState402(int state)
{
    // A state of -1 equals no index, so every button returns to the plain colour.
    for (int i = 0; i < 8; ++i) SetBackColour(CmdDsp402FSA[i], i == state ? colour::ButtonShadow : colour::ButtonFace);
}

void Form10::ShowFsaState402()
{
    // Without a statusword the marks are cleared, so an earlier state is not left showing as if it
    // were current.
    const auto sw = StatuswordNow(app());
    HighlightFsaState402(sw ? FsaStateOf(*sw) : -1);
}

void Form10::RefreshDsp402ControlWindow()
{
    for (int k = 0; k < 9; ++k) {
        // Tested again before each row, so that a window hidden partway through the pass starts no
        // further work.
        if (!isVisible()) return;
        ServeOptionCombo(app(), ComboXXXXhX[k], kOptionRows[k].def);
    }
    if (!isVisible()) return;
    ShowFsaState402();
    if (!isVisible()) return;
    // Requests are served in button order, not click order: with Enable Operation (6) and Shutdown
    // (0) both waiting, Shutdown goes first.
    for (QPushButton* b : CmdDsp402)
        request::ServeNumber(b, QString(), [this](int n) { Fsa402Command(app(), n); });
}
