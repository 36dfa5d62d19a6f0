/*
 * Runs the homing and I/O panel in turns: clicks on the homing button, the output boxes and Read
 * only leave a request or a mark, and RefreshHomingIoWindow acts on it in a later turn. The homing
 * combo and the grid are served only while the window is visible. The 60FEh.1 grid cell is the
 * shared state of the outputs: Check4ExtOutput_Click packs the boxes into it and
 * Idx60FEh1_Display_Buttons unpacks it, each with signals blocked so that neither sets off the
 * other. Form_Activate fits buttons and headings to the connected unit.
 */
#include "windows/motion/form4.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/cia402_commands.h"
#include "app/colours.h"
#include "app/help.h"
#include "app/indexgrid.h"
#include "app/layoutkit.h"
#include "app/optioncombo.h"
#include "app/twipscanvas.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/textconv.h"
#include "link/valuehelpers.h"

namespace {

// The methods run without a gap from -8 to 35, so entry i describes method i - 8: entry 8 is "0 =
// None" and entry 43 is method 35. Reserved numbers keep their entries for that reason; taking one
// out would shift every method after it.
const char* const kHomingMethods[44] = {
    "-8 = ->[IndexMark], <- or -> to Flat, (ZRK only)",
    "-7 = [IndexMark]<-, <- or -> to Flat, (ZRK only)",
    "-6 = Reserved",
    "-5 = Reserved",
    "-4 = ->[HardPos], __[HardPos]<-, (Hybrid and ZRK Only)",
    "-3 = [HardNeg]<-, ->[HardNeg]__, (Hybrid and ZRK Only)",
    "-2 = ->[HardPos], (Hybrid and ZRK Only)",
    "-1 = [HardNeg]<-, (Hybrid and ZRK Only)",
    "0 = None",
    "1 = Neg<--, ->Index",
    "2 = -->Pos, Index<-",
    "3 = __Home, Index<-",
    "4 = __Home, ->(Home & Index)",
    "5 = Home__, ->Index",
    "6 = Home__, (Home & Index)<-",
    "7 = [-->Pos], <-__Home, Index<-)",
    "8 = [-->Pos], <--__Home, ->(Home & Index))",
    "9 = [-->Pos], Home__<--, (Home & Index)<-",
    "10 = [-->Pos], Home__<--, ->Index",
    "11 = [Neg<--], Home__-->, ->Index",
    "12 = [Neg<--], Home__-->, (Index & Home)<-",
    "13 = [Neg<--], __Home, ->(Home & Index)",
    "14 = [Neg<--], __Home, Index<-",
    "15 = reserved",
    "16 = reserved",
    "17 = Neg<--, ->Neg__",
    "18 = -->Pos, __Pos<-",
    "19 = __Home<-",
    "20 = ->__Home",
    "21 = ->Home__",
    "22 = Home__<-",
    "23 = [-->Pos], __Home<-",
    "24 = [-->Pos], ->__Home",
    "25 = [-->Pos], Home__<-",
    "26 = [-->Pos], ->Home__",
    "27 = [Neg<--], ->Home__",
    "28 = [Neg<--], Home__<-",
    "29 = [Neg<--], ->__Home",
    "30 = [Neg<--], __Home<-",
    "31 = reserved",
    "32 = reserved",
    "33 = Index<-",
    "34 = -> Index",
    "35 = Current Position",
};
// The constructor builds the combo from this definition and RefreshHomingIoWindow serves it with
// the same one, so the list on show and the values exchanged for 6098h cannot drift apart.
const OptionComboDef kHomingCombo{"Idx6098h.0", kHomingMethods, 1, 0, 8};

constexpr const char* kFilterTip = "0=50ns, 1=150, 2=200, 3=300, 4=500, 5=900ns,  6=1.7us, 7=3.3, 8=6.5, 9=12.9us";
constexpr const char* kFilterMsTip = "Set Filter Time =0 to 250ms";
constexpr const char* kGroupTip = "1's to group inputs to filter time";

// The grid's rows in the window's order.
const GridRowDef kForm4Rows[45] = {
    {"Idx2033h.3", "U1", "d Bridge and CaptureIn Pins Filter = xx.x us", "RWR", "0", kFilterTip},
    {"Idx2034h.2", "U2", "d BridgeOff_To_BrakeOn_Timer in ms", "RWR", "0", "0 to 2000ms"},
    {"Idx2099h.0", "S4", "d IndexOffsetPosition", "RWR", "0", "Offset Move From Index (user units)"},
    {"Idx2009h.0", "U1", "h Out2,1 Fault Latch", "RWR"},
    {"Idx2008h.2", "U4", "h TargetReachedSw", "RWR", "0", "Select a Bit=1 as Target Reached Status Switch"},
    {"Idx2002h.4", "U4", "h Homing Configurations", "RWR", "0", "x,x,x,x ; x,x,x,AssignPositions when homing complete"},
    {"Idx2098h.0", "S4", "d Home Offset", "RWR", "0", "Offset position counter from home (user units)"},
    {"Idx2008h.1", "U4", "h BrakeSw", "RWR", "0", "Select a Bit=1 as Brake Switch"},
    {"Idx2034h.0", "U4", "h InhibitSw", "RWR", "0", "Select Bit=1 as Stop Input Switch"},
    {"Idx2034h.1", "U2", "d Bridge On Timer in ms", "RWR", "0", "0 to 1000ms"},
    {"Idx2035h.0", "U1", "d Brake Timers", "RWR"},
    {"Idx2035h.1", "U2", "d Brake On Timer in ms", "RWR", "0", "0 to 2000ms"},
    {"Idx2035h.2", "U2", "d Brake Off Timer in ms", "RWR", "0", "0 to 1000ms"},
    {"Idx60FEh.1", "U4", "h IO out; xxxx,xxxBrake", "RWR"},
    {"Idx2006h.8", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.7", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.6", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.5", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.4", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.3", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.2", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.1", "U1", "d ms", "RWR", "0", kFilterMsTip},
    {"Idx2006h.0", "U1", "d Filter Times", "ROR"},
    {"Idx2004h.8", "U4", "h In Set8 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.7", "U4", "h In Set7 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.6", "U4", "h In Set6 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.5", "U4", "h In Set5 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.4", "U4", "h In Set4 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.3", "U4", "h In Set3 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.2", "U4", "h In Set2 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.1", "U4", "h In Set1 Mask", "RWR", "0", kGroupTip},
    {"Idx2004h.0", "U1", "h In Sets", "ROR"},
    {"Idx607Ch.0", "S4", "d Home Offset (607Ch)", "RWR", "0", "Offset position counter from home (user units)"},
    {"Idx6099h.2", "U4", "d Slow", "RWR", "0", "Homing speed of Final Approach (steps/sec)"},
    {"Idx6099h.1", "U4", "d Fast", "RWR", "0", "Homing speed of Initial Search (steps/sec)"},
    {"Idx2002h.3", "U4", "h NegLimSw", "RWR", "0", "Select Bit=1 as Negative Limit Switch"},
    {"Idx2002h.2", "U4", "h PosLimSw", "RWR", "0", "Select Bit=1 as Positive Limit Switch"},
    {"Idx2002h.1", "U4", "h HomeSw", "RWR", "0", "Select Bit=1 as Home Switch"},
    {"Idx2002h.0", "U1", "h Switches", "ROR"},
    {"Idx2000h.5", "U4", "h PolOt", "RWR", "0", "1 Invert Polarity of Output"},
    {"Idx2000h.4", "U4", "h PolIn", "RWR", "0", "1 Invert Polarity of Input"},
    {"Idx2000h.3", "U4", "h BothSnkSrc", "RWR", "0", "1 as Both Sink & Source for Output"},
    {"Idx2000h.2", "U4", "h Src/Snk*", "RWR", "0", "1 as Source, 0 as Sink"},
    {"Idx2000h.1", "U4", "h Out/In*", "RWR", "0", "1 as Output, 0 as Input"},
    {"Idx2000h.0", "U1", "h IO Config", "ROR"},
};

// The first row of the grid's second block of rows (2004h.8, the input sets).
constexpr int kSecondColumnRow = 23;

// The position in the array is the filter code, in the same order as kFilterTip lists them.
// FilterTimeText has the upper limit 9 written out, so a longer or shorter table needs that limit
// changed too.
const char* const kFilterTimes[10] = {"50ns", "150ns", "200ns", "300ns", "500ns",
                                      "900ns", "1.7us", "3.3us", "6.5us", "12.9us"};

// Help topics.
const HelpLine kGeneralLines[] = {
    "Homing, External IO, Bridge and Brake",
    "",
    "Pick a homing method, set the speeds and offsets,",
    "and press Start Homing.",
    "Entries in the grid are written when Enter is pressed;",
    "Read reads every row again.",
    "The inputs box shows 60FDh: bits 23..16 are the GPIO inputs,",
    "bit 2 Home, bit 1 PosLimit, bit 0 NegLimit.",
};
const HelpLine kHomingLines[] = {
    "Homing Methods (6098h)",
    "",
    "Methods 1 to 14 home on a limit or home switch and then",
    "the index pulse.",
    "Methods 17 to 30 home on the switches only;",
    "33 and 34 on the index pulse only.",
    "Method 35 takes the current position as home.",
    {"Methods -1 to -4 home on a hard stop.", IsZrkFamily},
    {"Methods -7 and -8 home on the index mark to the flat.", IsZrkFamily},
    "The home offset is added to the position found.",
};
// One sentence about BridgeOff_To_BrakeOn_Timer is split over two lines, and both carry the same
// unit test; with the test on just one of them, half a sentence could be left standing.
const HelpLine kBrakeLines[] = {
    "Brake",
    "",
    "Bridge On Timer: from bridge on to brake off (0 to 1000 ms).",
    "Brake On Timer: from brake on to bridge off (0 to 2000 ms).",
    "Brake Off Timer: settle time after the brake is released",
    "  (0 to 1000 ms).",
    {"BridgeOff_To_BrakeOn_Timer: from bridge pin disable to", IsWplUnit},
    {"  brake on.", IsWplUnit},
    "BrakeSw selects the output that drives the brake (a bit = 1).",
};
const HelpLine kGpioLines[] = {
    "Configuring the GPIO",
    "",
    "Out/In*: 1 makes the pin an output, 0 an input.",
    "Src/Snk*: 1 source, 0 sink.",
    "BothSnkSrc: 1 drives the output both ways.",
    "PolIn / PolOt: 1 inverts the input / output.",
    "In Set masks group inputs to the filter time of",
    "the same set (ms).",
};
const HelpLine kGpioZrkLines[] = {
    "Configuring the GPIO (ZRK and WPL)",
    "",
    "Inputs 1 to 4 are fixed inputs; GPIO 9 to 12 are set as",
    "inputs or outputs by Out/In*.",
    "HomeSw, PosLimSw, NegLimSw and InhibitSw select an input",
    "each by a bit = 1.",
};
const HelpLine kGpioZrkOutLines[] = {
    "Outputs (ZRK and WPL)",
    "",
    "Outputs 1 to 3 are set by the boxes over bits 16 to 18",
    "of 60FEh.1.",
    "Out2,1 Fault Latch keeps outputs 1 and 2 set after a",
    "fault until cleared.",
};
const HelpLine kIndexOffsetLines[] = {
    "Index Offset",
    "",
    "IndexOffsetPosition moves the given distance from the index mark",
    "after homing (user units).",
};
const HelpLine kClearFaultLines[] = {
    "Clearing Faults on Out2,1",
    "",
    "Write 0 to Out2,1 Fault Latch to release the latched outputs;",
    "a fault reset clears them as well.",
};
const HelpLine kOutLines[] = {
    "Outputs",
    "",
    "Tick a box to set its output; only bits 16 to 23 of 60FEh.1",
    "change, the other bits keep their value.",
};
// The topics come after the line arrays they are made from, because objects in one source file are
// initialised in the order of their definitions. They live as long as the program, which lets the
// help buttons keep plain pointers to them.
const HelpTopic kGeneralHelp = MakeHelpTopic(kGeneralLines, 7000, 2800, HelpLines::FitWidth);
const HelpTopic kHomingHelp = MakeHelpTopic(kHomingLines, 6500, 3300, HelpLines::FitWidth);
const HelpTopic kBrakeHelp = MakeHelpTopic(kBrakeLines, 6500, 3000, HelpLines::FitWidth);
const HelpTopic kGpioHelp = MakeHelpTopic(kGpioLines, 6500, 2800, HelpLines::FitWidth);
const HelpTopic kGpioZrkHelp = MakeHelpTopic(kGpioZrkLines, 7000, 2300, HelpLines::FitWidth);
const HelpTopic kGpioZrkOutHelp = MakeHelpTopic(kGpioZrkOutLines, 6500, 2300, HelpLines::FitWidth);
const HelpTopic kIndexOffsetHelp = MakeHelpTopic(kIndexOffsetLines, 7000, 1800, HelpLines::FitWidth);
const HelpTopic kClearFaultHelp = MakeHelpTopic(kClearFaultLines, 8000, 1800, HelpLines::FitWidth);
const HelpTopic kOutHelp = MakeHelpTopic(kOutLines, 8000, 1800, HelpLines::FitWidth);

// The button is returned without a parent. It gets its owner when the constructor adds it to a
// layout that sits on a group box, so a button made here and never added would be left unowned.
QPushButton* HelpButton(const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption));
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Only whole numbers from 0 to 9 reach the table: "6" gives "1.7us", while "2.5" is turned away
// because cutting it to 2 changes it, and "-1", "10" and text that is no decimal number give "?"
// as well. The parse is tested first, since the later conditions read the parsed value.
QString FilterTimeText(const QString& code)
{
    const auto v = vb::ParseDecimal(code);
    if (!v || *v != static_cast<int>(*v) || *v < 0 || *v > 9) return QStringLiteral("?");
    return QString::fromLatin1(kFilterTimes[static_cast<int>(*v)]);
}

Form4::Form4(Vantor& app) : VForm(app, 4, QStringLiteral("Homing (Ch11), External IO (Ch20),  Bridge & Brake"))
{
    auto* top = new QGridLayout(this);

    auto* homing = new QGroupBox(QStringLiteral("Homing"));
    auto* hl = new QHBoxLayout(homing);
    Combo6098_HomingMode = MakeOptionCombo(kHomingCombo, QStringLiteral("Select a Homing Mode"));
    Combo6098_HomingMode->setObjectName(QStringLiteral("Combo6098_HomingMode"));
    Combo6098_HomingMode->setMinimumContentsLength(40);
    // The user's pick marks the box for writing (OptionComboClick, bound by MakeOptionCombo).
    Cmd4_StartStopHoming = new QPushButton(QStringLiteral("Start Homing"));
    Cmd4_StartStopHoming->setObjectName(QStringLiteral("Cmd4_StartStopHoming"));
    SetTag(Cmd4_StartStopHoming, QString());
    Cmd1Help_HomingMethods = HelpButton("Cmd1Help_HomingMethods", "?");
    CmdHelp1_IndexOffset = HelpButton("CmdHelp1_IndexOffset", "? Index Offset");
    hl->addWidget(Combo6098_HomingMode, 1);
    hl->addWidget(Cmd1Help_HomingMethods);
    hl->addWidget(Cmd4_StartStopHoming);
    hl->addWidget(CmdHelp1_IndexOffset);
    layoutkit::Pair(Cmd1Help_HomingMethods, Combo6098_HomingMode, layoutkit::Side::Right);
    top->addWidget(homing, 0, 0, 1, 2);

    auto* gridBox = new QGroupBox;
    GridOptions options;
    options.subIndex = SubIndexForm::OneDecimal;
    options.colourStep = true;
    options.visibleRowsOnly = true;
    options.captionClickToggles = false; // the display flags stay as designed
    grid = new IndexGrid(app, kForm4Rows, options, gridBox);
    // Finds the 60FEh.1 row by its label instead of a fixed number, so rows can be moved in
    // kForm4Rows without touching the output code; in the present order it is row 13. The search
    // has to come before the connect below, and the row has to stay in the table, because
    // outputsRow_ starts at -1 and is used as an index.
    for (int k = 0; k < grid->rowCount(); ++k)
        if (grid->LabelIdx[k]->text() == QStringLiteral("Idx60FEh.1")) outputsRow_ = k;
    // Called with a row that has been read. The row is picked by object index and subindex, not by
    // position, and the filter code is taken from the cell's text, not from the number passed in.
    grid->rowRead = [this](const GridRow& r, double) {
        if (r.index != 0x2033 || r.sub != 3) return;
        QLabel* label = grid->LabelOfIdx[r.k];
        const QString text = grid->TextOfIndex[r.k]->text();
        if (!vb::ParseNumber(text)) return; // a hexadecimal "0A" leaves the label as it was
        const QString caption = label->text();
        const int eq = caption.indexOf(u'=');
        // Everything up to and including the equals sign is kept and the rest replaced, so code 6
        // makes the caption end in "= 1.7us". Since the sign stays, the next read finds it again
        // and replaces the time instead of adding a second one.
        if (eq >= 0) label->setText(vb::Left(caption, eq + 1) + QStringLiteral(" ") + FilterTimeText(text));
    };
    // two blocks of rows side by side: bridge, brake, homing and outputs with the input filter
    // times; the input sets, homing speeds, switches and I/O configuration
    grid->splitIntoColumns({kSecondColumnRow});
    grid->pairCaptions();
    // The slot sets the eight output boxes, which are built further down. No hexadecimal text may
    // be put into this cell before they exist, or the slot would work on null pointers.
    connect(grid->TextOfIndex[outputsRow_], &QLineEdit::textChanged, this, [this] { TextOfIndex_Change(outputsRow_); });
    top->addWidget(gridBox, 1, 0, 3, 1);

    auto* io = new QGroupBox(QStringLiteral("External IO"));
    auto* ig = new QGridLayout(io);
    // Column 0 holds the heading rows' captions; box k stands in column 8 - k (the highest bit on
    // the left), its output and GPIO numbers over it, its input lamp under it.
    for (int row = 0; row < 2; ++row) {
        outputHeads_[row] = new QLabel;
        outputHeads_[row]->setObjectName(QStringLiteral("LabelOutputHead%1").arg(row));
        ig->addWidget(outputHeads_[row], row, 0);
        for (int k = 0; k < 8; ++k) {
            QLabel* number = outputNumbers_[row][k] = new QLabel;
            number->setObjectName(QStringLiteral("LabelOutputNumber%1_%2").arg(row).arg(k));
            ig->addWidget(number, row, 8 - k, Qt::AlignHCenter);
        }
    }
    for (int k = 0; k < 8; ++k) {
        Check4ExtOutput[k] = new QCheckBox;
        Check4ExtOutput[k]->setObjectName(QStringLiteral("Check4ExtOutput_%1").arg(k));
        ig->addWidget(Check4ExtOutput[k], 2, 8 - k, Qt::AlignHCenter);
        // The clicked signal is used because it comes from the user's action and not from
        // setChecked, so boxes set from a read do not come back as edits. All eight boxes share
        // one handler, which gathers the state of the whole set.
        connect(Check4ExtOutput[k], &QCheckBox::clicked, this, [this, k] { Check4ExtOutput_Click(k); });
        Shape4ExtInput[k] = new Lamp;
        Shape4ExtInput[k]->setObjectName(QStringLiteral("Shape4ExtInput_%1").arg(k));
        Shape4ExtInput[k]->setFixedSize(Shape4ExtInput[k]->sizeHint()); // every lamp the same size
        ig->addWidget(Shape4ExtInput[k], 3, 8 - k, Qt::AlignHCenter);
        // an output's number over its GPIO number, the GPIO number over its box
        layoutkit::Pair(outputNumbers_[0][k], outputNumbers_[1][k], layoutkit::Side::Above);
        layoutkit::Pair(outputNumbers_[1][k], Check4ExtOutput[k], layoutkit::Side::Above);
    }
    // Needs the heading labels made above. These are the full headings, with output 3 and all
    // eight GPIO numbers; Form_Activate sets them again for the model size when the window is
    // shown.
    showOutputHeadings(QStringLiteral("Out#    3   2    1"), QStringLiteral("GPIO# 12  11 10   9   4    3   2    1"));
    Text60FDh_ExtInputs = new QLineEdit;
    Text60FDh_ExtInputs->setObjectName(QStringLiteral("Text60FDh_ExtInputs"));
    Text60FDh_ExtInputs->setReadOnly(true);
    Text60FDh_ExtInputs->setToolTip(
        QStringLiteral("Bits 23 to 16 are GPIO# 12..9, 4..1  ;; Bit2=Home, Bit1=PosLimit, Bit0=NegLimit"));
    SetTag(Text60FDh_ExtInputs, QStringLiteral("ROR"));
    Label60FD_Inputs = new QLabel;
    Label60FD_Inputs->setObjectName(QStringLiteral("Label60FD_Inputs"));
    auto* inputsCaption = new QLabel(QStringLiteral("Idx60FDh Inputs"));
    inputsCaption->setObjectName(QStringLiteral("Label60FDh"));
    ig->addWidget(inputsCaption, 4, 0, 1, 4);
    ig->addWidget(Text60FDh_ExtInputs, 4, 4, 1, 5);
    layoutkit::Pair(inputsCaption, Text60FDh_ExtInputs);
    ig->addWidget(Label60FD_Inputs, 5, 0, 1, 9);
    top->addWidget(io, 1, 1);

    auto* buttons = new QGroupBox(QStringLiteral("Help"));
    auto* bl = new QVBoxLayout(buttons);
    Cmd500xh0Read = new QPushButton(QStringLiteral("Read"));
    Cmd500xh0Read->setObjectName(QStringLiteral("Cmd500xh0Read"));
    Cmd1Help = HelpButton("Cmd1Help", "? Help");
    Cmd4HelpBrake = HelpButton("Cmd4HelpBrake", "? Brake");
    // This button and the next carry the same caption but open different topics. Form_Activate
    // enables exactly one of the two, according to the unit family.
    Cmd4HelpConfigGPIO = HelpButton("Cmd4HelpConfigGPIO", "? Config GPIO");
    Cmd4HelpConfigGPIO_ZRK = HelpButton("Cmd4HelpConfigGPIO_ZRK", "? Config GPIO");
    Cmd4HelpConfigGPIO_ZRK_Outs = HelpButton("Cmd4HelpConfigGPIO_ZRK_Outs", "? Outputs");
    CmdHelpClearFaultsOut21 = HelpButton("CmdHelpClearFaultsOut21", "? Clear Faults Out2,1");
    CmdHelpOut = HelpButton("CmdHelpOut", "? Out");
    Cmd4TimingDiagram = HelpButton("Cmd4TimingDiagram", "? Timing Diagram");
    for (QPushButton* b : {Cmd500xh0Read, Cmd1Help, Cmd4HelpBrake, Cmd4TimingDiagram, Cmd4HelpConfigGPIO,
                           Cmd4HelpConfigGPIO_ZRK, Cmd4HelpConfigGPIO_ZRK_Outs, CmdHelpClearFaultsOut21, CmdHelpOut})
        bl->addWidget(b);
    top->addWidget(buttons, 2, 1);

    connect(Cmd4_StartStopHoming, &QPushButton::clicked, this, [this] { Cmd4_StartStopHoming_Click(); });
    connect(Cmd500xh0Read, &QPushButton::clicked, this, [this] { Cmd500xh0Read_Click(); });
    const std::pair<QPushButton*, const HelpTopic*> helps[] = {
        {Cmd1Help, &kGeneralHelp},         {Cmd1Help_HomingMethods, &kHomingHelp},
        {Cmd4HelpBrake, &kBrakeHelp},      {Cmd4HelpConfigGPIO, &kGpioHelp},
        {Cmd4HelpConfigGPIO_ZRK, &kGpioZrkHelp}, {Cmd4HelpConfigGPIO_ZRK_Outs, &kGpioZrkOutHelp},
        {CmdHelp1_IndexOffset, &kIndexOffsetHelp}, {CmdHelpClearFaultsOut21, &kClearFaultHelp},
        {CmdHelpOut, &kOutHelp},
    };
    // Each lambda copies the topic's pointer, as the loop variable is gone by the time of a click.
    // The member is written as this->app() because the constructor's parameter app hides it here.
    for (const auto& [b, topic] : helps)
        connect(b, &QPushButton::clicked, this, [this, t = topic] { ShowHelpTopic(this->app(), *t); });
    connect(Cmd4TimingDiagram, &QPushButton::clicked, this, [this] { this->app().forms.get(17).show(); });
}

// Every show takes the unit type and model size as they are at that moment, so a window opened
// before the unit was known is put right when it is shown again. A return from another window
// without a show event goes through activated instead.
void Form4::showEvent(QShowEvent* e)
{
    VForm::showEvent(e);
    Form_Activate();
}

void Form4::Form_Activate()
{
    // ZRK and WPL units have their own GPIO set-up (fixed inputs 1..4, outputs 1..3); the others
    // use the general one. Model size 17 has no outputs 3 and GPIO 12..9.
    const QString unit = app().st.glbUnitType;
    const bool zrkFamily = IsZrkOrWplFamily(unit);
    Cmd4HelpConfigGPIO->setEnabled(!zrkFamily);
    Cmd4HelpConfigGPIO_ZRK->setEnabled(zrkFamily);
    Cmd4HelpConfigGPIO_ZRK_Outs->setEnabled(zrkFamily);
    CmdHelpClearFaultsOut21->setEnabled(zrkFamily);
    const bool small = app().st.glbModelSize == QStringLiteral("17");
    // A disabled box still follows the 60FEh.1 cell and still counts in Check4ExtOutput_Click.
    // Bits 20 to 23 therefore go back with the value the cell had, although the user cannot change
    // them here.
    for (int k = 4; k < 8; ++k) Check4ExtOutput[k]->setEnabled(!small);
    const QString gpios = QStringLiteral("GPIO# 12  11 10   9   4    3   2    1");
    showOutputHeadings(small ? QStringLiteral("Out#    2    1") : QStringLiteral("Out#    3   2    1"),
                       small ? vb::Left(gpios, 18) : gpios);
}

// Sorts the words of each heading onto the boxes by the number they name, not by their place in
// the text, so the spacing inside the strings has no effect on which box gets a number.
void Form4::showOutputHeadings(const QString& outputs, const QString& gpios)
{
    // Box k is bit 16 + k: outputs 1..3 are bits 16..18, GPIOs 4..1 bits 19..16 and 12..9
    // bits 23..20. Each heading's first word is its row's caption, the numbers stand over their
    // own boxes.
    const auto boxOf = [](int row, int number) { return row == 1 && number >= 9 ? number - 5 : number - 1; };
    const QString texts[2] = {outputs, gpios};
    for (int row = 0; row < 2; ++row) {
        const QStringList words = layoutkit::ColumnHeadings(texts[row], 1);
        outputHeads_[row]->setText(words.value(0));
        QString numbers[8];
        // In the output row "3" goes to box 2; in the GPIO row "4" goes to box 3, "9" to box 4 and
        // "12" to box 7. A word that is no number converts to 0, which gives box -1 and is dropped
        // by the range test, as is a number too high for the row.
        for (const QString& word : words.mid(1))
            if (const int k = boxOf(row, word.toInt()); k >= 0 && k < 8) numbers[k] = word;
        // All eight labels are set on every call, including those without a number, so that a
        // number from an earlier heading does not stay behind when the model changes.
        for (int k = 0; k < 8; ++k) {
            outputNumbers_[row][k]->setText(numbers[k]);
            outputNumbers_[row][k]->setHidden(numbers[k].isEmpty());
        }
    }
}

// Gives a call from code the same effect as a pick by hand. It is not connected to the combo here,
// because MakeOptionCombo has bound the handler already and a second connection would run it twice
// for one pick.
void Form4::Combo6098_HomingMode_Click() { OptionComboClick(Combo6098_HomingMode); }

// The caption decides the direction: "Start Homing" posts W1, any other text W0. The wording must
// match what RefreshHomingIoWindow writes on the button, or a click would ask for the wrong
// action. Nothing is sent from here; the request waits for the next turn.
void Form4::Cmd4_StartStopHoming_Click()
{
    request::Post(Cmd4_StartStopHoming,
                  Cmd4_StartStopHoming->text() == QStringLiteral("Start Homing") ? QStringLiteral("W1") : QStringLiteral("W0"),
                  QString());
}

// Builds bits 16 to 23 anew from all eight boxes and leaves the others as the cell has them. With
// 00030001 in the cell, clearing box 1 removes mask 20000h and gives 00010001. The argument is
// ignored, since the boxes themselves hold the new state.
void Form4::Check4ExtOutput_Click(int)
{
    QLineEdit* cell = grid->TextOfIndex[outputsRow_];
    const auto old = vb::ParseHex(cell->text());
    if (!old) return; // nothing read yet: there are no other bits to keep
    uint32_t value = *old;
    uint32_t mask = 0x10000;
    for (int k = 0; k < 8; ++k, mask <<= 1) value = Check4ExtOutput[k]->isChecked() ? (value | mask) : (value & ~mask);
    // When the boxes agree with the cell there is nothing to send, and the row keeps its present
    // state.
    if (value == *old) return;
    {
        // The boxes already show the new value.
        QSignalBlocker block(cell);
        cell->setText(HexFixed(value, 4));
    }
    // With its signals blocked the cell told nobody about the new text, so the row is put into the
    // write state explicitly. The text has to be in place first, as it is the value to be written.
    grid->setState(outputsRow_, u'W');
}

// The way back from cell to boxes: box k is ticked when bit 16 + k is set, so 00050000 ticks boxes
// 0 and 2 and clears the rest. Text that is not hexadecimal, such as a half-typed entry, leaves
// the boxes as they were.
void Form4::Idx60FEh1_Display_Buttons()
{
    const auto value = vb::ParseHex(grid->TextOfIndex[outputsRow_]->text());
    if (!value) return;
    uint32_t mask = 0x10000;
    for (int k = 0; k < 8; ++k, mask <<= 1) {
        // Setting a box from the read is no click: it marks nothing for writing.
        QSignalBlocker block(Check4ExtOutput[k]);
        Check4ExtOutput[k]->setChecked((*value & mask) != 0);
    }
}

// The signal behind this fires for text set by code and for typing alike, so the boxes follow a
// read of 60FEh.1 and also show the effect of a value while the user is still entering it.
void Form4::TextOfIndex_Change(int index)
{
    if (index == outputsRow_) Idx60FEh1_Display_Buttons();
}

// Only marks things for reading and returns at once; the transfers come with later turns. The
// combo and the inputs box are marked separately because they are not rows of the grid.
void Form4::Cmd500xh0Read_Click()
{
    grid->setAllRead();
    SetTag(Combo6098_HomingMode, QStringLiteral("R"));
    SetTag(Text60FDh_ExtInputs, QStringLiteral("R"));
}

void Form4::RefreshHomingIoWindow()
{
    Vantor& a = app();
    // Visibility is tested again before the grid pass, so a window that gets hidden while the
    // combo is being served skips the grid in the same turn.
    if (isVisible()) ServeOptionCombo(a, Combo6098_HomingMode, kHomingCombo);
    if (isVisible()) grid->pass();

    // From here on the work does not depend on visibility. Success is reported through SdoReadOk
    // on the shared link, so it is copied right after the read, before anything else can use the
    // link.
    const double raw = a.link.SdoReadIndex(0x60FD, 0, true);
    // A double holds every 32-bit value exactly, and the 64-bit integer takes it whole even with
    // bit 31 set, so the shifts and masks below see the bits as they were read.
    const int64_t v = static_cast<int64_t>(raw);
    // A failed read shows no inputs: the box says so and the lamps keep what they showed (the
    // abort value would light input 16).
    const bool read = a.link.SdoReadOk;
    Text60FDh_ExtInputs->setText(read ? QStringLiteral("h") + HexFixed(v, 4) : QStringLiteral("na"));
    // Lamp k shows bit 16 + k. A value of 00810004 lights lamps 0 and 7; its bit 2, the Home
    // input, has no lamp and is seen only in the hexadecimal text.
    if (read)
        for (int k = 0; k < 8; ++k) Shape4ExtInput[k]->setOn((v >> (16 + k)) & 1);

    // Bit 3 works inverted: 0 means the bridge pin is enabled and gives green, 1 means disabled
    // and gives red. For other unit types the label is emptied whether or not the read succeeded,
    // so text from a WPL unit does not remain after a change of unit.
    if (read && a.st.glbUnitType == QStringLiteral("WPL")) {
        const bool enabled = (v & 0x8) == 0;
        Label60FD_Inputs->setText(enabled ? QStringLiteral("Bit3=Bridge Pin Is Enabled")
                                          : QStringLiteral("Bit3=Bridge Pin Is Disabled"));
        SetBackColour(Label60FD_Inputs, enabled ? colour::LightGreen : colour::LightRed);
    } else if (a.st.glbUnitType != QStringLiteral("WPL")) {
        Label60FD_Inputs->setText(QString());
        SetBackColour(Label60FD_Inputs, colour::LightGrey);
    } // a WPL unit's bridge-pin label keeps its text after a failed read

    // The two requests carry different codes, so a turn acts only on the one that was posted. They
    // are served before the caption is set, which lets a control word changed by them show on the
    // button in the same turn.
    request::Serve(Cmd4_StartStopHoming, QStringLiteral("W1"), QString(), [&] { StartHoming402(a); });
    request::Serve(Cmd4_StartStopHoming, QStringLiteral("W0"), QString(), [&] { StopHoming402(a); });

    // The caption follows the control word and not the clicks: in CiA 402 homing mode bit 4 (10h)
    // starts homing. A copy of 001Fh gives "Stop Homing" and 000Fh gives "Start Homing", and that
    // text in turn decides what the next click posts.
    Cmd4_StartStopHoming->setText((a.st.ControlwordCopy & 0x10) ? QStringLiteral("Stop Homing")
                                                                : QStringLiteral("Start Homing"));
}
