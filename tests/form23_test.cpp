// The hybrid functionality window on the simulated drive: its decoders by unit type, the guard of
// the step-rate divisions, the torque statistics, the write width of the locked-rotor reaction,
// the rows a Torvex unit lacks, the activation by unit family and the help texts.
#include <cmath>
#include <QKeyEvent>
#include <QPushButton>

#include "app/colours.h"
#include "app/form16.h"
#include "app/twips.h"
#include "register_fixture.h"
#include "windows/hardware/form23.h"

namespace {

// Checks the caption decoder first as a plain function and then through the window that uses it.
// The decoder gets an index, the caption the row shows now, the value and the unit type, and gives
// back a new caption or nothing. The window tests set the unit type before opening, because it
// settles which rows are shown, how they are worded and how wide a write is. They then change
// objects in the simulated drive or type into cells, run passes with turn() and compare captions,
// colours and messages. Messages are collected until sdo() is called, so a test calls it once
// beforehand to start from an empty record.
TEST(HybridFunctionCaption, DecodersByUnitType)
{
    // caption is what the row shows before decoding, which may already hold an older decoded text;
    // want must replace that text and keep the leading base letter.
    struct Case {
        const char* unit;
        uint32_t index;
        const char* caption;
        double x;
        const char* want;
    };
    // The step rate is 20,000,000 / (x + 2): 2002 gives 20,000,000 / 2004 = 9980.0 and 0 gives
    // 10,000,000.0. At x = -2 the divisor is 0, hence OutOfRange. The ZRK units take x as the
    // velocity itself, so 1000 stays 1000.0 and the heading changes as well.
    const char* const period = "d Make Up Period->(x+2)*50ns =";
    // A2h is 1010 0010: bit 7 set means variable current, bits 6..5 are 01 for Bnds(1.3), and bits
    // 1..0 are 10 for 2.5 MHz. 63h has bit 7 clear, 11 for Bnds(1.7) and mode 3.
    const char* const modes = "h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> =";
    // Several rows start from a caption decoded earlier, such as "= reserved" or a velocity
    // heading under a Hybrid unit, to show that the old text is replaced and nothing is appended
    // to it. The maximum torque speed divides 10M, or 12M for ZRK, by x + 2, so x = 0 gives
    // 5000000 or 6000000.
    const Case cases[] = {
        {"ZRK_Open_Loop", 0x2703, period, 1000, "d Make Up Velocity = 1000.0 uStep/s"},
        {"Hybrid", 0x2703, period, 2002, "d Make Up Period->(x+2)*50ns = 9980.0 uStep/s"},
        {"", 0x2703, period, 2002, "d Make Up Period->(x+2)*50ns = 9980.0 uStep/s"},
        {"ZRK_Closed_Loop", 0x2703, period, 0, "d Make Up Velocity = .0 uStep/s"},
        {"Hybrid", 0x2703, "h Make Up Velocity = 5.0 uStep/s", 0, "h Make Up Period->(x+2)*50ns = 10000000.0 uStep/s"},
        // FFFFFFFEh folds to -2: no step rate, and no "inf"
        {"Hybrid", 0x2703, period, -2, "d Make Up Period->(x+2)*50ns = OutOfRange"},
        {"WPL", 0x2703, period, -2, "d Make Up Period->(x+2)*50ns = OutOfRange"},
        {"Hybrid", 0x2704, "d MaxTorque Speed is 10M/(x+2) =", 0, "d MaxTorque Speed is 10M/(x+2) = 5000000 uStep/s"},
        {"Torvex", 0x2704, "d MaxTorque Speed is 10M/(x+2) =", 0, "d MaxTorque Speed is 10M/(x+2) = 5000000 uStep/s"},
        {"ZRK", 0x2704, "d MaxTorque Speed is 12M/(x+2) =", 0, "d MaxTorque Speed is 12M/(x+2) = 6000000 uStep/s"},
        {"ZRK", 0x2704, "d MaxTorque Speed is 12M/(x+2) =", -2, "d MaxTorque Speed is 12M/(x+2) = OutOfRange"},
        {"Hybrid", 0x2701, "h = HybridEnable, xxx; xxxx", 0x80, "h = HybridEnabled, xxx; xxxx"},
        {"Hybrid", 0x2701, "d = HybridEnabled, xxx; xxxx", 0x7F, "d = HybridEnable NOT, xxx; xxxx"},
        {"Hybrid", 0x2702, modes, 0xA2,
         "h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> = Variable Current, Bnds(1.3), MakeUp_2.5MHz"},
        {"Hybrid", 0x2702, modes, 0x01, "h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> = Fixed Current, Bnds(1.1), MakeUpOff"},
        {"Hybrid", 0x2702, modes, 0x63,
         "h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> = Fixed Current, Bnds(1.7), MakeUp_At_MakeUpFreq"},
        {"Hybrid", 0x2708, "d Filtering =", 5, "d Filtering = reserved"},
        {"Hybrid", 0x2708, "d Filtering = reserved", 3, "d Filtering = Encoder Lag Method (Tau = 192ms)"},
        {"Hybrid", 0x2708, "d Filtering =", 0,
         "d Filtering = Velocity Generator OR \r\n      Encoder Lag Method (Tau = 256ms)"},
        {"Hybrid", 0x2708, "d Filtering =", 10, "d Filtering = Encoder FIR Method 8th order (Tau = 32ms)"},
        {"Hybrid", 0x2711, "d LR Reaction =", 7, "d LR Reaction = OutOfRange"},
        {"Hybrid", 0x2711, "d LR Reaction = OutOfRange", 2, "d LR Reaction = rUZ Statusword set, Bridge is to Disable"},
        {"Hybrid", 0x2711, "d LR Reaction =", 123456, "d LR Reaction = OutOfRange"},
        {"Hybrid", 0x2741, "h HybridStatus Filtered =  xxxx; xxxx", 0x98,
         "h HybridStatus Filtered = Cal_Done!,x,x, Hy_Intervening\r         LockedRotor, x, x, Hy_NoFault"},
        {"Hybrid", 0x2741, "h HybridStatus Filtered =  xxxx; xxxx", 0x01,
         "h HybridStatus Filtered = NOT_Cal!,x,x, Hy_Not_Intervening\r         NoLockedRotor, x, x, Hy_Fault"},
        {"Hybrid", 0x6087, "d Torque Ramp =", 1000, "d Torque Ramp = 100% MaxCurrent/s"},
    };
    for (const Case& c : cases) {
        const auto got = HybridFunctionCaption(c.index, QString::fromLatin1(c.caption), c.x, QString::fromLatin1(c.unit));
        // An empty result must stop the test here, as the next line dereferences it.
        ASSERT_TRUE(got) << c.want;
        EXPECT_EQ(*got, QString::fromLatin1(c.want)) << c.unit;
    }
    // These indices have no decoder. The empty result lets such a row keep its caption, as row 3
    // does in the pass test below.
    for (uint32_t none : {0x2203u, 0x2204u, 0x2205u, 0x2037u, 0x2031u, 0x2740u, 0x2710u, 0x2743u, 0x2202u})
        EXPECT_FALSE(HybridFunctionCaption(none, QStringLiteral("d x ="), 1, QStringLiteral("Hybrid"))) << std::hex << none;
}

// Each test starts with the window open for a Hybrid unit; a test for another family calls open()
// again with its name.
struct HybridFunctions : RegisterWindowFixture<Form23, 23> {
    void SetUp() override
    {
        RegisterWindowFixture::SetUp();
        open("Hybrid");
    }
    // The unit type must be in place before the window opens, because the rows are arranged at
    // that moment. A window left from an earlier call is hidden first, so that the button shows it
    // afresh; on the first call there may be none yet.
    void open(const char* unit)
    {
        app->st.glbUnitType = QString::fromLatin1(unit);
        if (w) w->hide();
        openBy("CmdHybrid");
    }
    sim::ObjectDictionary& od() { return drive->od(); }
    // Takes tenths of a percent, so 500 is 50.0%. The hook answers every later read until it is
    // replaced, and it holds its own copy of the number because it outlives this call. The cast to
    // 16 bits makes -100 arrive as FF9Ch, as a signed word would.
    void torque(int16_t tenths)
    {
        od().find(0x6077, 0)->onRead = [tenths](sim::OdEntry& e) { e.setU32(static_cast<uint16_t>(tenths)); };
    }
};

TEST_F(HybridFunctions, PassDecodesTheRowsOfTheSimulatedDrive)
{
    turn();
    EXPECT_EQ(cell(0)->text(), QStringLiteral("80"));
    EXPECT_EQ(caption(0), QStringLiteral("h = HybridEnabled, xxx; xxxx"));
    EXPECT_EQ(caption(1), QStringLiteral("h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> = Variable Current, Bnds(1.3), MakeUp_2.5MHz"));
    EXPECT_EQ(caption(2), QStringLiteral("d Make Up Period->(x+2)*50ns = 9980.0 uStep/s"));
    EXPECT_EQ(caption(11), QStringLiteral("d MaxTorque Speed is 10M/(x+2) = 5000000 uStep/s"));
    EXPECT_EQ(caption(12), QStringLiteral("d Torque Ramp = 100% MaxCurrent/s"));
    EXPECT_EQ(caption(16), QStringLiteral("d LR Reaction = rUZ Statusword set, Bridge will not Disable"));
    EXPECT_EQ(caption(18), QStringLiteral("d Filtering = Encoder Lag Method (Tau = 128ms)"));
    EXPECT_TRUE(caption(7).startsWith(QStringLiteral("h HybridStatus Filtered = Cal_Done!")));
    EXPECT_EQ(caption(3), QStringLiteral("d %Calibration Current")) << "no decoder";
    EXPECT_EQ(w->LabelLockedRotorStatus->text(), QStringLiteral("Locked Rotor Timeout"));
    EXPECT_EQ(BackColourOf(w->LabelLockedRotorStatus), colour::LightRed);
    // The label follows 2742h, not the filtered status that row 7 decodes from 2741h. 80h leaves
    // only bit 7 set, so the locked-rotor state is gone.
    od().set(0x2742, 0, 0x80);
    turn();
    EXPECT_EQ(w->LabelLockedRotorStatus->text(), QStringLiteral("No Locked Rotor"));
    EXPECT_EQ(BackColourOf(w->LabelLockedRotorStatus), colour::LightGreen);
}

// Before the first pass the label has a look that no decoded state gives: a pass shows this
// caption on red, and green only with "No Locked Rotor".
TEST_F(HybridFunctions, LockedRotorLabelStartsGreenWithItsTimeoutCaption)
{
    EXPECT_EQ(w->LabelLockedRotorStatus->text(), QStringLiteral("Locked Rotor Timeout"));
    EXPECT_EQ(BackColourOf(w->LabelLockedRotorStatus), colour::LightGreen);
}

TEST_F(HybridFunctions, PeriodOfMinusTwoShowsOutOfRange)
{
    od().set(0x2703, 0, 0xFFFFFFFE);
    turn();
    EXPECT_EQ(cell(2)->text(), QStringLiteral("-2")) << "folded to a signed value";
    EXPECT_EQ(caption(2), QStringLiteral("d Make Up Period->(x+2)*50ns = OutOfRange"));
    // The nearest neighbour of the forbidden value: FFFFFFFFh folds to -1, the divisor is 1 and
    // the rate is the full 20000000.0. The guard must catch -2 alone and not negative values in
    // general.
    od().set(0x2703, 0, 0xFFFFFFFF);
    turn();
    EXPECT_EQ(caption(2), QStringLiteral("d Make Up Period->(x+2)*50ns = 20000000.0 uStep/s"));
    EXPECT_FALSE(caption(2).contains(QStringLiteral("inf")));
}

TEST_F(HybridFunctions, TorqueStatisticsOverSixteenSlots)
{
    torque(500);
    turn();
    // The slots not yet filled count as 0: 50 / 16 = 3.125, and the deviation is sqrt(2500 / 16 -
    // 3.125^2) = 12.1. Both are taken over 16 slots from the first sample on.
    EXPECT_EQ(caption(17), QStringLiteral("d Torque Actual = 3.1% MaxCurrent. StdDev of 12"));
    // Fifteen more samples fill the remaining slots, so the mean reaches 50.0 and the deviation 0.
    turn(15);
    EXPECT_EQ(caption(17), QStringLiteral("d Torque Actual = 50.0% MaxCurrent. StdDev of 0"));
    torque(-100);
    turn();
    EXPECT_EQ(cell(17)->text(), QStringLiteral("-100"));
    // 15 x 50 and one -10: mean 46.25, deviation sqrt(15 x 3.75^2 + 56.25^2) / 4
    EXPECT_EQ(caption(17), QStringLiteral("d Torque Actual = 46.3% MaxCurrent. StdDev of 15"));

    // Hidden, the window takes no samples; the samples stay for the next showing.
    w->hide();
    // Had these three passes taken samples, the ring would hold five values of -10 at the end and
    // the mean would be 31.25.
    turn(3);
    open("Hybrid");
    torque(-100);
    turn();
    // Fourteen samples of 50 and two of -10: 680 / 16 = 42.5, and the deviation is sqrt(14 x 7.5^2
    // + 2 x 52.5^2) / 4 = 19.8.
    EXPECT_EQ(caption(17), QStringLiteral("d Torque Actual = 42.5% MaxCurrent. StdDev of 20"));
}

TEST_F(HybridFunctions, ReactionWriteWidthByFamily)
{
    struct Case {
        const char* unit;
        const char* typed;
        const char* sent;
    };
    // The number of hex digits shows the width: two for a one-byte write, four for a two-byte one.
    // Of "00003456" the first 5 characters are 00003, which is 3; of "000034567" the first 7 are
    // 0000345, and decimal 345 is 0159h.
    const Case cases[] = {
        {"Hybrid", "2", "W2711.0=02"},
        {"Torvex", "3", "W2711.0=03"},
        {"", "1", "W2711.0=01"},
        {"ZRK_Closed_Loop", "2", "W2711.0=0002"},
        {"WPL", "3", "W2711.0=0003"},
        {"Hybrid", "00003456", "W2711.0=03"},        // one byte: the first 5 characters count
        {"ZRK_Open_Loop", "000034567", "W2711.0=0159"}, // two bytes: the first 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        open(c.unit);
        // Fills the grid for the new unit before anything is typed.
        turn();
        enter(16, QString::fromLatin1(c.typed));
        // The result is dropped on purpose: the call empties the record, so the next one holds
        // only the pass that sends the typed value.
        sdo();
        turn();
        const QStringList sent = sdo();
        // The pass also sends the traffic of the other rows, so only writes to 2711h are kept.
        // Comparing the whole list shows that the value goes out once and not twice.
        QStringList writes;
        for (const QString& s : sent)
            if (s.startsWith(QStringLiteral("W2711"))) writes << s;
        EXPECT_EQ(writes, QStringList{QString::fromLatin1(c.sent)});
    }
}

TEST_F(HybridFunctions, TorvexLacksTheHybridObjects)
{
    open("Torvex");
    turn();
    for (int k : {0, 1, 2, 3, 7, 9, 10}) EXPECT_EQ(cell(k)->text(), QStringLiteral("na")) << k;
    // These are the captions as they stand before decoding. A decoder that ran on "na" would have
    // left "HybridEnabled" or "HybridEnable NOT" here.
    EXPECT_EQ(caption(0), QStringLiteral("h = HybridEnable, xxx; xxxx"));
    EXPECT_EQ(caption(1), QStringLiteral("h VarCur<7>, Bnds<6..5>, x; xx, MakeUp Mode<1..0> ="));
    EXPECT_EQ(caption(2), QStringLiteral("d Make Up Period->(x+2)*50ns ="));
    EXPECT_EQ(caption(7), QStringLiteral("h HybridStatus Filtered =  xxxx; xxxx"));
    // Row 4 still gets a value, so the "na" rows come from the unit type and not from a drive that
    // fails to answer.
    EXPECT_NE(cell(4)->text(), QStringLiteral("na"));
}

TEST_F(HybridFunctions, DisplayFlagSurvivesTheDecoder)
{
    turn();
    // Switches the row from hex to decimal. The decoder rebuilds the caption on the next pass and
    // must keep the new letter, while the cell shows 80h as 128.
    ClickWidget(w->grid->LabelOfIdx[0]);
    turn();
    EXPECT_EQ(caption(0), QStringLiteral("d = HybridEnabled, xxx; xxxx"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("128"));
}

TEST_F(HybridFunctions, AbortedReadIsDecodedOnGrey)
{
    turn();
    // With the object gone, the read is aborted and the cell gets 123456 in its place. That number
    // still goes through the decoder, which has no reaction for it; the grey cell is what marks
    // the row as not read.
    od().remove(0x2711, 0);
    turn();
    EXPECT_EQ(cell(16)->text(), QStringLiteral("123456"));
    EXPECT_EQ(w->grid->cellColour(16), GridGrey());
    EXPECT_EQ(caption(16), QStringLiteral("d LR Reaction = OutOfRange"));
}

TEST_F(HybridFunctions, ActivationByFamily)
{
    // f tells whether the two calibration rows belong to the family: they must then be visible,
    // have their help button and be polled. The tops are in twips.
    struct Case {
        const char* unit;
        bool f;
        int runTop, holdTop;
        const char* row11;
        const char* row8;
    };
    // Rows are 240 twips apart. Hiding the two calibration rows moves the run and hold current
    // rows up by 2 x 240: 3000 - 480 = 2520 and 3240 - 480 = 2760.
    const Case cases[] = {
        {"ZRK_Closed_Loop", false, 2520, 2760, "d MaxTorque Speed is 12M/(x+2) =", "h  xxEncAutoSyncOpt;  EncEn, x, x, x"},
        {"WPL", true, 3000, 3240, "d MaxTorque Speed is 10M/(x+2) =", "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x"},
        {"", true, 3000, 3240, "d MaxTorque Speed is 10M/(x+2) =", "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x"},
        {"Hybrid", true, 3000, 3240, "d MaxTorque Speed is 10M/(x+2) =", "h  xxEncAutoSyncOpt;  EncEn, EnTripOt, x, x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        ClickWidget(w->grid->LabelOfIdx[Form23::kRowAutoSync]); // the user's choice is undone
        open(c.unit);
        for (int k : {Form23::kRowCalCurrent, Form23::kRowCalMethod}) {
            // isHidden() reports the widget's own state, whereas isVisible() would also be false
            // when a parent is not shown.
            EXPECT_EQ(!cell(k)->isHidden(), c.f) << k;
            EXPECT_EQ(!w->grid->LabelOfIdx[k]->isHidden(), c.f) << k;
            EXPECT_EQ(!w->grid->LabelIdx[k]->isHidden(), c.f) << k;
        }
        EXPECT_EQ(!w->Cmd1Help8->isHidden(), c.f);
        EXPECT_EQ(w->grid->rowTop(Form23::kRowRunCurrent), c.runTop);
        EXPECT_EQ(w->grid->rowTop(Form23::kRowHoldCurrent), c.holdTop);
        // The label is measured apart from the grid's own row position, so a row whose label
        // stayed behind would be noticed.
        EXPECT_EQ(TopTwips(w->grid->LabelOfIdx[Form23::kRowHoldCurrent]), c.holdTop);
        EXPECT_EQ(caption(Form23::kRowMaxTorqueSpeed), QString::fromLatin1(c.row11));
        EXPECT_EQ(caption(Form23::kRowAutoSync), QString::fromLatin1(c.row8));

        sdo();
        turn();
        const QString sent = sdo().join(u' ');
        // Objects 2203h and 2202h belong to the two calibration rows; a hidden row must cause no
        // bus traffic at all.
        EXPECT_EQ(sent.contains(QStringLiteral("R2203.0")), c.f);
        EXPECT_EQ(sent.contains(QStringLiteral("R2202.0")), c.f);
        EXPECT_TRUE(caption(Form23::kRowMaxTorqueSpeed).startsWith(QString::fromLatin1(c.row11) + u' '));
    }
}

TEST_F(HybridFunctions, HiddenRowWithAWritePendingIsNotWritten)
{
    turn();
    // The value is typed but no pass follows, so the write is still waiting when the unit changes
    // and the row disappears.
    enter(Form23::kRowCalCurrent, QStringLiteral("40"));
    turnTo("ZRK_Open_Loop");
    sdo();
    turn();
    // The search is for the bare index, so neither a read nor a write of 2203h may be in the
    // record. The drive keeps its 60.
    EXPECT_FALSE(sdo().join(u' ').contains(QStringLiteral("2203")));
    EXPECT_EQ(od().get(0x2203, 0), 60u);
    turnTo("Hybrid");
    // The waiting 40 is not lost: it goes out on the first pass after the row is back.
    turn();
    EXPECT_EQ(od().get(0x2203, 0), 40u);
}

TEST_F(HybridFunctions, ReactivationRestoresTheDisplayFlags)
{
    ClickWidget(w->grid->LabelOfIdx[Form23::kRowAutoSync]);
    ClickWidget(w->grid->LabelOfIdx[Form23::kRowMaxTorqueSpeed]);
    EXPECT_TRUE(caption(Form23::kRowAutoSync).startsWith(u'd'));
    // The event is delivered directly to a window that is already open, and sendEvent returns only
    // after it is handled. The restored letters are thus due to activation alone, with no pass or
    // reopening.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w, &activate);
    EXPECT_TRUE(caption(Form23::kRowAutoSync).startsWith(QStringLiteral("h  xxEncAutoSyncOpt")));
    EXPECT_TRUE(caption(Form23::kRowMaxTorqueSpeed).startsWith(QStringLiteral("d MaxTorque")));
}

TEST_F(HybridFunctions, HelpButtonsByUnitFamily)
{
    // The help buttons in the table share this one window, so each click must replace both its
    // text and its size.
    Form16& help = app->forms.as<Form16>(16);
    struct Case {
        QPushButton* Form23::*button;
        const char* unit;
        const char* firstLine;
        int width, height;
        // Left out in a row, these stay null and the check is skipped. lacks guards against
        // wording of another family, such as "Period" in the text for an open-loop ZRK unit.
        const char* contains = nullptr;
        const char* lacks = nullptr;
    };
    // The buttons are given as pointers to members and applied to the open window in the loop. An
    // empty first line means that the text begins with a line break.
    const Case cases[] = {
        {&Form23::Cmd1_Help_Velocity_Filter, "Hybrid", "", 7080, 3360, "  ucVelocity_actl_filter_2708h \r\n"},
        {&Form23::Cmd1Help1, "Hybrid", "Auto Sync Option will Automatically sync the encoder ", 7080, 6045,
         "CaptIn Vs TripOut Pin Direction Bit", "Open Loop"},
        {&Form23::Cmd1Help1, "WPL", "Auto Sync Option will Automatically sync the encoder ", 7080, 6045,
         "Closed Loop:  00h, 10h, 20h, 30h, 01h, 11h, 21h, 31h", "CaptIn"},
        {&Form23::Cmd1Help4, "ZRK_Open_Loop", "Idx2702h, Hybrid Mode Functionality ", 8100, 3615,
         "MakeUp at MakeUp Speed (Idx2703)", "Period"},
        {&Form23::Cmd1Help4, "", "Idx2702h, Hybrid Mode Functionality ", 8100, 3615,
         "MakeUp at MakeUp Period (Idx2703)", "Speed"},
        {&Form23::Cmd1Help5, "Hybrid", "Idx2740", 7800, 2190, "Hybrid Control Byte"},
        {&Form23::Cmd1Help6, "Hybrid", "Idx2741 (Filtered), Idx2742 (Unfiltered)", 7695, 4425,
         "Note: Idx2741 = Idx2742 And Idx2743"},
        {&Form23::Cmd1Help7, "Hybrid", "Idx2710", 7080, 2265, "Locked Rotor Indicator"},
        {&Form23::Cmd1Help8, "Torvex", "Idx2202", 6615, 7905, "    00 = HST (Hard Stop Tolerant)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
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
    for (QPushButton* b : {w->Cmd1Help2, w->Cmd1Help3}) {
        // Window 17 may not exist before the first click. After it, the window is hidden again, so
        // that its being visible proves the second button works too.
        if (app->forms.exists(17)) app->forms.get(17).hide();
        ClickWidget(b);
        EXPECT_TRUE(app->forms.get(17).isVisible());
    }
}

} // namespace
