// The step, direction, capture and charger window on the simulated drive: its grid pass (hidden
// rows, hexadecimal sub-indices, conversions of the readings, abort values), the charger
// statistics on the fake clock, the layout by unit type, the charger buttons and the help texts.
#include <QKeyEvent>
#include <QPushButton>

#include "app/form16.h"
#include "app/twips.h"
#include "register_fixture.h"
#include "sim/hardware/functions.h"
#include "windows/hardware/form13.h"

namespace {

// The tests start with the window open in the ZRK_Closed_Loop layout. Cells are addressed by grid
// row, and `turn` runs the passes that exchange them with the drive.
struct StepDirWindow : RegisterWindowFixture<Form13, 13> {
    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        drive->find<sim::HardwareFunctions>()->chargeDuty = 0; // the pulse-charge time stands still
        open("ZRK_Closed_Loop");
    }
    // The user opens the window from the main window (which activates it).
    void open(const char* unit)
    {
        app->st.glbUnitType = QString::fromLatin1(unit);
        // A window that is already open is hidden first, so that the button shows it afresh and
        // the layout follows the unit type just set.
        if (w) w->hide();
        openBy("CmdCaptInTripOut");
    }
    // The tag is the row's state: RWW is a writable row with a write waiting, RWR a writable row
    // that is being read, ROR a read-only row.
    QString tag(int k) { return Tag(cell(k)); }
    sim::ObjectDictionary& od() { return drive->od(); }
};

// A row's pending write must survive the row being hidden. The value 150 is entered, the layout
// hides the row, two passes go by without any 2014h traffic, and the drive still holds 100.
// Showing the row again lets the next pass deliver 150 and return the tag to RWR.
TEST_F(StepDirWindow, HiddenRowIsNeitherReadNorWrittenEvenWithAWritePending)
{
    turn();
    enter(33, QStringLiteral("150")); // AuxPwr low limit, shown on ZRK units
    EXPECT_EQ(tag(33), QStringLiteral("RWW"));
    turnTo("Hybrid"); // the layout hides the aux-power rows
    ASSERT_TRUE(cell(33)->isHidden());
    // Drops the frames recorded so far, so that the list checked below holds just those of the two
    // passes with the row hidden.
    sdo();
    turn(2);
    const QStringList sent = sdo();
    EXPECT_FALSE(sent.join(u' ').contains(QStringLiteral("2014."))) << sent.join(u' ').toStdString();
    EXPECT_EQ(tag(33), QStringLiteral("RWW")) << "the request waits";
    EXPECT_EQ(od().get(0x2014, 2), 100u);

    turnTo("ZRK_Open_Loop");
    turn();
    EXPECT_EQ(od().get(0x2014, 2), 150u) << "served once the row is shown again";
    EXPECT_EQ(tag(33), QStringLiteral("RWR"));
}

TEST_F(StepDirWindow, SubIndicesAreHexadecimal)
{
    sdo();
    turn();
    const QStringList sent = sdo();
    // These request texts give the sub-index in decimal: R5519.10 is sub-index 0Ah and R5519.14 is
    // 0Eh. A grid that took its sub-index column for decimal would not ask for them.
    for (const char* r : {"R5519.10", "R5519.11", "R5519.12", "R5519.13", "R5519.14", "R2014.1"})
        EXPECT_TRUE(sent.contains(QString::fromLatin1(r))) << r;
    EXPECT_EQ(cell(56)->text(), QStringLiteral("25"));   // 5519h.A
    EXPECT_EQ(cell(58)->text(), QStringLiteral("0102")); // 5519h.C, hexadecimal row
    EXPECT_EQ(cell(60)->text(), QStringLiteral("30000")); // 5519h.E
}

// Each caption is built from the raw number in its cell after one pass. The leading letter is the
// display flag, d for decimal and h for hexadecimal. Supply voltages come in tenths of a volt (240
// gives 24.0), battery and holdup voltages in millivolts (3600 gives 3.600).
TEST_F(StepDirWindow, ReadingsAreConvertedIntoTheirLabels)
{
    turn();
    struct Case {
        int k;
        const char* caption;
    };
    // Row 52 combines several readings: 659.802 s / 60 gives 11.0 min, and 5.000 V x 0.005 A x
    // 659.802 s gives 16.5 Ws. Its duty is 0.00% because a single pass has nothing to compare
    // with.
    const Case cases[] = {
        {31, "d"}, // entry counts are not converted
        {35, "d"},
        {32, "d AuxPwr Read = 24.0 Vdc"},
        {33, "d AuxPwr Low Warning Limit = 10.0 Vdc"},
        {36, "d Vin Read = 48.0 Vdc"},
        {38, "d Vin High Warning Limit = 80.0 Vdc"},
        {43, "d Vbattery Read = 3.600 Vdc"},
        {45, "d Vbattery High Warning Limit = 6.500 Vdc"},
        {51, "d VscHoldup Read = 5.000 Vdc"},
        {46, "h = Charging"},
        {47, "d ChargeMax mv = 5.400 Vdc"},
        {48, "d ChargeMin mv = 5.000 Vdc"},
        {49, "d ChargeOn Time = 60.000 Sec"},
        {50, "d ChargeOff Time = 120.000 Sec"},
        {52, "d PulseCharge Time = 11.0 Min,\r\n 0.00%, 16.5Ws  xxx"}, // 5.000 V x 5 mA x 659.802 s
        {53, "d SupercapMax mV"},
        {54, "d SupercapMin mV"},
    };
    for (const Case& c : cases) EXPECT_EQ(caption(c.k), QString::fromLatin1(c.caption)) << c.k;
    EXPECT_EQ(w->Text13_SupercapDeltaV->text(), QStringLiteral("0440")); // 5420 - 4980
    // An off time of 30000 gives 10000 / (10000 + 30000) = 25%; as the first reading it is also
    // the minimum.
    EXPECT_EQ(w->Text13_DutyCycle->text(), QStringLiteral("25.00%,  Min=25.000%"));

    // A second pass replaces the readings; the display flag survives and the conversion goes on.
    od().set(0x2014, 1, 123);
    // Clicking the label switches row 32 to hexadecimal. The cell then shows 007B, and the caption
    // must still come out as 12.3, so the conversion has to read the text in the base the row
    // displays.
    ClickWidget(w->grid->LabelOfIdx[32]);
    turn();
    EXPECT_EQ(caption(32), QStringLiteral("h AuxPwr Read = 12.3 Vdc"));
    EXPECT_EQ(cell(32)->text(), QStringLiteral("007B"));
}

// The state texts go with whole values of 5519h.1: 0 and 2 share a text, while 3 has none even
// though 2 does. A value without a text must also clear the one left by the pass before, which is
// why the unknown values come last, after states that fill the caption.
TEST_F(StepDirWindow, ChargerStatesByValue)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "h = Not Charging"},
        {2, "h = Not Charging"},
        {13, "h = Charging, Min Duty Cycle, OverMaxLimit"},
        {16, "h = Not Charging, Start Up Wait"},
        {33, "h = Charging, Refresh"},
        {37, "h = Charging, Refresh, OverMaxLimit"},
        {66, "h = Not Charging, MaxLine was Reached"},
        {3, "h = "}, // no text: only the prefix
        {0xFF, "h = "},
    };
    for (const auto& [v, text] : cases) {
        od().set(0x5519, 1, v);
        turn();
        EXPECT_EQ(caption(46), QString::fromLatin1(text)) << v;
    }
}

// An aborted read puts 123456 in the cell and turns it grey, and the label is converted from that
// number like any reading: 123456 / 10 = 12345.6. When the object is back with 250, the next pass
// must restore both the value and the colour.
TEST_F(StepDirWindow, AbortedReadIsConvertedOnGrey)
{
    turn();
    EXPECT_NE(w->grid->cellColour(32), GridGrey());
    od().remove(0x2014, 1);
    turn();
    EXPECT_EQ(cell(32)->text(), QStringLiteral("123456"));
    EXPECT_EQ(w->grid->cellColour(32), GridGrey());
    EXPECT_EQ(caption(32), QStringLiteral("d AuxPwr Read = 12345.6 Vdc"));
    // Puts the object back as a two-byte read-only number, so the same row can be read again.
    od().addNumber(0x2014, 1, 2, 250, sim::Access::RO);
    turn();
    EXPECT_EQ(caption(32), QStringLiteral("d AuxPwr Read = 25.0 Vdc"));
    EXPECT_NE(w->grid->cellColour(32), GridGrey()) << "back to the window colour";
}

// The drive keeps object 2038h and would answer with 7, so "na" can come only from the program's
// own check of the version, not from a failed read. The label stays without a value.
TEST_F(StepDirWindow, UnsupportedObjectShowsNaAndKeepsItsLabel)
{
    turn();
    app->st.glbVersion = QStringLiteral("V5.44"); // before trip out (2038h)
    od().set(0x2038, 2, 7);
    turn();
    EXPECT_EQ(cell(23)->text(), QStringLiteral("na"));
    EXPECT_EQ(caption(23), QStringLiteral("d TripOut 1st Position User Units"));
}

// The difference is worked out from what the current pass read, not from what the cells showed
// earlier. With row 53 left out, its maximum counts as 0 and the box shows 0 - 4980.
TEST_F(StepDirWindow, SupercapDeltaUsesRowFiftyThreeOfTheSamePass)
{
    turn();
    EXPECT_EQ(w->Text13_SupercapDeltaV->text(), QStringLiteral("0440"));
    TypeKeys(cell(53), QStringLiteral("1")); // being edited: not read in this pass
    turn();
    EXPECT_EQ(w->Text13_SupercapDeltaV->text(), QStringLiteral("-4980")) << "the negated minimum";
    EXPECT_EQ(w->grid->cellColour(53), GridGrey());
}

// The duty is the growth of the pulse-charge time divided by the time since the reference sample.
// The reference moves on only when a new duty is worked out, so a pass that is too early, or one
// without more charge, lengthens the next interval instead of restarting it.
TEST_F(StepDirWindow, PulseChargeDutyOnTheClock)
{
    // Each step: time passing (s), the drive's total pulse-charge time (ms), the duty shown.
    struct Step {
        double seconds;
        uint32_t pulseMs;
        const char* duty;
        bool midnight = false;
    };
    // Traced: 1 ms in 5 s is 0.02%. The next pass finds no growth, so the reference stays at that
    // point, and 2 ms over 10 + 10 s is 0.01%. The last step has 10 ms in 20 s, which is 0.05%.
    const Step steps[] = {
        {0, 600000, " 0.00%"},  // the first sample only takes the reference
        {3, 600001, " 0.00%"},  // 3 s: too soon
        {2, 600001, " 0.02%"},  // 5 s after the reference, 1 ms more charge
        {10, 600001, " 0.02%"}, // no more charge: the duty stays
        {10, 600003, " 0.01%"}, // 2 ms in the 20 s since the reference
        {20, 600013, " 0.05%", true}, // across midnight: 10 ms in 20 s
    };
    for (const Step& s : steps) {
        // Moves the time of day close to midnight without letting time pass for the statistics.
        // Had the jump counted as elapsed time, the last step would show 0.00% instead of 0.05%.
        if (s.midnight) clock.set(86400 - 10);
        clock.advance(s.seconds);
        od().set(0x5519, 6, s.pulseMs);
        turn();
        // The duty stands on the caption's second line, after the pulse-charge minutes; the comma
        // added in the check below makes the whole percentage match.
        const QString line2 = caption(52).section(QStringLiteral("\r\n"), 1);
        EXPECT_TRUE(line2.startsWith(QString::fromLatin1(s.duty) + u',')) << s.seconds << ": " << line2.toStdString();
    }
    // The set time plus 20 s lies past 86400, so a reading below the set time shows that the last
    // step really crossed midnight.
    EXPECT_LT(clock.peek(), 86400.0 - 10) << "the time of day wrapped";

    // The wall clock set back by an hour: the duty is measured on the time that passed.
    clock.stepTimeOfDay(-3600);
    clock.advance(10);
    od().set(0x5519, 6, 600018);
    turn();
    EXPECT_TRUE(caption(52).contains(QStringLiteral("\r\n 0.05%,"))) << caption(52).toStdString();

    // The statistics outlive the window being hidden.
    w->hide();
    // Reopening must keep the reference sample: 600023 - 600018 = 5 ms in 5 s gives 0.10%. If the
    // statistics started over, this pass would only take a new reference and show 0.00%.
    open("ZRK_Closed_Loop");
    clock.advance(5);
    od().set(0x5519, 6, 600023);
    turn();
    EXPECT_TRUE(caption(52).contains(QStringLiteral("\r\n 0.10%,"))) << caption(52).toStdString();
}

// The duty follows 10000 / (10000 + off time), so 90000 gives 10% and 40000 gives 20%. The minimum
// is replaced only by a lower duty, and a reading of 0 changes neither number in the box.
TEST_F(StepDirWindow, OffClockDutyKeepsItsRunningMinimum)
{
    struct Step {
        uint32_t offClock;
        const char* text;
    };
    // No pass may run before the first step: the drive starts with an off time of 30000, which
    // would fill the box and hide that 0 leaves its initial text alone.
    const Step steps[] = {
        {0, "Text1"},                           // 0 leaves the box alone
        {30000, "25.00%,  Min=25.000%"},        // the first reading sets the minimum
        {10000, "50.00%,  Min=25.000%"},        // shorter off time: higher duty
        {90000, "10.00%,  Min=10.000%"},        // longer than before and lower: new minimum
        {0, "10.00%,  Min=10.000%"},            // remembered as the previous reading
        {40000, "20.00%,  Min=10.000%"},
    };
    for (const Step& s : steps) {
        od().set(0x5519, 0x0E, s.offClock);
        turn();
        EXPECT_EQ(w->Text13_DutyCycle->text(), QString::fromLatin1(s.text)) << s.offClock;
    }
}

// One window goes through all the unit types in turn, so a layout has to show again what the one
// before it hid, not just hide its own rows. ZRK units drop the step and direction rows, WPL also
// drops the aux-power ones, and the narrow units keep just four of the visited rows.
TEST_F(StepDirWindow, LayoutByUnitType)
{
    // The rows that at least one layout hides; the expected rows of each case are a subset of
    // these.
    const std::vector<int> visited = {2, 3, 8, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45};
    struct Case {
        const char* unit;
        std::vector<int> shown; // of the visited rows
        bool stepDir, bridgeTemp, auxPower, encoderTest;
        int width;
        const char* row1;
    };
    const char* const notFamily = "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x";
    const char* const family = "h  xxEncAutoSyncOpt;  EncEn, x, x, x";
    const Case cases[] = {
        {"", {2, 3, 8, 25}, true, true, true, true, Form13::kWideTwips, notFamily},
        {"ZRK_Closed_Loop",
         {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45},
         false, true, true, true, Form13::kWideTwips, family},
        {"ZRK_Open_Loop",
         {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 41, 42, 43, 44, 45},
         false, true, true, true, Form13::kWideTwips, family},
        {"WPL", {26, 27, 28, 29, 30, 35, 36, 37, 38, 41, 42}, false, true, false, false, Form13::kWideTwips, family},
        {"Hybrid", {2, 3, 8, 25}, true, false, false, true, Form13::kNarrowTwips, notFamily},
        {"Torvex", {2, 3, 8, 25}, true, false, false, true, Form13::kNarrowTwips, notFamily},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Switches the row away from its initial display, so the caption check at the end of the
        // loop, which expects the leading h, proves that opening the window resets it.
        ClickWidget(w->grid->LabelOfIdx[Form13::kRowAutoSync]); // the user's display flag is reset
        open(c.unit);
        for (int k : visited) {
            const bool want = std::find(c.shown.begin(), c.shown.end(), k) != c.shown.end();
            // isHidden() tells whether the widget itself was hidden, whatever the state of its
            // parents. The cell and both of its labels must agree, or a stray label would remain
            // in the grid.
            EXPECT_EQ(!cell(k)->isHidden(), want) << "row " << k;
            EXPECT_EQ(!w->grid->LabelOfIdx[k]->isHidden(), want) << "row " << k;
            EXPECT_EQ(!w->grid->LabelIdx[k]->isHidden(), want) << "row " << k;
        }
        // A sample of rows that stay shown in all the layouts, so a layout that hides too much is
        // noticed.
        for (int k : {0, 1, 46, 52, 60, 61}) EXPECT_FALSE(cell(k)->isHidden()) << "never hidden: row " << k;
        EXPECT_EQ(!w->Label1[1]->isHidden(), c.stepDir);
        EXPECT_EQ(!w->Cmd1Help4->isHidden(), c.stepDir);
        EXPECT_EQ(!w->Cmd1Help13->isHidden(), c.stepDir);
        EXPECT_EQ(!w->Label6->isHidden(), c.bridgeTemp);
        EXPECT_EQ(!w->Label8->isHidden(), c.bridgeTemp);
        EXPECT_EQ(!w->CmdHelpLed1->isHidden(), c.bridgeTemp);
        EXPECT_EQ(!w->Label9ZrkUserVariables->isHidden(), c.bridgeTemp);
        EXPECT_EQ(!w->Label7->isHidden(), c.auxPower);
        EXPECT_EQ(!w->Label9_BatteryIn->isHidden(), c.auxPower);
        EXPECT_EQ(!w->Cmd1Help12[0]->isHidden(), c.auxPower);
        EXPECT_EQ(!w->Label5->isHidden(), c.encoderTest);
        // at least the design's width; the wide window shows the right-hand column whole, the
        // narrow one ends before it
        EXPECT_GE(Twips(w->width()), c.width);
        // The last heading's right edge stands for the end of the right-hand column.
        const int rightColumnEnd = w->headings.back()->geometry().right();
        if (c.width == Form13::kWideTwips) EXPECT_LT(rightColumnEnd, w->width());
        else EXPECT_LT(w->width(), rightColumnEnd);
        EXPECT_EQ(caption(Form13::kRowAutoSync), QString::fromLatin1(c.row1));
    }
}

// A narrow window cuts the charger rows off at its edge but does not hide them, and only hidden
// rows are left out of the pass. So 5519h and 2017h are still read, while 2014h.1, whose row the
// layout hides, is not.
TEST_F(StepDirWindow, NarrowWindowStillPollsTheChargerRows)
{
    open("Torvex");
    sdo();
    turn();
    const QStringList sent = sdo();
    for (const char* r : {"R5519.1", "R5519.6", "R2017.0", "R5519.14"}) EXPECT_TRUE(sent.contains(QString::fromLatin1(r))) << r;
    EXPECT_FALSE(sent.contains(QStringLiteral("R2014.1")));
}

// The button works on the cell's text: "0000" becomes "FFFF" and anything else becomes "0000". The
// text is then written by the next pass in the base the row displays, which is why the same click
// can write FFFFh in hexadecimal and nothing in decimal.
TEST_F(StepDirWindow, ChargingOptionsToggleParsedByTheDisplayFlag)
{
    turn();
    ASSERT_EQ(cell(58)->text(), QStringLiteral("0102"));
    EXPECT_EQ(w->Cmd13_ChargingOptions->text(), QStringLiteral("Refresh, MinOn100, Modulate"));
    // "0102" is not "0000", so the first click clears the options; the click after the pass finds
    // "0000" read back and sets all bits.
    ClickWidget(w->Cmd13_ChargingOptions);
    EXPECT_EQ(cell(58)->text(), QStringLiteral("0000"));
    EXPECT_EQ(tag(58), QStringLiteral("RWW"));
    turn();
    EXPECT_EQ(od().get(0x5519, 0x0C), 0u);
    ClickWidget(w->Cmd13_ChargingOptions);
    EXPECT_EQ(cell(58)->text(), QStringLiteral("FFFF"));
    sdo();
    turn();
    // Sub-index 12 in the request text is 0Ch.
    EXPECT_TRUE(sdo().contains(QStringLiteral("W5519.12=FFFF")));
    EXPECT_EQ(od().get(0x5519, 0x0C), 0xFFFFu);

    // In decimal display "FFFF" is no number: the write is dropped; "0000" writes 0.
    ClickWidget(w->grid->LabelOfIdx[58]);
    turn();
    EXPECT_EQ(cell(58)->text(), QStringLiteral("65535"));
    ClickWidget(w->Cmd13_ChargingOptions);
    turn();
    EXPECT_EQ(od().get(0x5519, 0x0C), 0u);
    EXPECT_EQ(cell(58)->text(), QStringLiteral("0"));
    ClickWidget(w->Cmd13_ChargingOptions); // "0" is not "0000": back to "0000"
    EXPECT_EQ(cell(58)->text(), QStringLiteral("0000"));
    cell(58)->setText(QStringLiteral("0000"));
    // Takes back the write request of the click before, so that the frames checked below can come
    // only from the "FFFF" click.
    SetTag(cell(58), QStringLiteral("RWR"));
    ClickWidget(w->Cmd13_ChargingOptions);
    EXPECT_EQ(cell(58)->text(), QStringLiteral("FFFF"));
    sdo();
    turn();
    const QStringList sent = sdo();
    EXPECT_FALSE(sent.join(u' ').contains(QStringLiteral("W5519.12"))) << "dropped";
    EXPECT_EQ(cell(58)->text(), QStringLiteral("0")) << "the read-back replaces the text";
    // A dropped write must not stay pending: the row returns to reading, otherwise the bad text
    // would be tried again in the next pass.
    EXPECT_EQ(tag(58), QStringLiteral("RWR"));
}

// The button restarts the extremes with a maximum of 0 and a minimum of 6606, so that later
// readings can move them. Both go out as ordinary cell writes in the next pass, and the difference
// then shows 0 - 6606.
TEST_F(StepDirWindow, ClearMinMaxWritesTheRestartValues)
{
    turn();
    EXPECT_EQ(w->Cmd13_ClearSupercapMinMax->text(), QStringLiteral("Clear Min Max"));
    ClickWidget(w->Cmd13_ClearSupercapMinMax);
    EXPECT_EQ(cell(53)->text(), QStringLiteral("0"));
    EXPECT_EQ(cell(54)->text(), QStringLiteral("6606"));
    sdo();
    turn();
    const QStringList sent = sdo();
    EXPECT_TRUE(sent.contains(QStringLiteral("W5519.7=0000")));
    // 6606 = 19CEh, as the row is in decimal display here.
    EXPECT_TRUE(sent.contains(QStringLiteral("W5519.8=19CE"))) << "6606 in decimal";
    EXPECT_EQ(w->Text13_SupercapDeltaV->text(), QStringLiteral("-6606"));

    ClickWidget(w->grid->LabelOfIdx[54]); // hexadecimal display
    turn();
    ClickWidget(w->Cmd13_ClearSupercapMinMax);
    turn();
    // The button puts in the same text "6606" whatever the display. With the row in hexadecimal it
    // is read as 6606h, which is 26118 in decimal.
    EXPECT_EQ(od().get(0x5519, 8), 0x6606u) << "parsed by the display flag";

    // Buttons act on writable rows only.
    SetTag(cell(53), QStringLiteral("ROR"));
    cell(53)->setText(QStringLiteral("77"));
    ClickWidget(w->Cmd13_ClearSupercapMinMax);
    EXPECT_EQ(cell(53)->text(), QStringLiteral("77"));
    EXPECT_EQ(tag(53), QStringLiteral("ROR"));
}

// A pass sends many read requests but the trace must get a single frame, the write: 200 is C8h in
// one byte. The first pass runs before the sink is set, so the check covers an ordinary pass with
// one write in it.
TEST_F(StepDirWindow, OnlyTheWriteRequestGoesToTheTrace)
{
    turn();
    RecordingTrace trace;
    link().setTraceSink(&trace);
    enter(18, QStringLiteral("200")); // the 8-bit user variable
    turn();
    // The sink is a local object, so it is detached before the ASSERT, which leaves the test at
    // once when it fails.
    link().setTraceSink(nullptr);
    ASSERT_EQ(trace.frames.size(), 1u) << "the reads of the pass are not traced";
    EXPECT_EQ(trace.frames[0].prefix, QStringLiteral(">> "));
    EXPECT_EQ(SdoRequestText(trace.frames[0].msg), QStringLiteral("W2401.0=C8"));
    EXPECT_EQ(cell(18)->text(), QStringLiteral("200"));
}

// TypeKeys sends the events straight to the cell, past focus and activation, so it is the cell
// that has to refuse them. Neither the digit nor Enter may turn the tag into a write request, and
// the next pass still shows the drive's 240.
TEST_F(StepDirWindow, ReadOnlyCellIgnoresKeys)
{
    turn();
    TypeKeys(cell(32), QStringLiteral("5\n"));
    EXPECT_EQ(tag(32), QStringLiteral("ROR"));
    turn();
    EXPECT_EQ(cell(32)->text(), QStringLiteral("240"));
}

// The buttons share one help window, whose text and size change with the button and, for some,
// with the unit type. The cases therefore check the first line, the outer size in twips and, where
// units differ, a phrase that must or must not be there.
TEST_F(StepDirWindow, HelpButtonsByUnitType)
{
    Form16& help = app->forms.as<Form16>(16);
    struct Case {
        // A pointer to member, since the table is built once while the button is looked up in the
        // window for each case.
        QPushButton* Form13::*button;
        const char* unit;
        const char* firstLine;
        int width, height;
        // Null means that the phrase is not checked.
        const char* contains = nullptr;
        const char* lacks = nullptr;
    };
    // Pairs with the same button pin down the unit-dependent parts. WPL gets the filter-time note
    // and WPL_2 does not, so sharing the first three letters is not enough for it. The first line
    // of Cmd1Help7 is empty because its text opens with a line break.
    const Case cases[] = {
        {&Form13::Cmd13Help1, "ZRK_Closed_Loop", "Warning Limits (Idx2016h2, and Idx2016h3)", 7575, 6015,
         "Note: Warnings will generate an Emergency Message"},
        {&Form13::Cmd13Help2, "ZRK_Closed_Loop", "Vbattery Reading", 5955, 5955, "    To avoid confusion of an unconnected VbatIn pin\r\n"},
        {&Form13::Cmd13Help3, "Hybrid", "Idx5519h1, Holdup Charger", 5670, 4305, "Idx5519h6, Pulse Charge Times"},
        {&Form13::Cmd13Help4, "", "Idx5519h, Holdup Charger Notes", 9465, 6825, "Ein est = 5.42vdc * (.005A) * 659.802s = 17.88Ws"},
        {&Form13::Cmd1Help1, "Hybrid", "Auto Sync Option will Automatically sync the encoder ", 7080, 6045,
         "CaptIn Vs TripOut Pin Direction Bit", "Open Loop"},
        {&Form13::Cmd1Help1, "ZRK_Open_Loop", "Auto Sync Option will Automatically sync the encoder ", 7080, 6045,
         "Closed Loop:  00h, 10h, 20h, 30h, 08h, 18h, 28h, 38h", "CaptIn"},
        {&Form13::Cmd1Help1, "WPL", "Auto Sync Option will Automatically sync the encoder ", 7080, 6045,
         "Note: Encoder settings not allowed for Open Loop Units", "Closed Loop:"},
        {&Form13::Cmd1Help4, "", "Configuration of output signals Step and Direction", 7080, 6375},
        {&Form13::Cmd1Help5, "Torvex", "Step Width and TripOut (when configured as output)", 5790, 5415},
        {&Form13::Cmd1Help9, "Torvex", "Step Width and TripOut (when configured as output)", 5790, 5415},
        {&Form13::Cmd1Help6, "WPL", "Capture In  ", 6885, 8490, "Note: Filter time for both CaptureIn pin and BridgeEnable pin"},
        {&Form13::Cmd1Help6, "WPL_2", "Capture In  ", 6885, 8490, nullptr, "Note: Filter time"},
        {&Form13::Cmd1Help7, "Hybrid", "", 6630, 4560, "\r\nIdx2504h0  KVT Control Index\r\n"},
        {&Form13::Cmd1Help8, "Hybrid", "Trip Out Pin  ", 6390, 8055},
        {&Form13::Cmd1Help10, "Hybrid", "CaptIn Vs TripOut Pin Direction ", 5175, 5175},
        {&Form13::Cmd1Help10, "ZRK", "Out3 As TripOut Enable", 5175, 5175},
        {&Form13::Cmd1Help11, "Hybrid", "Analog In  ", 6960, 4635, "0 to 1023", "3.3V"},
        {&Form13::Cmd1Help11, "WPL", "Analog In  ", 6960, 4635, "3.3V", "10V"},
        {&Form13::Cmd1Help13, "", "Encoder In Filtering", 5325, 4305, "155 kHz"},
        {&Form13::CmdHelpLed1, "ZRK_Closed_Loop", "Led Definitions", 8625, 10305, "Led 1 (Power)", "NO Led 1"},
        {&Form13::CmdHelpLed1, "", "Led Definitions", 8625, 8115, "There is NO Led 1 (Power) indicator for WPL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " / " + c.firstLine);
        // The text depends on the unit type, so the window is opened for the case's unit before
        // the button is clicked.
        open(c.unit);
        ClickWidget(w->*c.button);
        ASSERT_TRUE(help.isVisible());
        const QString text = help.helpText();
        EXPECT_EQ(text.section(QStringLiteral("\r\n"), 0, 0), QString::fromLatin1(c.firstLine));
        EXPECT_EQ(help.outerWidthTwips(), c.width);
        EXPECT_EQ(help.outerHeightTwips(), c.height);
        if (c.contains) { EXPECT_TRUE(text.contains(QString::fromLatin1(c.contains))) << text.toStdString(); }
        if (c.lacks) { EXPECT_FALSE(text.contains(QString::fromLatin1(c.lacks))) << text.toStdString(); }
    }

    // Both supply-limit buttons show the same text.
    open("ZRK_Closed_Loop");
    ClickWidget(w->Cmd1Help12[0]);
    // The first button's text is kept before the second click fills the same help window again.
    const QString aux = help.helpText();
    ClickWidget(w->Cmd1Help12[1]);
    EXPECT_EQ(help.helpText(), aux);
    EXPECT_EQ(aux.section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("Warning Limits"));
    EXPECT_EQ(help.outerWidthTwips(), 7575);
    EXPECT_EQ(help.outerHeightTwips(), 3720);

    // Two buttons show the timing diagram instead.
    for (QPushButton* b : {w->Cmd1Help2, w->Cmd1Help3}) {
        // Hidden before each click, so that the second button has to show the diagram itself and
        // cannot pass on what the first one left open. The window may not exist yet at the first
        // round.
        if (app->forms.exists(17)) app->forms.get(17).hide();
        ClickWidget(b);
        EXPECT_TRUE(app->forms.get(17).isVisible());
    }
}

} // namespace
