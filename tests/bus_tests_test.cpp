// The built-in bus tests of the message screen, clicked by the user on the simulated bus.

#include "fixture.h"
#include "sim/positioner/positioner.h"
#include "trace/form9.h"

namespace {

struct BusTestsTest : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
        f9().show();
        takeSent();
    }
    Form9& f9() { return app->forms.as<Form9>(9); }
    QStringList lines(int pane)
    {
        QStringList l = f9().RichTextBox1_MsgBd[pane]->text().split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    QStringList linesStartingWith(int pane, const QString& start)
    {
        QStringList out;
        for (const QString& l : lines(pane))
            if (l.startsWith(start)) out << l;
        return out;
    }
};

} // namespace

TEST_F(BusTestsTest, ReverseTestWithoutAnswerEndsAfterOnePass)
{
    const double t0 = clock.peek();
    ClickWidget(f9().CmdReverse_State2_Test);
    const double took = (clock.peek() - t0) * 1000.0;
    // three pairs with a 1 ms pause each, then the 511 + 150 ms receive window
    EXPECT_GE(took, 661.0);
    EXPECT_LT(took, 675.0);
    EXPECT_EQ(lines(1), QStringList({"Test dx=100", "tMoveTimeMs=0", ""}));
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 6u);
    const uint8_t cw[6] = {0x3F, 0x2F, 0x3F, 0x2F, 0x3F, 0x2F};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(uint32_t{sent[i].ID}, 0x302u);
        EXPECT_EQ(sent[i].LEN, 6);
        EXPECT_EQ(sent[i].DATA[0], cw[i]);
        const bool target = i == 2 || i == 3;
        EXPECT_EQ(sent[i].DATA[2], target ? 100 : 0);
        EXPECT_EQ(sent[i].DATA[3], target ? 100 : 0);
        EXPECT_EQ(sent[i].DATA[4], target ? 0xFF : 0);
        EXPECT_EQ(sent[i].DATA[5], target ? 0xFF : 0);
    }
    EXPECT_EQ(linesStartingWith(0, ">> Id=0302").size(), 6); // sends are traced into the script pane
}

TEST_F(BusTestsTest, ReverseTestRunsAllPassesWhileTheNodeAnswers)
{
    sim::Positioner* node = &bus.addDrive(2).add<sim::Positioner>();
    ClickWidget(f9().CmdReverse_State2_Test);
    EXPECT_EQ(node->setPoints, 3 * 101);
    EXPECT_EQ(linesStartingWith(1, "Test dx=").size(), 101);
    EXPECT_EQ(linesStartingWith(1, "Test dx=").last(), "Test dx=0");
    const QStringList moves = linesStartingWith(1, "tMoveTimeMs=");
    ASSERT_EQ(moves.size(), 101);
    for (const QString& m : moves) {
        const int ms = m.mid(12).toInt();
        EXPECT_GE(ms, 200);
        EXPECT_LT(ms, 215);
    }
    EXPECT_EQ(linesStartingWith(0, ">> Id=0302").size(), 6 * 101);
    EXPECT_EQ(linesStartingWith(1, "<< ").size(), 101);
}

TEST_F(BusTestsTest, ReverseTestEndsWhenAMoveTakesMuchLonger)
{
    sim::Positioner* node = &bus.addDrive(2).add<sim::Positioner>();
    node->moveMs = 200;
    pump.onDoEvents = [&] {
        // from the third pass on the node needs 320 ms: more than 100 ms over the last move
        if (node->setPoints == 7) node->moveMs = 320;
    };
    ClickWidget(f9().CmdReverse_State2_Test);
    pump.onDoEvents = nullptr;
    EXPECT_EQ(linesStartingWith(1, "Test dx=").size(), 3);
    EXPECT_EQ(node->setPoints, 9);
}

TEST_F(BusTestsTest, ReverseTestDropsTheFramesLeftAfterItsLastWindow)
{
    // A frame that is no move answer ends the test after the first pass. Tracing it is slow: by
    // the time the trace is done the window is over and more frames have come in.
    bus.inject(makeCanMsg(0x123, 1, {0x01}), 300);
    bool late = false;
    pump.onDoEvents = [&] {
        if (late || !f9().RichTextBox1_MsgBd[1]->text().contains("Id=0123")) return;
        late = true;
        bus.inject(makeCanMsg(0x124, 1, {0x02}));
        bus.inject(makeCanMsg(0x125, 1, {0x03}));
        clock.advance(1.0);
    };
    ClickWidget(f9().CmdReverse_State2_Test);
    pump.onDoEvents = nullptr;
    ASSERT_TRUE(late);
    EXPECT_EQ(linesStartingWith(1, "Test dx=").size(), 1);
    EXPECT_EQ(bus.pending(), 0u) << "read and dropped by the test";
    app->PollCanBus();
    EXPECT_EQ(linesStartingWith(1, "<< ").size(), 1);
    EXPECT_FALSE(lines(1).join("|").contains("Id=0124"));
    EXPECT_FALSE(lines(1).join("|").contains("Id=0125"));
}

TEST_F(BusTestsTest, BrakeSyncCancelledAtTheFirstQuestionMadeSixWrites)
{
    dialogs.answers = {MsgBoxResult::Cancel};
    ClickWidget(f9().CmdScriptOpEnableBrakeSyncTimings);
    const auto sent = takeSent();
    struct W {
        uint8_t cmd;
        uint16_t index;
        uint8_t sub;
        uint8_t value;
    };
    const W want[] = {{0x2F, 0x2008, 1, 0}, {0x2F, 0x2031, 0, 0}, {0x2B, 0x6040, 0, 6},
                      {0x2B, 0x6040, 0, 7}, {0x2B, 0x6040, 0, 15}, {0x2B, 0x6040, 0, 11}};
    ASSERT_EQ(sent.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uint32_t{sent[i].ID}, 0x641u);
        EXPECT_EQ(sent[i].DATA[0], want[i].cmd);
        EXPECT_EQ(sent[i].DATA[1] | (sent[i].DATA[2] << 8), want[i].index);
        EXPECT_EQ(sent[i].DATA[3], want[i].sub);
        EXPECT_EQ(sent[i].DATA[4], want[i].value);
    }
    EXPECT_EQ(dialogs.shown, QStringList({"Continue?"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Brake= 0,  AutoSyncEncEn=0");
    EXPECT_EQ(dialogs.boxes[0].buttons, MsgBoxButtons::OkCancel);
    // requests into the script pane, replies into the trace pane
    EXPECT_EQ(linesStartingWith(0, ">> Id=0641").size(), 6);
    EXPECT_EQ(linesStartingWith(1, "<< ").size(), 6);
}

TEST_F(BusTestsTest, BrakeSyncRunToTheEndAsksSixteenQuestions)
{
    ClickWidget(f9().CmdScriptOpEnableBrakeSyncTimings);
    EXPECT_EQ(dialogs.shown.size(), 16);
    QStringList titles;
    for (const auto& b : dialogs.boxes) titles << b.title;
    EXPECT_EQ(titles, QStringList({"Brake= 0,  AutoSyncEncEn=0", "Brake= 0,  AutoSyncEncEn=10", "Brake= 0,  AutoSyncEncEn=20",
                                   "Brake= 0,  AutoSyncEncEn=30", "Brake= 0,  AutoSyncEncEn=8", "Brake= 0,  AutoSyncEncEn=18",
                                   "Brake= 0,  AutoSyncEncEn=28", "Brake= 0,  AutoSyncEncEn=38", "Brake= 4,  AutoSyncEncEn=0",
                                   "Brake= 4,  AutoSyncEncEn=10", "Brake= 4,  AutoSyncEncEn=20", "Brake= 4,  AutoSyncEncEn=30",
                                   "Brake= 4,  AutoSyncEncEn=8", "Brake= 4,  AutoSyncEncEn=18", "Brake= 4,  AutoSyncEncEn=28",
                                   "Brake= 4,  AutoSyncEncEn=38"}));
    const auto sent = takeSent();
    // 2 brake writes and 16 x (option + 4 controlwords)
    EXPECT_EQ(sent.size(), 2u + 16u * 5u);
    std::vector<int> options;
    for (const CanMsg& m : sent)
        if (m.DATA[1] == 0x31 && m.DATA[2] == 0x20) options.push_back(m.DATA[4]);
    EXPECT_EQ(options, std::vector<int>({0, 16, 32, 48, 8, 24, 40, 56, 0, 16, 32, 48, 8, 24, 40, 56}));
}

TEST_F(BusTestsTest, OverloadTestTracesTheGuardedNodesAnswers)
{
    bus.addDrive(0x11);
    const QString countBefore = f9().TraceCount[1]->text();
    const double t0 = clock.peek();
    ClickWidget(f9().CmdScriptOverloadTest);
    EXPECT_GE((clock.peek() - t0) * 1000.0, 311.0);
    const auto sent = takeSent();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(uint32_t{sent[0].ID}, 0u);
    EXPECT_EQ(sent[0].LEN, 2);
    EXPECT_EQ(sent[0].DATA[0], 0x81);
    EXPECT_EQ(sent[0].DATA[1], 0x11);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(uint32_t{sent[i].ID}, 0x711u);
        EXPECT_EQ(sent[i].MSGTYPE, 1);
        EXPECT_EQ(sent[i].LEN, 1);
    }
    EXPECT_TRUE(lines(0).isEmpty()); // the sends are not traced
    // the boot-up and the five guard replies, time-stamped; not counted: 11h is not the current node
    EXPECT_EQ(linesStartingWith(1, "<< ").size(), 6);
    for (const QString& l : linesStartingWith(1, "<< ")) EXPECT_TRUE(l.contains("Id=0711")) << l.toStdString();
    EXPECT_EQ(f9().TraceCount[1]->text(), countBefore);
}

TEST_F(BusTestsTest, ASecondClickDuringATestStartsNothingAndClosingEndsIt)
{
    sim::Positioner* node = &bus.addDrive(2).add<sim::Positioner>();
    bool clicked = false;
    pump.onDoEvents = [&] {
        if (node->setPoints == 3 && !clicked) {
            clicked = true; // the user clicks the test buttons again while the first pass runs
            ClickWidget(f9().CmdReverse_State2_Test);
            ClickWidget(f9().CmdScriptOverloadTest);
        }
        if (node->setPoints == 9) pump.setProgramClosing(true); // the main window closes in pass 3
    };
    const double t0 = clock.peekMonotonic();
    ClickWidget(f9().CmdReverse_State2_Test);
    pump.onDoEvents = nullptr;
    pump.setProgramClosing(false);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(linesStartingWith(1, "Test dx=").size(), 3);
    EXPECT_EQ(node->setPoints, 9);
    EXPECT_TRUE(takeSent().size() == 18u); // no NMT or guard frames of the overload test
    EXPECT_LT(clock.peekMonotonic() - t0, 1.1); // passes of 661 and 353 ms, then the close
    // once it is over, the button works again
    ClickWidget(f9().CmdScriptOverloadTest);
    EXPECT_EQ(takeSent().size(), 6u);
}
