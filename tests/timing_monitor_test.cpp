// The message timing monitor: intervals between frames of the watched COB-ID against the limits,
// widened by the tick's loop time; the gap since the last watched frame; Clear.

#include <set>

#include "fixture.h"
#include "trace/form22.h"
#include "trace/form9.h"

namespace {

struct MonitorTest : ProgramFixture {
    void SetUp() override
    {
        ProgramFixture::SetUp();
        openPort();
        f22().show();
        app->forms.as<Form9>(9).show();
    }
    Form22& f22() { return app->forms.as<Form22>(22); }
    QString verdict() { return f22().TextPassFail->text(); }
    QString gap() { return f22().TextTimeElapsed->text(); }
    // One watched frame at a time of day, seen by the tick with the given loop time.
    void frameAt(double seconds, int32_t loopMs, uint32_t id = 0x741)
    {
        app->st.LoopElapsedMs = loopMs;
        f22().FrameStep(makeCanMsg(id, 1, {0x05}), seconds);
    }
    // Polling passes for ms of fake time, a pass every 2 ms.
    void pollFor(double ms)
    {
        const double end = clock.peek() + ms / 1000.0;
        while (clock.peek() < end) {
            app->PollCanBus();
            clock.advance(0.002);
        }
    }
};

} // namespace

TEST_F(MonitorTest, WindowStartsWithItsDefaults)
{
    EXPECT_EQ(f22().windowTitle(), "Message Timing Monitor, Dec 16th, 2016");
    EXPECT_EQ(f22().TextCobId->text(), "741"); // 700h + the node id when it was loaded
    EXPECT_EQ(f22().TextTimingLimitMsLow->text(), "225");
    EXPECT_EQ(f22().TextTimingLimitMsHigh->text(), "275");
    EXPECT_EQ(verdict(), "?");
    EXPECT_EQ(gap(), "?");
    EXPECT_EQ(f22().TextCobIdTiming->text(), "?");
    EXPECT_EQ(f22().Cmd1Clear->text(), "Clear Fail / Start");
    // closing only hides it
    f22().close();
    EXPECT_FALSE(f22().isVisible());
    EXPECT_EQ(&f22(), &app->forms.as<Form22>(22));
}

TEST_F(MonitorTest, PassBandAtTenMillisecondLoopTime)
{
    const std::pair<int, const char*> cases[] = {{214, "Fail"}, {215, "Pass"}, {250, "Pass"}, {285, "Pass"}, {286, "Fail"}};
    for (const auto& [interval, want] : cases) {
        SCOPED_TRACE(interval);
        ClickWidget(f22().Cmd1Clear);
        frameAt(40000.0, 10); // arms only
        EXPECT_EQ(verdict(), "Pass");
        EXPECT_EQ(gap(), "Pass");
        frameAt(40000.0 + interval / 1000.0, 10);
        EXPECT_EQ(verdict(), want);
        EXPECT_EQ(f22().TextCobIdTiming->text(), QString::number(interval)); // a failing interval is still shown
        EXPECT_EQ(f22().Text22CobIdCounter->text(), "1");
    }
}

TEST_F(MonitorTest, ToleranceIsTheLargerOfTheLastTwoLoopTimesAndFollowsHiddenFrames)
{
    ClickWidget(f22().Cmd1Clear);
    frameAt(100.0, 10);
    // a slow pass seen while the window is hidden still counts for the tolerance
    f22().hide();
    frameAt(100.1, 40, 0x123);
    f22().show();
    frameAt(100.300, 5); // 300 ms: within 275 + 40
    EXPECT_EQ(verdict(), "Pass");
    frameAt(100.600, 5); // 300 ms again, now within 275 + 5 only: fails
    EXPECT_EQ(verdict(), "Fail");
    // the failure ended the timed trace; the script pane's switch is left alone
    Form9& f9 = app->forms.as<Form9>(9);
    EXPECT_EQ(f9.CmdScriptOnOff[1]->text(), "Script_Is_Off");
    EXPECT_EQ(f9.CmdScriptOnOff[0]->text(), "Script_Is_On");
    // while failed nothing more is judged or counted
    frameAt(100.850, 5);
    EXPECT_EQ(f22().Text22CobIdCounter->text(), "2");
    EXPECT_EQ(f22().TextCobIdTiming->text(), "300");
}

TEST_F(MonitorTest, IntervalAcrossMidnightAndOddInputs)
{
    ClickWidget(f22().Cmd1Clear);
    frameAt(86399.900, 10);
    frameAt(0.150, 10);
    EXPECT_EQ(f22().TextCobIdTiming->text(), "250");
    EXPECT_EQ(verdict(), "Pass");

    // a remote or extended frame with the watched identifier is matched by its identifier
    app->st.LoopElapsedMs = 10;
    f22().FrameStep(makeCanMsg(0x741, 0, {}, 3), 0.400);
    EXPECT_EQ(f22().TextCobIdTiming->text(), "250");
    EXPECT_EQ(f22().Text22CobIdCounter->text(), "2");

    // a box that is no hexadecimal number watches nothing; limits that are no number read 0
    f22().TextCobId->setText("xyz");
    frameAt(0.650, 10);
    EXPECT_EQ(f22().Text22CobIdCounter->text(), "2");
    f22().TextCobId->setText("741");
    f22().TextTimingLimitMsHigh->setText("abc");
    frameAt(0.900, 10);
    EXPECT_EQ(verdict(), "Fail");
}

TEST_F(MonitorTest, HeartbeatThroughTheTickArmsAfterClearAndASilentNodeFailsTheGap)
{
    drive->od().set(0x1017, 0, 250);
    pollFor(600);
    ClickWidget(f22().Cmd1Clear);
    EXPECT_EQ(verdict(), "?");
    // the next heartbeat arms the monitor, the one after is judged
    const QString countBefore = f22().Text22CobIdCounter->text();
    pollFor(260);
    EXPECT_EQ(verdict(), "Pass");
    EXPECT_EQ(gap(), "Pass");
    pollFor(250);
    EXPECT_EQ(verdict(), "Pass");
    EXPECT_EQ(f22().Text22CobIdCounter->text(), "1");
    EXPECT_NEAR(f22().TextCobIdTiming->text().toInt(), 250, 3);

    // the node falls silent: the gap check fails once the silence passes 275 ms and the loop time
    drive->od().set(0x1017, 0, 0); // the last heartbeat came about 110 ms ago
    pollFor(140);
    EXPECT_EQ(gap(), "Pass");
    pollFor(100);
    EXPECT_EQ(gap(), "Fail");
    EXPECT_EQ(verdict(), "Pass"); // no interval was judged
}

TEST_F(MonitorTest, JitteryHeartbeatOutsideTheLimitsFails)
{
    drive->od().set(0x1017, 0, 250);
    pollFor(300);
    ClickWidget(f22().Cmd1Clear);
    pollFor(600);
    ASSERT_EQ(verdict(), "Pass");
    drive->od().set(0x1017, 0, 320); // too slow for the 275 ms limit
    pollFor(1000);
    EXPECT_EQ(verdict(), "Fail");
    EXPECT_EQ(app->forms.as<Form9>(9).CmdScriptOnOff[1]->text(), "Script_Is_Off");
}

TEST_F(MonitorTest, HeartbeatJitterWithinAndBeyondTheLimits)
{
    // +-10 ms around 250 ms: every interval lies within 225..275
    drive->heartbeatJitterMs = 10;
    drive->od().set(0x1017, 0, 250);
    pollFor(300);
    ClickWidget(f22().Cmd1Clear);
    pollFor(5000);
    EXPECT_EQ(verdict(), "Pass");
    EXPECT_GE(f22().Text22CobIdCounter->text().toInt(), 18);
    // the intervals do vary
    std::set<QString> seen;
    for (int i = 0; i < 10; ++i) {
        pollFor(250);
        seen.insert(f22().TextCobIdTiming->text());
    }
    EXPECT_GT(seen.size(), 3u);
    EXPECT_EQ(verdict(), "Pass");

    // +-40 ms: sooner or later two beats come closer than 225 ms or further than 275 ms apart
    drive->heartbeatJitterMs = 40;
    pollFor(5000);
    EXPECT_EQ(verdict(), "Fail");
    const int last = f22().TextCobIdTiming->text().toInt();
    EXPECT_TRUE(last < 223 || last > 277) << last;
}

TEST_F(MonitorTest, FirstShowWithoutAnyWatchedFrameFailsTheGapAtOnce)
{
    pollFor(10);
    EXPECT_EQ(gap(), "Fail"); // measured from midnight
    EXPECT_EQ(verdict(), "?");
}
