// The simulated CiA 402 drive moves as the main window commands it: velocity and torque moves,
// halt, quick stop, faults and the application reset.
#include "mainwin_helpers.h"

namespace {

using State = sim::Cia402Drive::State;

struct Cia402DriveTest : MainWindowFixture {
    void enable()
    {
        for (int i = 0; i < 3; ++i) f1().cmdOperToggle->click();
        ASSERT_EQ(cia().state(), State::OperationEnabled);
    }
    void mode(int buttonIndex)
    {
        f1().Cmd6060[buttonIndex]->click();
        refreshTurn();
        f1().CheckMonitorSdo->click(); // cycle reading off again: the buttons act at once
    }
};

TEST_F(Cia402DriveTest, VelocityMoveRampsHaltsAndQuickStops)
{
    enable();
    mode(1); // "3": profile velocity
    ASSERT_EQ(od(0x6061), 3u);
    MoveProfileVelocity402(*app, 4000);
    idle(0.01);
    EXPECT_GT(od32(0x606C), 0);
    EXPECT_LT(od32(0x606C), 4000); // still ramping at the profile acceleration
    EXPECT_EQ(od(0x5246), 0x16u);   // "Ramping to New Speed"
    idle(0.2);
    EXPECT_EQ(od32(0x606C), 4000);
    EXPECT_TRUE(od(0x6041) & 0x400); // at speed
    EXPECT_EQ(od(0x5246), 0x1Fu);
    const int32_t p = od32(0x6064);
    idle(0.5);
    EXPECT_NEAR(od32(0x6064) - p, 2000, 100);

    f1().cmdHalt->click();
    idle(0.2);
    EXPECT_EQ(od32(0x606C), 0);
    EXPECT_TRUE(od(0x6041) & 0x1000); // speed is 0
    f1().cmdHalt->click();
    idle(0.2);
    EXPECT_EQ(od32(0x606C), 4000);

    f1().cmdOperToggle->click(); // Operation Enabled -> Quick Stop
    EXPECT_EQ(cia().state(), State::QuickStopActive);
    idle(0.05);
    EXPECT_EQ(od32(0x606C), 0);
    f1().cmdOperToggle->click();
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
}

TEST_F(Cia402DriveTest, TorqueFollowsTargetUnlessHalted)
{
    enable();
    mode(4); // "4": profile torque
    MoveProfileTorque402(*app, -300);
    idle(0.02);
    EXPECT_EQ(static_cast<int16_t>(od(0x6077)), -300);
    EXPECT_EQ(od(0x5246), 0x36u);
    f1().cmdHalt->setText(QStringLiteral("Halt"));
    MoveProfileTorque402(*app, 500);
    idle(0.02);
    EXPECT_EQ(od(0x6077), 0u);
}

TEST_F(Cia402DriveTest, FaultStopsMotionAndResetAppRestartsTheDrive)
{
    enable();
    mode(1);
    MoveProfileVelocity402(*app, 1000);
    idle(0.1);
    cia().raiseFault();
    idle(0.02);
    EXPECT_EQ(cia().state(), State::Fault);
    EXPECT_EQ(od(0x6041) & 0x6F, 0x08u);
    EXPECT_EQ(od32(0x606C), 0);
    // Enable commands do nothing in Fault.
    drive->od().set(0x6040, 0, 0);
    app->link.SdoWriteIndex(0x6040, 0, 0x0F, 2, false);
    EXPECT_EQ(cia().state(), State::Fault);

    f1().cmdOperToggle->click(); // fault reset
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
    enable();
    f1().CmdNmt[3]->click(); // "Reset App"
    idle(0.01);
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
    EXPECT_EQ(od(0x6061), 0u);
}

TEST_F(Cia402DriveTest, UnsupportedModeIsRefused)
{
    EXPECT_NE(app->link.SdoWriteIndex(0x6060, 0, 9, 1, false), 0);
    EXPECT_EQ(od(0x6061), 0u);
    EXPECT_EQ(app->link.SdoWriteIndex(0x6060, 0, -4, 1, false), 0);
    EXPECT_EQ(static_cast<int8_t>(od(0x6061)), -4);
}

} // namespace
