// Long procedures: durations on the monotonic stopwatch, the procedure guard, pumping until a
// condition, and the program-closing flag that ends every wait.
#include <gtest/gtest.h>
#include <functional>
#include <QPushButton>

#include "fixture.h"
#include "mainwin_helpers.h"
#include "sdo_fixture.h"
#include "link/procedure.h"
#include "link/valuehelpers.h"
#include "trace/form22.h"

TEST(Stopwatch, CountsAcrossMidnightAndIgnoresStepsOfTheWallClock)
{
    FakeClock clock(86400.0 - 0.05, 0);
    const Stopwatch watch(clock);
    clock.advance(0.1);
    EXPECT_NEAR(clock.peek(), 0.05, 1e-9); // the time of day wrapped at midnight
    EXPECT_NEAR(watch.elapsedMs(), 100.0, 1e-6);

    // The user sets the clock back an hour, then two hours forward: the duration runs on.
    clock.stepTimeOfDay(-3600);
    EXPECT_NEAR(clock.Timer(), 86400.0 - 3600 + 0.05, 1e-6);
    EXPECT_NEAR(watch.elapsedMs(), 100.0, 1e-6);
    clock.stepTimeOfDay(7200);
    clock.advance(0.025);
    EXPECT_NEAR(watch.elapsedMs(), 125.0, 1e-6);
    // set() places the time of day only.
    clock.set(10.0);
    EXPECT_NEAR(watch.elapsedMs(), 125.0, 1e-6);
}

TEST(Stopwatch, SystemClockNeverRunsBack)
{
    SystemClock clock;
    const Stopwatch watch(clock);
    double last = clock.MonotonicSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = clock.MonotonicSeconds();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GE(watch.elapsedMs(), 0.0);
}

// A procedure started from a button: a second click handled at one of its pumps is ignored, and
// the button works again once the procedure is over.
TEST(ProcedureGuard, SecondClickOnARunningProcedureIsIgnored)
{
    TestApp();
    FakeClock clock;
    FakeEventPump pump(clock);
    bool running = false;
    int runs = 0, clicksDuringRun = 0;
    QPushButton button(QStringLiteral("Dump"));
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ProcedureGuard guard(running);
        if (!guard) return;
        ++runs;
        DelayMs(clock, pump, 300);
    });
    button.show();
    pump.onDoEvents = [&] {
        if (clicksDuringRun++ < 3) ClickWidget(&button);
    };
    ClickWidget(&button);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(clicksDuringRun, 3);
    EXPECT_FALSE(running);
    pump.onDoEvents = nullptr;
    ClickWidget(&button);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(running);
}

TEST(PumpUntil, EndsOnTheConditionTheTimeOutOrTheProgramClosing)
{
    TestApp();
    struct Case {
        const char* name;
        int metAtPump;       // the condition becomes true at this pump (0: already true, -1: never)
        int closeAtPump;     // the program starts closing at this pump (-1: never)
        double stepSeconds;  // the time of day is stepped by this much at the first pump
        bool result;
        double minMs, maxMs; // duration on the monotonic clock
    } cases[] = {
        {"already true", 0, -1, 0, true, 0, 1},
        {"true at the third pump", 3, -1, 0, true, 0, 10},
        {"never true", -1, -1, 0, false, 300, 302},
        {"never true, clock set back", -1, -1, -3600, false, 300, 302},
        {"never true, clock set forward", -1, -1, 3600, false, 300, 302},
        {"never true, a day back at midnight", -1, -1, -86399, false, 300, 302},
        {"program closing", -1, 2, 0, false, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock(86400.0 - 0.1, 0.0001);
        FakeEventPump pump(clock);
        int pumps = 0;
        bool met = c.metAtPump == 0;
        pump.onDoEvents = [&] {
            ++pumps;
            if (pumps == 1 && c.stepSeconds != 0) clock.stepTimeOfDay(c.stepSeconds);
            if (pumps == c.metAtPump) met = true;
            if (pumps == c.closeAtPump) pump.setProgramClosing(true);
        };
        const double t0 = clock.peekMonotonic();
        EXPECT_EQ(PumpUntil(pump, clock, [&] { return met; }, 300), c.result);
        const double ms = (clock.peekMonotonic() - t0) * 1000.0;
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
        if (c.metAtPump == 0) { EXPECT_EQ(pumps, 0); }
    }
}

// Every wait of the link keeps its length when the wall clock steps in the middle of it: set back
// (end of daylight saving time), set forward, or back by almost a day.
TEST_F(SdoLink, WaitsKeepTheirLengthWhenTheWallClockSteps)
{
    drive.sdoSilentRequests = -1;
    struct {
        const char* name;
        std::function<void()> call;
        double minMs, maxMs;
    } waits[] = {
        {"numeric read", [&] { link.SdoReadIndex(0x6041, 0, false); }, 1200, 1350},
        {"numeric write", [&] { link.SdoWriteIndex(0x6041, 0, 1, 2, false); }, 151, 200},
        {"text read", [&] { link.SdoReadString(0x100A, 0, false); }, 2311, 2700},
        {"text write", [&] { link.SdoWriteString(0x100A, 0, QStringLiteral("abc")); }, 2311, 2700},
        {"plain read", [&] { CanMsg m; link.CanReadWait(200, m); }, 200, 210},
        {"receive with time-out", [&] { CanMsg m; double s; link.CanReadNextFrame(200, 0, m, s); }, 200, 210},
        {"pause", [&] { DelayMs(clock, pump, 500); }, 500, 510},
    };
    for (double step : {-3600.0, 3600.0, -86000.0}) {
        for (const auto& w : waits) {
            SCOPED_TRACE(testing::Message() << w.name << ", clock stepped by " << step << " s");
            clock.set(36000.0);
            int pumps = 0;
            pump.onDoEvents = [&] {
                if (++pumps == 2) clock.stepTimeOfDay(step);
            };
            const double ms = msTaken(w.call);
            EXPECT_GE(ms, w.minMs);
            EXPECT_LT(ms, w.maxMs);
        }
    }
    pump.onDoEvents = nullptr;
}

// A slow reply during which the clock is set back is counted with its real wait, and a slower one
// after it is still counted: the longest wait never becomes a day.
TEST_F(SdoLink, OvertimeStaysTrueWhenTheClockIsSetBackDuringAWait)
{
    bus.replyDelayMs = 500;
    int pumps = 0;
    pump.onDoEvents = [&] {
        if (++pumps == 3) clock.stepTimeOfDay(-3600);
    };
    const QString version = link.SdoReadString(0x100A, 0, false);
    EXPECT_FALSE(version.isEmpty());
    const double first = ui.overtime.toDouble();
    EXPECT_GT(first, 311);
    EXPECT_LT(first, 1000);
    // Each wait of the transfer (its segments' too) counts when it is longer than the whole
    // milliseconds shown.
    const long counted = link.glbRxOvertime;
    EXPECT_GE(counted, 1);

    pump.onDoEvents = nullptr;
    bus.replyDelayMs = 900;
    EXPECT_EQ(link.SdoReadString(0x100A, 0, false), version);
    EXPECT_GT(ui.overtime.toDouble(), first);
    EXPECT_LT(ui.overtime.toDouble(), 1500);
    EXPECT_GT(link.glbRxOvertime, counted);
    EXPECT_EQ(ui.rxOvertime, QString::number(link.glbRxOvertime));
}

// Once the program is closing, a wait ends at once, whether it was already running or not, and a
// numeric read sends no second request.
TEST_F(SdoLink, WaitsEndAtOnceWhenTheProgramIsClosing)
{
    drive.sdoSilentRequests = -1;
    struct {
        const char* name;
        std::function<void()> call;
        size_t maxRequests;
    } waits[] = {
        {"numeric read", [&] { link.SdoReadIndex(0x6041, 0, false); }, 1},
        {"numeric write", [&] { link.SdoWriteIndex(0x6041, 0, 1, 2, false); }, 1},
        {"text read", [&] { link.SdoReadString(0x100A, 0, false); }, 1},
        {"text write", [&] { link.SdoWriteString(0x100A, 0, QStringLiteral("abcdefghijkl")); }, 1},
        {"plain read", [&] { CanMsg m; link.CanReadWait(1000, m); }, 0},
        {"expedited upload", [&] { double v; link.SdoUploadExpedited(false, kNode, 0x6041, 0, 1000, false, v); }, 1},
        {"receive with time-out", [&] { CanMsg m; double s; link.CanReadNextFrame(1000, 0, m, s); }, 0},
        {"pause", [&] { DelayMs(clock, pump, 1000); }, 0},
        {"pump until", [&] { PumpUntil(pump, clock, [] { return false; }, 1000); }, 0},
    };
    for (int closeAtPump : {0, 1, 3}) {
        for (const auto& w : waits) {
            SCOPED_TRACE(testing::Message() << w.name << ", closing at pump " << closeAtPump);
            pump.setProgramClosing(closeAtPump == 0);
            double closedAt = clock.peekMonotonic();
            int pumps = 0;
            pump.onDoEvents = [&] {
                if (++pumps != closeAtPump) return;
                pump.setProgramClosing(true);
                closedAt = clock.peekMonotonic();
            };
            bus.sent.clear();
            w.call();
            EXPECT_LT((clock.peekMonotonic() - closedAt) * 1000.0, 5.0);
            EXPECT_LE(requests().size(), w.maxRequests);
        }
    }
    pump.onDoEvents = nullptr;
    pump.setProgramClosing(false);
}

struct LongProcedure : MainWindowFixture {
    // Ticks "Cycle Reading of Indexes" as the user does.
    void startCycleReading()
    {
        if (!f1().CheckMonitorSdo->isChecked()) ClickWidget(f1().CheckMonitorSdo);
        ASSERT_TRUE(f1().CheckMonitorSdo->isChecked());
    }
    QStringList listLines()
    {
        QStringList out;
        for (int i = 0; i < f1().List1->count(); ++i) out << f1().List1->item(i)->text();
        return out;
    }
};

// The loop time and the timer display across steps of the wall clock: the display shows the time
// of day as set, the loop time stays the real one.
TEST_F(LongProcedure, LoopTimeIgnoresStepsOfTheWallClock)
{
    auto& f22 = app->forms.as<Form22>(22);
    app->PollCanBus();
    for (double step : {-3600.0, 3600.0, -86000.0}) {
        SCOPED_TRACE(step);
        const double timeOfDay = clock.peek();
        clock.stepTimeOfDay(step);
        app->PollCanBus();
        EXPECT_GE(app->st.LoopElapsedMs, 0);
        EXPECT_LT(app->st.LoopElapsedMs, 100);
        EXPECT_EQ(f22.Text22ElapsedLoopTimeMs->text(), QString::number(app->st.LoopElapsedMs));
        double expectShown = timeOfDay + step;
        if (expectShown < 0) expectShown += 86400;
        EXPECT_NEAR(f1().TextTimerDisplay->text().toDouble(), expectShown, 1.0);
    }
}

// CAN_Close clicked while the main window's refresh turn reads its rows: the click is taken at
// once (cycle reading unticked), the turn finishes on the open adapter, and the adapter closes
// as soon as the pass is over.
TEST_F(LongProcedure, CloseClickedMidTurnLetsTheTurnFinishOnTheOpenAdapter)
{
    startCycleReading();
    bool inTurn = false, clicked = false, tickedAtClick = true;
    QString labelAtClick;
    app->onRefreshWindow = [&](int n) { inTurn = n == 1; };
    pump.onDoEvents = [&] {
        if (!inTurn || clicked) return;
        clicked = true;
        ClickWidget(f1().CAN_CloseKey);
        tickedAtClick = f1().CheckMonitorSdo->isChecked();
        labelAtClick = f1().Label2->text();
    };
    app->maxPasses = 5;
    const double t0 = clock.peekMonotonic();
    app->PollCanBus();
    const double seconds = clock.peekMonotonic() - t0;
    pump.onDoEvents = nullptr;
    app->onRefreshWindow = nullptr;

    ASSERT_TRUE(clicked);
    EXPECT_FALSE(tickedAtClick);
    EXPECT_TRUE(labelAtClick.startsWith(QStringLiteral("Initted")));
    EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
    EXPECT_FALSE(bus.isOpen());
    EXPECT_EQ(f1().LblNoReply->text(), QStringLiteral("0"));
    EXPECT_EQ(link().glbNoReplyTimeouts, 0);
    for (const QString& line : listLines()) EXPECT_FALSE(line.startsWith(QStringLiteral("ErrRet"))) << line.toStdString();
    EXPECT_TRUE(f1().LabelCanStatus->text().isEmpty());
    EXPECT_LT(seconds, 2.0); // the rest of the turn, then the close's second of events

    // The next tick finds the port closed and does nothing more.
    takeSent();
    app->PollCanBus();
    EXPECT_TRUE(takeSent().empty());
}

// CAN_Close and then CAN_Init at another rate, both clicked during one pass: the user's last word
// holds; the adapter ends open at the new rate and the pass closes nothing afterwards.
TEST_F(LongProcedure, InitClickedAfterAWaitingCloseReopensAtTheNewRate)
{
    startCycleReading();
    bool inTurn = false;
    int step = 0;
    app->onRefreshWindow = [&](int n) { inTurn = n == 1; };
    pump.onDoEvents = [&] {
        if (!inTurn) return;
        if (step == 0) {
            ++step;
            ClickWidget(f1().CAN_CloseKey);
        } else if (step == 1) {
            ++step;
            f1().ListBox1_BaudSelect->setCurrentRow(2);
            ClickWidget(f1().CAN_InitKey);
        }
    };
    app->maxPasses = 5;
    app->PollCanBus();
    pump.onDoEvents = nullptr;
    app->onRefreshWindow = nullptr;
    ASSERT_EQ(step, 2);
    EXPECT_EQ(f1().Label2->text(), QStringLiteral("Initted, 0, 500K"));
    EXPECT_TRUE(bus.isOpen());
}

// Closing the main window ends the program within half a second, whatever the bus does: here
// cycle reading is on and the node does not answer, and the window is closed at various moments
// of the pass (in the version read, in a window's turn, between reads).
TEST_F(LongProcedure, ClosingTheMainWindowEndsTheProgramPromptlyWithASilentNode)
{
    drive->sdoSilentRequests = -1;
    for (int closeAtPump : {1, 7, 40, 400, 3000}) {
        SCOPED_TRACE(closeAtPump);
        f1().show();
        pump.setProgramClosing(false);
        startCycleReading();
        int pumps = 0;
        double closedAt = -1;
        pump.onDoEvents = [&] {
            if (++pumps != closeAtPump) return;
            closedAt = clock.peekMonotonic();
            f1().close();
        };
        app->Main();
        pump.onDoEvents = nullptr;
        ASSERT_GE(closedAt, 0);
        EXPECT_FALSE(f1().isVisible());
        EXPECT_LT((clock.peekMonotonic() - closedAt) * 1000.0, 500.0);
        EXPECT_TRUE(f1().Label2->text().startsWith(QStringLiteral("Closed")));
        openPort();
    }
}
