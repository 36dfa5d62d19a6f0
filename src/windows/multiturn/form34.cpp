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
#include "app/vantor.h"
#include "link/format.h"

namespace {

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

// Where the rows stand: two columns of headings (a text) and rows (a row number, no text).
struct Form34Place {
    const char* heading;
    int row = -1;
};
const Form34Place kForm34Left[] = {
    {"Multiturn Registers Map"},
    {"Interface and Hall Signal Processing"},
    {nullptr, 0}, {nullptr, 1}, {nullptr, 2},
    {"Battery Monitor, Bias, ans Oscillators"},
    {nullptr, 3},
    {"Miscellaneous"},
    {nullptr, 4}, {nullptr, 5},
    {"CRC Configuration (inverted)"},
    {nullptr, 6},
    {"Multiturn Counter: Current Count"},
    {nullptr, 7}, {nullptr, 8}, {nullptr, 9}, {nullptr, 10}, {nullptr, 11},
    {"CRC Counter (inverted)"},
    {nullptr, 12},
    {"Synchronization Bits  (IIC slave mode read only)"},
    {nullptr, 13}, {nullptr, 14},
    {"Chip Release (IIC slave mode read only)"},
    {nullptr, 15},
    {"Status Register (IIC slave mode only)"},
    {nullptr, 16},
    {"Command Register (IIC slave mode write only)"},
    {nullptr, 17},
    {nullptr, 37},
};
const Form34Place kForm34Right[] = {
    {nullptr, 22}, {nullptr, 23},
    {"Timken Side"},
    {nullptr, 26}, {nullptr, 40},
    {"+"}, {"--"},
    {"Pvl Side"},
    {nullptr, 27},
    {nullptr, 24},
    {"Vs"},
    {nullptr, 25},
    {"Write to Pvl Related"},
    {nullptr, 20}, {nullptr, 29}, {nullptr, 30}, {nullptr, 32},
    {"Read from Pvl Related"},
    {nullptr, 18}, {nullptr, 33}, {nullptr, 21}, {nullptr, 31}, {nullptr, 19}, {nullptr, 36}, {nullptr, 38},
    {nullptr, 28},
    {nullptr, 34}, {nullptr, 35},
    {nullptr, 39},
};

// Moves the grid's rows from one list into two columns under their headings.
void PlaceForm34Rows(IndexGrid& grid, QWidget* holder)
{
    auto* layout = qobject_cast<QGridLayout*>(holder->layout());
    if (!layout) return;
    for (int k = 0; k < grid.rowCount(); ++k)
        for (QWidget* w : {static_cast<QWidget*>(grid.LabelIdx[k]), static_cast<QWidget*>(grid.TextOfIndex[k]),
                           static_cast<QWidget*>(grid.LabelOfIdx[k])})
            layout->removeWidget(w);
    const std::span<const Form34Place> columns[] = {kForm34Left, kForm34Right};
    for (int c = 0; c < 2; ++c) {
        int line = 0;
        for (const Form34Place& p : columns[c]) {
            if (p.heading) {
                layout->addWidget(new QLabel(QString::fromLatin1(p.heading), holder), line++, 3 * c, 1, 3);
                continue;
            }
            layout->addWidget(grid.LabelIdx[p.row], line, 3 * c);
            layout->addWidget(grid.TextOfIndex[p.row], line, 3 * c + 1);
            layout->addWidget(grid.LabelOfIdx[p.row], line++, 3 * c + 2);
        }
    }
    layout->setColumnStretch(2, 1);
    layout->setColumnStretch(5, 1);
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

Form34::Form34(Vantor& app) : VForm(app, 34, QStringLiteral("Multiturn Registers and Software Values"))
{
    auto* top = new QHBoxLayout(this);
    auto* gridHolder = new QWidget(this);
    GridOptions o;
    o.subIndex = SubIndexForm::TwoHex;
    o.colourStep = true;
    o.visibleRowsOnly = true;
    o.signFold = true;
    o.traceWrites = true;
    grid = new IndexGrid(app, kForm34Rows, o, gridHolder);
    PlaceForm34Rows(*grid, gridHolder);
    top->addWidget(gridHolder);

    auto* side = new QWidget(this);
    auto* g = new QGridLayout(side);
    top->addWidget(side);
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("d Scale 25 / rev"), side), r, 0);
    Text34PvlCounter = NamedBox(side, "Text34PvlCounter", "0");
    g->addWidget(Text34PvlCounter, r, 1);
    g->addWidget(new QLabel(QStringLiteral("x (-160)"), side), r++, 2);

    Cmd34PresetNow = Button(side, "Cmd34PresetNow", "Preset Pulse Now, Start from the top (1)");
    Cmd34SchedulePreset = Button(side, "Cmd34SchedulePreset", "Schedule Preset Pulse (2)");
    Cmd34SchedulePause = Button(side, "Cmd34SchedulePause", "Schedule Pause (11)");
    Cmd34ScheduleSleep = Button(side, "Cmd34ScheduleSleep", "Schedule Sleep (13)");
    for (QPushButton* b : {Cmd34PresetNow, Cmd34SchedulePreset, Cmd34SchedulePause, Cmd34ScheduleSleep})
        g->addWidget(b, r++, 0, 1, 3);
    connect(Cmd34PresetNow, &QPushButton::clicked, this, [this] { commandClick("01"); });
    connect(Cmd34SchedulePreset, &QPushButton::clicked, this, [this] { commandClick("02"); });
    connect(Cmd34SchedulePause, &QPushButton::clicked, this, [this] { commandClick("11"); });
    connect(Cmd34ScheduleSleep, &QPushButton::clicked, this, [this] { commandClick("13"); });

    g->addWidget(new QLabel(QStringLiteral("Encode and Extract Related"), side), r++, 0, 1, 3);
    Label34_ssMps160Normalized = NamedLabel(side, "Label34_ssMps160Normalized", "0");
    g->addWidget(Label34_ssMps160Normalized, r, 0);
    Cmd34_Help_Mps160Normalized = Button(side, "Cmd34_Help_Mps160Normalized", "?");
    g->addWidget(Cmd34_Help_Mps160Normalized, r++, 1);

    Cmd34_Commands = Button(side, "Cmd34_Commands", "?");
    Cmd34_Reg10_HelpStatus = Button(side, "Cmd34_Reg10_HelpStatus", "?");
    Cmd34_Reg12_HelpStatus = Button(side, "Cmd34_Reg12_HelpStatus", "?");
    CmdHelp34_PvlStateMachinePt1 = Button(side, "CmdHelp34_PvlStateMachinePt1", "? Part1");
    CmdHelp34_PvlStateMachinePt2 = Button(side, "CmdHelp34_PvlStateMachinePt2", "? Part2");
    CmdHelp34_PvlStateMachinePt3 = Button(side, "CmdHelp34_PvlStateMachinePt3", "? Part3");
    CmdHelp34_ucPvl_ControlByte_2840h = Button(side, "CmdHelp34_ucPvl_ControlByte_2840h", "?");
    CmdHelp34_ucPvl_StatByte_2841h = Button(side, "CmdHelp34_ucPvl_StatByte_2841h", "?");
    CmdHelp34_usPvlStatus_5512h = Button(side, "CmdHelp34_usPvlStatus_5512h", "?");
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
        const HelpTopic* t = topic;
        connect(button, &QPushButton::clicked, this, [this, t] { ShowHelpTopic(this->app(), *t); });
        if (button != Cmd34_Help_Mps160Normalized) g->addWidget(button, r++, 0, 1, 3);
    }

    g->addWidget(new QLabel(QStringLiteral("Manufacturer only Internal Test Status"), side), r++, 0, 1, 3);
    Label5512h = NamedLabel(side, "Label5512h", "");
    g->addWidget(Label5512h, r++, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Customer Control and Status"), side), r++, 0, 1, 3);
    Label2841h = NamedLabel(side, "Label2841h", "");
    g->addWidget(Label2841h, r++, 0, 1, 3);

    Text34SoftwareVersion = NamedBox(side, "Text34SoftwareVersion");
    Text34SerialNumber = NamedBox(side, "Text34SerialNumber");
    Text34PartNumber = NamedBox(side, "Text34PartNumber");
    Text34DateTimeStamp = NamedBox(side, "Text34DateTimeStamp");
    for (QLineEdit* e : {Text34SoftwareVersion, Text34SerialNumber, Text34PartNumber, Text34DateTimeStamp})
        g->addWidget(e, r++, 0, 1, 3);
    Label34_AbsMtLost_Rehome = NamedLabel(side, "Label34_AbsMtLost_Rehome", "Multiturn Info Preserved");
    g->addWidget(Label34_AbsMtLost_Rehome, r++, 0, 1, 3);

    grid->rowRead = [this](const GridRow& row, double value) { decodeRow(row, value); };
}

void Form34::turn()
{
    if (!crc.built()) crc.BuildCrc8Table();
    if (isVisible()) RefreshMultiturnRegistersWindow();
}

void Form34::readIdentityTexts()
{
    if (SoftwareTextsPass == 0) {
        Link& link = app().link;
        Text34SerialNumber->setText(link.SdoReadString(0x5002, 1, false));
        Text34PartNumber->setText(link.SdoReadString(0x5003, 1, false));
        Text34SoftwareVersion->setText(app().st.glbVersion);
        const QDateTime now(QDate::currentDate(), QTime(0, 0).addMSecs(static_cast<int>(app().clock.Timer() * 1000.0)));
        Text34DateTimeStamp->setText(vb::FormatDate(now, QStringLiteral("d-mmm h:mm")));
    }
    if (++SoftwareTextsPass > 10) SoftwareTextsPass = 0;
}

void Form34::RefreshMultiturnRegistersWindow()
{
    if (!crc.built()) crc.BuildCrc8Table();
    if (!isVisible()) return;
    pass = PassValues{};
    readIdentityTexts();
    grid->pass();
}

void Form34::commandClick(const char* code)
{
    // Left for the next pass to write; a row that is not writable takes no command.
    grid->requestWrite(kRowCommand, QString::fromLatin1(code));
}

void Form34::decodeRow(const GridRow& row, double value)
{
    const int k = row.k;
    const bool readOk = app().link.SdoReadOk;
    const auto byte = [&] { return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF); };
    switch (k) {
    case 0: case 1: case 2:
        crc.PvlCrcBytes[k] = byte();
        break;
    case 3:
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
    case 6: CheckCrcBlock(*this, k, value, 6); break;
    case 7: case 8: case 9: case 10:
        crc.PvlCrcBytes[k - 7] = byte();
        // The counter takes only bytes the drive gave in this pass, whatever the cells show.
        if (readOk) pass.counter[k - 7] = byte();
        break;
    case 11:
        crc.PvlCrcBytes[4] = byte();
        ShowMultiturnCounter(*this);
        break;
    case 12: CheckCrcBlock(*this, k, value, 5); break;
    case 13: pass.SyncBits = value; break;
    case 15: DecodeChipRelease0F(*this, value); break;
    case 16: DecodeStatus10(*this, value); break;
    case 19: case 21: case 30: ColourErrorCount(*this, k, value); break;
    case 26: pass.Mps160 = value; break;
    case 27: NormaliseSync5511(*this, value); break;
    case 28: DecodePvlStatus5512(*this, value); break;
    case 35: DecodeStatusByte2841(*this, value); break;
    case 36: DecodeSyncState551A(*this, value); break;
    case 37: DecodeStatus12(*this, value); break;
    case 39: DecodeModelText(*this, value); break;
    case 40: CompareSpiWithMps160(*this, value); break;
    default: break;
    }
}
