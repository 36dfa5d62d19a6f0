// The main window's control set and command handlers.
#include <algorithm>
#include <functional>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/cia402_commands.h"
#include "app/memdump.h"
#include "app/controls.h"
#include "app/cia402_texts.h"
#include "app/form1.h"
#include "app/forms.h"
#include "app/layoutkit.h"
#include "app/nvmstore.h"
#include "app/sequencetest.h"
#include "app/vantor.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// Creates the main window's controls, lays them out in the middle and right columns, connects
// their signals and holds the handlers that answer them. buildControls does the construction from
// small helper functions and constant tables, and it relies on some members, such as the column
// layouts, CheckMonitorSdo and the Cmd6060 buttons, existing before it runs. Handlers take one of
// two paths: with CheckMonitorSdo ticked, several of them just leave a request for the refresh
// turn, and with it unticked they call the operation directly. Mode changes and homing are left as
// requests in either case. Several buttons keep their on/off state in their own caption, so
// caption texts are part of the logic.
QPushButton* Button(const char* name, const char* caption, const char* toolTip = nullptr)
{
    auto* b = new QPushButton;
    SetCaption(b, QString::fromLatin1(caption));
    b->setObjectName(QString::fromLatin1(name));
    if (toolTip) b->setToolTip(QString::fromLatin1(toolTip));
    return b;
}

// The label has no parent yet; it gets one when the layout it is added to belongs to a widget.
// Without a toolTip argument no tooltip is set.
QLabel* Label(const char* name, const char* caption, const char* toolTip = nullptr)
{
    auto* l = new QLabel(QString::fromLatin1(caption));
    l->setObjectName(QString::fromLatin1(name));
    if (toolTip) l->setToolTip(QString::fromLatin1(toolTip));
    return l;
}

// A width of 0 leaves the maximum width unset, so the layout decides; a positive width caps the
// box but does not stop it from being narrower.
QLineEdit* Box(const char* name, const char* text, const char* toolTip = nullptr, int width = 0)
{
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setObjectName(QString::fromLatin1(name));
    if (toolTip) e->setToolTip(QString::fromLatin1(toolTip));
    if (width > 0) e->setMaximumWidth(width);
    return e;
}

// Buttons that show one further window each.
struct WindowButtonRow {
    // Becomes the button's object name, which windowButton() searches for, so it has to stay
    // unique within the table.
    const char* name;
    const char* caption;
    const char* toolTip;
    // Number handed to app().forms.get() when the button is clicked.
    int form;
};
// Row order is the order in which the buttons fill the two-column grid. The names CmdNodeAndBaud
// and CmdHybrid are also compared in buildControls to pick existing member buttons; renaming
// either row would create a fresh button there and leave the member out of the grid.
const WindowButtonRow kWindowButtons[] = {
    {"Cmd_IIC", "Renesas IIC Registers", nullptr, 35},
    {"Cmd1_MotorConfiguration", "Factory Unit Config", "MotorParam, Sn, PartNumber", 7},
    {"Cmd1_MultiturnPmx", "Multiturn Pmx", nullptr, 33},
    {"Cmd1_MultiturnPvl", "Multiturn", nullptr, 34},
    {"Cmd1_PvlCycle", "Pvl Power Cycle Test", nullptr, 38},
    {"Cmd1DisplayIOwindow", "Homing (Ch11), External IO (Ch20),  Bridge && Brake", nullptr, 4},
    {"Cmd1DisplayPDOs", "PDO Window", nullptr, 8},
    {"Cmd37_PvlFlow", "Multiturn Flow", nullptr, 37},
    {"CmdEncoderStepperIn", "Manual EncoderIn IN3,4", nullptr, 36},
    {"CmdQ7kCanReg", "Q7k CAN Registers", nullptr, 32},
    {"CmdPlenor", "Q7k Hybrid Registers", nullptr, 21},
    {"CmdCaptInTripOut", "Encoder, AutoSync, Bridge, Step, Dir, CaptureIn, TripOut, AnalogIn, Temperature, Misc", nullptr, 13},
    {"CmdCyclicSync", "Cyclic Sync Setup", nullptr, 20},
    {"CmdDeviceCntrl", "Device Control (Ch8)", nullptr, 10},
    {"CmdDisplayTestWindow", "Display Test Window", nullptr, 15},
    {"CmdFactorGroup", "Factor Group (Ch9)", nullptr, 14},
    {"CmdHybrid", "Hybrid and Torque", nullptr, 23},
    {"CmdLatticeFactorBounds", "Lattice Factor Bounds", nullptr, 27},
    {"CmdLatticeIndexerRegisters", "Lattice Indexer Registers", nullptr, 28},
    {"CmdLatticeRegisters", "Lattice Registers", nullptr, 26},
    {"CmdQ7kReg", "Q7k Registers", nullptr, 24},
    {"CmdMsgTiming", "MsgTiming", nullptr, 22},
    {"CmdNodeAndBaud", "NodeId and Baud", nullptr, 31},
    {"CmdNVM", " Q7k   NVM", nullptr, 5},
    {"CmdNVM_Renesas", "Renesas NVM", nullptr, 29},
    {"CmdNVM2_Renesas", "Renesas Nvm2", nullptr, 30},
    {"CmdPosVelCntrl", "Position && Velocity Status (Ch8, 12, && 14)", nullptr, 11},
    {"Command1", "MsgWindow & Scripts", "To Generate and Monitor CAN messages", 9},
    {"VerifyMiscIndexes", "DS301, Error Reg, Node Guard, Heartbeat, Test", nullptr, 6},
};

// NMT commands: frame 000h, data [command, node id].
struct NmtRow {
    const char* caption;
    // First data byte of the frame; the second one is the node id, filled in at the click.
    int command;
    const char* toolTip;
};
// The position in this table is also the button index: it names the button, sets its grid cell and
// is what CmdNmt_Click receives. The size 5 is repeated in the creation loop and in that handler's
// range check, so the three change together.
const NmtRow kNmt[5] = {
    {"NMT Stop", 0x02, "CobId=000, Data=02 NodeId ==> State04"},
    {"Pre-Operational", 0x80, "CobId=000, Data=80 NodeId ==> State7F"},
    {"Operational", 0x01, "CobId=000, Data=01 NodeId ==> State05"},
    {"Reset App", 0x81, "CobId=000, Data=81 NodeId ==> State7F"},
    {"Reset Comm", 0x82, "CobId=000, Data=82 NodeId ==> State7F"},
};

// Modes of operation of the mode buttons.
struct ModeButtonRow {
    const char* caption;
    const char* toolTip;
    // Signed, because the table holds a negative mode; it is narrowed to int16_t when the request
    // is made.
    int mode;
};
// Indexed by button number, not by mode: button 3 requests mode 8 and button 5 requests mode -4.
// The captions repeat the mode value as text, so caption and mode of a row have to be changed
// together.
const ModeButtonRow kModeButtons[6] = {
    {"1", "Position", 1}, {"3", "Velocity", 3}, {"6", "Homing", 6},
    {"8", "Cyclic Sync Position", 8}, {"4", "Torque", 4}, {"-4", "Manual EncoderIn Mode", -4},
};

// A caption with its help button right beside it.
QHBoxLayout* HelpBeside(QLabel* caption, QPushButton* help)
{
    // The help button is narrowed to its text and the stretch at the end takes the spare width, so
    // the two widgets stay together at the left. The returned row has no parent; the caller must
    // add it to a layout, which then owns it.
    NarrowToText(help);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(help);
    row->addStretch(1);
    layoutkit::Pair(help, caption, layoutkit::Side::Right);
    return row;
}

} // namespace

// Linear search by object name over the buttons buildControls collected. Before that has run, or
// for an unknown name, the result is nullptr, so callers have to check it. The form keeps
// ownership of the button.
QPushButton* Form1::windowButton(const QString& name) const
{
    for (QPushButton* b : windowButtons)
        if (b->objectName() == name) return b;
    return nullptr;
}

// Meant to run once per form: a second run would create new widgets, overwrite the member pointers
// and connect the surviving buttons twice, so that one click would act twice. Widgets are created
// first and connected at the end, since a connect needs the pointer to be set.
void Form1::buildControls()
{
    // --- connection and polling extras ---
    Text1CycleTimeS = Box("Text1CycleTimeS", "3", "CycleTimeInSeconds", 40);
    Label1 = Label("Label1", " sec");
    Text1_AppVersion = Box("Text1_AppVersion", "", "Exercise value for 607A or 60FF", 90);

    // --- message lists ---
    List2MotorState = new QListWidget;
    List2MotorState->setObjectName(QStringLiteral("List2MotorState"));
    List2MotorState->setMaximumHeight(110);
    CmdClearScreen1MsgBds = Button("CmdClearScreen1MsgBds", "Clear Screens");
    rightColumn->addWidget(List2MotorState);
    rightColumn->addWidget(CmdClearScreen1MsgBds);

    // --- CiA 402 panel ---
    auto* panel = new QGroupBox;
    // Passing panel to the layout installs it there, so widgets added to pg become children of
    // panel and are deleted with it.
    auto* pg = new QGridLayout(panel);
    Label20 = Label("Label20", "Idx6041h.0 =");
    Text6041 = Box("Text6041", "------", "Statusword", 70);
    Label21 = Label("Label21", "Bits6,5,3,2,1,0=");
    const char* stateTip = "Use side keypad to move up down left or right, of the DSP402 Device Control";
    Text402State[0] = Box("Text402State0", "", stateTip);
    Text402State[1] = Box("Text402State1", "", stateTip);
    pg->addWidget(Label20, 0, 0);
    pg->addWidget(Text6041, 0, 1);
    pg->addWidget(Label21, 1, 0);
    pg->addWidget(Text402State[0], 1, 1, 1, 3);
    pg->addWidget(Text402State[1], 2, 0, 1, 4);
    auto* bits = new QGridLayout;
    for (int b = 0; b < 16; ++b) {
        // The helper's empty name and text are placeholders; the next two statements set the
        // numbered ones, such as Text6041Bit8 and Bit8.
        Text6041Bit[b] = Box("", "", nullptr);
        Text6041Bit[b]->setObjectName(QStringLiteral("Text6041Bit%1").arg(b));
        Text6041Bit[b]->setText(QStringLiteral("Bit%1").arg(b));
        if (b == 8 || b == 14 || b == 15) Text6041Bit[b]->setToolTip(QStringLiteral("MS=Manufacturer Specific"));
        if (b == 12 || b == 13) Text6041Bit[b]->setToolTip(QStringLiteral("OMS=Operation Mode Specific"));
        Check6041BitLatch[b] = new QCheckBox;
        Check6041BitLatch[b]->setObjectName(QStringLiteral("Check6041BitLatch%1").arg(b));
        Check6041BitLatch[b]->setToolTip(QStringLiteral("Latch, double click to clear"));
        // as wide as the longest text the bit's decoder gives
        layoutkit::FitValues(Text6041Bit[b], StatuswordBitTexts402(b));
        // per column of four bits: latch, bit box, and room for a help button
        bits->addWidget(Check6041BitLatch[b], b % 4, (b / 4) * 3);
        // Bits run downwards, four to a column group, and each group is three grid columns wide.
        // Bit 13, for example, lands in row 13 % 4 = 1 with its latch in column 13 / 4 * 3 = 9 and
        // its box in column 10; column 11 stays free for a help button.
        bits->addWidget(Text6041Bit[b], b % 4, (b / 4) * 3 + 1);
    }
    pg->addLayout(bits, 3, 0, 1, 4);
    // the help on the absolute-reference bit stands beside that bit's box
    Cmd1_AbsRefLost = Button("Cmd1_AbsRefLost", "?");
    NarrowToText(Cmd1_AbsRefLost);
    // The same formula for bit 8: row 0, and column 8 / 4 * 3 + 2 = 8, the spare column right of
    // its latch (6) and box (7). If the bit grid is rearranged, this cell has to follow.
    bits->addWidget(Cmd1_AbsRefLost, 8 % 4, 8 / 4 * 3 + 2);
    layoutkit::Pair(Cmd1_AbsRefLost, Text6041Bit[8], layoutkit::Side::Right);
    Cmd6041BitLatchClear = Button("Cmd6041BitLatchClear", "Clear All Check Latches");
    pg->addWidget(Cmd6041BitLatchClear, 0, 2, 1, 2);

    Label3 = Label("Label3", "Write Idx6060");
    auto* modes = new QHBoxLayout;
    modes->addWidget(Label3);
    for (int i = 0; i < 6; ++i) {
        // These six buttons are not created here; they must already exist, and this loop gives
        // them name, caption and tooltip from kModeButtons. The object name carries the index, so
        // Cmd6060_5 is the button for mode -4.
        Cmd6060[i]->setObjectName(QStringLiteral("Cmd6060_%1").arg(i));
        Cmd6060[i]->setText(QString::fromLatin1(kModeButtons[i].caption));
        Cmd6060[i]->setToolTip(QString::fromLatin1(kModeButtons[i].toolTip));
        NarrowToText(Cmd6060[i]);
        modes->addWidget(Cmd6060[i]);
    }
    modes->addStretch(1);
    layoutkit::Pair(Label3, Cmd6060[0]);
    pg->addLayout(modes, 4, 0, 1, 4);
    Label22 = Label("Label22", "Modes of Operations 6061h.0=");
    Text6061 = Box("Text6061", "");
    pg->addWidget(Label22, 5, 0, 1, 2);
    pg->addWidget(Text6061, 5, 2, 1, 2);

    // The captions of cmdImed, cmdRelAbsN and cmdHalt are also their state. Their click handlers
    // compare against exactly these start texts, so a caption changed here must be changed in the
    // handler too, or the first click goes the wrong way.
    cmdOperToggle = Button("cmdOperToggle", "Operation_Toggle");
    CmdOperToggleBack = Button("CmdOperToggleBack", "Toggle Back");
    cmdImed = Button("cmdImed", "Finish First");
    cmdRelAbsN = Button("cmdRelAbsN", "Absolute");
    cmdHalt = Button("cmdHalt", "Motion");
    pg->addWidget(cmdOperToggle, 6, 0);
    pg->addWidget(CmdOperToggleBack, 6, 1);
    pg->addWidget(cmdHalt, 6, 2);
    pg->addWidget(cmdImed, 7, 0);
    pg->addWidget(cmdRelAbsN, 7, 1);

    // The two homing captions are compared in the click handlers: the start text shown here makes
    // a click request W1, and another text makes it request W0.
    Cmd_StartStopHoming = Button("Cmd_StartStopHoming", "Start Homing");
    Cmd_StartStopHomeMethod35 = Button("Cmd_StartStopHomeMethod35", "Start Home Method35");
    Label_HomingButton = Label("Label_HomingButton", "Idx6040, Bit4");
    // shown only while the mode of operation is homing
    Cmd_StartStopHoming->hide();
    // An explicit hide() outlasts the showing of the parent: when the main window appears, Qt
    // leaves these widgets hidden until something shows them by name.
    Cmd_StartStopHomeMethod35->hide();
    Label_HomingButton->hide();
    pg->addWidget(Label_HomingButton, 8, 0);
    pg->addWidget(Cmd_StartStopHoming, 8, 1);
    pg->addWidget(Cmd_StartStopHomeMethod35, 8, 2, 1, 2);

    // The start caption stands for off, and Cmd1Exercise_Click tests for this exact text.
    Cmd1Exercise = Button("Cmd1Exercise", "Exercise Unit Is Off");
    TextExerciseValue = Box("TextExerciseValue", "100000", "Exercise value for 607A or 60FF", 90);
    pg->addWidget(Cmd1Exercise, 9, 0);
    pg->addWidget(TextExerciseValue, 9, 1);
    pg->addWidget(Text1CycleTimeS, 9, 2);
    pg->addWidget(Label1, 9, 3);

    Label35 = Label("Label35", "Idx5215h.0");
    Label18 = Label("Label18", "Desired Setpoint");
    Label19 = Label("Label19", "Actual");
    Label16 = Label("Label16", "d Velocity");
    Text2VelAct = Box("Text2VelAct", "", "Display<==Idx5215/1.6777216", 90);
    LblVelStats = Label("LblVelStats", "Idx606C Velocity Stats");
    pg->addWidget(Label35, 10, 0);
    pg->addWidget(Label18, 10, 1);
    pg->addWidget(Label19, 10, 2);
    pg->addWidget(Label16, 11, 0);
    pg->addWidget(Text2VelAct, 11, 2);
    // the velocity filter's help stands beside the velocity statistics
    Cmd1_Help_Velocity_Filter = Button("Cmd1_Help_Velocity_Filter", "?");
    // Takes columns 0 and 1 of row 12; CmdVisibleInvisible is added further down to columns 2 and
    // 3 of the same row.
    pg->addLayout(HelpBeside(LblVelStats, Cmd1_Help_Velocity_Filter), 12, 0, 1, 2);

    Label25 = Label("Label25", "Idx5246h=", "ucState3000");
    Text5246 = Box("Text5246", "----", "Motor State", 60);
    Text5247 = Box("Text5247", "----", "Motor State", 60);
    pg->addWidget(Label25, 13, 0);
    pg->addWidget(Text5246, 13, 1);
    pg->addWidget(Text5247, 13, 2);
    pg->addWidget(Text1_AppVersion, 13, 3);

    // the state, homing and mode boxes as wide as the longest text their decoders give (an
    // aborted read reads as 123456)
    QStringList states, homing, modes402;
    // Samples the statuswords instead of trying all 65536. From 0 to 7Fh the step is 1, which
    // gives each pattern of the low seven bits; from there the step is 80h (7Fh, FFh, 17Fh and so
    // on up to FFFFh), which gives each pattern of the upper nine bits with the low seven set.
    // That makes 128 + 511 = 639 values. A decoder text that depends on another mix of low and
    // high bits would not be measured.
    for (int64_t sw = 0; sw <= 0xFFFF; sw += sw < 0x7F ? 1 : 0x80) {
        // The mask 6Fh keeps bits 0 to 3, 5 and 6 and drops bit 4, so the statuswords 27h and 37h
        // both give the prefix for 27h.
        states << HexFixed(sw & 0x6F, 2) + QStringLiteral("h = ") + StateName402(sw);
        homing << HomingStatusText402(sw, 6);
    }
    // Covers the whole range of a signed 8-bit mode, negative values included; the value for an
    // aborted read lies outside it and is added separately.
    for (int64_t mode = -128; mode <= 127; ++mode) modes402 << ModeOfOperationText402(mode);
    modes402 << ModeOfOperationText402(123456);
    // The fitting has to wait until the lists are filled, because the width comes from the texts
    // in them.
    layoutkit::FitValues(Text402State[0], states);
    layoutkit::FitValues(Text402State[1], homing);
    layoutkit::FitValues(Text6061, modes402);

    // captions right-aligned against the boxes they name, column headings over their boxes
    for (auto [caption, box] : {std::pair<QLabel*, QWidget*>{Label20, Text6041}, {Label21, Text402State[0]},
                                {Label22, Text6061}, {Label25, Text5246}}) {
        // Sets the alignment against the box on the right; Label21 is paired with the first state
        // box only, as the second one starts a row of its own.
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layoutkit::Pair(caption, box);
    }
    layoutkit::Pair(Label19, Text2VelAct, layoutkit::Side::Above);

    // Starts with the caption that means the cells are hidden, which matches grid rows 16 and 17
    // being hidden at the start.
    CmdVisibleInvisible = Button("CmdVisibleInvisible", "Make Visible");
    pg->addWidget(CmdVisibleInvisible, 12, 2, 1, 2);
    middleColumn->addWidget(panel);

    // --- NMT and LSS ---
    auto* nmtBox = new QGroupBox;
    auto* ng = new QGridLayout(nmtBox);
    Label10 = Label("Label10", "DS301, NMT");
    Cmd1HelpResetAndNMT = Button("Cmd1HelpResetAndNMT", "?");
    ng->addLayout(HelpBeside(Label10, Cmd1HelpResetAndNMT), 0, 0);
    for (int i = 0; i < 5; ++i) {
        CmdNmt[i] = new QPushButton(QString::fromLatin1(kNmt[i].caption));
        CmdNmt[i]->setObjectName(QStringLiteral("CmdNmt%1").arg(i));
        CmdNmt[i]->setToolTip(QString::fromLatin1(kNmt[i].toolTip));
        // Three buttons to a row, below the heading in row 0: indexes 0 to 2 fill row 1, and 3 and
        // 4 go to row 2. Row 3 is taken by the LSS heading, so a seventh command would collide
        // with it.
        ng->addWidget(CmdNmt[i], 1 + i / 3, i % 3);
        // The index is captured by value; a reference to the loop variable would be dangling by
        // the time of a click.
        connect(CmdNmt[i], &QPushButton::clicked, this, [this, i] { CmdNmt_Click(i); });
    }
    Label7 = Label("Label7", "Layer Setting Services");
    Cmd1SetNodeId = Button("Cmd1SetNodeId", "Set Node Id To");
    Cmd1Help_LSS_Baudrate = Button("Cmd1Help_LSS_Baudrate", "?");
    CmdDetermineBaudAndNodeId = Button("CmdDetermineBaudAndNodeId", "Detect Baud and NodeId",
                                       "CAN Dongle will be cycled for each baud rate for a BootUp message");
    CmdScanNodes = Button("CmdScanNodes", "Scan Nodes");
    ng->addLayout(HelpBeside(Label7, Cmd1Help_LSS_Baudrate), 3, 0);
    Text1LssNodeId = Box("Text1LssNodeId", "", "New NodeId (hexadecimal) for Set Node Id To", 40);
    auto* lssRow = new QHBoxLayout;
    lssRow->addWidget(Cmd1SetNodeId);
    lssRow->addWidget(Text1LssNodeId);
    ng->addLayout(lssRow, 4, 0);
    ng->addWidget(CmdDetermineBaudAndNodeId, 4, 1);
    ng->addWidget(CmdScanNodes, 4, 2);

    // --- upgrade, reset, store and restore, dumps, tests, help, graph ---
    Cmd1UpgradeMode = Button("Cmd1UpgradeMode", "Upgrade");
    CmdUpgradePt1 = Button("CmdUpgradePt1", "Repeat Upgrade");
    CmdResetUnit = Button("CmdResetUnit", "Watchdog Reset");
    Cmd1SaveWindow = Button("Cmd1SaveWindow", "Store To NVM",
                            "Writes to Idx 1010h.1 <= 65766173h, Stores Current Values to NVM. Note NVM values become "
                            "Current value upon a Reset and/or PowerUp");
    Cmd1LoadWindow = Button("Cmd1LoadWindow", "ReStore Defaults",
                            "Writes to Idx 1011h.1 <= 64616F6Ch, Clears specific section of NVM so that Default Values "
                            "are loaded to Current values upon a Reset and/or PowerUp");
    // Both are read back once when the first refresh turn comes or a button is clicked.
    SetTag(Cmd1SaveWindow, QStringLiteral("R"));
    SetTag(Cmd1LoadWindow, QStringLiteral("R"));
    Text1Idx1010h1Status = Box("Text1Idx1010h1Status", "", nullptr, 120);
    Text1NvmStoreTimeMs = Box("Text1NvmStoreTimeMs", "", nullptr, 60);
    CmdReadNvmFlash = Button("CmdReadNvmFlash", "Read Nvm Flash");
    CmdReadRam = Button("CmdReadRam", "Read Ram");
    CmdReadRamRenesas = Button("CmdReadRamRenesas", "Read Ram Renesas");
    Cmd1_StoreSetup = Button("Cmd1_StoreSetup", "Read Parameters and Save to File");
    Cmd_SequenceTest = Button("Cmd_SequenceTest", "SequenceTest");
    Cmd38_Test = Button("Cmd38_Test", "MiscTest");
    Cmd1HelpRollover = Button("Cmd1HelpRollover", "Counter ?");
    // Cmd1DisplayForm2_Click reads this caption to decide between showing and hiding the graph.
    Cmd1DisplayForm2 = Button("Cmd1DisplayForm2", "Display Graph");
    ng->addWidget(Cmd1UpgradeMode, 5, 0);
    ng->addWidget(CmdUpgradePt1, 5, 1);
    ng->addWidget(CmdResetUnit, 5, 2);
    ng->addWidget(Cmd1SaveWindow, 6, 0);
    ng->addWidget(Cmd1LoadWindow, 6, 1);
    ng->addWidget(Text1Idx1010h1Status, 7, 0);
    ng->addWidget(Text1NvmStoreTimeMs, 7, 1);
    ng->addWidget(CmdReadNvmFlash, 8, 0);
    ng->addWidget(CmdReadRam, 8, 1);
    ng->addWidget(CmdReadRamRenesas, 8, 2);
    ng->addWidget(Cmd1_StoreSetup, 9, 0, 1, 2);
    ng->addWidget(Cmd_SequenceTest, 9, 2);
    auto* helps = new QHBoxLayout;
    helps->addWidget(Cmd1HelpRollover);
    helps->addStretch(1);
    ng->addWidget(Cmd38_Test, 10, 0);
    ng->addLayout(helps, 10, 1);
    ng->addWidget(Cmd1DisplayForm2, 10, 2);
    middleColumn->addWidget(nmtBox);

    // --- window buttons ---
    auto* winBox = new QGroupBox;
    auto* wg = new QGridLayout(winBox);
    int k = 0;
    for (const auto& row : kWindowButtons) {
        const QString name = QString::fromLatin1(row.name);
        // Two of the buttons are members that already exist, so they are taken over here; the
        // remaining rows get a new button, reachable later through windowButtons.
        QPushButton* b = name == QStringLiteral("CmdNodeAndBaud") ? CmdNodeAndBaud
                         : name == QStringLiteral("CmdHybrid")    ? CmdHybrid
                                                                  : new QPushButton;
        b->setObjectName(name);
        SetCaption(b, QString::fromLatin1(row.caption));
        if (row.toolTip) b->setToolTip(QString::fromLatin1(row.toolTip));
        // The lambda keeps the number, not the window. The window is looked up at each click,
        // which matters because a window may be destroyed on close, as Form18 is, and a kept
        // reference would then dangle.
        const int form = row.form;
        connect(b, &QPushButton::clicked, this, [this, form] {
            VForm& w = app().forms.get(form);
            w.show();
            w.raise();
        });
        windowButtons.push_back(b);
    }
    // Two columns; a caption wider than a column takes a whole row.
    int widest = 0;
    // The widest button has to be known before the first one is placed, hence two passes over the
    // list.
    for (QPushButton* b : windowButtons) widest = std::max(widest, b->sizeHint().width());
    int column = 0;
    for (QPushButton* b : windowButtons) {
        // A button gets a row of its own when its size hint equals the largest one; narrower
        // buttons share the two columns.
        if (b->sizeHint().width() * 3 > widest * 2 && widest > 0 && b->sizeHint().width() == widest) {
            // A half-filled row is closed first, so its second cell stays empty. With widths 100,
            // 300 and 120, the first goes to row 0, column 0; the second moves on to row 1 and
            // spans it; the third starts row 2 at column 0.
            if (column) ++k, column = 0;
            wg->addWidget(b, k++, 0, 1, 2);
            continue;
        }
        wg->addWidget(b, k, column);
        if (++column == 2) ++k, column = 0;
    }
    rightColumn->addWidget(winBox);

    // --- handlers ---
    connect(CheckMonitorSdo, &QCheckBox::toggled, this, [this] { CheckMonitorSdo_Click(); });
    // Typing alone changes nothing; the handler acts on the Enter key.
    OnKeyPress(Text1_NodeId, [this](int key) { Text1_NodeId_KeyPress(key); });
    connect(ListBox1_BaudSelect, &QListWidget::currentRowChanged, this, [this] { ListBox1_BaudSelect_Scroll(); });
    connect(CmdVisibleInvisible, &QPushButton::clicked, this, [this] { CmdVisibleInvisible_Click(); });
    connect(CmdClearScreen1MsgBds, &QPushButton::clicked, this, [this] { CmdClearScreen1MsgBds_Click(); });
    connect(cmdBackground, &QPushButton::clicked, this, [this] { cmdBackground_Click(); });
    connect(Cmd1SaveWindow, &QPushButton::clicked, this, [this] { Cmd1SaveWindow_Click(); });
    connect(Cmd1LoadWindow, &QPushButton::clicked, this, [this] { Cmd1LoadWindow_Click(); });
    connect(CmdResetUnit, &QPushButton::clicked, this, [this] { CmdResetUnit_Click(); });
    connect(Cmd_SequenceTest, &QPushButton::clicked, this, [this] { Cmd_SequenceTest_Click(); });
    connect(CmdReadNvmFlash, &QPushButton::clicked, this, [this] { CmdReadNvmFlash_Click(); });
    connect(CmdReadRam, &QPushButton::clicked, this, [this] { CmdReadRam_Click(); });
    connect(CmdReadRamRenesas, &QPushButton::clicked, this, [this] { CmdReadRamRenesas_Click(); });
    connect(Cmd1_StoreSetup, &QPushButton::clicked, this, [this] { Cmd1_StoreSetup_Click(); });
    connect(Cmd1DisplayForm2, &QPushButton::clicked, this, [this] { Cmd1DisplayForm2_Click(); });
    connect(Cmd1UpgradeMode, &QPushButton::clicked, this, [this] { Cmd1UpgradeMode_Click(); });
    connect(cmdOperToggle, &QPushButton::clicked, this, [this] { cmdOperToggle_Click(); });
    connect(CmdOperToggleBack, &QPushButton::clicked, this, [this] { CmdOperToggleBack_Click(); });
    connect(cmdHalt, &QPushButton::clicked, this, [this] { cmdHalt_Click(); });
    connect(cmdImed, &QPushButton::clicked, this, [this] { cmdImed_Click(); });
    connect(cmdRelAbsN, &QPushButton::clicked, this, [this] { cmdRelAbsN_Click(); });
    connect(Cmd_StartStopHoming, &QPushButton::clicked, this, [this] { Cmd_StartStopHoming_Click(); });
    connect(Cmd_StartStopHomeMethod35, &QPushButton::clicked, this, [this] { Cmd_StartStopHomeMethod35_Click(); });
    // The index is captured by value and selects the row in kModeButtons.
    for (int i = 0; i < 6; ++i) connect(Cmd6060[i], &QPushButton::clicked, this, [this, i] { Cmd6060_Click(i); });
    OnKeyPress(Text6061, [this](int key) { Text6061_KeyPress(key); });
    OnClick(Label22, [this] { Label22_Click(); });
    // Both state boxes are connected, but the handler drops keys from the second one.
    for (int i = 0; i < 2; ++i) OnKeyPress(Text402State[i], [this, i](int key) { Text402State_KeyPress(i, key); });
    connect(Cmd6041BitLatchClear, &QPushButton::clicked, this, [this] { Cmd6041BitLatchClear_Click(); });
    connect(Cmd1Exercise, &QPushButton::clicked, this, [this] { Cmd1Exercise_Click(); });
    OnClick(this, [this] { Form_Click(); });
    // Has to come after the help buttons have been created above, since it connects them through
    // their member pointers.
    connectHelpButtons();

    // Buttons whose handlers belong to a subsystem's installer (app().buttons, by control name);
    // the application's own handlers of these come with their modules.
    for (QPushButton* b : {Cmd1SetNodeId, CmdDetermineBaudAndNodeId, CmdScanNodes, CmdUpgradePt1})
        connect(b, &QPushButton::clicked, this, [this, b] { app().buttons.click(b->objectName()); });
    // Cmd38_Test has no handler: a click does nothing.
}

// --- connection, polling and screens ---

void Form1::CheckMonitorSdo_Click()
{
    // Ticked: the next cycle-reading passes read the firmware version and decide the unit anew.
    if (CheckMonitorSdo->isChecked()) {
        // With both texts emptied, what was learned from an earlier unit cannot be taken for the
        // present one. Unticking the box leaves them as they are.
        app().st.glbVersion.clear();
        app().st.glbUnitType.clear();
    }
}

void Form1::CmdNmt_Click(int index)
{
    // Protects the lookup in kNmt, which has five rows. Index 1 with node id 5 gives the data
    // bytes 80 05. The id is cut to one byte, and by CiA 301 an id of 0 addresses all nodes.
    if (index < 0 || index > 4) return;
    // No reply is awaited; a closed adapter makes the send fail silently.
    app().link.CanWriteMsg(0, 0, true, 2, kNmt[index].command, app().link.glbNodeId & 0xFF, 0, 0, 0, 0, 0, 0);
}

void Form1::Text1_NodeId_KeyPress(int keyAscii)
{
    // 13 is the Enter key; other keys are ignored here, so a half-typed id does not take effect.
    // The text is read as hexadecimal: 1F sets node id 31, and 10 sets 16.
    if (keyAscii != 13) return;
    // Not a hexadecimal number: the node id stays as it is.
    if (auto id = vb::ParseHex(Text1_NodeId->text())) app().link.glbNodeId = static_cast<int>(*id);
}

void Form1::ListBox1_BaudSelect_Scroll()
{
    // The list acts only through its selected index, when the adapter is opened.
}

void Form1::CmdVisibleInvisible_Click()
{
    // The caption names the action that comes next, so "Make Visible" means the cells are hidden
    // now. The new visibility is worked out first and then used for both the cells and the new
    // caption, which keeps the two in step.
    const bool show = CmdVisibleInvisible->text() == QStringLiteral("Make Visible");
    for (int row : {16, 17})
        if (TextOfIndex[row]) TextOfIndex[row]->setVisible(show);
    CmdVisibleInvisible->setText(show ? QStringLiteral("Make Invisible") : QStringLiteral("Make Visible"));
}

void Form1::CmdClearScreen1MsgBds_Click()
{
    // Clears the display lists only; no message is sent and no other state is touched.
    List1->clear();
    List2MotorState->clear();
}

void Form1::cmdBackground_Click()
{
    // Nothing: the caption only reports whether the background runs.
}

// With cycle reading on, the main window's next refresh turn serves the store or restore.
void Form1::Cmd1SaveWindow_Click()
{
    // The write mark is set in both cases, and before the direct call. The direct call is made
    // only with cycle reading off; making it in both cases could store a second time when the
    // refresh turn serves the mark.
    SetTag(Cmd1SaveWindow, QStringLiteral("W"));
    if (!CheckMonitorSdo->isChecked()) StoreParameters1010(app());
}

void Form1::CmdReadNvmFlash_Click() { RunMemoryDump(app(), DumpKind::Flash, CmdReadNvmFlash); }
void Form1::CmdReadRam_Click() { RunMemoryDump(app(), DumpKind::Ram, CmdReadRam); }
void Form1::CmdReadRamRenesas_Click() { RunMemoryDump(app(), DumpKind::RamRenesas, CmdReadRamRenesas); }
void Form1::Cmd1_StoreSetup_Click() { StoreSetup(app()); }

void Form1::Cmd1LoadWindow_Click()
{
    // Works like Cmd1SaveWindow_Click: mark first, then a direct restore only if no refresh turn
    // will serve the mark.
    SetTag(Cmd1LoadWindow, QStringLiteral("W"));
    if (!CheckMonitorSdo->isChecked()) RestoreDefaults1011(app());
}

void Form1::CmdResetUnit_Click() { ResetUnit(app()); }

void Form1::Cmd_SequenceTest_Click() { RunSequenceTest(app()); }

void Form1::Cmd1DisplayForm2_Click()
{
    // Fetched before the caption is tested, as both branches need it. The graph is hidden rather
    // than closed here, so the window object stays.
    VForm& graph = app().forms.get(2);
    if (Cmd1DisplayForm2->text() == QStringLiteral("Display Graph")) {
        graph.show();
        Cmd1DisplayForm2->setText(QStringLiteral("Remove Graph"));
    } else {
        graph.hide();
        Cmd1DisplayForm2->setText(QStringLiteral("Display Graph"));
    }
}

void Form1::Cmd1UpgradeMode_Click()
{
    // Cycle reading is switched off before the upgrade window opens, with a wait of 300 ms in
    // between. CheckMonitorSdo_Click runs inside this call if the box was ticked, but does
    // nothing, because by then the box is unticked.
    CheckMonitorSdo->setChecked(false);
    DelayMs(app().clock, app().pump, 300);
    VForm& w = app().forms.get(3);
    w.show();
    w.raise();
}

void Form1::Form_Click()
{
    // Lets waiting events run; a click on the form's surface has no other effect.
    app().pump.DoEvents();
}

// --- CiA 402 panel ---

void Form1::cmdOperToggle_Click()
{
    // With cycle reading on, the write is posted on the button as a W request with an empty value
    // and this handler returns at once; otherwise the toggle is carried out before the handler
    // returns.
    if (CheckMonitorSdo->isChecked()) request::Post(cmdOperToggle, QStringLiteral("W"), QString());
    else OperationEnableToggle402(app());
}

void Form1::CmdOperToggleBack_Click()
{
    // Takes the same two paths as cmdOperToggle_Click, with the request posted on its own button
    // so the two can be told apart.
    if (CheckMonitorSdo->isChecked()) request::Post(CmdOperToggleBack, QStringLiteral("W"), QString());
    else OperationEnableToggleBack402(app());
}

void Form1::cmdHalt_Click()
{
    // The caption is flipped before the choice of path, so the posted request and the direct write
    // both find the new state. The first click turns "Motion" into "Halt".
    cmdHalt->setText(cmdHalt->text() == QStringLiteral("Motion") ? QStringLiteral("Halt") : QStringLiteral("Motion"));
    if (CheckMonitorSdo->isChecked()) {
        request::Post(cmdHalt, QStringLiteral("W"), QString());
        // Leaves early so that the tag is not cleared below; that clearing belongs to the direct
        // write, which is finished by then.
        return;
    }
    WriteHaltBit402(app());
    SetTag(cmdHalt, QString());
}

void Form1::cmdImed_Click()
{
    // Changes the caption and nothing else: no write is sent and no request is posted here.
    cmdImed->setText(cmdImed->text() == QStringLiteral("Finish First") ? QStringLiteral("Immediate")
                                                                        : QStringLiteral("Finish First"));
}

void Form1::cmdRelAbsN_Click()
{
    // As with cmdImed, the choice lives in the caption alone and the click itself sends nothing.
    cmdRelAbsN->setText(cmdRelAbsN->text() == QStringLiteral("Absolute") ? QStringLiteral("Relative")
                                                                          : QStringLiteral("Absolute"));
}

void Form1::Cmd_StartStopHoming_Click()
{
    // Posted whether cycle reading is on or off, with no direct path. The caption is not changed
    // here, so a second click before it changes posts the same request again.
    request::Post(Cmd_StartStopHoming,
                  Cmd_StartStopHoming->text() == QStringLiteral("Start Homing") ? QStringLiteral("W1") : QStringLiteral("W0"),
                  QString());
}

void Form1::Cmd_StartStopHomeMethod35_Click()
{
    // Same scheme as Cmd_StartStopHoming_Click, but the request sits on this button, which is what
    // marks it as the method 35 variant.
    request::Post(Cmd_StartStopHomeMethod35, Cmd_StartStopHomeMethod35->text() == QStringLiteral("Start Home Method35")
                                          ? QStringLiteral("W1")
                                          : QStringLiteral("W0"),
                  QString());
}

void Form1::Cmd6060_Click(int index)
{
    // Keeps the index within the six rows of kModeButtons.
    if (index < 0 || index > 5) return;
    // Only records the wish; the write happens elsewhere. There is a single slot, shared with
    // Text6061_KeyPress and Label22_Click, so a second choice made before the first is served
    // replaces it.
    app().st.PendingModeWrite = true;
    app().st.PendingModeValue = static_cast<int16_t>(kModeButtons[index].mode);
}

void Form1::Text6061_KeyPress(int keyAscii)
{
    // A digit key requests that mode at once, without Enter: key 6 has code 54, and 54 - 48 gives
    // mode 6. Each key counts by itself, so modes of two digits and negative modes cannot be
    // entered this way.
    if (keyAscii < '0' || keyAscii > '9') return;
    app().st.PendingModeWrite = true;
    app().st.PendingModeValue = static_cast<int16_t>(keyAscii - '0');
}

void Form1::Label22_Click()
{
    app().st.PendingModeWrite = true;
    // A click on the caption requests mode -1, which neither the mode buttons nor the digit keys
    // offer.
    app().st.PendingModeValue = -1;
}

void Form1::Text402State_KeyPress(int index, int keyAscii)
{
    // Keys typed in the second box are dropped.
    if (index != 0) return;
    // The key is left as a one-character tag on the first box. The next key overwrites it, so keys
    // do not queue up.
    SetTag(Text402State[0], QString(QChar(keyAscii)));
}

void Form1::Cmd6041BitLatchClear_Click()
{
    // A greyed latch is left as it is.
    for (QCheckBox* latch : Check6041BitLatch)
        if (latch->checkState() != Qt::PartiallyChecked) latch->setCheckState(Qt::Unchecked);
}

void Form1::Cmd1Exercise_Click()
{
    // The caption is the on/off state. Turning off leaves ExerciseSeconds alone, which does no
    // harm to the next start because turning on sets it to -2 again.
    if (Cmd1Exercise->text() == QStringLiteral("Exercise Unit Is Off")) {
        Cmd1Exercise->setText(QStringLiteral("Exercise Unit Is On"));
        app().st.ExerciseSeconds = -2; // the first move comes on the next turn
    } else {
        Cmd1Exercise->setText(QStringLiteral("Exercise Unit Is Off"));
    }
    // Set on turning on and on turning off alike, so a state left from before does not carry over.
    app().st.GpioTestState = -1;
}
