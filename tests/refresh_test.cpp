// The round-robin refresh of the windows by the polling tick.
#include <vector>

#include "app/refresh.h"
#include "app/vform.h"
#include "fixture.h"

namespace {

// Windows the cycle visits, in order, one per pass.
const std::vector<int> kCycle = {1,  2,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 20, 21, 23,
                                 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};

// The fixture logs in `calls` the number of every refresh reported by the onRefreshWindow hook.
// SetUp hangs the hook before it shows the main window and opens the port, so tests that care
// about exact traffic call takeSent() or clear the log themselves.
struct RefreshFixture : ProgramFixture {
    std::vector<int> calls;
    void SetUp() override
    {
        ProgramFixture::SetUp();
        app->onRefreshWindow = [this](int n) { calls.push_back(n); };
        f1().show();
        openPort();
    }
    // Window numbers of the cycle turns (window 9 taken out), checking that 9 follows each turn.
    std::vector<int> turns() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < calls.size(); ++i) {
            // Each turn of the cycle must be followed directly by a 9; the size check comes first,
            // so a turn that ends the log fails the expectation instead of reading past the
            // vector.
            if (calls[i] == 9) continue;
            out.push_back(calls[i]);
            EXPECT_TRUE(i + 1 < calls.size() && calls[i + 1] == 9) << "window 9 after turn " << i;
        }
        return out;
    }
    // Counts the SDO upload requests to node 41h (600h + 41h) for `index`, whatever the subindex.
    // The index travels low byte first: 6064h is matched as 64h, then 60h.
    int uploads(const std::vector<CanMsg>& sent, uint32_t index)
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.ID == 0x641 && m.DATA[0] == 0x40 && m.DATA[1] == (index & 0xFF) && m.DATA[2] == (index >> 8);
        return n;
    }
};

TEST_F(RefreshFixture, ThirtyPassesVisitEveryWindowOnceThenTheMainWindowAgain)
{
    f1().CheckMonitorSdo->setChecked(true);
    // With the box ticked the poll keeps cycling, so maxPasses bounds it: 30 is the 29 windows of
    // kCycle plus one turn that wraps round to window 1.
    app->maxPasses = 30;
    takeSent();
    app->PollCanBus();

    std::vector<int> expected = kCycle;
    expected.push_back(1);
    EXPECT_EQ(turns(), expected);
    // 30 turns, each followed by window 9, make 60 calls.
    EXPECT_EQ(calls.size(), 60u);
    // The main window's grid really is read on its two turns, and only then.
    EXPECT_EQ(uploads(takeSent(), 0x6064), 2);
}

TEST_F(RefreshFixture, OneCycleCreatesEveryWindowOfTheTableButTheGraph)
{
    f1().CheckMonitorSdo->setChecked(true);
    // 29 passes equal the length of kCycle, so each window gets one turn and the cycle does not
    // wrap.
    app->maxPasses = 29;
    app->PollCanBus();
    for (int n : kRefreshedWindows) EXPECT_EQ(app->forms.exists(n), n != 2) << n;
    // Window 12 has a place in kCycle but no routine, so its turn passes without creating
    // anything.
    for (int n : {12, 15, 16, 17, 18, 19, 25}) EXPECT_FALSE(app->forms.exists(n)) << n;
    for (int n : kCycle) EXPECT_FALSE(app->forms.isVisible(n) && n != 1) << "created hidden: " << n;
}

TEST_F(RefreshFixture, WithoutCycleReadingOnlyWindow9IsServed)
{
    // With the box unticked, each call makes a single pass that serves window 9 and returns
    // without needing maxPasses.
    app->PollCanBus();
    app->PollCanBus();
    EXPECT_EQ(calls, (std::vector<int>{9, 9}));
}

TEST_F(RefreshFixture, UntickingEndsThePassAndTickingAgainRestartsAtWindow1)
{
    f1().CheckMonitorSdo->setChecked(true);
    // The user unticks during the fourth window's turn (window 5).
    pump.onDoEvents = [this] {
        // While 5 is the last number logged, its turn is under way and the 9 that follows has not
        // begun, so the untick lands inside the turn.
        if (!calls.empty() && calls.back() == 5) f1().CheckMonitorSdo->setChecked(false);
    };
    app->PollCanBus();
    pump.onDoEvents = nullptr;
    EXPECT_EQ(calls, (std::vector<int>{1, 9, 2, 9, 4, 9, 5, 9})) << "the pass finishes with window 9";

    calls.clear();
    f1().CheckMonitorSdo->setChecked(true);
    app->maxPasses = 3;
    app->PollCanBus();
    // The position is not kept between polls: the second one begins at 1, not at 6 where the first
    // left off.
    EXPECT_EQ(calls, (std::vector<int>{1, 9, 2, 9, 4, 9}));
}

TEST_F(RefreshFixture, NumbersWithoutARoutineDoNothing)
{
    for (int n : {0, 3, 12, 15, 22, 25, 39}) app->RefreshWindow(n);
    for (int n : {3, 12, 15, 22, 25}) EXPECT_FALSE(app->forms.exists(n)) << n;
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(RefreshFixture, VisibleWindowIsRefreshedHiddenOneOnlyCreated)
{
    struct Probe : VForm {
        using VForm::VForm;
        int refreshes = 0;
        void refresh() override { ++refreshes; }
    };
    // The factories have to be in place before the first RefreshWindow, since that call creates
    // the window.
    app->forms.setFactory(13, [](Vantor& a) -> VForm* { return new Probe(a, 13, QStringLiteral("probe")); });
    app->forms.setFactory(14, [](Vantor& a) -> VForm* { return new Probe(a, 14, QStringLiteral("probe")); });
    app->RefreshWindow(13);
    app->RefreshWindow(14);
    auto& p13 = app->forms.as<Probe>(13);
    auto& p14 = app->forms.as<Probe>(14);
    p14.show();
    app->RefreshWindow(13);
    app->RefreshWindow(14);
    EXPECT_EQ(p13.refreshes, 0);
    // Both windows had two turns. The first only created them hidden; by the second, 14 was
    // visible and got its one refresh, while 13 stayed at 0.
    EXPECT_EQ(p14.refreshes, 1);
}

TEST_F(RefreshFixture, GraphSamplerRunsOnItsTurnWithoutItsWindow)
{
    f1().CheckMonitorSdo->setChecked(true);
    // Two passes are the turns of windows 1 and 2, just enough to reach the graph's.
    app->maxPasses = 2;
    app->PollCanBus();
    EXPECT_GT(app->st.GraphLastSampleMs, 0) << "sampled on turn 2 after the pass's reset";
    EXPECT_FALSE(app->forms.exists(2));
}

} // namespace

namespace {
// A window destroyed on close (31) that is closed inside its own refresh routine lives until
// the routine has returned, and is made anew on the next reference.
TEST_F(RefreshFixture, WindowClosedDuringItsOwnTurnSurvivesUntilTheTurnEnds)
{
    // `alive` points at a flag outside the window, so the test can learn of the destruction
    // without touching the destroyed object.
    struct Closing : VForm {
        using VForm::VForm;
        bool* alive = nullptr;
        int afterClose = 0;
        ~Closing() override
        {
            if (alive) *alive = false;
        }
        void refresh() override
        {
            close();      // as a user's click handled inside an SDO wait would
            app().pump.DoEvents();
            ++afterClose; // the routine goes on using its window
        }
    };
    bool alive = true;
    app->forms.setFactory(31, [&](Vantor& a) -> VForm* {
        auto* w = new Closing(a, 31, QStringLiteral("NodeId and Baud Sdo"));
        w->alive = &alive;
        return w;
    });
    Closing* first = &app->forms.as<Closing>(31);
    // It has to be visible, as a hidden window's turn would not call refresh().
    first->show();
    app->RefreshWindow(31);
    // The slot is already empty while the object still exists; the next line may read `first` only
    // because the deferred delete has not been delivered yet.
    EXPECT_FALSE(app->forms.exists(31));
    EXPECT_EQ(first->afterClose, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive) << "destroyed once the turn returned";
    EXPECT_NE(&app->forms.as<Closing>(31), nullptr);
    EXPECT_TRUE(app->forms.exists(31)) << "made anew when next referred to";
}

TEST_F(RefreshFixture, RegisteredTurnReplacesTheWindowsOwn)
{
    int turns = 0;
    // The registered function runs in place of the routine that would create and refresh window
    // 13, so the window does not come into being.
    app->forms.setTurn(13, [&](Vantor&) { ++turns; });
    app->RefreshWindow(13);
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(app->forms.exists(13));
}
} // namespace
