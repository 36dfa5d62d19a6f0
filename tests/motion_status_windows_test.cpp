// The smaller motion windows: mode status, factor group, manual encoder-in and the test window's
// wait for the user.
#include <QComboBox>

#include "app/indexgrid.h"
#include "fixture.h"
#include "sim/node/presets.h"
#include "windows/motion/form11.h"
#include "windows/motion/form14.h"
#include "windows/motion/form15.h"
#include "windows/motion/form36.h"

namespace {

// Opens each window on a simulated closed-loop drive, plants object values, calls the window's
// refresh directly and checks the texts derived from them. SetUp shows the main window and opens
// the port before it ticks cycle reading, and sets version and type last. The test window is
// different: its wait blocks, so the pump hook plays the user.
struct MotionStatusFixture : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        f1().show();
        openPort();
        // Refresh turns come while cycle reading is ticked (ticking it empties version and type).
        f1().CheckMonitorSdo->setChecked(true);
        sim::ApplyPreset(*drive, sim::UnitModel::ZRK_Closed_Loop);
        app->st.glbVersion = QString::fromLatin1(sim::PresetOf(sim::UnitModel::ZRK_Closed_Loop).version);
        app->st.glbUnitType = QStringLiteral("ZRK_Closed_Loop");
    }
    // The drive reports this value of a live object whatever its motion holds.
    void report(uint32_t index, uint32_t value)
    {
        // The hook overwrites the entry at the moment of each read, so a value computed by the
        // motion simulation cannot show through. The value is captured by copy because the hook
        // outlives this call.
        drive->od().find(index, 0)->onRead = [value](sim::OdEntry& e) { e.setU32(value); };
    }
};

TEST_F(MotionStatusFixture, ModeComboHandsOffToTheTurnAndTheRatioFollowsTheGrid)
{
    auto& f11 = app->forms.as<Form11>(11);
    f11.show();
    f11.RefreshPosVelStatusWindow();
    EXPECT_EQ(f11.Combo6060_Mode->currentText(), QStringLiteral("0 = No mode"));
    EXPECT_EQ(f11.TextRatio->text(), QString()) << "no demand yet: no ratio";

    f11.Combo6060_Mode->setCurrentIndex(6);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself. That leaves just the request "W"; the next refresh writes 6060h and turns the tag to
    // "R".
    emit f11.Combo6060_Mode->activated(6);
    EXPECT_EQ(Tag(f11.Combo6060_Mode), QStringLiteral("W"));
    f11.RefreshPosVelStatusWindow();
    EXPECT_EQ(drive->od().get(0x6060, 0), 6u);
    EXPECT_EQ(f11.Combo6060_Mode->currentText(), QStringLiteral("6 = Homing"));
    EXPECT_EQ(Tag(f11.Combo6060_Mode), QStringLiteral("R"));

    report(0x6064, 300);
    report(0x6062, 400);
    f11.RefreshPosVelStatusWindow();
    // Actual over demand position: 300 / 400 = 0.7500.
    EXPECT_EQ(f11.TextRatio->text(), QStringLiteral("0.7500"));
}

TEST_F(MotionStatusFixture, FactorGroupShowsThePositionFactor)
{
    auto& f14 = app->forms.as<Form14>(14);
    f14.show();
    drive->od().set(0x608F, 1, 4000);
    drive->od().set(0x6091, 1, 3);
    drive->od().set(0x6091, 2, 1);
    drive->od().set(0x6092, 1, 10);
    f14.RefreshFactorGroupWindow();
    // 4000 increments * gear 3 / 1, divided by a feed of 10, gives 1200.
    EXPECT_EQ(f14.TextRatio->text(), QStringLiteral("1200.0000"));
    // A feed of 0 gives no factor rather than a division by zero.
    drive->od().set(0x6092, 1, 0);
    f14.RefreshFactorGroupWindow();
    EXPECT_EQ(f14.TextRatio->text(), QString());
}

TEST_F(MotionStatusFixture, EncoderInWindowDerivesTheRoomToEachLimit)
{
    auto& f36 = app->forms.as<Form36>(36);
    f36.show();
    report(0x6064, 250);
    // Stored as the unsigned pattern FFFFFC18h; the window has to read it back as signed to show
    // -1000.
    drive->od().set(0x607D, 1, static_cast<uint32_t>(-1000));
    drive->od().set(0x607D, 2, 5000);
    f36.RefreshManualEncoderInWindow();
    EXPECT_EQ(f36.grid->TextOfIndex[1]->text(), QStringLiteral("-1000"));
    // Room is measured from the position 250: 250 - (-1000) = 1250 down and 5000 - 250 = 4750 up.
    EXPECT_EQ(f36.LabelLimits->text(), QStringLiteral("1250 steps to Min, 4750 steps to Max"));
    f36.hide();
    takeSent();
    // Through the program's own refresh call, a hidden window must cost no bus traffic.
    app->RefreshWindow(36);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(MotionStatusFixture, TestWindowWaitsUntilContinueIsClicked)
{
    auto& f15 = app->forms.as<Form15>(15);
    f15.show();
    int pumps = 0;
    pump.onDoEvents = [&] {
        // The click has to come from inside the wait, which does not return before it. Exactly
        // three pumps show that the wait ends on the pass that brought the click.
        if (++pumps == 3) f15.CmdContinue->click();
    };
    EXPECT_TRUE(f15.WaitForContinue());
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(Tag(f15.CmdContinue), QString());

    // A closing program ends the wait.
    pump.onDoEvents = [&] { pump.setProgramClosing(true); };
    // False tells the caller that the wait ended without the user's consent to go on.
    EXPECT_FALSE(f15.WaitForContinue());
    pump.setProgramClosing(false);
}

} // namespace
