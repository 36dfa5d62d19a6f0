// The main window's refresh turn, its exercise cycle, store and restore and the sequence test,
// driven as a user does against the simulated drive.
#include <QRegularExpression>

#include "mainwin_helpers.h"
#include "app/cia402_texts.h"
#include "app/colours.h"
#include "app/indexgrid.h"
#include "link/valuehelpers.h"
#include "sim/nvm/store.h"
#include "sim/reset/unitreset.h"

namespace {

using State = sim::Cia402Drive::State;

// Tests usually act through widgets, run one refresh turn and then check three things: the SDO
// requests that went out, the program's own state and what the window shows. Cycle reading is off
// until the first refreshTurn, so a click before it can act at once, while a click after it waits
// for the next turn.
struct MainPanelTest : MainWindowFixture {
    // The drive reports a value of its own choosing for an object, whatever its logic says.
    void report(uint32_t index, uint32_t value)
    {
        // The hook sets the entry's value again on every read, so it overrides whatever the drive
        // logic stored. It stays in place until a later call for the same index replaces it. The
        // value is captured by copy because the hook outlives this call.
        drive->od().find(index, 0)->onRead = [value](sim::OdEntry& e) { e.setU32(value); };
    }
    void enterInCell(int row, const QString& text)
    {
        // The cell already shows a value from the drive, so it is cleared first; otherwise the
        // typed digits would join the old text. The newline completes the entry, and the resulting
        // write or move is made on a later refresh turn.
        QLineEdit* cell = f1().TextOfIndex[row];
        cell->clear();
        TypeKeys(cell, text + QStringLiteral("\n"));
    }
    static int count(const QStringList& sdo, const QString& prefix)
    {
        // Matching by prefix counts an access whatever its value: "W607A" matches every write to
        // that object, and "W101" covers both 1010h and 1011h. Each comparison adds 0 or 1.
        int n = 0;
        for (const QString& s : sdo) n += s.startsWith(prefix);
        return n;
    }
};

// --- refresh turn ---

TEST_F(MainPanelTest, PositionEntryMakesOneRelativeMoveAndNoPlainWrite)
{
    f1().cmdRelAbsN->click();
    ASSERT_EQ(f1().cmdRelAbsN->text(), QStringLiteral("Relative"));
    ASSERT_EQ(f1().cmdImed->text(), QStringLiteral("Finish First"));
    // A known controlword makes the later writes predictable. The move starts from 0x000F, adds
    // 0x40 for relative and 0x10 for the new set-point, which gives 0x005F, and then drops 0x10
    // again to leave 0x004F.
    drive->od().set(0x6040, 0, 0x000F);
    refreshTurn();
    // Throws away the traffic of the settling turn, so that the list below holds only what the
    // entry caused.
    takeSent();
    enterInCell(10, QStringLiteral("5000"));
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    // Exactly one write shows that the entry became a move and was not also written as an ordinary
    // grid value.
    EXPECT_EQ(count(sdo, QStringLiteral("W607A")), 1) << sdo.join(u' ').toStdString();
    const int at = sdo.indexOf(QStringLiteral("W607A=00001388"));
    ASSERT_GE(at, 0) << sdo.join(u' ').toStdString();
    // Relative (bit 6), not immediate (bit 5), new set-point set then cleared.
    EXPECT_EQ(sdo.mid(at - 1, 6),
              QStringList({"R6040", "W607A=00001388", "W6040=005F", "R6041", "W6040=004F", "R6041"}));
    EXPECT_FALSE(app->st.PendingMovePosition);
    EXPECT_EQ(celltag::state(Tag(f1().TextOfIndex[10])), u'R');
}

TEST_F(MainPanelTest, VelocityEntryBecomesAMoveAndAHiddenRowIsLeftAlone)
{
    refreshTurn(); // the unit type decides which rows show
    ASSERT_TRUE(f1().TextOfIndex[15]->isHidden()) << "this unit has no torque row";
    enterInCell(0, QStringLiteral("-300"));
    takeSent();
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    EXPECT_EQ(count(sdo, QStringLiteral("W60FF")), 1);
    // The target travels as a 32-bit two's complement number: 300 is 0x12C, and 0x100000000 -
    // 0x12C = 0xFFFFFED4.
    EXPECT_TRUE(sdo.contains(QStringLiteral("W60FF=FFFFFED4")));
    EXPECT_EQ(count(sdo, QStringLiteral("R6071")) + count(sdo, QStringLiteral("W6071")), 0);
}

TEST_F(MainPanelTest, OneTurnServesItsRequestsInOrder)
{
    refreshTurn(); // start-up read-backs, version and unit type
    // Starting from 0 lets each expected controlword be traced to its step: halt gives 0x0100,
    // Shutdown adds 0x0006 for 0x0106, the new set-point makes it 0x0116, and clearing that bit
    // returns to 0x0106. Each step reads the controlword again and so keeps the bits set by the
    // one before.
    drive->od().set(0x6040, 0, 0x0000);
    f1().cmdHalt->click();       // cycle reading on: "Halt" waits for the turn
    f1().cmdOperToggle->click(); // Shutdown from Switch On Disabled
    f1().Cmd6060[0]->click();    // profile position
    // The mode button is clicked before this entry, yet the expected list has the move before the
    // mode write. The order comes from the turn and not from the order of the clicks.
    enterInCell(10, QStringLiteral("5000"));
    takeSent();
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    ASSERT_FALSE(sdo.isEmpty());
    EXPECT_FALSE(sdo.join(u' ').contains(QStringLiteral("101"))) << "nothing to store or restore";
    // 607Ch is the last grid row read in the turn, so everything after it belongs to the requests
    // and the status reads. The grid rows before it are left out because they depend on the unit
    // type.
    const int gridEnd = sdo.indexOf(QStringLiteral("R607C"));
    ASSERT_GE(gridEnd, 0) << sdo.join(u' ').toStdString();
    EXPECT_EQ(sdo.mid(gridEnd + 1),
              QStringList({
                  "R6040", "W6040=0100",                                    // halt
                  "R6041", "R6040", "W6040=0106", "R6041",                  // operation toggle
                  "R6040", "W607A=00001388", "W6040=0116", "R6041", "W6040=0106", "R6041", // move
                  "R6040",                                                  // controlword copy
                  "R6041",                                                  // statusword
                  "W6060=01", "R6061",                                      // mode
                  "R5246",                                                  // motion state
              }))
        << sdo.mid(gridEnd + 1).join(u' ').toStdString();
    EXPECT_EQ(cia().state(), State::ReadyToSwitchOn);
}

TEST_F(MainPanelTest, HiddenMainWindowSkipsOnlyItsGridRows)
{
    refreshTurn();
    f1().hide();
    takeSent();
    // Refreshes this one window directly instead of through the polling pass. The controlword,
    // statusword, mode and motion state must still be read while the grid is out of sight.
    app->RefreshWindow(1);
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"R6040", "R6041", "R6061", "R5246"}));
}

TEST_F(MainPanelTest, VelocityStatisticsCountUnfilledSamplesAsZero)
{
    report(0x606C, 1600);
    refreshTurn();
    // Mean of 1600 and 15 zeros; population deviation sqrt((1500^2 + 15 * 100^2) / 16).
    EXPECT_EQ(f1().LblVelStats->text(), QStringLiteral("     100;   StdDev= 387"));
    // Together with the first turn this makes 16 samples, so no zero is left in the averaging
    // window and the deviation falls to 0.
    for (int i = 0; i < 15; ++i) refreshTurn();
    EXPECT_EQ(f1().LblVelStats->text(), QStringLiteral("    1600;   StdDev= 0"));
    // The new deviation follows from 15 samples 300 away from the mean of 1300 and one 4500 away:
    // sqrt((15 * 300^2 + 4500^2) / 16) = sqrt(1350000), about 1162.
    report(0x606C, static_cast<uint32_t>(-3200));
    refreshTurn(); // one slot replaced: (15 * 1600 - 3200) / 16 = 1300
    EXPECT_EQ(f1().LblVelStats->text(), QStringLiteral("    1300;   StdDev= 1162"));
}

TEST_F(MainPanelTest, StatusPanelShowsStateAndKeypadDigitsDoNotPileUp)
{
    refreshTurn();
    // Taken from the simulated drive itself, so the expected texts do not depend on what the
    // program read over the bus.
    const int sw = cia().statusword();
    EXPECT_EQ(f1().Text6041->text(), HexFixed(sw, 2) + QStringLiteral("h"));
    EXPECT_EQ(f1().Text402State[0]->text().toStdString(), (QStringLiteral("0040h = ") + StateName402(sw)).toStdString());
    // Keypad "2" in Switch On Disabled: Shutdown; the digit does not stay in the box.
    TypeKeys(f1().Text402State[0], QStringLiteral("2"));
    refreshTurn();
    EXPECT_EQ(cia().state(), State::ReadyToSwitchOn);
    // An empty tag means the keypad request has been used up. If it stayed, the next turn would
    // send the same command again.
    EXPECT_EQ(Tag(f1().Text402State[0]), QString());
    refreshTurn();
    EXPECT_EQ(f1().Text402State[0]->text(), QStringLiteral("0021h = ") + StateName402(cia().statusword()));
    EXPECT_EQ(f1().Text1_AppVersion->text(), app->st.glbVersion);
    EXPECT_FALSE(app->st.glbVersion.isEmpty());
}

TEST_F(MainPanelTest, StatuswordBitsLatchAndColourByMode)
{
    struct Case {
        uint32_t mode;
        uint32_t bit13Colour;
    } cases[] = {
        {4, colour::WindowBackground}, // profile torque: bit 13 is not a warning
        {3, colour::LightOrange},
        {1, colour::LightOrange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Replaces the mode of the previous case. The two overrides keep the drive's own logic
        // from changing the mode or the statusword during the case.
        report(0x6061, c.mode);
        report(0x6041, 0x2008 | 0x0080); // bits 3 (fault), 7 (warning) and 13
        refreshTurn();                    // the mode box takes the mode
        // The statusword is read before the mode within a turn, so the first turn coloured the
        // bits by the mode shown earlier. Wiping bit 13 here makes sure that the colour checked
        // below comes from the second turn.
        SetBackColour(f1().Text6041Bit[13], colour::WindowBackground);
        refreshTurn();                    // the bits are shown in that mode
        EXPECT_EQ(BackColourOf(f1().Text6041Bit[13]), c.bit13Colour);
        EXPECT_EQ(BackColourOf(f1().Text6041Bit[3]), colour::LightRed);
        EXPECT_EQ(BackColourOf(f1().Text6041Bit[7]), colour::LightOrange);
        for (int b : {3, 7, 13}) EXPECT_EQ(f1().Check6041BitLatch[b]->checkState(), Qt::Checked) << b;
        EXPECT_EQ(f1().Check6041BitLatch[4]->checkState(), Qt::Unchecked);
        EXPECT_EQ(f1().Text6041Bit[13]->text(), StatuswordBitsText402(0x2088, 13, c.mode, 0, app->st.glbUnitType));

        // The bits clear: colours go back, latches stay until the user clears them.
        report(0x6041, 0x0040);
        refreshTurn();
        EXPECT_EQ(BackColourOf(f1().Text6041Bit[3]), colour::WindowBackground);
        EXPECT_EQ(BackColourOf(f1().Text6041Bit[7]), colour::WindowBackground);
        EXPECT_EQ(f1().Check6041BitLatch[3]->checkState(), Qt::Checked);
        // Without this the latches would still be set in the next case, and its checks would pass
        // even if nothing latched.
        f1().Cmd6041BitLatchClear->click();
    }
}

TEST_F(MainPanelTest, HomingControlsHiddenInModeMinus4AndRequestsWait)
{
    report(0x6061, 6);
    // This turn shows the homing controls and also switches cycle reading on, so the click below
    // only leaves a request in the button's tag.
    refreshTurn();
    ASSERT_FALSE(f1().Cmd_StartStopHoming->isHidden());
    f1().Cmd_StartStopHoming->click();
    ASSERT_EQ(Tag(f1().Cmd_StartStopHoming), QStringLiteral("W1"));

    // The mode is a signed byte: 0xFC is 252, and 252 - 256 = -4.
    report(0x6061, 0xFC); // -4 shown before the homing step of this turn
    takeSent();
    refreshTurn();
    EXPECT_TRUE(f1().Text6061->text().startsWith(QStringLiteral("-4")));
    EXPECT_TRUE(f1().Cmd_StartStopHoming->isHidden());
    EXPECT_TRUE(f1().Cmd_StartStopHomeMethod35->isHidden());
    EXPECT_TRUE(f1().Label_HomingButton->isHidden());
    EXPECT_EQ(Tag(f1().Cmd_StartStopHoming), QStringLiteral("W1")) << "the request waits";
    EXPECT_FALSE(SdoRequests(takeSent()).join(u' ').contains(QStringLiteral("W6040")));

    report(0x6061, 6);
    refreshTurn(); // shown again: the start is served
    EXPECT_EQ(Tag(f1().Cmd_StartStopHoming), QString());
    // The start bit 0x10 appears only now, in the first turn that shows the button again. The
    // request survived the hidden turn without being sent or lost.
    EXPECT_TRUE(SdoRequests(takeSent()).join(u' ').contains(QStringLiteral("W6040=0010")));
}

TEST_F(MainPanelTest, MotionStateListRecordsChangesUpToOneHundredLines)
{
    refreshTurn();
    // The first turn records the state and the S-curve box's value 0.
    ASSERT_EQ(f1().List2MotorState->count(), 2);
    EXPECT_EQ(f1().List2MotorState->item(0)->text(), MotionStateText(0));
    EXPECT_EQ(f1().List2MotorState->item(1)->text(), QStringLiteral("  ") + ScurveText(0));
    EXPECT_EQ(f1().Text5246->text(), QStringLiteral("00h"));
    EXPECT_EQ(f1().Text5247->text(), QStringLiteral("00h"));
    refreshTurn();
    EXPECT_EQ(f1().List2MotorState->count(), 2) << "no change, no line";

    f1().List2MotorState->clear();
    // Fills the list to its limit, so that a single new line has to push out the oldest one.
    for (int i = 0; i < 100; ++i) f1().List2MotorState->addItem(QStringLiteral("old %1").arg(i));
    report(0x5246, 0x06);
    refreshTurn();
    // One line came in and "old 0" went out: the count stays at 100, "old 1" moves to the top and
    // the new state is last and selected.
    ASSERT_EQ(f1().List2MotorState->count(), 100);
    EXPECT_EQ(f1().List2MotorState->item(0)->text(), QStringLiteral("old 1"));
    EXPECT_EQ(f1().List2MotorState->item(99)->text(), MotionStateText(6));
    EXPECT_EQ(f1().List2MotorState->currentRow(), 99);
    EXPECT_EQ(f1().Text5246->text(), QStringLiteral("06h"));
}

// --- exercise cycle ---

TEST_F(MainPanelTest, ExerciseAlternatesTargetsEveryCycle)
{
    f1().Cmd6060[0]->click(); // profile position
    refreshTurn();
    ASSERT_TRUE(f1().Text6061->text().startsWith(u'1'));
    ASSERT_EQ(f1().cmdRelAbsN->text(), QStringLiteral("Absolute"));
    f1().Cmd1Exercise->click();
    ASSERT_EQ(f1().Cmd1Exercise->text(), QStringLiteral("Exercise Unit Is On"));
    refreshTurn(); // the first cycle runs at once; the move waits for the next turn
    EXPECT_TRUE(app->st.PendingMovePosition);
    // The first target is minus the exercise value. As a 32-bit number -100000 is 0xFFFE7960, the
    // value expected on the bus one turn later.
    EXPECT_EQ(app->st.MoveTargetPosition, -100000);
    EXPECT_FALSE(app->st.MoveRelative);
    takeSent();
    refreshTurn();
    EXPECT_TRUE(SdoRequests(takeSent()).contains(QStringLiteral("W607A=FFFE7960")));
    EXPECT_FALSE(app->st.PendingMovePosition);

    clock.advance(1.5);
    refreshTurn();
    EXPECT_FALSE(app->st.PendingMovePosition) << "not yet 3 s";
    // 1.5 s and 1.6 s add up to 3.1 s, just past the cycle time of 3 s, so the next cycle starts
    // with the sign reversed.
    clock.advance(1.6);
    refreshTurn();
    EXPECT_TRUE(app->st.PendingMovePosition);
    EXPECT_EQ(app->st.MoveTargetPosition, 100000);

    // Switched off: no more cycles.
    f1().Cmd1Exercise->click();
    // A move to +100000 was still waiting when the exercise was switched off. This turn makes it,
    // so a move pending after the 10 s below could only come from a new cycle.
    refreshTurn();
    clock.advance(10);
    refreshTurn();
    EXPECT_FALSE(app->st.PendingMovePosition);
}

TEST_F(MainPanelTest, ExerciseCountsAcrossMidnight)
{
    f1().Cmd6060[1]->click(); // profile velocity
    refreshTurn();
    ASSERT_TRUE(f1().Text6061->text().startsWith(u'3'));
    f1().Cmd1Exercise->click();
    refreshTurn(); // first cycle (to -100000)
    refreshTurn(); // move made
    clock.set(86399.1);
    refreshTurn(); // an overdue cycle runs
    refreshTurn(); // its move is made; the next cycle starts at 86399
    // The clock must still be on the evening side here. Had the turns carried it past midnight
    // already, setting it to 1.2 would not test the wrap.
    ASSERT_LT(clock.peek(), 86400);
    EXPECT_FALSE(app->st.PendingMoveVelocity);
    // The clock gives the time of day and starts again at 86400. From 86399 to 1 in whole seconds
    // is 1 + 1 = 2, and to 2 it is 3, which starts the cycle. A plain subtraction would turn
    // negative and the exercise would stand still.
    clock.set(1.2); // 2 s counted: still short of 3
    refreshTurn();
    EXPECT_FALSE(app->st.PendingMoveVelocity);
    clock.set(2.2);
    refreshTurn();
    EXPECT_TRUE(app->st.PendingMoveVelocity);
    EXPECT_EQ(app->st.MoveTargetVelocity, -100000); // third cycle: -, +, -
}

TEST_F(MainPanelTest, ExerciseMakesNoMoveOutsideProfileModes)
{
    report(0x6061, 0xFC); // -4
    f1().Cmd1Exercise->click();
    for (int i = 0; i < 3; ++i) {
        refreshTurn();
        // 4 s is longer than the 3 s cycle, so every turn has a cycle due and the absence of moves
        // cannot be put down to waiting.
        clock.advance(4);
    }
    EXPECT_FALSE(app->st.PendingMovePosition || app->st.PendingMoveVelocity || app->st.PendingMoveTorque);
}

TEST_F(MainPanelTest, ExerciseFollowsTheModeAndEachKindKeepsItsOwnSign)
{
    f1().Text1CycleTimeS->setText(QStringLiteral("0")); // a cycle on every turn
    f1().Cmd6060[0]->click();                            // profile position
    refreshTurn();
    f1().Cmd1Exercise->click();
    refreshTurn();
    EXPECT_EQ(app->st.MoveTargetPosition, -100000);
    f1().Cmd6060[1]->click(); // profile velocity, shown from this turn on
    refreshTurn();
    EXPECT_TRUE(app->st.PendingMoveVelocity);
    // A sign shared between the kinds of move would give +100000 here, because the position move
    // before it went to minus.
    EXPECT_EQ(app->st.MoveTargetVelocity, -100000) << "the first move of a kind goes to minus the value";
    EXPECT_FALSE(app->st.PendingMovePosition);
    refreshTurn();
    EXPECT_EQ(app->st.MoveTargetVelocity, 100000);
    f1().Cmd6060[0]->click();
    refreshTurn();
    EXPECT_TRUE(app->st.PendingMovePosition);
    // The position sign survived the change to velocity and back. Starting afresh at each mode
    // change would give -100000 again.
    EXPECT_EQ(app->st.MoveTargetPosition, 100000) << "position goes on from its own last sign";
}

TEST_F(MainPanelTest, ExerciseWithTextsThatAreNoNumbers)
{
    f1().Cmd6060[0]->click();
    refreshTurn();
    f1().Text1CycleTimeS->setText(QStringLiteral("x")); // counts as 0: a cycle on every turn
    f1().Cmd1Exercise->click();
    refreshTurn();
    EXPECT_EQ(app->st.MoveTargetPosition, -100000);
    f1().TextExerciseValue->setText(QStringLiteral("far"));
    refreshTurn(); // -100000 made; the next cycle flips the sign but keeps the target
    EXPECT_TRUE(app->st.PendingMovePosition);
    EXPECT_EQ(app->st.MoveTargetPosition, -100000);
    f1().TextExerciseValue->setText(QStringLiteral("100"));
    refreshTurn();
    // The signs run minus, plus and minus over the three cycles. Had the cycle with the unreadable
    // text left the sign alone, this target would be +100.
    EXPECT_EQ(app->st.MoveTargetPosition, -100) << "the sign alternated through the turn without a number";
}

// --- store and restore ---

TEST_F(MainPanelTest, StartUpTurnReadsBothObjectsBackAndWritesNothing)
{
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    EXPECT_EQ(count(sdo, QStringLiteral("R1010")), 1);
    EXPECT_EQ(count(sdo, QStringLiteral("R1011")), 2);
    // The prefix covers both objects. A write here would mean that merely starting the program
    // stores or restores the parameters.
    EXPECT_EQ(count(sdo, QStringLiteral("W101")), 0);
    EXPECT_EQ(f1().Text1Idx1010h1Status->text(), QStringLiteral("00000001"));
    EXPECT_EQ(Tag(f1().Cmd1SaveWindow), QString());
    EXPECT_EQ(Tag(f1().Cmd1LoadWindow), QString());
}

TEST_F(MainPanelTest, PromptStoreShowsItsTimeAndReadsBackWithoutPause)
{
    auto* store = drive->find<sim::ParameterStore>();
    ASSERT_NE(store, nullptr);
    store->storeLatencyMs = 37;
    QStringList seen;
    // The texts shown while storing are gone once the click returns, so they are collected
    // whenever the program lets the window handle events. Equal texts in a row are kept once.
    pump.onDoEvents = [&] {
        const QString s = f1().Text1Idx1010h1Status->text() + u'|' + f1().Text1NvmStoreTimeMs->text();
        if (seen.isEmpty() || seen.back() != s) seen << s;
    };
    const double start = clock.MonotonicSeconds();
    f1().Cmd1SaveWindow->click(); // cycle reading off: at once
    const double tookMs = (clock.MonotonicSeconds() - start) * 1000;
    // The hook refers to local variables of this test and must not be called after they are gone.
    pump.onDoEvents = nullptr;
    EXPECT_EQ(store->stores, 1);
    EXPECT_TRUE(seen.contains(QStringLiteral("saving|Measuring")));
    const QString time = f1().Text1NvmStoreTimeMs->text();
    static const QRegularExpression msText(QStringLiteral("^(\\d+)ms$"));
    const auto m = msText.match(time);
    ASSERT_TRUE(m.hasMatch()) << time.toStdString();
    // The time shown must cover the 37 ms set for the simulated drive; up to 3 ms more is allowed
    // for the exchange itself.
    EXPECT_GE(m.captured(1).toInt(), 37);
    EXPECT_LE(m.captured(1).toInt(), 40);
    EXPECT_EQ(f1().Text1Idx1010h1Status->text(), QStringLiteral("00000001"));
    EXPECT_EQ(Tag(f1().Cmd1SaveWindow), QString());
    EXPECT_LT(tookMs, 100) << "no pause after an accepted store";
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"W1010=65766173", "R1010"}));
}

TEST_F(MainPanelTest, RefusedStoreOrRestorePausesBeforeTheReadBack)
{
    struct Case {
        const char* name;
        uint32_t index;
        // A pointer to the button member lets one loop body run the same steps for store and for
        // restore.
        QPushButton* Form1::*button;
    } cases[] = {
        {"store", 0x1010, &Form1::Cmd1SaveWindow},
        {"restore", 0x1011, &Form1::Cmd1LoadWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces subindex 1 by a read-only entry with value 1. The write is refused but the read
        // still succeeds, which is why the status text below is 00000001.
        drive->od().addNumber(c.index, 1, 4, 1, sim::Access::RO); // refuses every write
        takeSent();
        const double start = clock.MonotonicSeconds();
        (f1().*c.button)->click();
        const double tookMs = (clock.MonotonicSeconds() - start) * 1000;
        // The lower limit proves the pause and the upper one that it happens once. Both are
        // measured on the test's own clock.
        EXPECT_GE(tookMs, 511);
        EXPECT_LT(tookMs, 700);
        EXPECT_EQ(f1().Text1Idx1010h1Status->text(), QStringLiteral("00000001")) << "the read-back still shows";
        EXPECT_EQ(Tag(f1().*c.button), QString());
    }
}

TEST_F(MainPanelTest, StoreAndRestoreOnTheRefreshTurnWhileCycleReading)
{
    refreshTurn(); // start-up read-backs
    takeSent();
    f1().Cmd1SaveWindow->click();
    f1().Cmd1LoadWindow->click();
    // With cycle reading on, the clicks only leave their requests behind; nothing is sent outside
    // the turn.
    EXPECT_TRUE(takeSent().empty());
    refreshTurn();
    const QStringList sdo = SdoRequests(takeSent());
    const int at = sdo.indexOf(QStringLiteral("W1010=65766173"));
    ASSERT_GE(at, 0);
    // Each write is followed by its own read-backs before the next begins, so the store is
    // finished before the restore starts.
    EXPECT_EQ(sdo.mid(at, 5), QStringList({"W1010=65766173", "R1010", "W1011=64616F6C", "R1011", "R1011"}));
    auto* store = drive->find<sim::ParameterStore>();
    EXPECT_EQ(store->stores, 1);
    EXPECT_EQ(store->restores, 1);
}

TEST_F(MainPanelTest, WatchdogResetOnlyForANodeOtherThanZero)
{
    auto* reset = drive->find<sim::UnitReset>();
    ASSERT_NE(reset, nullptr);
    // Cycle reading is on beforehand, so that the reset can be seen to switch it off, and the
    // refused reset for node 0 can be seen to leave it on.
    f1().CheckMonitorSdo->setChecked(true);
    link().glbNodeId = 0;
    f1().CmdResetUnit->click();
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(f1().CheckMonitorSdo->isChecked());

    link().glbNodeId = 0x41;
    // The drive is put in Operational, so ending in Pre-operational shows that it really
    // restarted.
    drive->setNmtState(sim::NmtState::Operational);
    bool bootUp = false;
    bus.replyFilter = [&](CanMsg& m) {
        // The boot-up message has the identifier 0x700 plus the node number, here 0x741, and a
        // single data byte of 0. The filter only watches and lets every frame through.
        bootUp = bootUp || (m.ID == 0x741 && m.LEN == 1 && m.DATA[0] == 0);
        return true;
    };
    f1().CmdResetUnit->click();
    EXPECT_FALSE(f1().CheckMonitorSdo->isChecked());
    EXPECT_EQ(SdoRequests(takeSent()), QStringList({"W5300=17D7"}));
    // The reset takes effect while time passes on the bus, not inside the click, so its results
    // are checked only after this.
    idle(0.05);
    EXPECT_EQ(reset->resets, 1);
    EXPECT_TRUE(bootUp);
    EXPECT_EQ(drive->nmtState(), sim::NmtState::PreOperational);
}

// --- sequence test ---

TEST_F(MainPanelTest, SequenceTestPassesAThousandRoundsOnACorrectDrive)
{
    f1().Cmd_SequenceTest->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    const auto sent = takeSent();
    int starts = 0, preOps = 0, absent = 0;
    for (const CanMsg& m : sent) {
        // Identifier 0 carries network management commands: the first byte is the command, 0x01
        // for start and 0x80 for Pre-operational, and the second is the node addressed.
        if (m.ID == 0 && m.DATA[0] == 0x01 && m.DATA[1] == 0x41) ++starts;
        if (m.ID == 0 && m.DATA[0] == 0x80 && m.DATA[1] == 0x41) ++preOps;
        // 0x655 is an SDO request to node 0x55, while the drive is node 0x41. Two such requests go
        // out per round.
        if (m.ID == 0x655) ++absent;
    }
    EXPECT_EQ(starts, 1000);
    EXPECT_EQ(preOps, 1000);
    EXPECT_EQ(absent, 2000);
    EXPECT_EQ(od(0x6081), 0x03C8C0u);
}

TEST_F(MainPanelTest, SequenceTestAcceptsTheReplyBeforeThePdo)
{
    // The PDO comes 1 ms after the SDO reply.
    bus.replyFilter = [&](CanMsg& m) {
        // 0x1C1 is 0x180 + 0x41, the node's first transmit PDO. Returning false drops the frame
        // here, and the copy put on the bus arrives 1 ms later, behind the SDO reply.
        if (m.ID != 0x1C1) return true;
        bus.inject(m, 1);
        return false;
    };
    f1().Cmd_SequenceTest->click();
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainPanelTest, SilentBusReportsMissingResponse)
{
    drive->setMode(sim::NodeMode::Off);
    const QString expected = QStringLiteral(
        "x=1,         ret0=32,  ret1=32\r\ncobid0=0,     cobid1=0\r\n\r\nret=32 ==> RcvQueue was empty, no Msg returned");
    // Cancel ends after the failed round.
    dialogs.answers = {MsgBoxResult::Cancel};
    f1().Cmd_SequenceTest->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].prompt, expected);
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("Missing Response"));
    EXPECT_EQ(dialogs.boxes[0].buttons, MsgBoxButtons::OkCancel);
    // One start command means one round, so Cancel ended the test and did not merely close the
    // box.
    int starts = 0;
    for (const CanMsg& m : takeSent()) starts += m.ID == 0 && m.DATA[0] == 0x01;
    EXPECT_EQ(starts, 1);

    // OK starts over at round 1.
    dialogs.boxes.clear();
    dialogs.answers = {MsgBoxResult::Ok, MsgBoxResult::Cancel};
    f1().Cmd_SequenceTest->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // The second text is the same down to x=1, which shows that the count began again instead of
    // going on to round 2.
    EXPECT_EQ(dialogs.boxes[1].prompt, expected);
}

TEST_F(MainPanelTest, ClickDuringTheSequenceTestStartsNoSecondOne)
{
    drive->setMode(sim::NodeMode::Off);
    dialogs.defaultAnswer = MsgBoxResult::Cancel;
    bool clicked = false;
    pump.onDoEvents = [&] {
        // Events are handled many times during one test. Without this flag each pass, also one
        // inside the nested click, would click again.
        if (clicked) return;
        clicked = true;
        f1().Cmd_SequenceTest->click();
    };
    f1().Cmd_SequenceTest->click();
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(clicked);
    // A second test on the silent bus would have failed too and shown a box of its own.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    f1().Cmd_SequenceTest->click(); // ended: the button works again
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST_F(MainPanelTest, SequenceTestFailsOnAFrameOfAnotherKind)
{
    // The PDO of the node is replaced by an emergency frame.
    bus.replyFilter = [](CanMsg& m) {
        // 0x0C1 is 0x80 + 0x41, the node's emergency identifier. Both receive results in the
        // message are 0, so the round fails because of the kind of frame and not because one is
        // missing.
        if (m.ID == 0x1C1) m.ID = 0x0C1;
        return true;
    };
    dialogs.answers = {MsgBoxResult::Cancel};
    f1().Cmd_SequenceTest->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].prompt,
              QStringLiteral("x=1,         ret0=0,  ret1=0\r\ncobid0=C1,     cobid1=5C1\r\n"));
}

// --- no controlword from a failed read ---

TEST_F(MainPanelTest, FailedControlwordReadWritesNoControlword)
{
    enum class Failure { Abort, NoReply };
    struct Command {
        const char* name;
        // The commands take the fixture as a parameter and capture nothing, so the table can be
        // built once and used for both kinds of failure.
        std::function<void(MainPanelTest&)> run;
    };
    const Command commands[] = {
        {"halt button", [](MainPanelTest& t) { t.f1().cmdHalt->click(); }},
        {"operation toggle", [](MainPanelTest& t) { t.f1().cmdOperToggle->click(); }},
        {"halt request", [](MainPanelTest& t) {
             // With cycle reading on the click waits for the turn and takes another path than the
             // "halt button" case, which sends at once.
             t.f1().CheckMonitorSdo->setChecked(true);
             t.f1().cmdHalt->click();
             t.refreshTurn();
         }},
        {"keypad", [](MainPanelTest& t) {
             TypeKeys(t.f1().Text402State[0], QStringLiteral("2"));
             t.refreshTurn();
         }},
        {"position entry", [](MainPanelTest& t) {
             t.enterInCell(10, QStringLiteral("5000"));
             t.refreshTurn();
         }},
        {"torque move", [](MainPanelTest& t) { MoveProfileTorque402(*t.app, 100); }},
        {"velocity entry with halt", [](MainPanelTest& t) {
             t.f1().cmdHalt->setText(QStringLiteral("Halt"));
             t.enterInCell(0, QStringLiteral("100"));
             t.refreshTurn();
         }},
        {"homing start", [](MainPanelTest& t) {
             // The first turn brings up the homing controls and the second serves the click. The
             // mode override stays in place, so the second round of failures runs with mode 6
             // reported.
             t.report(0x6061, 6);
             t.refreshTurn();
             t.f1().Cmd_StartStopHoming->click();
             t.refreshTurn();
         }},
    };
    // A controlword other than 0 makes the danger concrete: a halt built on a failed read taken as
    // 0 would write 0x0100 and drop the 0x000F that keeps the drive enabled.
    drive->od().set(0x6040, 0, 0x000F);
    for (Failure failure : {Failure::Abort, Failure::NoReply}) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (failure == Failure::Abort ? " / abort" : " / no reply"));
            // Replies to reads of 6040h are aborted or lost on the way.
            bus.replyFilter = [failure](CanMsg& m) {
                // Picks out read replies for 6040h only. The index comes low byte first, and the
                // top three bits of the command byte are 010 for a read reply, as in 0x4B & 0xE0 =
                // 0x40. Write confirmations, 0x60, pass unchanged.
                const bool upload = m.ID == 0x5C1 && m.DATA[1] == 0x40 && m.DATA[2] == 0x60 && (m.DATA[0] & 0xE0) == 0x40;
                if (!upload) return true;
                if (failure == Failure::NoReply) return false;
                // 0x80 marks the frame as an abort, and the four bytes after the subindex hold the
                // abort code, low byte first: 0x08000000.
                m.DATA[0] = 0x80;
                m.DATA[4] = 0x00, m.DATA[5] = 0x00, m.DATA[6] = 0x00, m.DATA[7] = 0x08;
                return true;
            };
            // An old line in the list would satisfy the check below, and cycle reading left on
            // would turn an immediate command into a waiting one. Both are set back before each
            // command.
            f1().List1->clear();
            f1().CheckMonitorSdo->setChecked(false);
            takeSent();
            c.run(*this);
            bus.replyFilter = nullptr;
            const QStringList sdo = SdoRequests(takeSent());
            EXPECT_FALSE(sdo.join(u' ').contains(QStringLiteral("W6040"))) << sdo.join(u' ').toStdString();
            bool line = false;
            for (int i = 0; i < f1().List1->count(); ++i)
                line = line || f1().List1->item(i)->text().startsWith(QStringLiteral("Idx6040h.0 read failed"));
            EXPECT_TRUE(line) << sdo.join(u' ').toStdString();
        }
    }
}

TEST_F(MainPanelTest, FailedControlwordReadKeepsTheHomingCaptions)
{
    report(0x6061, 6);
    // 0x001F is 0x000F with the start bit 0x10, which in homing mode means that homing is under
    // way.
    drive->od().set(0x6040, 0, 0x001F); // homing started
    refreshTurn();
    refreshTurn();
    ASSERT_EQ(f1().Cmd_StartStopHoming->text(), QStringLiteral("Stop Homing"));
    // An aborted read is no controlword: the captions stay as the drive last reported.
    bus.replyFilter = [](CanMsg& m) {
        if (m.ID == 0x5C1 && m.DATA[1] == 0x40 && m.DATA[2] == 0x60 && (m.DATA[0] & 0xE0) == 0x40) m.DATA[0] = 0x80;
        return true;
    };
    refreshTurn();
    // The copy must keep its last good value, because the captions are derived from the start bit
    // in it. Taking the failed read as 0 would show the start captions while the drive is still
    // homing.
    EXPECT_EQ(app->st.ControlwordCopy, 0x1F);
    EXPECT_EQ(f1().Cmd_StartStopHoming->text(), QStringLiteral("Stop Homing"));
    EXPECT_EQ(f1().Cmd_StartStopHomeMethod35->text(), QStringLiteral("Stop Home Method35"));
}

TEST_F(MainPanelTest, FailedStatuswordReadStepsNothing)
{
    // A toggle or keypad step chosen from an aborted statusword read would act on a state the
    // drive is not in.
    drive->od().addNumber(0x6041, 0, 2, 0x0240, sim::Access::WO);
    // Cycle reading is still off, so the toggle acts at once, while the keypad digit is served by
    // the turn below. Both paths are covered by the single check for controlword writes.
    f1().cmdOperToggle->click();
    TypeKeys(f1().Text402State[0], QStringLiteral("2"));
    refreshTurn();
    EXPECT_FALSE(SdoRequests(takeSent()).join(u' ').contains(QStringLiteral("W6040")));
    EXPECT_EQ(cia().state(), State::SwitchOnDisabled);
}

} // namespace
