// The main window's controls and commands, driven as a user does, with the simulated drive on the
// other end of the bus.
#include "mainwin_helpers.h"
#include "app/cia402_texts.h"
#include "app/colours.h"
#include "link/valuehelpers.h"

namespace {

using State = sim::Cia402Drive::State;

struct MainWindowTest : MainWindowFixture {};

TEST_F(MainWindowTest, EachNmtButtonSendsItsFrame)
{
    struct Case {
        int index;
        const char* caption;
        uint8_t command;
        sim::NmtState after;
    } cases[] = {
        {2, "Operational", 0x01, sim::NmtState::Operational},
        {0, "NMT Stop", 0x02, sim::NmtState::Stopped},
        {1, "Pre-Operational", 0x80, sim::NmtState::PreOperational},
        {3, "Reset App", 0x81, sim::NmtState::PreOperational},
        {4, "Reset Comm", 0x82, sim::NmtState::PreOperational},
    };
    for (int node : {0x41, 0x00}) { // node 0 addresses all nodes
        link().glbNodeId = node;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.caption);
            drive->setNmtState(sim::NmtState::Stopped);
            QPushButton* b = f1().CmdNmt[c.index];
            ASSERT_EQ(b->text(), QString::fromLatin1(c.caption));
            b->click();
            const auto sent = takeSent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(uint32_t{sent[0].ID}, 0u);
            EXPECT_EQ(sent[0].MSGTYPE, 0);
            ASSERT_EQ(sent[0].LEN, 2);
            EXPECT_EQ(sent[0].DATA[0], c.command);
            EXPECT_EQ(sent[0].DATA[1], node);
            for (int i = 2; i < 8; ++i) EXPECT_EQ(sent[0].DATA[i], 0);
            EXPECT_EQ(drive->nmtState(), c.after);
        }
    }
}

TEST_F(MainWindowTest, NodeIdTakesHexadecimalOnEnter)
{
    struct Case {
        const char* typed;
        bool enter;
        int nodeId;
    } cases[] = {
        {"7F", true, 0x7F},
        {"", true, 0x7F},    // empty box: unchanged
        {"2G", true, 0x7F},  // not hexadecimal: unchanged
        {"22", false, 0x7F}, // no Enter: nothing yet
        {"a", true, 0x0A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f1().Text1_NodeId->clear();
        TypeKeys(f1().Text1_NodeId, QString::fromLatin1(c.typed));
        if (c.enter) PressEnter(f1().Text1_NodeId);
        EXPECT_EQ(f1().Text1_NodeId->text(), QString::fromLatin1(c.typed)); // the keys reach the box
        EXPECT_EQ(link().glbNodeId, c.nodeId);
    }
}

TEST_F(MainWindowTest, CycleReadingTickClearsVersionAndUnit)
{
    for (int i = 0; i < 2; ++i) {
        app->st.glbVersion = QStringLiteral("V7.23.4");
        app->st.glbUnitType = QStringLiteral("Hybrid");
        f1().CheckMonitorSdo->click(); // tick
        EXPECT_TRUE(app->st.glbVersion.isEmpty());
        EXPECT_TRUE(app->st.glbUnitType.isEmpty());
        app->st.glbVersion = QStringLiteral("V7.23.4");
        app->st.glbUnitType = QStringLiteral("Hybrid");
        f1().CheckMonitorSdo->click(); // untick
        EXPECT_EQ(app->st.glbVersion, QStringLiteral("V7.23.4"));
        EXPECT_EQ(app->st.glbUnitType, QStringLiteral("Hybrid"));
    }
}

TEST_F(MainWindowTest, WindowButtonsShowTheirWindows)
{
    struct Case {
        const char* button;
        const char* title;
    } cases[] = {
        {"Cmd_IIC", "Renesas IIC Registers"},
        {"Cmd1_MotorConfiguration", "Factory Unit Configuration"},
        {"Cmd1_MultiturnPmx", "Multiturn PMX"},
        {"Cmd1_MultiturnPvl", "Multiturn Registers and Software Values"},
        {"Cmd1_PvlCycle", "Pvl Cycle Power Test"},
        {"Cmd1DisplayIOwindow", "Homing (Ch11), External IO (Ch20),  Bridge & Brake"},
        {"Cmd1DisplayPDOs", "PDOs"},
        {"Cmd37_PvlFlow", "PvlFlow and Troubleshoot"},
        {"CmdEncoderStepperIn", "Manual EncoderIn Mode (In3,4)"},
        {"CmdQ7kCanReg", "CAN Registers (Q7000s)"},
        {"CmdPlenor", "Hybrid Registers"},
        {"CmdCaptInTripOut", "Step, Direction, Capture In, and Trip Out"},
        {"CmdCyclicSync", "Cyclic Sync Position Mode (Ch17) Functionality"},
        {"CmdDeviceCntrl", "More Device Control - DSP402 (Ch8)"},
        {"CmdDisplayTestWindow", "Encoder Auto-Sync Tests"},
        {"CmdFactorGroup", "Factor Group (Ch9)"},
        {"CmdHybrid", "Hybrid Functionality"},
        {"CmdLatticeFactorBounds", "Lattice Factor Bounds"},
        {"CmdLatticeIndexerRegisters", "Lattice Indexer Registers"},
        {"CmdLatticeRegisters", "Lattice Registers"},
        {"CmdQ7kReg", "Q7k Motor Registers"},
        {"CmdMsgTiming", "Message Timing Monitor, Dec 16th, 2016"},
        {"CmdNodeAndBaud", "NodeId and Baud Sdo"},
        {"CmdNVM", "Save/Restore Parameters"},
        {"CmdNVM_Renesas", "Renesas Nvm1"},
        {"CmdNVM2_Renesas", "Renesas Nvm2"},
        {"CmdPosVelCntrl", "Position, Velocity, and Homing  Modes Status - DSP402  Ch8, 12, 14, 11"},
        {"Command1", "Message Screen and Script Generator"},
        {"VerifyMiscIndexes", "DS301, Error Reg, Node Guard, Heartbeat, Test"},
    };
    ASSERT_EQ(f1().windowButton(QStringLiteral("CmdNodeAndBaud")), f1().CmdNodeAndBaud);
    ASSERT_EQ(f1().windowButton(QStringLiteral("CmdHybrid")), f1().CmdHybrid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton* b = f1().windowButton(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        b->click();
        b->click(); // a second click only brings the window forward
        int shown = 0;
        for (int n = 2; n <= 38; ++n) {
            if (!app->forms.isVisible(n)) continue;
            ++shown;
            EXPECT_EQ(app->forms.get(n).windowTitle(), QString::fromLatin1(c.title));
            app->forms.get(n).hide();
        }
        EXPECT_EQ(shown, 1);
    }
    EXPECT_TRUE(takeSent().empty()); // no bus traffic
}

TEST_F(MainWindowTest, ScreenAndToggleButtons)
{
    // "Make Visible" shows and hides the value boxes of rows 16 and 17.
    for (const char* caption : {"Make Invisible", "Make Visible"}) {
        f1().CmdVisibleInvisible->click();
        EXPECT_EQ(f1().CmdVisibleInvisible->text(), QString::fromLatin1(caption));
        const bool shown = QString::fromLatin1(caption) == QStringLiteral("Make Invisible");
        for (int row : {16, 17})
            if (f1().TextOfIndex[row]) { EXPECT_EQ(!f1().TextOfIndex[row]->isHidden(), shown); }
    }

    // "Clear Screens" empties both lists.
    f1().List1->addItem(QStringLiteral("a"));
    f1().List2MotorState->addItem(QStringLiteral("b"));
    f1().CmdClearScreen1MsgBds->click();
    EXPECT_EQ(f1().List1->count(), 0);
    EXPECT_EQ(f1().List2MotorState->count(), 0);

    // Graph window.
    f1().Cmd1DisplayForm2->click();
    EXPECT_TRUE(app->forms.isVisible(2));
    EXPECT_EQ(f1().Cmd1DisplayForm2->text(), QStringLiteral("Remove Graph"));
    f1().Cmd1DisplayForm2->click();
    EXPECT_FALSE(app->forms.isVisible(2));
    EXPECT_EQ(f1().Cmd1DisplayForm2->text(), QStringLiteral("Display Graph"));

    // Caption toggles.
    f1().cmdImed->click();
    f1().cmdRelAbsN->click();
    EXPECT_EQ(f1().cmdImed->text(), QStringLiteral("Immediate"));
    EXPECT_EQ(f1().cmdRelAbsN->text(), QStringLiteral("Relative"));
    f1().cmdImed->click();
    f1().cmdRelAbsN->click();
    EXPECT_EQ(f1().cmdImed->text(), QStringLiteral("Finish First"));
    EXPECT_EQ(f1().cmdRelAbsN->text(), QStringLiteral("Absolute"));

    // Exercise switch.
    app->st.GpioTestState = 3;
    f1().Cmd1Exercise->click();
    EXPECT_EQ(f1().Cmd1Exercise->text(), QStringLiteral("Exercise Unit Is On"));
    EXPECT_EQ(app->st.ExerciseSeconds, -2);
    EXPECT_EQ(app->st.GpioTestState, -1);
    f1().Cmd1Exercise->click();
    EXPECT_EQ(f1().Cmd1Exercise->text(), QStringLiteral("Exercise Unit Is Off"));

    // Latches: cleared, except a greyed one.
    f1().Check6041BitLatch[0]->setCheckState(Qt::Checked);
    f1().Check6041BitLatch[2]->setCheckState(Qt::PartiallyChecked);
    f1().Cmd6041BitLatchClear->click();
    EXPECT_EQ(f1().Check6041BitLatch[0]->checkState(), Qt::Unchecked);
    EXPECT_EQ(f1().Check6041BitLatch[1]->checkState(), Qt::Unchecked);
    EXPECT_EQ(f1().Check6041BitLatch[2]->checkState(), Qt::PartiallyChecked);

    EXPECT_TRUE(takeSent().empty());
}

TEST_F(MainWindowTest, StoreAndRestoreWaitForTheRefreshTurnWhileCycleReading)
{
    f1().CheckMonitorSdo->click();
    f1().Cmd1SaveWindow->click();
    f1().Cmd1LoadWindow->click();
    EXPECT_EQ(Tag(f1().Cmd1SaveWindow), QStringLiteral("W"));
    EXPECT_EQ(Tag(f1().Cmd1LoadWindow), QStringLiteral("W"));
    EXPECT_TRUE(takeSent().empty());
}

// --- CiA 402 commands ---

TEST_F(MainWindowTest, OperationToggleStepsTheDriveAroundTheStateMachine)
{
    const State order[] = {State::ReadyToSwitchOn, State::SwitchedOn, State::OperationEnabled, State::QuickStopActive,
                           State::SwitchOnDisabled, State::ReadyToSwitchOn};
    ASSERT_EQ(cia().state(), State::SwitchOnDisabled);
    for (State s : order) {
        f1().cmdOperToggle->click(); // cycle reading off: at once
        EXPECT_EQ(cia().state(), s);
    }
    // ... and back.
    f1().CmdOperToggleBack->click();
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);

    // From Quick Stop Active the controlword becomes exactly 0009h.
    for (int i = 0; i < 4; ++i) f1().cmdOperToggle->click();
    ASSERT_EQ(cia().state(), State::QuickStopActive);
    takeSent();
    f1().cmdOperToggle->click();
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"R6041", "R6040", "W6040=0009", "R6041"}));

    // A fault is reset by 0, 80h, 0; the controlword copy keeps the value read.
    drive->od().set(0x6040, 0, 0x000F);
    cia().raiseFault();
    idle(0.05);
    ASSERT_EQ(cia().state(), State::Fault);
    f1().cmdOperToggle->click();
    EXPECT_EQ(SdoRequests(takeSent()),
              QStringList({"R6041", "R6040", "W6040=0000", "W6040=0080", "W6040=0000", "R6041"}));
    EXPECT_EQ(app->st.ControlwordCopy, 0x000F);
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
}

TEST_F(MainWindowTest, ToggleBackStepsBackOneStateAtATime)
{
    for (int i = 0; i < 3; ++i) f1().cmdOperToggle->click();
    ASSERT_EQ(cia().state(), State::OperationEnabled);
    takeSent();
    const State back[] = {State::SwitchedOn, State::ReadyToSwitchOn, State::SwitchOnDisabled};
    for (State s : back) {
        f1().CmdOperToggleBack->click();
        EXPECT_EQ(cia().state(), s);
    }
    // In Switch On Disabled it reads and does nothing more.
    takeSent();
    f1().CmdOperToggleBack->click();
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"R6041", "R6040"}));

    // With cycle reading on the click leaves a request that the main window's turn serves.
    for (int i = 0; i < 3; ++i) f1().cmdOperToggle->click();
    f1().show();
    f1().CheckMonitorSdo->setChecked(true);
    f1().CmdOperToggleBack->click();
    EXPECT_EQ(Tag(f1().CmdOperToggleBack), QStringLiteral("W"));
    EXPECT_EQ(cia().state(), State::OperationEnabled);
    app->maxPasses = 1;
    app->PollCanBus(); // the first pass refreshes the main window
    EXPECT_EQ(cia().state(), State::SwitchedOn);
    EXPECT_EQ(Tag(f1().CmdOperToggleBack), QString());
}

TEST_F(MainWindowTest, UpgradeButtonStopsCycleReadingThenShowsTheUpgradeWindow)
{
    f1().CheckMonitorSdo->setChecked(true);
    const double start = clock.peek();
    f1().Cmd1UpgradeMode->click();
    EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
    EXPECT_GE(clock.peek() - start, 0.3);
    EXPECT_TRUE(app->forms.isVisible(3));
}

TEST_F(MainWindowTest, EnableAndProfilePositionMoveReachTheTarget)
{
    // Enable from the buttons, with cycle reading on: each click waits for the refresh turn.
    f1().CheckMonitorSdo->click();
    for (State s : {State::ReadyToSwitchOn, State::SwitchedOn, State::OperationEnabled}) {
        takeSent();
        f1().cmdOperToggle->click();
        EXPECT_EQ(Tag(f1().cmdOperToggle), QStringLiteral("W"));
        EXPECT_TRUE(SdoRequests(takeSent()).isEmpty());
        refreshTurn();
        EXPECT_EQ(Tag(f1().cmdOperToggle), QString());
        EXPECT_EQ(cia().state(), s);
    }
    EXPECT_EQ(od(0x6041) & 0x6F, 0x27u);

    // Profile position mode from its button.
    f1().Cmd6060[0]->click();
    refreshTurn();
    EXPECT_EQ(od(0x6061), 1u);
    EXPECT_EQ(f1().Text6061->text(), QStringLiteral("1, Profile Position Mode"));

    // A relative move of 5000 from the target row, made on the next turn.
    f1().cmdRelAbsN->click();
    RequestMove402(*app, MoveKind::Position, 5000);
    takeSent();
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    const int at = sdo.indexOf(QStringLiteral("W607A=00001388"));
    ASSERT_GE(at, 0) << sdo.join(u' ').toStdString();
    EXPECT_EQ(sdo.mid(at, 5), QStringList({"W607A=00001388", "W6040=005F", "R6041", "W6040=004F", "R6041"}));
    for (int i = 0; i < 100 && od32(0x6064) != 5000; ++i) {
        idle(0.05);
        refreshTurn();
    }
    EXPECT_EQ(od32(0x6064), 5000);
    EXPECT_EQ(od32(0x606C), 0);
    EXPECT_TRUE(od(0x6041) & 0x400); // target reached

    // Relative again: from the reached target.
    RequestMove402(*app, MoveKind::Position, -2000);
    refreshTurn();
    idle(1.0);
    EXPECT_EQ(od32(0x6064), 3000);
}

TEST_F(MainWindowTest, PositionMoveControlwordBits)
{
    // Relative immediate move to 1000 with the halt caption: bits 4, 5, 6 and 8 set on the rest
    // as read, then the same without bit 4.
    drive->od().set(0x6040, 0, 0x0F6F);
    f1().cmdHalt->setText(QStringLiteral("Halt"));
    MoveProfilePosition402(*app, 1000, true, true);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"R6040", "W607A=000003E8", "W6040=0F7F", "R6041", "W6040=0F6F", "R6041"}));

    // Absolute, finish first, no halt: bits 5, 6 and 8 cleared.
    drive->od().set(0x6040, 0, 0x016F);
    f1().cmdHalt->setText(QStringLiteral("Motion"));
    MoveProfilePosition402(*app, -1, false, false);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"R6040", "W607A=FFFFFFFF", "W6040=001F", "R6041", "W6040=000F", "R6041"}));

    // Velocity move with the halt bit already set and the caption "Motion": only 60FFh.
    drive->od().set(0x6040, 0, 0x010F);
    MoveProfileVelocity402(*app, 300);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"W60FF=0000012C", "R6040"}));
    // ... and with "Halt" on a clear bit: the bit is set.
    drive->od().set(0x6040, 0, 0x000F);
    f1().cmdHalt->setText(QStringLiteral("Halt"));
    MoveProfileVelocity402(*app, 300);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"W60FF=0000012C", "R6040", "W6040=010F"}));

    // Torque: the halt bit follows the caption, the controlword is always written.
    f1().cmdHalt->setText(QStringLiteral("Motion"));
    drive->od().set(0x6040, 0, 0x010F);
    MoveProfileTorque402(*app, -1000);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"W6071=FC18", "R6040", "W6040=000F"}));
}

TEST_F(MainWindowTest, HaltButtonWritesTheHaltBit)
{
    drive->od().set(0x6040, 0, 0x000F);
    f1().cmdHalt->click(); // cycle reading off: at once
    EXPECT_EQ(f1().cmdHalt->text(), QStringLiteral("Halt"));
    EXPECT_EQ(od(0x6040), 0x010Fu);
    f1().cmdHalt->click();
    EXPECT_EQ(f1().cmdHalt->text(), QStringLiteral("Motion"));
    EXPECT_EQ(od(0x6040), 0x000Fu);

    f1().CheckMonitorSdo->click();
    takeSent();
    f1().cmdHalt->click();
    EXPECT_EQ(Tag(f1().cmdHalt), QStringLiteral("W"));
    EXPECT_TRUE(takeSent().empty());
    refreshTurn();
    EXPECT_EQ(od(0x6040), 0x010Fu);
    EXPECT_EQ(Tag(f1().cmdHalt), QString());
}

TEST_F(MainWindowTest, StateBoxKeypadStepsTheStateDiagram)
{
    struct Case {
        const char* key;
        State after;
    } cases[] = {
        {"2", State::ReadyToSwitchOn},  {"2", State::SwitchedOn},      {"2", State::OperationEnabled},
        {"4", State::QuickStopActive},  {"6", State::OperationEnabled}, {"8", State::SwitchedOn},
        {"5", State::SwitchedOn},       {"x", State::SwitchedOn},       {"8", State::ReadyToSwitchOn},
        {"4", State::SwitchOnDisabled}, {"8", State::SwitchOnDisabled},
    };
    f1().CheckMonitorSdo->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TypeKeys(f1().Text402State[0], QString::fromLatin1(c.key));
        EXPECT_EQ(Tag(f1().Text402State[0]), QString::fromLatin1(c.key));
        refreshTurn();
        EXPECT_EQ(Tag(f1().Text402State[0]), QString());
        EXPECT_EQ(cia().state(), c.after);
    }

    // "2" in Switch On Disabled: Shutdown in the low three bits, the rest kept.
    drive->od().set(0x6040, 0, 0x1F78);
    TypeKeys(f1().Text402State[0], QStringLiteral("2"));
    takeSent();
    refreshTurn();
    EXPECT_TRUE(SdoRequests(takeSent()).contains(QStringLiteral("W6040=1F7E")));

    // "2" in Fault costs one statusword read and writes nothing.
    cia().raiseFault();
    idle(0.05);
    TypeKeys(f1().Text402State[0], QStringLiteral("2"));
    takeSent();
    refreshTurn();
    for (const QString& r : SdoRequests(takeSent())) EXPECT_FALSE(r.startsWith(QStringLiteral("W6040"))) << r.toStdString();
}

// A statusword read that fails shows no state in the statusword panel: its abort value 123456
// (0001E240h) would read as "E240h" and "0040h = Switch On Disabled", and would latch and colour
// bits the drive never set. The next good reading shows the drive's state again.
TEST_F(MainWindowTest, FailedStatuswordReadShowsNoState)
{
    f1().show();
    sim::OdEntry& statusword = *drive->od().find(0x6041, 0);
    for (const FailedReadCase& c : kFailedReads) {
        SCOPED_TRACE(c.name);
        statusword.readGate = nullptr;
        refreshTurn();
        const QString state = f1().Text402State[0]->text();
        ASSERT_EQ(state, QStringLiteral("0040h = ") + StateName402(0x40));
        ClickWidget(f1().Cmd6041BitLatchClear);

        statusword.readGate = [gate = c.gate] { return gate; };
        refreshTurn();
        EXPECT_EQ(f1().Text6041->text(), QStringLiteral("------"));
        EXPECT_EQ(f1().Text402State[0]->text(), QString());
        EXPECT_EQ(f1().Text402State[1]->text(), QString());
        for (int b = 0; b < 16; ++b) {
            EXPECT_EQ(f1().Text6041Bit[b]->text(), QStringLiteral("Bit%1").arg(b));
            EXPECT_EQ(f1().Check6041BitLatch[b]->checkState(), Qt::Unchecked) << "bit " << b;
            EXPECT_EQ(BackColourOf(f1().Text6041Bit[b]), colour::WindowBackground) << "bit " << b;
        }

        statusword.readGate = nullptr;
        refreshTurn();
        EXPECT_EQ(f1().Text402State[0]->text(), state);
        EXPECT_EQ(f1().Text6041->text(), HexFixed(cia().statusword(), 2) + QStringLiteral("h"));
    }
}

TEST_F(MainWindowTest, ModeRequestsWriteSixtySixtyOnTheRefreshTurn)
{
    struct Case {
        std::function<void(Form1&)> act;
        const char* write;
    } cases[] = {
        {[](Form1& f) { f.Cmd6060[5]->click(); }, "W6060=FC"},             // -4
        {[](Form1& f) { f.Cmd6060[1]->click(); }, "W6060=03"},
        {[](Form1& f) { ClickWidget(f.Label22); }, "W6060=FF"},            // -1
        {[](Form1& f) { TypeKeys(f.Text6061, QStringLiteral("9")); }, "W6060=09"},
        {[](Form1& f) { f.Cmd6060[2]->click(); f.Cmd6060[3]->click(); }, "W6060=08"}, // the later request wins
    };
    f1().CheckMonitorSdo->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        c.act(f1());
        EXPECT_TRUE(SdoRequests(takeSent()).isEmpty());
        refreshTurn();
        const QStringList sdo = SdoRequests(takeSent());
        EXPECT_EQ(sdo.filter(QStringLiteral("W6060")), QStringList({QString::fromLatin1(c.write)}));
        EXPECT_FALSE(app->st.PendingModeWrite);
    }
    // Keys other than digits ask for nothing.
    TypeKeys(f1().Text6061, QStringLiteral("a-"));
    EXPECT_FALSE(app->st.PendingModeWrite);
}

TEST_F(MainWindowTest, HomingButtonsWaitForHomingModeThenHome)
{
    // Enable, move away from home, then homing mode.
    for (int i = 0; i < 3; ++i) f1().cmdOperToggle->click();
    ASSERT_EQ(cia().state(), State::OperationEnabled);
    f1().CheckMonitorSdo->click();
    f1().Cmd6060[0]->click();
    refreshTurn();
    RequestMove402(*app, MoveKind::Position, 2000);
    refreshTurn();
    idle(1.0);
    ASSERT_EQ(od32(0x6064), 2000);

    // The homing buttons are hidden outside homing mode; a request waits until homing shows.
    EXPECT_TRUE(f1().Cmd_StartStopHoming->isHidden());
    drive->od().set(0x6098, 0, 1); // a method that moves to the home switch
    f1().Cmd6060[2]->click();
    refreshTurn(); // mode written and shown
    EXPECT_FALSE(f1().Cmd_StartStopHoming->isHidden());
    EXPECT_FALSE(f1().Label_HomingButton->isHidden());
    f1().Cmd_StartStopHoming->click();
    EXPECT_EQ(Tag(f1().Cmd_StartStopHoming), QStringLiteral("W1"));
    refreshTurn();
    EXPECT_EQ(Tag(f1().Cmd_StartStopHoming), QString());
    EXPECT_EQ(od(0x6041) & 0x3400, 0u); // in progress
    refreshTurn();
    EXPECT_EQ(f1().Cmd_StartStopHoming->text(), QStringLiteral("Stop Homing"));
    for (int i = 0; i < 100 && (od(0x6041) & 0x1400) != 0x1400; ++i) {
        idle(0.05);
        refreshTurn();
    }
    EXPECT_EQ(od(0x6041) & 0x3400, 0x1400u); // completed
    EXPECT_EQ(od32(0x6064), 0);

    // Stop, then home method 35 writes its method first and ends at once.
    f1().Cmd_StartStopHoming->click();
    EXPECT_EQ(Tag(f1().Cmd_StartStopHoming), QStringLiteral("W0"));
    refreshTurn();
    refreshTurn();
    EXPECT_EQ(f1().Cmd_StartStopHoming->text(), QStringLiteral("Start Homing"));
    drive->od().set(0x607C, 0, 250);
    f1().Cmd_StartStopHomeMethod35->click();
    takeSent();
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    const int at = sdo.indexOf(QStringLiteral("W6098=23"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(sdo.value(at + 1), QStringLiteral("R6040"));
    EXPECT_EQ(sdo.value(at + 2), QStringLiteral("W6040=001F"));
    EXPECT_EQ(od(0x6041) & 0x3400, 0x1400u);
    EXPECT_EQ(od32(0x6064), 250);

    // Leaving homing mode hides the controls again.
    f1().Cmd6060[0]->click();
    refreshTurn();
    EXPECT_TRUE(f1().Cmd_StartStopHoming->isHidden());
    EXPECT_TRUE(f1().Cmd_StartStopHomeMethod35->isHidden());
}

} // namespace
