/*
 * Shows a drive's encoder, step clock, capture, trip, temperature, voltage and charger objects as
 * rows in three columns. One table describes the rows and a second sorts them into headed groups;
 * the constructor turns both into positions, hands the rows to an IndexGrid and places headings,
 * boxes and help buttons around them. Each showing of the window fits headings and width to the
 * current unit type. A refresh starts a grid pass, and the grid hands readings back through
 * rowRead to convert, which rewrites descriptions as volts, seconds or charger states. Some
 * figures combine several rows, through ChargerStats between readings and supercapMax_ within a
 * pass, so the order in which rows are read matters.
 */
#include "windows/hardware/form13.h"

#include <algorithm>
#include <QEvent>
#include <QFont>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "app/controls.h"
#include "app/decode.h"
#include "app/layoutkit.h"
#include "app/twips.h"
#include "app/unitfamily.h"
#include "app/vantor.h"
#include "link/format.h"
#include "link/textconv.h"
#include "windows/hardware/form13_help.h"

namespace {

// Unit types of the "all other" column of the layout: not a ZRK nor a WPL unit.
constexpr UnitSet kOthers = kUnitUnknown | kUnitTorvex | kUnitHybrid | kUnitOther;
constexpr UnitSet kZrk = kUnitZrk;

// Fills one table entry; a row without a unit set is shown on all units. Only pointers to the
// texts are stored, so pass string literals or other text that lives as long as the table.
GridRowDef Row(const char* address, const char* type, const char* caption, const char* cellTag,
               const char* toolTip = nullptr, UnitSet shownOn = kAllUnits)
{
    GridRowDef d{address, type, caption, cellTag};
    d.text = "Text1";
    d.toolTip = toolTip;
    d.shownOn = shownOn;
    return d;
}

// The position in this array is the row number that kGroups, kRowPulseCharge and the grid's label
// arrays use. Inserting or removing an entry in the middle renumbers all later rows, so those
// references have to change with it. Screen order comes from kGroups, not from here: row 7 is the
// first row under the first heading.
const GridRowDef kForm13Rows[] = {
    /* 0 */ Row("Idx2033h.1", "U1", "h Control  x,x,x,EncVsPos;  ...x,Sel_EdgeToEdge,To,Sel_Edge, En", "RWR",
                "Capture In Control"),
    /* 1 */ Row("Idx2031h.0", "U1", "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x", "RWR"),
    /* 2 */ Row("Idx2032h.1", "U1", "h  InvDir, InvStep, x, SquareOut;   EnStepDirOt, x, ClkType[1,0]", "RWR",
                "ClkType 0=Step&Dir, 1=Quadature, 2=StepUp&StepDn", kOthers),
    /* 3 */ Row("Idx2032h.2", "U1", "d Step Clock Step Width", "RWR",
                "0,1,2=200ns, 3=250ns, 4=300ns, ...., 255=12850ns", kOthers),
    /* 4 */ Row("Idx2033h.2", "U1", "h Flag        x,x,x,x; x,x,x, Position Captured", "RWR",
                "Write 0's to clear specific flags"),
    /* 5 */ Row("Idx2033h.3", "U1", "d Capture In Filter Time", "RWR",
                "0=50ns, 1=150, 2=200, 3=300, 4=500, 5=900ns,  6=1.7us, 7=3.3, 8=6.5, 9=12.9us"),
    /* 6 */ Row("Idx2033h.4", "S4", "d CaptureIn Position Intern Units", "ROR", "Capture In Position User Units"),
    /* 7 */ Row("Idx2030h.0", "S1", "d  (-128 to -1)==>counter clockwise, (0 to 127)==>clockwise", "RWR"),
    /* 8 */ Row("Idx2039h.0", "U1", "d Encoder_In Filter", "RWR", nullptr, kOthers),
    /* 9 */ Row("Idx2033h.0", "U1", "d", "ROR"),
    /* 10 */ Row("Idx2010h.0", "U1", "d", "ROR"),
    /* 11 */ Row("Idx2010h.1", "U2", "d Reading", "ROR"),
    /* 12 */ Row("Idx2010h.2", "U1", "h Config", "RWR", "0=5Vin; 2=20mAin; 8=10Vin"),
    /* 13 */ Row("Idx2010h.3", "U1", "d Filtering", "RWR", "Filtering Value 0 to 31 tbd; 0=no filtering"),
    /* 14 */ Row("Idx2018h.0", "U1", "d", "ROR"),
    /* 15 */ Row("Idx2018h.1", "S1", "d DegC Reading", "ROR"),
    /* 16 */ Row("Idx2018h.2", "S1", "d DegC Hot Warning Limit", "RWR", "-50 to 85 C"),
    /* 17 */ Row("Idx2018h.3", "S1", "d DegC Hot Error Limit", "RWR", "-50 to 85 C"),
    /* 18 */ Row("Idx2401h.0", "U1", "d Variable 8bit Unsigned", "RWR", "unsigned 8 bit user variable, NVM storable"),
    /* 19 */ Row("Idx2036h.0", "U2", "d Current Reduction Delay Time (ms)", "RWR", "Current reduction delay time in ms"),
    /* 20 */ Row("Idx2037h.0", "U2", "d BridgeOn to Encoder Settle Time (ms)", "RWR",
                 "For Encoder Auto Sync, done at timeout. time in ms"),
    /* 21 */ Row("Idx2504h.0", "U1", "h  x,x,x,x;                     x,x,Mirvo, ReStore_Inhibit", "RWR",
                 "Velmar Control Options for Compatibility"),
    /* 22 */ Row("Idx2038h.1", "U2", "h Control  En,x,x,x, Repeat<11..0>", "RWR", "Trip Out Control"),
    /* 23 */ Row("Idx2038h.2", "S4", "d TripOut 1st Position User Units", "RWR", "1st of a series of trip points"),
    /* 24 */ Row("Idx2038h.3", "S4", "d TripOut Modulo User Units", "RWR", "Multiple Trip Point Spacing"),
    /* 25 */ Row("Idx5160h.0", "U1", "d Mps160 Spi D7..0", "ROR", nullptr, kZrk | kOthers),
    /* 26 */ Row("Idx2038h.4", "U1", "d TripOut Width", "RWR", "0=83.33ns, ...255=21.33us", kZrkOrWpl),
    /* 27 */ Row("Idx2019h.0", "U1", "d", "ROR", nullptr, kZrkOrWpl),
    /* 28 */ Row("Idx2019h.1", "S1", "d DegC Reading", "ROR", nullptr, kZrkOrWpl),
    /* 29 */ Row("Idx2019h.2", "S1", "d DegC Hot Warning Limit", "RWR", "-50 to 85 C", kZrkOrWpl),
    /* 30 */ Row("Idx2019h.3", "S1", "d DegC Hot Error Limit", "RWR", "-50 to 85 C", kZrkOrWpl),
    /* 31 */ Row("Idx2014h.0", "U1", "d", "ROR", nullptr, kZrk),
    /* 32 */ Row("Idx2014h.1", "U2", "d AuxPwr Read =", "ROR", nullptr, kZrk),
    /* 33 */ Row("Idx2014h.2", "U2", "d AuxPwr Low Warning Limit =", "RWR", "0.0 to 28.0 Vdc", kZrk),
    /* 34 */ Row("Idx2014h.3", "U2", "d AuxPwr High Warning Limit =", "RWR", "0.0 to 28.0 Vdc", kZrk),
    /* 35 */ Row("Idx2015h.0", "U1", "d", "ROR", nullptr, kZrkOrWpl),
    /* 36 */ Row("Idx2015h.1", "U2", "d Vin Read =", "ROR", nullptr, kZrkOrWpl),
    /* 37 */ Row("Idx2015h.2", "U2", "d Vin Low Warning Limit =", "RWR", "0.0 to 80.0 Vdc", kZrkOrWpl),
    /* 38 */ Row("Idx2015h.3", "U2", "d Vin High Warning Limit =", "RWR", "0.0 to 80.0 Vdc", kZrkOrWpl),
    /* 39 */ Row("Idx2402h.1", "U4", "d Variable 32bit Unsigned", "RWR"),
    /* 40 */ Row("Idx2402h.2", "U4", "d Variable 32bit Unsigned", "RWR"),
    /* 41 */ Row("Idx2402h.3", "S4", "d Variable 32bit Signed", "RWR", "signed 32 bit user variable, NVM storable",
                 kZrkOrWpl),
    /* 42 */ Row("Idx2402h.4", "S4", "d Variable 32bit Signed", "RWR", "signed 32 bit user variable, NVM storable",
                 kZrkOrWpl),
    /* 43 */ Row("Idx2016h.1", "U2", "d Vbattery Read =", "ROR", nullptr, kZrk),
    /* 44 */ Row("Idx2016h.2", "U2", "d Vbattery Low Warning Limit =", "RWR", "0.0 to 6.5 Vdc", kZrk),
    /* 45 */ Row("Idx2016h.3", "U2", "d Vbattery High Warning Limit =", "RWR", "0.0 to 6.5 Vdc", kZrk),
    /* 46 */ Row("Idx5519h.1", "S1", "h = ", "RWR"),
    /* 47 */ Row("Idx5519h.2", "U2", "d ChargeMax mv =", "RWR"),
    /* 48 */ Row("Idx5519h.3", "U2", "d ChargeMin mv =", "RWR"),
    /* 49 */ Row("Idx5519h.4", "U4", "d ChargeOn Time =", "RWR"),
    /* 50 */ Row("Idx5519h.5", "U4", "d ChargeOff Time =", "RWR"),
    /* 51 */ Row("Idx2017h.0", "U2", "d VscHoldup Read =", "ROR"),
    /* 52 */ Row("Idx5519h.6", "U4", "d PulseCharge Time =", "RWR", "0.83 days per minutes of charge"),
    /* 53 */ Row("Idx5519h.7", "U2", "d SupercapMax mV", "RWR"),
    /* 54 */ Row("Idx5519h.8", "U2", "d SupercapMin mV", "RWR"),
    /* 55 */ Row("Idx5519h.9", "U2", "h Software Flow Bits", "RWR"),
    /* 56 */ Row("Idx5519h.A", "U2", "d VscStepDelta mV", "RWR"),
    /* 57 */ Row("Idx5519h.B", "U2", "d MaxMinusMin mV", "RWR"),
    /* 58 */ Row("Idx5519h.C", "U2", "h Charging Modifications", "RWR"),
    /* 59 */ Row("Idx5519h.D", "U4", "d On Clock ms", "RWR"),
    /* 60 */ Row("Idx5519h.E", "U4", "d Off Clock ms", "RWR"),
    /* 61 */ Row("Idx5010h.0", "U1", "d TestMode", "RWR"),
};
// This row's converted text contains a line break, so the layout gives it two row heights.
constexpr int kRowPulseCharge = 52;

// The groups on screen: a heading and its rows, in three columns.
constexpr int kColumnLeft[3] = {0, 5160, 10200};
// In twips, 1440 to the inch, like the other layout constants: 5040 is 3.5 inches. The middle and
// right columns start exactly this far apart, so a wider control in the middle one relies on the
// shift at the end of the constructor.
constexpr int kColumnWidth = 5040;
constexpr int kTopMargin = 120, kGroupGap = 120, kRowTwips = IndexGrid::kRowTwips;
// The row lists only refer to their numbers. These live as long as the program because kGroups is
// a braced constant at namespace scope; a Group copied out of a temporary would be left with a
// dangling list.
struct Group {
    int column;
    const char* heading;
    std::initializer_list<int> rows;
    int extraSlots = 0; // room under the rows for boxes and buttons
};
// Every row of kForm13Rows stands in exactly one group here. A row left out would keep the default
// position from its definition, and a row named twice would end up at the later place. Groups of a
// column stack in the order given.
const Group kGroups[] = {
    {0, "ENCODER, AUTO_SYNC, BRIDGE... (Unit Configuration)", {7, 1, 20, 19, 8}},
    {0, "STEP AND DIRECTION CLOCKS", {2, 3}},
    {0, "CAPTURE IN", {9, 0, 4, 5, 6}},
    {0, "TRIP OUT", {22, 23, 24, 26}},
    {0, "ENCODER TEST RELATED", {25}},
    {0, "UNIT TEST RELATED", {61}},
    {1, "ANALOG IN", {10, 11, 12, 13}},
    {1, "TEMPERATURE (BOARD)", {14, 15, 16, 17}},
    {1, "TEMPERATURE (BRIDGE)", {27, 28, 29, 30}},
    {1, "USER VARIABLES", {18, 39, 40}},
    {1, "KVT/CUSTOMER OPTIONS", {21}},
    {1, "ABS ENCODER TEST RELATED", {53, 54, 55, 56, 57, 58}, 3},
    {2, "VOLTAGE (AUX POWER)", {31, 32, 33, 34}},
    {2, "VOLTAGE (VIN MAIN POWER)", {35, 36, 37, 38}},
    {2, "VOLTAGE (BATTERY IN)", {43, 44, 45}},
    {2, "USER VARIABLES", {41, 42}},
    {2, "ABS ENCODER HOLDUP", {51, 46, 47, 48, 49, 50, kRowPulseCharge, 59, 60}, 1},
};
// Indexes into kGroups, so both must keep the same order and length. kGroupCount sizes the
// position arrays and bounds the loops of the constructor.
enum GroupNo { gEncoder, gStepDir, gCapture, gTripOut, gEncoderTest, gUnitTest, gAnalog, gTempBoard, gTempBridge,
               gUserVars, gOptions, gAbsTest, gAux, gVin, gBattery, gZrkUserVars, gHoldup, kGroupCount };

// Charger states of 5519h.1.
const ValueText kChargerStates[] = {
    {0, "Not Charging"},
    {1, "Charging"},
    {2, "Not Charging"},
    {5, "Charging, OverMaxLimit"},
    {6, "Not Charging, OverMaxLimit"},
    {9, "Charging, Min Duty Cycle"},
    {13, "Charging, Min Duty Cycle, OverMaxLimit"},
    {16, "Not Charging, Start Up Wait"},
    {33, "Charging, Refresh"},
    {37, "Charging, Refresh, OverMaxLimit"},
    {66, "Not Charging, MaxLine was Reached"},
};

// Supercapacitor charge current the energy estimate assumes, A.
constexpr double kChargeCurrentA = 0.005;

// The picture fixes the decimals: 12.5 with "##0.0" gives "12.5 Vdc".
QString Vdc(double volts, const char* picture) { return vb::Format(volts, QString::fromLatin1(picture)) + QStringLiteral(" Vdc"); }

// The largest readings of the rows whose labels show them converted: unsigned 16- and 32-bit
// counts.
constexpr double kMaxU2 = 65535, kMaxU4 = 4294967295.0;

} // namespace

// Stands outside the unnamed namespace, so other files can use the same state table; 5 gives
// "Charging, OverMaxLimit".
QString ChargerStateText(uint32_t value) { return ValueTextOf(value, kChargerStates); }

// The form keeps a reference to the charger statistics, not a copy, so they must outlive it. The
// steps below depend on their order: row positions before the grid, all controls before the
// columns are widened, and the final width before the canvas is sized.
Form13::Form13(Vantor& app, ChargerStats& stats)
    : VForm(app, 13, QStringLiteral("Step, Direction, Capture In, and Trip Out")), stats_(stats)
{
    // Three columns of long descriptions: a smaller font than the other windows'.
    QFont small = font();
    // Qt reports -1 as the point size of a font set in pixels; such a font stays as it is.
    // Otherwise 8 points become 6.5, and 7 points stop at the floor of 6. The font is set before
    // any control exists, so the size measurements below already use it.
    if (small.pointSizeF() > 0) small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1.5));
    setFont(small);

    // Rows take their places from the groups they stand in.
    std::vector<GridRowDef> rows(std::begin(kForm13Rows), std::end(kForm13Rows));
    std::array<int, kGroupCount> headingTop{};
    std::array<int, 3> columnTop = {kTopMargin, kTopMargin, kTopMargin};
    std::array<int, kGroupCount> groupEnd{};
    // Walks the groups with one running y per column. The first group of the left column has its
    // heading at 120 and its five rows from 120 + kRowTwips on; it ends at 120 + 6 * kRowTwips,
    // and the next heading follows kGroupGap lower. groupEnd is taken before the extra slots are
    // added, so it marks where the boxes and buttons below the rows begin.
    for (int g = 0; g < kGroupCount; ++g) {
        const Group& gr = kGroups[g];
        int& y = columnTop[gr.column];
        headingTop[g] = y;
        y += kRowTwips;
        for (int k : gr.rows) {
            rows[k].top = y;
            rows[k].left = kColumnLeft[gr.column];
            y += kRowTwips * (k == kRowPulseCharge ? 2 : 1);
        }
        groupEnd[g] = y;
        y += kRowTwips * gr.extraSlots + kGroupGap;
    }

    auto* canvas = new QWidget(this);
    GridOptions o;
    o.subIndex = SubIndexForm::TwoHex;
    o.colourStep = true;
    o.visibleRowsOnly = true;
    o.placeByTwips = true;
    o.cellLeft = 1020;
    o.captionLeft = 2280;
    // The positions have to be in rows by now, as the grid places its controls from them.
    grid = new IndexGrid(app, rows, o, canvas);
    // Connects the grid's readings to the unit conversion; the lambda captures this, so the grid
    // must not report readings after the form is gone.
    grid->rowRead = [this](const GridRow& row, double v) { convert(row, v); };
    grid->LabelOfIdx[kRowAutoSync]->setToolTip(QStringLiteral("EncAutoSyncOpt 00=none"));
    // Descriptions are as wide as the widest converted reading they can show; a converted reading
    // replaces the old one in place.
    for (int k = 0; k < grid->rowCount(); ++k) {
        QLabel* cap = grid->LabelOfIdx[k];
        const int lines = k == kRowPulseCharge ? 2 : 1;
        cap->resize(Pixels(kColumnWidth - o.captionLeft), Pixels(kRowTwips * lines));
        cap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Measured now, while the labels still hold their plain descriptions: widestCaptions
        // starts from the label's current text.
        layoutkit::FitTexts(cap, widestCaptions(k));
    }

    for (int g = 0; g < kGroupCount; ++g) {
        auto* h = new QLabel(QString::fromLatin1(kGroups[g].heading), canvas);
        h->move(Pixels(kColumnLeft[kGroups[g].column]), Pixels(headingTop[g]));
        h->adjustSize();
        headings.push_back(h);
    }
    // Further names for headings already created above, not new labels. Form_Activate uses several
    // of them to show or hide headings by unit type.
    Label1[0] = headings[gEncoder];
    Label1[1] = headings[gStepDir];
    Label5 = headings[gEncoderTest];
    Label6 = headings[gTempBridge];
    Label7 = headings[gAux];
    Label8 = headings[gVin];
    Label9_BatteryIn = headings[gBattery];
    Label9ZrkUserVariables = headings[gZrkUserVars];

    // Supercapacitor delta and the charging buttons under the charger rows, the duty cycle under
    // the holdup rows.
    const int absLeft = kColumnLeft[1];
    auto* deltaLabel = new QLabel(QStringLiteral("Max-Min mV"), canvas);
    deltaLabel->adjustSize();
    Text13_SupercapDeltaV = new QLineEdit(QStringLiteral("Text1"), canvas);
    Text13_SupercapDeltaV->setGeometry(Pixels(absLeft + o.cellLeft), Pixels(groupEnd[gAbsTest]),
                                       Pixels(o.captionLeft - o.cellLeft) - 2, Pixels(kRowTwips));
    layoutkit::Pair(deltaLabel, Text13_SupercapDeltaV);
    Cmd13_ChargingOptions = new QPushButton(QStringLiteral("Refresh, MinOn100, Modulate"), canvas);
    // One row and 60 twips below the delta box; together with that box the buttons use the three
    // extra slots of this group.
    Cmd13_ChargingOptions->move(Pixels(absLeft), Pixels(groupEnd[gAbsTest] + kRowTwips + 60));
    Cmd13_ChargingOptions->adjustSize();
    Cmd13_ClearSupercapMinMax = new QPushButton(QStringLiteral("Clear Min Max"), canvas);
    Cmd13_ClearSupercapMinMax->move(Pixels(absLeft + 2880), Pixels(groupEnd[gAbsTest] + kRowTwips + 60));
    Cmd13_ClearSupercapMinMax->adjustSize();
    Text13_DutyCycle = new QLineEdit(QStringLiteral("Text1"), canvas);
    Text13_DutyCycle->setGeometry(Pixels(kColumnLeft[2] + o.cellLeft), Pixels(groupEnd[gHoldup]),
                                  Pixels(kColumnWidth - o.cellLeft - 120), Pixels(kRowTwips));
    // A duty cannot exceed 1, so the widest text is "100.00%,  Min=100.000%".
    layoutkit::FitValues(Text13_DutyCycle, {vb::Format(1, QStringLiteral("##0.00%")) + QStringLiteral(",  Min=") +
                                                vb::Format(1, QStringLiteral("##0.000%"))});
    connect(Cmd13_ChargingOptions, &QPushButton::clicked, this, [this] { Cmd13_ChargingOptions_Click(); });
    connect(Cmd13_ClearSupercapMinMax, &QPushButton::clicked, this, [this] { Cmd13_ClearSupercapMinMax_Click(); });

    // Help buttons right after the headings of the groups they explain.
    std::array<int, kGroupCount> helpRight{};
    // The next free x behind each heading. With a heading whose right edge is at pixel 99, the
    // first button goes to 105; if that button is 20 pixels wide, the next one goes to 127.
    for (int g = 0; g < kGroupCount; ++g) helpRight[g] = headings[g]->geometry().right() + 6;
    std::array<QWidget*, kGroupCount> helpAfter{};
    for (int g = 0; g < kGroupCount; ++g) helpAfter[g] = headings[g];
    // Appends a button to a heading's line and advances that group's free x, so the order of the
    // calls below is the order on screen from left to right. The button needs its final width
    // before it comes here.
    auto place = [&](int g, QPushButton* b) {
        // one row high: the heading's first row follows right below
        b->setFixedHeight(Pixels(kRowTwips));
        b->move(helpRight[g], Pixels(headingTop[g]));
        helpRight[g] += b->width() + 2;
        // beside the heading, or beside the heading's previous button
        layoutkit::Pair(b, helpAfter[g], layoutkit::Side::Right, false);
        helpAfter[g] = b;
        return b;
    };
    // The click handler keeps only the topic's address, so the topic must live as long as the
    // button.
    auto help = [&](int g, const HelpTopic* topic) {
        auto* b = new QPushButton(QStringLiteral("?"), canvas);
        NarrowToText(b);
        connect(b, &QPushButton::clicked, this, [this, topic] { ShowHelpTopic(this->app(), *topic); });
        return place(g, b);
    };
    // Looks up form 17 when clicked, not while this form is being built.
    auto diagram = [&](int g) {
        auto* b = new QPushButton(QStringLiteral("?"), canvas);
        NarrowToText(b);
        connect(b, &QPushButton::clicked, this, [this] { this->app().forms.get(17).show(); });
        return place(g, b);
    };
    const Form13Help& t = Form13HelpTopics();
    Cmd1Help1 = help(gEncoder, &t.autoSync);
    Cmd1Help2 = diagram(gEncoder);
    Cmd1Help3 = diagram(gEncoder);
    Cmd1Help13 = help(gEncoder, &t.encoderFilter);
    Cmd1Help4 = help(gStepDir, &t.stepDirection);
    Cmd1Help5 = help(gStepDir, &t.stepWidth);
    Cmd1Help6 = help(gCapture, &t.captureIn);
    Cmd1Help8 = help(gTripOut, &t.tripOut);
    Cmd1Help9 = help(gTripOut, &t.stepWidth);
    Cmd1Help10 = help(gTripOut, &t.pinDirection);
    Cmd1Help11 = help(gAnalog, &t.analogIn);
    Cmd1Help7 = help(gOptions, &t.optionWord);
    Cmd13Help4 = help(gAbsTest, &t.chargerNotes);
    Cmd1Help12[0] = help(gAux, &t.supplyLimits);
    Cmd1Help12[1] = help(gVin, &t.supplyLimits);
    Cmd13Help1 = help(gBattery, &t.batteryLimits);
    Cmd13Help2 = help(gBattery, &t.batteryReading);
    Cmd13Help3 = help(gHoldup, &t.chargerStates);
    CmdHelpLed1 = new QPushButton(QStringLiteral("? Led Definitions"), canvas);
    CmdHelpLed1->resize(CaptionWidth(CmdHelpLed1), CmdHelpLed1->sizeHint().height());
    place(gHoldup, CmdHelpLed1);
    // The unit type is read at each click, because it can differ from the one at construction.
    connect(CmdHelpLed1, &QPushButton::clicked, this, [this] {
        const Form13Help& h = Form13HelpTopics();
        ShowHelpTopic(this->app(), IsZrkFamily(this->app().st.glbUnitType) ? h.ledsZrk : h.ledsOther);
    });

    // Takes the first row of each group, so no group may have an empty row list.
    for (int g = 0; g < kGroupCount; ++g) layoutkit::Pair(headings[g], grid->LabelIdx[*kGroups[g].rows.begin()],
                                                        layoutkit::Side::Above, false);

    // Each column as wide as its widest control needs: the columns right of it move over.
    const QList<QWidget*> controls = canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int shift = 0;
    // A control belongs to a column by its x position alone. If the widest control of the left
    // column needs 20 pixels more than the start of the middle one, everything from that start on
    // moves right by 20. shift then carries the 20 into the next round, so the middle column is
    // found at its new place and the right one is tested against its own.
    for (int c = 1; c < 3; ++c) {
        const int left = Pixels(kColumnLeft[c]) + shift;
        int need = 0;
        for (const QWidget* w : controls)
            if (w->x() >= Pixels(kColumnLeft[c - 1]) + shift && w->x() < left) need = std::max(need, w->geometry().right() + 9);
        const int more = std::max(0, need - left);
        for (QWidget* w : controls)
            if (w->x() >= left) w->move(w->x() + more, w->y());
        shift += more;
    }
    rightColumn_ = Pixels(kColumnLeft[2]) + shift;
    int right = 0;
    for (const QWidget* w : controls) right = std::max(right, w->geometry().right());
    // Nominal width plus the accumulated shift, or more if a control in the right column reaches
    // further.
    wideWidth_ = std::max(rightColumn_ + Pixels(kWideTwips - kColumnLeft[2]), right + 9);
    narrowWidth_ = rightColumn_ + Pixels(kNarrowTwips - kColumnLeft[2]);

    int bottom = 0;
    for (int y : columnTop) bottom = std::max(bottom, y);
    // columnTop now holds the lower end of each column, so the tallest one decides the height.
    canvas->setMinimumSize(wideWidth_, Pixels(bottom + kRowTwips));
    canvas->resize(canvas->minimumSize());
    // The narrow window shows the right column by scrolling.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Form13_Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the canvas. It is not told to resize its widget, so the
    // canvas keeps the size set above whatever the window's size.
    scroll->setWidget(canvas);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    resize(wideWidth_, canvas->height());
}

// --- activation: layout by unit type -------------------------------------------------------------

void Form13::showEvent(QShowEvent* e)
{
    // Runs on every show, before the base class handles the event, so a unit type changed while
    // the window was hidden is already reflected in the layout.
    Form_Activate();
    VForm::showEvent(e);
}


// Headings and help buttons are switched here by hand, while the grid handles its own rows. A
// change to a row's unit set in kForm13Rows may therefore need a matching change here: rows 2 and
// 3 are for kOthers, and their heading and help buttons are hidden for the ZRK and WPL families.
void Form13::Form_Activate()
{
    const QString unit = app().st.glbUnitType;
    const bool family = IsZrkOrWplFamily(unit);
    const bool hybridOrTorvex = IsHybridOrTorvex(unit);
    const bool wpl = IsWplUnit(unit);
    grid->layoutByUnit(unit);

    for (QWidget* w : {static_cast<QWidget*>(Label1[1]), static_cast<QWidget*>(Cmd1Help4),
                       static_cast<QWidget*>(Cmd1Help5), static_cast<QWidget*>(Cmd1Help13)})
        w->setVisible(!family);
    for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label8),
                       static_cast<QWidget*>(Label9ZrkUserVariables), static_cast<QWidget*>(Cmd1Help12[1]),
                       static_cast<QWidget*>(CmdHelpLed1)})
        w->setVisible(!hybridOrTorvex);
    for (QWidget* w : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(Cmd1Help12[0]),
                       static_cast<QWidget*>(Label9_BatteryIn)})
        w->setVisible(!wpl && !hybridOrTorvex);
    Label5->setVisible(!wpl);

    grid->LabelOfIdx[kRowAutoSync]->setText(family ? QStringLiteral("h  xxEncAutoSyncOpt;  EncEn, x, x, x")
                                                   : QStringLiteral("h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x"));
    // An empty unit type gets the wide window; only a known unit outside both families gets the
    // narrow one.
    const bool narrow = !unit.isEmpty() && !family;
    const int bar = narrow ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // The narrow window needs a horizontal scroll bar. Its height is added so that it does not
    // cover the lowest part of the canvas and bring up a vertical bar as well. The canvas is
    // reached as the parent of the first row's label.
    resize(narrow ? narrowWidth_ : wideWidth_, grid->LabelIdx[0]->parentWidget()->height() + bar);
}

// Lists the texts a row's description may hold, built with the formats convert uses and the
// largest raw value of the row's type. The two functions have to change together: a conversion
// missing here gets a label measured for the plain description only.
QStringList Form13::widestCaptions(int k) const
{
    const QString caption = grid->LabelOfIdx[k]->text();
    const GridRow r = grid->row(k);
    auto with = [&](const QString& text) { return QStringList{caption, CaptionWithText(caption, text)}; };
    // Sub-index 0 of 2014h to 2016h is no voltage, so those descriptions stay plain. 2017h is the
    // reverse: its reading is at sub-index 0.
    const bool reading = r.sub != 0;
    switch (r.index) {
    case 0x2014:
    // 65535 counts of 0.1 V give "6553.5 Vdc", far above the limits in the tool tips, but no
    // 16-bit reading can be wider.
    case 0x2015: return reading ? with(Vdc(kMaxU2 / 10, "##0.0")) : QStringList{caption};
    case 0x2016: return reading ? with(Vdc(kMaxU2 / 1000, "##0.000")) : QStringList{caption};
    case 0x2017: return reading ? QStringList{caption} : with(Vdc(kMaxU2 / 1000, "##0.000"));
    case 0x5519: break;
    default: return {caption};
    }
    switch (r.sub) {
    case 1: {
        QStringList out{caption};
        // All state texts are offered, because which one is widest depends on the font.
        for (const ValueText& t : kChargerStates) out << CaptionWithText(caption, QString::fromLatin1(t.text));
        return out;
    }
    case 2:
    case 3: return with(Vdc(kMaxU2 / 1000, "##0.000"));
    case 4:
    case 5: return with(vb::Format(kMaxU4 / 1000, QStringLiteral("#,##0.000")) + QStringLiteral(" Sec"));
    case 6: // minutes of charge, then a duty up to 100 % and the energy at the largest holdup voltage
        // Must keep the same parts and line break as pulseChargeText. At the limits the first line
        // reads "71,582.8 Min," and the energy 1407353.4 Ws.
        return with(vb::Format(kMaxU4 / 1000 / 60, QStringLiteral("#,##0.0")) + QStringLiteral(" Min,\r\n ") +
                    vb::Format(1, QStringLiteral("##0.00%")) + QStringLiteral(", ") +
                    vb::Format(kMaxU2 / 1000 * kChargeCurrentA * (kMaxU4 / 1000), QStringLiteral("##0.0")) +
                    QStringLiteral("Ws  xxx"));
    default: return {caption};
    }
}

// --- buttons -------------------------------------------------------------------------------------

void Form13::Cmd13_ChargingOptions_Click()
{
    // Decides by the text now in the cell. "0000" is switched to "FFFF"; anything else, such as
    // "00FF" or a cell not yet read, is first set to "0000", so a second press may be needed to
    // set all bits.
    QLineEdit* cell = grid->TextOfIndex[kRowChargingOptions];
    grid->requestWrite(kRowChargingOptions, cell->text() == QStringLiteral("0000") ? QStringLiteral("FFFF")
                                                                                   : QStringLiteral("0000"));
}

void Form13::Cmd13_ClearSupercapMinMax_Click()
{
    // The drive's records restart: the maximum from 0 mV, the minimum from 6606 mV.
    grid->requestWrite(kRowSupercapMax, QStringLiteral("0"));
    grid->requestWrite(kRowSupercapMin, QStringLiteral("6606"));
}

// --- refresh ---------------------------------------------------------------------------------------

void Form13::RefreshStepDirWindow()
{
    // A hidden window causes no reads. The maximum is cleared before each pass so that the delta
    // is not worked out from the maximum of an earlier one.
    if (!isVisible()) return;
    supercapMax_ = 0;
    grid->pass();
}

// Called with the raw value of one row. Rows without a case keep their description. The object
// index is tested first, as the same sub-index means different things in different objects.
void Form13::convert(const GridRow& row, double v)
{
    QLabel* cap = grid->LabelOfIdx[row.k];
    auto label = [cap](const QString& text) { cap->setText(CaptionWithText(cap->text(), text)); };
    switch (row.index) {
    case 0x2014:
    case 0x2015:
        if (row.sub != 0) label(Vdc(v / 10, "##0.0")); // the objects count 0.1 V
        return;
    case 0x2016:
        if (row.sub != 0) label(Vdc(v / 1000, "##0.000"));
        return;
    case 0x2017:
        if (row.sub != 0) return;
        // Kept for the energy estimate in pulseChargeText, which uses the latest holdup voltage
        // known when the pulse charge row arrives.
        stats_.HoldupVscMv = v;
        label(Vdc(v / 1000, "##0.000"));
        return;
    case 0x5519: break;
    default: return;
    }
    switch (row.sub) {
    // The detour through a signed 64-bit integer matters for this signed row: converting a
    // negative double straight to an unsigned type is undefined, whereas -1 becomes 4294967295
    // this way.
    case 1: label(ChargerStateText(static_cast<uint32_t>(static_cast<int64_t>(v)))); break;
    case 2:
    case 3: label(Vdc(v / 1000, "##0.000")); break;
    case 4:
    case 5: label(vb::Format(v / 1000, QStringLiteral("#,##0.000")) + QStringLiteral(" Sec")); break;
    case 6: label(pulseChargeText(v)); break;
    // Only remembered here; sub-index 8 subtracts the minimum from it. With 5200 and then 4900 the
    // box shows "0300", so the maximum has to arrive before the minimum.
    case 7: supercapMax_ = v; break;
    case 8: Text13_SupercapDeltaV->setText(vb::Format(supercapMax_ - v, QStringLiteral("0000"))); break;
    case 0x0E: offClockDuty(v); break;
    default: break;
    }
}

// Builds charge minutes, duty and energy from the accumulated charge time v in ms. With v = 120000
// and a holdup voltage of 5000 mV, it gives "2.0 Min" and 5 V * 0.005 A * 120 s = 3.0 Ws.
QString Form13::pulseChargeText(double v)
{
    const QString minutes = vb::Format(v / 1000 / 60, QStringLiteral("#,##0.0")) + QStringLiteral(" Min");
    // Gives the duty a value before the first measurement, since it is dereferenced
    // unconditionally at the end.
    if (!stats_.PulseChargeDuty) stats_.PulseChargeDuty = 0;
    // Without a holdup reading so far the voltage counts as 0, and so does the energy.
    const double energy = (stats_.HoldupVscMv.value_or(0) / 1000) * kChargeCurrentA * (v / 1000);
    // Durations on the monotonic clock: midnight and changes of the wall clock leave them alone.
    const double now = app().clock.MonotonicMs();
    // The first reading only sets the reference; a duty needs two points.
    if (!stats_.PulseChargeRefTime) {
        stats_.PulseChargeRefMs = v;
        stats_.PulseChargeRefTime = now;
    } else {
        const double dt = (now - *stats_.PulseChargeRefTime) / 1000;
        const double dv = v - *stats_.PulseChargeRefMs;
        // Charge time gained divided by time passed: 1000 ms gained in 5 s is 1000 / 5000 =
        // 20.00%. Requiring more than 4 s keeps a short gap between refreshes from making the
        // figure jump. If the gap is shorter or the count has not grown, both the reference and
        // the last duty stay, so the next attempt covers a longer span.
        if (dt > 4 && dv > 0) {
            stats_.PulseChargeDuty = dv / (dt * 1000);
            stats_.PulseChargeRefMs = v;
            stats_.PulseChargeRefTime = now;
        }
    }
    return minutes + QStringLiteral(",\r\n ") + vb::Format(*stats_.PulseChargeDuty, QStringLiteral("##0.00%")) +
           QStringLiteral(", ") + vb::Format(energy, QStringLiteral("##0.0")) + QStringLiteral("Ws  xxx");
}

// Turns the off clock into a duty, taking 10000 as the on time: v = 10000 gives 50.00%, v = 990000
// gives 1.00%. The lowest duty seen is kept in the shared statistics.
void Form13::offClockDuty(double v)
{
    if (v != 0) {
        // Duties are fractions below 1 here, so the starting value of 100 loses to the first one
        // compared.
        if (!stats_.ChargeMinDuty) stats_.ChargeMinDuty = 100;
        const double duty = 10000 / (10000 + v);
        // The minimum is lowered only while the off clock is rising above its previous reading.
        // With nothing read before, the previous value counts as 0, so the first nonzero reading
        // qualifies.
        if (v > stats_.ChargeOffClockPrev.value_or(0) && duty < *stats_.ChargeMinDuty) stats_.ChargeMinDuty = duty;
        Text13_DutyCycle->setText(vb::Format(duty, QStringLiteral("##0.00%")) + QStringLiteral(",  Min=") +
                                  vb::Format(*stats_.ChargeMinDuty, QStringLiteral("##0.000%")));
    }
    // Stored for zero as well: the box keeps its last text then, but the next nonzero reading
    // counts as a rise again.
    stats_.ChargeOffClockPrev = v;
}
