// The power-cycle test window on the simulated drive, with the drive's supply scripted on the
// bus clock: the boot-up search, the snapshot, the classification, the stop and the rehome.
#include <QPushButton>

#include "app/form1.h"
#include "fixture.h"
#include "sim/multiturn/pvl.h"
#include "windows/multiturn/form38.h"

namespace {

// Runs complete power cycles in simulated time and checks what the window shows, counts and sends.
// A test scripts the supply first and then runs one turn; the search for the boot-up, the reads,
// the classification, any stop and any rehome all happen inside that single call. A test that must
// act during the cycle hangs a callback on the pump, which the turn calls again and again while it
// waits. SetUp discards the traffic of opening the window, so takeSent() after a turn holds that
// turn's frames.
struct PowerCycleTest : ProgramFixture {
    sim::PvlSensor* sensor = nullptr;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        sensor = drive->find<sim::PvlSensor>();
        openPort();
        f1().show();
        ClickWidget(f1().findChild<QPushButton*>(QStringLiteral("Cmd1_PvlCycle")));
        takeSent();
    }
    Form38& form() { return app->forms.as<Form38>(38); }
    // Off now, on again after onAfterMs.
    void powerCycle(double onAfterMs, const sim::PvlCycle& v = {}, std::vector<CanMsg> before = {})
    {
        // Both switching times come from one reading of the bus clock, so the supply is off for
        // exactly onAfterMs.
        const double now = bus.nowMs();
        sensor->scriptCycle(now, now + onAfterMs, v, std::move(before));
    }
    void turn() { app->forms.runTurn(38); }
    QString step() { return form().Text38CodeStep->text(); }
    // The order is that of the outcomes 1 to 4, the failure first: outcome 2 reads 0, 1, 0, 0 and
    // outcome 3 reads 0, 0, 1, 0.
    std::vector<QString> counts()
    {
        return {form().Text38FailCount->text(), form().Text38PassCount1->text(), form().Text38PassCount2->text(),
                form().Text38PassCount3->text()};
    }
    static bool isNmt(const CanMsg& m, int command, int node)
    {
        return m.ID == 0 && m.LEN == 2 && m.DATA[0] == command && m.DATA[1] == node;
    }
    struct Download {
        uint32_t index;
        int sub;
        int64_t value;
    };
    // Picks the SDO downloads to one node out of the sent frames and decodes their values, taking
    // each as expedited, with the data in the frame itself. The top three bits of the command byte
    // must be 001. Bits 2 and 3 give the number of unused data bytes, so 2Fh means one byte of
    // data, 2Bh two and 23h four.
    static std::vector<Download> downloads(const std::vector<CanMsg>& sent, int node = 0x41)
    {
        std::vector<Download> out;
        for (const CanMsg& m : sent) {
            if (m.ID != 0x600u + node || (m.DATA[0] & 0xE0) != 0x20) continue;
            const int n = 4 - ((m.DATA[0] >> 2) & 3);
            int64_t v = 0;
            // The low byte comes first on the bus, so the value is built from the last byte back
            // to the first.
            for (int i = n - 1; i >= 0; --i) v = (v << 8) | m.DATA[4 + i];
            // A four-byte value is taken as signed, so FFFF30F8h comes out as -53000; shorter
            // values stay unsigned.
            if (n == 4) v = static_cast<int32_t>(v);
            out.push_back({static_cast<uint32_t>(m.DATA[1] | (m.DATA[2] << 8)), m.DATA[3], v});
        }
        return out;
    }
};

} // namespace

// The usual good cycle: the boot-up comes 300 ms after the supply goes off and the search runs
// 2000 ms longer, which puts its end near 2300 ms. The checks allow 2149 up to 2459 ms, because
// frames are read in passes and not at the moment they arrive.
TEST_F(PowerCycleTest, BootUpAt300msEndsTheSearchTwoSecondsLaterAndThePassIsCounted)
{
    powerCycle(300);
    turn();
    const int endedAt = form().Text38TestMsg->text().toInt();
    // the boot-up is seen by the read pass that began up to 151 ms before it arrived
    EXPECT_GE(endedAt, 2300 - 151);
    EXPECT_LT(endedAt, 2300 + 160);
    // A boot-up message has the identifier 700h plus the node, here 741h, and one data byte of 0.
    EXPECT_EQ(form().Text38MiscMsg[0]->text(), "0741, 00");
    EXPECT_EQ(form().Text38MiscMsg[1]->text(), "");
    EXPECT_EQ(form().Text38bFound->text(), "Pre Messages i=1  Position = 4141");
    EXPECT_EQ(form().Text38Msg2->text(), "Passed, RefNotLost PositionOk");
    EXPECT_EQ(counts(), (std::vector<QString>{"0", "1", "0", "0"}));
    EXPECT_EQ(form().Text38Summary->text(), "00  20  0000  00  4141  05  40  0660");
    EXPECT_EQ(form().Text38Summary2->text(), "0660,  3600mVdc,  5000mVdc");
    EXPECT_EQ(form().Text38_VextBatLowest->text(), "3600");
    EXPECT_EQ(form().Text38_VscLowest->text(), "5000");
    EXPECT_EQ(form().Text38ReHome->text(), "No");
    EXPECT_EQ(step(), "EndOfProcedure");
    EXPECT_EQ(form().Text38_AppVersion->text(), f1().Text1_AppVersion->text());
    // Start, then back to pre-operational, both for the current node.
    const auto sent = takeSent();
    std::vector<int> nmt;
    for (const CanMsg& m : sent)
        if (m.ID == 0) nmt.push_back(m.DATA[0] | (m.DATA[1] << 8));
    // Each number holds the command in its low byte and the node above it: 4101h is command 01h,
    // start, for node 41h, and 4180h is command 80h, enter pre-operational, for the same node.
    EXPECT_EQ(nmt, (std::vector<int>{0x4101, 0x4180}));
    EXPECT_EQ(drive->nmtState(), sim::NmtState::PreOperational);
}

// Runs two cycles, with the new times typed in the middle of the first. That one must finish with
// the old 2000 ms and 1000 ms; the second takes 5000 ms and 7 ms, so its search ends near 300 +
// 5000 = 5300 ms.
TEST_F(PowerCycleTest, TimesTypedDuringTheSearchCountFromTheNextCycle)
{
    powerCycle(300);
    bool typed = false;
    QString retText;
    pump.onDoEvents = [&] {
        // The callback runs many times during the search; the flag makes it type once.
        if (step() == "StartPreMessage Search" && !typed) {
            typed = true;
            RetypeText(form().Text38_SearchAfterBootMs, QStringLiteral("5000"));
            RetypeText(form().Text38_AfterSearchWaitMs, QStringLiteral("7"));
        }
        // The step text is replaced as the cycle goes on, so the line with the delay has to be
        // caught while it stands.
        if (step().startsWith("Ret=")) retText = step();
    };
    turn();
    // The callback refers to local variables of this test, so it is taken off once the turn is
    // over.
    pump.onDoEvents = nullptr;
    ASSERT_TRUE(typed);
    EXPECT_TRUE(retText.endsWith(", next Delay 1000ms")) << retText.toStdString();
    EXPECT_LT(form().Text38TestMsg->text().toInt(), 2300 + 160) << "the search kept its 2000 ms";

    powerCycle(300);
    pump.onDoEvents = [&] {
        if (step().startsWith("Ret=")) retText = step();
    };
    turn();
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(retText.endsWith(", next Delay 7ms")) << retText.toStdString();
    EXPECT_GE(form().Text38TestMsg->text().toInt(), 5300 - 151);
}

TEST_F(PowerCycleTest, NoFrameAtAllMeansThePowerStayedOff)
{
    // The marker text shows that a search which receives nothing leaves the message boxes alone.
    for (QLineEdit* box : form().Text38MiscMsg) box->setText("kept");
    // A billion milliseconds is over eleven days, far beyond the search, so the supply does not
    // return within the turn.
    powerCycle(1e9);
    turn();
    EXPECT_EQ(step(), "Power Assumed Off, No Comm Possible");
    const int endedAt = form().Text38TestMsg->text().toInt();
    EXPECT_GE(endedAt, 25151);
    EXPECT_LT(endedAt, 25151 + 160);
    EXPECT_EQ(form().Text38MiscMsg[0]->text(), "kept");
    EXPECT_EQ(counts(), (std::vector<QString>{"0", "0", "0", "0"}));
    EXPECT_EQ(form().Text38Msg2->text(), "Text1");
}

// The search has room for six messages. Six statusword frames fill boxes 0 to 5, the boot-up would
// be the seventh, and without it the cycle ends as if the power had stayed off.
TEST_F(PowerCycleTest, SixOtherFramesBeforeTheBootUpHideIt)
{
    std::vector<CanMsg> before;
    for (int i = 0; i < 6; ++i) {
        CanMsg m;
        m.ID = 0x1C1;
        m.LEN = 2;
        m.DATA[0] = static_cast<uint8_t>(i);
        before.push_back(m);
    }
    powerCycle(300, {}, before);
    turn();
    EXPECT_EQ(form().Text38MiscMsg[0]->text(), "01C1, 00, 00");
    EXPECT_EQ(form().Text38MiscMsg[5]->text(), "01C1, 05, 00");
    EXPECT_EQ(step(), "Power Assumed Off, No Comm Possible");
}

// Two questions give the outcome: is the reference kept, and does the position lie within 4139 to
// 4143? Kept and inside is 2, kept and outside is 1, lost and inside is 3, lost and outside is 4.
// The reference counts as lost when the status byte has a bit of C5h set, or when the statusword,
// read or received as a PDO, differs from 0660h within the mask: 0760h has bit 8 too many and
// 0640h lacks bit 5.
TEST(PvlOutcome, ClassificationTable)
{
    struct Case {
        int statByte, statusword, pdo, position, outcome;
    };
    const Case cases[] = {
        {0x00, 0x0660, 0x0660, 4141, 2}, {0x00, 0x0660, 0x0660, 4139, 2}, {0x00, 0x0660, 0x0660, 4143, 2},
        {0x00, 0x0660, 0x0660, 4138, 1}, {0x00, 0x0660, 0x0660, 4144, 1},
        {0x00, 0x0660, 0x1660, 4141, 2}, // bit 12 lies outside the mask
        {0x01, 0x0660, 0x0660, 4141, 3}, {0x01, 0x0660, 0x0660, 4200, 4},
        {0x02, 0x0660, 0x0660, 4141, 2}, // not among C5h
        {0x00, 0x0760, 0x0660, 4141, 3}, {0x00, 0x0660, 0x0640, 4141, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PvlOutcomeOf(c.statByte, c.statusword, c.pdo, c.position), c.outcome)
            << c.statByte << " " << c.statusword << " " << c.pdo << " " << c.position;
}

TEST_F(PowerCycleTest, ReferenceLostOnTheDriveCountsAsOutcomeThree)
{
    sim::PvlCycle v;
    v.statByte = 0x01;
    v.vextBat = 5;
    powerCycle(300, v);
    turn();
    EXPECT_EQ(form().Text38Msg2->text(), "Passed, RefIsLost PositionOk");
    EXPECT_EQ(counts(), (std::vector<QString>{"0", "0", "1", "0"}));
    // Bit 8 turns 0660h into 0760h. The summary pads the battery voltage to three digits, while
    // the box of the lowest value shows a plain 5.
    EXPECT_EQ(form().Text38Summary2->text(), "0760,  005mVdc,  5000mVdc") << "the drive sets statusword bit 8";
    EXPECT_EQ(form().Text38_VextBatLowest->text(), "5");
}

// In a network management frame node 0 addresses all nodes at once, so the cycle has to end before
// its start command.
TEST_F(PowerCycleTest, NodeIdZeroRunsNoCycle)
{
    link().glbNodeId = 0;
    powerCycle(300);
    turn();
    EXPECT_TRUE(step().startsWith("Node Id 0")) << step().toStdString();
    EXPECT_TRUE(takeSent().empty()) << "no frame that would start every node";
}

TEST_F(PowerCycleTest, NmtFramesAddressTheCurrentNode)
{
    // The drive and the program must move to the new node together, or the drive would not answer.
    drive->setNodeId(0x22);
    link().glbNodeId = 0x22;
    powerCycle(300);
    turn();
    EXPECT_EQ(form().Text38Msg2->text(), "Passed, RefNotLost PositionOk");
    const auto sent = takeSent();
    int nmtFrames = 0;
    for (const CanMsg& m : sent)
        if (m.ID == 0) {
            ++nmtFrames;
            EXPECT_EQ(m.DATA[1], 0x22);
        }
    EXPECT_EQ(nmtFrames, 2);
}

// Checks two ways for a snapshot to be incomplete: a read that fails, and a statusword frame that
// does not arrive. Neither cycle may be counted. Rehome is switched on and the stop mode left at
// "Stop On 1, 4", so that the first part can show that neither of them acts on such a cycle.
TEST_F(PowerCycleTest, CycleWithAFailedReadOrNoStatuswordIsNotAPass)
{
    ClickWidget(form().Cmd38_RehomeYorN); // rehome on
    drive->od().remove(0x5507, 0);
    powerCycle(300);
    const int linesBefore = f1().List1->count();
    turn();
    EXPECT_TRUE(step().startsWith("Invalid Cycle, Not Counted. Read Failed: Idx5507_PvlPosit")) << step().toStdString();
    EXPECT_EQ(counts(), (std::vector<QString>{"0", "0", "0", "0"}));
    EXPECT_EQ(form().Cmd38Continue->text(), "Stop On 1, 4") << "no stop";
    EXPECT_EQ(form().Text38ReHome->text(), "0") << "no rehome";
    EXPECT_TRUE(downloads(takeSent()).empty());
    EXPECT_EQ(f1().List1->count(), linesBefore + 1);

    // The drive answers every read, but its statusword frame never arrives.
    drive->od().addNumber(0x5507, 0, 4, 4141);
    // Returning false drops the frame. 1C1h is 180h plus node 41h, the identifier of the
    // statusword PDO.
    bus.replyFilter = [](CanMsg& m) { return m.ID != 0x1C1; };
    powerCycle(300);
    turn();
    EXPECT_TRUE(step().endsWith("No Statusword Pdo 01C1h")) << step().toStdString();
    EXPECT_EQ(counts(), (std::vector<QString>{"0", "0", "0", "0"}));
}

// Position 4150 lies above 4143 while the reference is kept, which is outcome 1 and halts the
// cycle in the default mode. The turn then waits inside the call, so the click that releases it
// has to come from the callback.
TEST_F(PowerCycleTest, StopOnOutcomeOneWaitsForAClick)
{
    sim::PvlCycle v;
    v.position = 4150;
    powerCycle(300, v);
    int clicks = 0;
    pump.onDoEvents = [&] {
        if (form().Cmd38Continue->text() == "Stopped" && clicks == 0) {
            ++clicks;
            ClickWidget(form().Cmd38Continue);
        }
    };
    turn();
    pump.onDoEvents = nullptr;
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form().Cmd38Continue->text(), "Stop On 1, 4");
    EXPECT_EQ(form().Text38Msg2->text(), "Failed, RefNotLost PositionIsLost");
    // 40000h is bit 18 of the digital outputs, found set in the drive after the stop.
    EXPECT_EQ(drive->od().get(0x60FE, 1), 0x40000u);
    EXPECT_EQ(step(), "EndOfProcedure");
}

// Status byte 80h is among C5h and position 0 is out of range, so this is outcome 4, which stops
// the cycle although its message says "Passed". Closing the window from the callback must end the
// wait just as a click does.
TEST_F(PowerCycleTest, ClosingTheWindowEndsTheStopWait)
{
    sim::PvlCycle v;
    v.statByte = 0x80;
    v.position = 0;
    powerCycle(300, v);
    bool closed = false;
    pump.onDoEvents = [&] {
        if (form().Cmd38Continue->text() == "Stopped" && !closed) {
            closed = true;
            form().close();
        }
    };
    turn();
    pump.onDoEvents = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(form().Text38Msg2->text(), "Passed, RefIsLost PositionIsLost");
    EXPECT_EQ(form().Cmd38Continue->text(), "Stop On 1, 4");
    // hidden, the next turn does nothing
    takeSent();
    turn();
    EXPECT_TRUE(takeSent().empty());
}

// Position 0 with the reference kept gives outcome 1 and so a stop; here the program's closing
// flag, not the user, ends the wait.
TEST_F(PowerCycleTest, ProgramClosingEndsTheStopWait)
{
    sim::PvlCycle v;
    v.position = 0;
    powerCycle(300, v);
    pump.onDoEvents = [&] {
        if (form().Cmd38Continue->text() == "Stopped") pump.setProgramClosing(true);
    };
    turn();
    pump.onDoEvents = nullptr;
    pump.setProgramClosing(false);
    EXPECT_EQ(form().Cmd38Continue->text(), "Stop On 1, 4");
}

// The cycle is a plain pass in Continue Mode, so nothing stops, and the rehome still follows,
// whatever the button's caption says about a stop.
TEST_F(PowerCycleTest, RehomeWritesFollowEveryClassifiedCycleWhenChosen)
{
    ClickWidget(form().Cmd38_RehomeYorN);
    ClickWidget(form().Cmd38Continue);
    ASSERT_EQ(form().Cmd38_RehomeYorN->text(), "Yes Rehome on Stop");
    ASSERT_EQ(form().Cmd38Continue->text(), "Continue Mode");
    powerCycle(300);
    turn();
    const auto d = downloads(takeSent());
    ASSERT_EQ(d.size(), 5u);
    // The order matters to the drive: homing mode 6 is chosen first, then the home offset and
    // method 35, which takes the present position as home. Controlword 12h sets bit 4 to start the
    // homing, and 2 clears that bit again.
    const Download expected[] = {{0x6060, 0, 6}, {0x607C, 0, -53000}, {0x6098, 0, 35}, {0x6040, 0, 0x12}, {0x6040, 0, 2}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d[i].index, expected[i].index) << i;
        EXPECT_EQ(d[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(form().Text38ReHome->text(), "Yes");
}

// The caption is itself the setting, so a test can choose a mode by writing the text. A click
// moves four modes round in a ring, "Stopped" goes back to "Stop On 1, 4", and a caption that is
// not known stays as it is.
TEST_F(PowerCycleTest, CaptionCyclesOfTheTwoButtons)
{
    const std::pair<const char*, const char*> stopMode[] = {
        {"Continue Mode", "Stop On 1"}, {"Stop On 1", "Stop On 4"}, {"Stop On 4", "Stop On 1, 4"},
        {"Stop On 1, 4", "Continue Mode"}, {"Stopped", "Stop On 1, 4"}, {"other", "other"}};
    for (const auto& [before, after] : stopMode) {
        form().Cmd38Continue->setText(before);
        ClickWidget(form().Cmd38Continue);
        EXPECT_EQ(form().Cmd38Continue->text(), after) << before;
    }
    form().Cmd38_RehomeYorN->setText("Yes Rehome on Stop");
    ClickWidget(form().Cmd38_RehomeYorN);
    EXPECT_EQ(form().Cmd38_RehomeYorN->text(), "No Rehome on Stop");
    form().Cmd38_RehomeYorN->setText("x");
    ClickWidget(form().Cmd38_RehomeYorN);
    EXPECT_EQ(form().Cmd38_RehomeYorN->text(), "x");
}
