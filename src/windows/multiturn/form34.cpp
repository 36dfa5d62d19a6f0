/*
 * Builds the multiturn register window, moves the index grid's rows into three headed sections and
 * sends each value read to its decoder. A refresh clears the pass values, rereads the identity
 * texts on one pass in eleven and starts the grid's pass. The grid hands rows to decodeRow through
 * rowRead, which keeps a value for a later row or calls a decoder. Rows share the CRC buffer and
 * the pass values, so decoding relies on the order of the row table. Row numbers are positions in
 * that table, so moving a row means changing the placement tables, the help table and decodeRow
 * with it.
 */
#include "windows/multiturn/form34.h"

#include <span>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTime>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/help.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/vantor.h"
#include "link/format.h"

namespace {

// Shared by rows 6 and 12, the two rows whose stored CRC is compared with a computed one.
constexpr const char* kCrcTip = "x12F crc polynomial, invert at end";

// Register 00h is mirrored at sub-index 12h and register 12h at sub-index 13h; every other row
// addresses the sub-index its caption names.
const GridRowDef kForm34Rows[] = {
    {"Idx5500h.00", "S1", "h ", "RWR", "0", nullptr, false, kAllUnits, 0x12},
    {"Idx5500h.01", "S1", "h ", "RWR"},
    {"Idx5500h.02", "S1", "h", "RWR"},
    {"Idx5500h.03", "S1", "h =", "RWR"},
    {"Idx5500h.04", "S1", "h =", "RWR"},
    {"Idx5500h.05", "S1", "h =", "RWR"},
    {"Idx5500h.06", "S1", "h Expected Crc =", "RWR", "0", kCrcTip},
    {"Idx5500h.07", "S1", "h ", "RWR"},
    {"Idx5500h.08", "S1", "h ", "RWR"},
    {"Idx5500h.09", "S1", "h ", "RWR"},
    {"Idx5500h.0A", "S1", "h ", "RWR"},
    {"Idx5500h.0B", "U1", "d", "RWR"},
    {"Idx5500h.0C", "S1", "h Expected Crc =", "RWR", "0", kCrcTip},
    {"Idx5500h.0D", "S1", "h Sync(2:0)", "RWR"},
    {"Idx5500h.0E", "S1", "h reserved", "RWR"},
    {"Idx5500h.0F", "S1", "h Chip Version =", "RWR"},
    {"Idx5500h.10", "S1", "h =", "RWR"},
    {"Idx5500h.11", "S1", "h", "RWR"},
    {"Idx5501h.0", "U2", "h usI2cRdState", "RWR"},
    {"Idx5502h.0", "U2", "h usMissingStopCount", "RWR"},
    {"Idx5503h.0", "U2", "h usI2cWrState", "RWR"},
    {"Idx5518h.0", "U2", "h usPvlRdError", "RWR"},
    {"Idx5505h.0", "U2", "d usI2cPvlCmd", "RWR"},
    {"Idx5506h.0", "U2", "d usPvlStateMachine", "RWR"},
    {"Idx5507h.0", "S4", "d slPvlPosition", "RWR"},
    {"Idx5231h.0", "S4", "d Encoder Cnts", "RWR"},
    {"Idx5160h.0", "U1", "d Mps160", "ROR", "0", "Via Lattice ENCMAPx"},
    {"Idx5511h.0", "S2", "d ssPvlSync0Map", "RWR"},
    {"Idx5512h.0", "U2", "h usPvlStatus =", "RWR"},
    {"Idx5513h.0", "U2", "d usI2cWrState_LoopCount", "RWR"},
    {"Idx5514h.0", "U2", "h usPvlWrError", "RWR"},
    {"Idx5515h.0", "U1", "d ucReadRegStackPtr", "RWR"},
    {"Idx5516h.0", "U1", "d ucI2cWrQuePop", "RWR"},
    {"Idx5517h.0", "U2", "d usI2cRdState_LoopCount", "RWR"},
    {"Idx2840h.0", "U1", "h ucPvl_ControlByte", "RWR"},
    {"Idx2841h.0", "U1", "h ucPvl_StatByte", "RWR"},
    {"Idx551Ah.0", "U1", "d ucPvlEncSyncState =", "RWR"},
    {"Idx5500h.12", "S1", "h =", "RWR", "0", nullptr, false, kAllUnits, 0x13},
    {"Idx551Bh.0", "U1", "d ucCheckFailedCount =", "RWR"},
    {"Idx5001h.1", "U4", "h =", "RWR"},
    {"Idx5164h.1", "U1", "d Spi160", "ROR", "0", "Via Timken Spi"},
};

// Where the controls stand: three sections side by side, each of three columns (address, value,
// caption), read top to bottom; the identity boxes make a line below them.
enum class Form34Put {
    Heading,    // a heading over the section's columns
    Row,        // a grid row
    Sign,       // a small caption in the value column between two rows
    Commands,   // the four command buttons, one a line
    Normalised, // the normalised sync value and its help button
    PvlStatus,  // the usPvlStatus text
    StatByte,   // the status byte text
};
// One step in filling a section. Heading and Sign read text, and Row alone reads row; the other
// kinds name controls that are members of the window. The default -1 is no valid index into the
// grid's widget arrays, so a Row step must set it.
struct Form34Place {
    Form34Put put;
    const char* text = nullptr;
    int row = -1;
};
constexpr Form34Place Heading34(const char* text) { return {Form34Put::Heading, text}; }
constexpr Form34Place Row34(int row) { return {Form34Put::Row, nullptr, row}; }
constexpr Form34Place Sign34(const char* text) { return {Form34Put::Sign, text}; }

// The three section tables and kIdentityRow together name each of the 41 grid rows once.
// placeControls takes all rows out of the grid's own layout first, so a row dropped from these
// tables would belong to no layout, and a row named twice would be added twice.
const Form34Place kForm34Left[] = {
    Heading34("Multiturn Registers Map"),
    Heading34("Interface and Hall Signal Processing"), Row34(0), Row34(1), Row34(2),
    Heading34("Battery Monitor, Bias, ans Oscillators"), Row34(3),
    Heading34("Miscellaneous"), Row34(4), Row34(5),
    Heading34("CRC Configuration (inverted)"), Row34(6),
    Heading34("Multiturn Counter: Current Count"), Row34(7), Row34(8), Row34(9), Row34(10), Row34(11),
    Heading34("CRC Counter (inverted)"), Row34(12),
    Heading34("Synchronization Bits  (IIC slave mode read only)"), Row34(13), Row34(14),
    Heading34("Chip Release (IIC slave mode read only)"), Row34(15),
    Heading34("Status Register (IIC slave mode only)"), Row34(16),
    Heading34("Command Register (IIC slave mode write only)"), Row34(17),
    Row34(37),
};
// Row 26 stands above rows 40 and 27 here, but this order is for the eye alone: decoding follows
// the row table, not the placement.
const Form34Place kForm34Middle[] = {
    Row34(22), {Form34Put::Commands},
    Heading34("Encode and Extract Related"),
    Heading34("Timken Side"), Row34(26), Row34(40),
    Sign34("+"), Sign34("--"),
    Heading34("Pvl Side"), Row34(27), {Form34Put::Normalised},
    Row34(24), Sign34("Vs"), Row34(25),
};
// Every heading in these tables is followed directly by a row or by another heading, which is what
// the pairing of headings in placeControls expects.
const Form34Place kForm34Right[] = {
    Row34(23),
    Heading34("Write to Pvl Related"), Row34(20), Row34(29), Row34(30), Row34(32),
    Heading34("Read from Pvl Related"), Row34(18), Row34(33), Row34(21), Row34(31), Row34(19), Row34(36), Row34(38),
    Heading34("Manufacturer only Internal Test Status"), Row34(28), {Form34Put::PvlStatus},
    Heading34("Customer Control and Status"), Row34(34), Row34(35), {Form34Put::StatByte},
};
constexpr int kCounterFirstRow = 7; // the counter box stands beside rows 07h-0Bh
// Rows 7 to 11 must stay consecutive in the left table, because the counter box spans this many
// lines from the line of row 7.
constexpr int kCounterRows = 5;
constexpr int kControlGap = 6;      // pixels between the controls of a line
constexpr int kSectionGap = 18;     // pixels between two sections
constexpr int kCounterIndent = 360; // twips between the counter bytes' captions and the counter
// It is absent from the section tables because placeControls puts it at the head of the bottom
// line.
constexpr int kIdentityRow = 39;    // the row that leads the identity line

// The help buttons beside the rows they explain, in their order along the row.
struct Form34Help {
    // A pointer to member, as the table exists apart from any window; placeControls applies it to
    // its own window once the constructor has created the button.
    QPushButton* Form34::*button;
    int row;
};
// Row 23 has three entries, so their order here is the order of Part1 to Part3 on screen. The help
// button of the normalised sync value is not listed, because it belongs to no grid row and is
// placed by the Normalised step.
const Form34Help kForm34Helps[] = {
    {&Form34::Cmd34_Reg10_HelpStatus, 16},
    {&Form34::Cmd34_Commands, 17},
    {&Form34::Cmd34_Reg12_HelpStatus, 37},
    {&Form34::CmdHelp34_PvlStateMachinePt1, 23},
    {&Form34::CmdHelp34_PvlStateMachinePt2, 23},
    {&Form34::CmdHelp34_PvlStateMachinePt3, 23},
    {&Form34::CmdHelp34_usPvlStatus_5512h, 28},
    {&Form34::CmdHelp34_ucPvl_ControlByte_2840h, 34},
    {&Form34::CmdHelp34_ucPvl_StatByte_2841h, 35},
};

// The button is a child of parent, which deletes it; the object name is set to the member's name
// so that the control can be found by it.
QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// Creates the controls first, then places them, and connects the row decoder last. All controls
// are children of holder, so placeControls can move them between layouts without changing their
// parent.
Form34::Form34(Vantor& app) : VForm(app, 34, QStringLiteral("Multiturn Registers and Software Values"))
{
    auto* top = new QVBoxLayout(this);
    auto* holder = new QWidget(this);
    GridOptions o;
    o.subIndex = SubIndexForm::TwoHex;
    o.colourStep = true;
    o.visibleRowsOnly = true;
    o.signFold = true;
    o.traceWrites = true;
    // The grid comes before the other controls are placed because placeControls takes over its row
    // widgets and works on the layout it finds on holder.
    grid = new IndexGrid(app, kForm34Rows, o, holder);
    top->addWidget(holder);

    Text34PvlCounter = NamedBox(holder, "Text34PvlCounter", "0");
    Cmd34PresetNow = Button(holder, "Cmd34PresetNow", "Preset Pulse Now, Start from the top (1)");
    Cmd34SchedulePreset = Button(holder, "Cmd34SchedulePreset", "Schedule Preset Pulse (2)");
    Cmd34SchedulePause = Button(holder, "Cmd34SchedulePause", "Schedule Pause (11)");
    Cmd34ScheduleSleep = Button(holder, "Cmd34ScheduleSleep", "Schedule Sleep (13)");
    // The code passed on is the number shown in brackets in the button's caption, so the two have
    // to be changed together.
    connect(Cmd34PresetNow, &QPushButton::clicked, this, [this] { commandClick("01"); });
    connect(Cmd34SchedulePreset, &QPushButton::clicked, this, [this] { commandClick("02"); });
    connect(Cmd34SchedulePause, &QPushButton::clicked, this, [this] { commandClick("11"); });
    connect(Cmd34ScheduleSleep, &QPushButton::clicked, this, [this] { commandClick("13"); });

    Label34_ssMps160Normalized = NamedLabel(holder, "Label34_ssMps160Normalized", "0");
    Cmd34_Help_Mps160Normalized = Button(holder, "Cmd34_Help_Mps160Normalized", "?");
    Cmd34_Commands = Button(holder, "Cmd34_Commands", "?");
    Cmd34_Reg10_HelpStatus = Button(holder, "Cmd34_Reg10_HelpStatus", "?");
    Cmd34_Reg12_HelpStatus = Button(holder, "Cmd34_Reg12_HelpStatus", "?");
    CmdHelp34_PvlStateMachinePt1 = Button(holder, "CmdHelp34_PvlStateMachinePt1", "? Part1");
    CmdHelp34_PvlStateMachinePt2 = Button(holder, "CmdHelp34_PvlStateMachinePt2", "? Part2");
    CmdHelp34_PvlStateMachinePt3 = Button(holder, "CmdHelp34_PvlStateMachinePt3", "? Part3");
    CmdHelp34_ucPvl_ControlByte_2840h = Button(holder, "CmdHelp34_ucPvl_ControlByte_2840h", "?");
    CmdHelp34_ucPvl_StatByte_2841h = Button(holder, "CmdHelp34_ucPvl_StatByte_2841h", "?");
    CmdHelp34_usPvlStatus_5512h = Button(holder, "CmdHelp34_usPvlStatus_5512h", "?");
    const std::pair<QPushButton*, const HelpTopic*> helps[] = {
        {Cmd34_Commands, &multiturnhelp::Commands},
        {Cmd34_Help_Mps160Normalized, &multiturnhelp::Mps160Normalized},
        {Cmd34_Reg10_HelpStatus, &multiturnhelp::Reg10},
        {Cmd34_Reg12_HelpStatus, &multiturnhelp::Reg12},
        {CmdHelp34_PvlStateMachinePt1, &multiturnhelp::StateMachinePt1},
        {CmdHelp34_PvlStateMachinePt2, &multiturnhelp::StateMachinePt2},
        {CmdHelp34_PvlStateMachinePt3, &multiturnhelp::StateMachinePt3},
        {CmdHelp34_ucPvl_ControlByte_2840h, &multiturnhelp::ControlByte2840},
        {CmdHelp34_ucPvl_StatByte_2841h, &multiturnhelp::StatByte2841},
        {CmdHelp34_usPvlStatus_5512h, &multiturnhelp::PvlStatus5512},
    };
    for (const auto& [button, topic] : helps) {
        // The handler keeps a copy of the topic pointer. The helps array ends with the
        // constructor, but the topics are namespace-scope objects and outlive it.
        const HelpTopic* t = topic;
        connect(button, &QPushButton::clicked, this, [this, t] { ShowHelpTopic(this->app(), *t); });
    }

    Label5512h = NamedLabel(holder, "Label5512h", "");
    Label2841h = NamedLabel(holder, "Label2841h", "");
    Text34SoftwareVersion = NamedBox(holder, "Text34SoftwareVersion");
    Text34SerialNumber = NamedBox(holder, "Text34SerialNumber");
    Text34PartNumber = NamedBox(holder, "Text34PartNumber");
    Text34DateTimeStamp = NamedBox(holder, "Text34DateTimeStamp");
    // This text stands until row 35 is decoded for the first time; from then on
    // DecodeStatusByte2841 sets it.
    Label34_AbsMtLost_Rehome = NamedLabel(holder, "Label34_AbsMtLost_Rehome", "Multiturn Info Preserved");
    // All buttons, labels and boxes must exist by now, since the placement dereferences every one
    // of them.
    placeControls(holder);

    // Set after the controls exist, as the decoders write to labels and boxes created above.
    grid->rowRead = [this](const GridRow& row, double value) { decodeRow(row, value); };
}

// Takes the row widgets out of the grid's single table and lays them out again: three independent
// section grids in row 0 of the holder's layout, the identity line in row 1. The section tables
// drive the first part, one switch case for each kind of step.
void Form34::placeControls(QWidget* holder)
{
    // Without a grid layout on the holder there is nothing to rearrange, and the rows stay where
    // the grid put them.
    auto* g = qobject_cast<QGridLayout*>(holder->layout());
    if (!g) return;
    for (int k = 0; k < grid->rowCount(); ++k)
        for (QWidget* w : {static_cast<QWidget*>(grid->LabelIdx[k]), static_cast<QWidget*>(grid->TextOfIndex[k]),
                           static_cast<QWidget*>(grid->LabelOfIdx[k])})
            g->removeWidget(w);
    // Clears the stretch factors left from the grid's own arrangement; otherwise its columns would
    // still claim the spare width that is given to column 3 at the end.
    for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
    const auto label = [holder](const char* text) { return new QLabel(QString::fromLatin1(text), holder); };

    // A row's caption with the help buttons that explain the row right after its text.
    const auto caption = [&](int k) -> QHBoxLayout* {
        // A fresh line for each call, so this must be called once per row: a second call would
        // take the caption label and the buttons out of the first line.
        auto* along = new QHBoxLayout;
        along->setSpacing(kControlGap);
        along->addWidget(grid->LabelOfIdx[k]);
        QWidget* before = grid->LabelOfIdx[k];
        for (const Form34Help& h : kForm34Helps) {
            if (h.row != k) continue;
            QPushButton* b = this->*h.button;
            NarrowToText(b);
            along->addWidget(b);
            // Each button is paired with the control just before it, not with the caption each
            // time. For row 23 the chain runs caption, Part1, Part2, Part3.
            layoutkit::Pair(b, before, layoutkit::Side::Right);
            before = b;
        }
        // The stretch takes the rest of the column's width, which keeps the buttons next to the
        // text and not at the far edge.
        along->addStretch(1);
        return along;
    };
    const auto placeRow = [&](QGridLayout* section, int k, int line, Qt::Alignment captionAlign = {}) {
        section->addWidget(grid->LabelIdx[k], line, 0);
        section->addWidget(grid->TextOfIndex[k], line, 1);
        section->addItem(caption(k), line, 2, 1, 1, captionAlign);
    };

    // The three sections side by side, each its own grid so that their lines need not meet; a
    // heading stands over the first control after it.
    const std::span<const Form34Place> sections[] = {kForm34Left, kForm34Middle, kForm34Right};
    // Both are filled in by the loop below: left in its first turn and counterLine when row 7 is
    // placed. The counter is added with them afterwards, so row 7 has to stay in the left table.
    int counterLine = -1;
    QGridLayout* left = nullptr;
    for (int c = 0; c < 3; ++c) {
        auto* section = new QGridLayout;
        section->setHorizontalSpacing(kControlGap);
        section->setVerticalSpacing(1);
        // Sections differ in height; top alignment makes them start level and leaves the shorter
        // ones blank below.
        g->addLayout(section, 0, c, Qt::AlignTop);
        if (c == 0) left = section;
        int line = 0;
        QWidget* heading = nullptr;
        // Ties a waiting heading to the control that follows and then forgets it, so each heading
        // is paired once. With no heading waiting it does nothing.
        const auto under = [&](QWidget* w) {
            if (heading) layoutkit::Pair(heading, w, layoutkit::Side::Above);
            heading = nullptr;
        };
        for (const Form34Place& p : sections[c]) {
            switch (p.put) {
            case Form34Put::Heading: {
                QLabel* h = label(p.text);
                section->addWidget(h, line++, 0, 1, 3);
                // Called before heading is replaced, so that with two headings in a row the upper
                // one is paired with the lower one, as "Encode and Extract Related" is with
                // "Timken Side".
                under(h);
                heading = h;
                break;
            }
            case Form34Put::Row: {
                // the counter bytes' captions leave room for the counter beside them
                const bool counterByte = p.row >= kCounterFirstRow && p.row < kCounterFirstRow + kCounterRows;
                if (p.row == kCounterFirstRow) counterLine = line;
                placeRow(section, p.row, line, counterByte ? Qt::AlignLeft : Qt::Alignment{});
                under(grid->LabelIdx[p.row]);
                ++line;
                break;
            }
            case Form34Put::Sign: section->addWidget(label(p.text), line++, 1, Qt::AlignCenter); break;
            case Form34Put::Commands:
                // Each button takes a line of its own across all three columns, so this single
                // step advances line by four.
                for (QPushButton* b : {Cmd34PresetNow, Cmd34SchedulePreset, Cmd34SchedulePause, Cmd34ScheduleSleep})
                    section->addWidget(b, line++, 0, 1, 3);
                break;
            case Form34Put::Normalised:
                NarrowToText(Cmd34_Help_Mps160Normalized);
                section->addWidget(Label34_ssMps160Normalized, line, 1);
                // The line number advances only here, because the value and its help button share
                // one line.
                section->addWidget(Cmd34_Help_Mps160Normalized, line++, 2, Qt::AlignLeft);
                layoutkit::Pair(Cmd34_Help_Mps160Normalized, Label34_ssMps160Normalized, layoutkit::Side::Right);
                break;
            case Form34Put::PvlStatus: section->addWidget(Label5512h, line++, 0, 1, 3); break;
            case Form34Put::StatByte: section->addWidget(Label2841h, line++, 0, 1, 3); break;
            }
        }
    }

    // The multiturn counter beside the counter bytes' captions, its scale above it and its factor
    // after it.
    auto* counter = new QGridLayout;
    // The counter lies in the same column and lines as the captions of rows 7 to 11. This left
    // margin, a quarter of an inch at 1440 twips to the inch, is what keeps them apart, so those
    // captions have to stay as short as "h" and "d".
    counter->setContentsMargins(Pixels(kCounterIndent), 0, 0, 0);
    counter->setHorizontalSpacing(kControlGap);
    counter->setVerticalSpacing(1);
    QLabel* scale = label("d Scale 25 / rev");
    QLabel* factor = label("x (-160)");
    counter->addWidget(scale, 0, 0, 1, 2);
    counter->addWidget(Text34PvlCounter, 1, 0);
    counter->addWidget(factor, 1, 1);
    // The longest text a signed 32-bit number can give, which is the type ShowMultiturnCounter
    // prints.
    layoutkit::FitValues(Text34PvlCounter, {QStringLiteral("-2147483648")});
    Text34PvlCounter->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    layoutkit::Pair(scale, Text34PvlCounter, layoutkit::Side::Above);
    layoutkit::Pair(factor, Text34PvlCounter, layoutkit::Side::Right);
    // Centred over the five byte lines, so the box stands level with the middle of the bytes it is
    // built from.
    left->addLayout(counter, counterLine, 2, kCounterRows, 1, Qt::AlignLeft | Qt::AlignVCenter);

    // Below the sections: the configuration row, the identity texts and the rehome advice.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(kControlGap);
    bottom->addWidget(grid->LabelIdx[kIdentityRow]);
    bottom->addWidget(grid->TextOfIndex[kIdentityRow]);
    // The same helper as for the section rows; row 39 has no help button, so it yields just the
    // caption and a stretch.
    bottom->addLayout(caption(kIdentityRow));
    // room for a long serial or part number, and for the stamp's widest date
    const QString longText = QStringLiteral("0000000000000000");
    const std::pair<QLineEdit*, QString> boxes[] = {
        {Text34SoftwareVersion, longText},
        {Text34SerialNumber, longText},
        {Text34PartNumber, longText},
        {Text34DateTimeStamp, QStringLiteral("30-Mmm 00:00")},
    };
    for (const auto& [box, widest] : boxes) {
        layoutkit::FitValues(box, {widest});
        box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        bottom->addWidget(box);
    }
    bottom->addWidget(Label34_AbsMtLost_Rehome);
    bottom->addStretch(1);
    g->addLayout(bottom, 1, 0, 1, 3);

    // Spare width and height go to the right and to the bottom, not between the sections.
    g->setHorizontalSpacing(kSectionGap);
    // Column 3 and row 2 hold no controls; they exist only to absorb the spare space.
    g->setColumnStretch(3, 1);
    g->setRowStretch(2, 1);
}

// Builds the table even for a hidden window, but leaves reading the drive to a visible one.
void Form34::turn()
{
    if (!crc.built()) crc.BuildCrc8Table();
    if (isVisible()) RefreshMultiturnRegistersWindow();
}

// SoftwareTextsPass runs from 0 to 10 and the texts are read at 0 alone. The first refresh reads
// them and leaves 1, the eleventh raises 10 to 11 and wraps to 0, and the twelfth reads again.
// This spares the link two string reads on the other ten passes.
void Form34::readIdentityTexts()
{
    if (SoftwareTextsPass == 0) {
        Link& link = app().link;
        Text34SerialNumber->setText(link.SdoReadString(0x5002, 1, false));
        Text34PartNumber->setText(link.SdoReadString(0x5003, 1, false));
        Text34SoftwareVersion->setText(app().st.glbVersion);
        // The day comes from the system date and the time from the application's clock, taken as
        // seconds since midnight: 3661.5 becomes 3661500 ms, that is 1:01 in the stamp.
        const QDateTime now(QDate::currentDate(), QTime(0, 0).addMSecs(static_cast<int>(app().clock.Timer() * 1000.0)));
        Text34DateTimeStamp->setText(vb::FormatDate(now, QStringLiteral("d-mmm h:mm")));
    }
    if (++SoftwareTextsPass > 10) SoftwareTextsPass = 0;
}

// Checks the table again because refresh() reaches this method without going through turn(), and
// the CRC rows need it. A hidden window returns before anything is read or counted.
void Form34::RefreshMultiturnRegistersWindow()
{
    if (!crc.built()) crc.BuildCrc8Table();
    if (!isVisible()) return;
    // Must come before the grid's pass. Emptying the optionals makes a decoder see that a row was
    // not read this time, where it would otherwise combine new values with those of the last pass.
    pass = PassValues{};
    readIdentityTexts();
    grid->pass();
}

// Shared by the four command buttons; nothing is sent to the drive from the click itself.
void Form34::commandClick(const char* code)
{
    // Left for the next pass to write; a row that is not writable takes no command.
    grid->requestWrite(kRowCommand, QString::fromLatin1(code));
}

// Called for each row the grid reports. The CRC bytes are collected in slots that the second block
// reuses, and some rows only store a value for a later one: 13 and 26 for 27, 26 for 40, and 7 to
// 10 for 11.
void Form34::decodeRow(const GridRow& row, double value)
{
    const int k = row.k;
    const bool readOk = app().link.SdoReadOk;
    // Goes through a signed 64-bit integer because one-byte signed rows can be negative: -2
    // becomes FEh, the bit pattern in the register. Bits above the low byte are dropped.
    const auto byte = [&] { return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF); };
    switch (k) {
    case 0: case 1: case 2:
        crc.PvlCrcBytes[k] = byte();
        break;
    case 3:
        // The raw byte is stored before the decoding, since the CRC covers the register as read.
        crc.PvlCrcBytes[k] = byte();
        DecodeBatteryMonitor03(*this, value);
        break;
    case 4:
        crc.PvlCrcBytes[k] = byte();
        DecodeTripPoint04(*this, value);
        break;
    case 5:
        crc.PvlCrcBytes[k] = byte();
        DecodeThresholds05(*this, value);
        break;
    // Covers the six bytes of rows 0 to 5. It has to run before row 7, which starts to overwrite
    // the same buffer from slot 0.
    case 6: CheckCrcBlock(*this, k, value, 6); break;
    case 7: case 8: case 9: case 10:
        // Rows 7 to 10 go to slots 0 to 3, lowest byte first, in both the CRC buffer and the
        // counter.
        crc.PvlCrcBytes[k - 7] = byte();
        // The counter takes only bytes the drive gave in this pass, whatever the cells show.
        if (readOk) pass.counter[k - 7] = byte();
        break;
    case 11:
        // This byte completes the five-byte CRC block but is no part of the count. Its row merely
        // comes after the four counter bytes, which makes it the point to show them.
        crc.PvlCrcBytes[4] = byte();
        ShowMultiturnCounter(*this);
        break;
    // Five bytes here, against six in the first block; slot 5 still holds the byte of row 5 and is
    // left out.
    case 12: CheckCrcBlock(*this, k, value, 5); break;
    // Kept for row 27, where it sets the difference expected between the two sides.
    case 13: pass.SyncBits = value; break;
    case 15: DecodeChipRelease0F(*this, value); break;
    case 16: DecodeStatus10(*this, value); break;
    case 19: case 21: case 30: ColourErrorCount(*this, k, value); break;
    // Kept for rows 27 and 40; the row's own cell is coloured only when row 40 is compared with
    // it.
    case 26: pass.Mps160 = value; break;
    case 27: NormaliseSync5511(*this, value); break;
    case 28: DecodePvlStatus5512(*this, value); break;
    case 35: DecodeStatusByte2841(*this, value); break;
    case 36: DecodeSyncState551A(*this, value); break;
    case 37: DecodeStatus12(*this, value); break;
    case 39: DecodeModelText(*this, value); break;
    case 40: CompareSpiWithMps160(*this, value); break;
    // The remaining rows need no decoding and show just their value.
    default: break;
    }
}
