// The program's wall clock reads local time of day, as the time-of-day clock of Qt does. The
// alarm that announces a frame falling due ends the pump's wait at its moment.
#include <gtest/gtest.h>
#include <QTime>

#include "link/clock.h"
#include "link/inputalarm.h"

TEST(SystemClock, ReadsLocalTimeOfDay)
{
    SystemClock clock;
    for (int i = 0; i < 3; ++i) {
        const double before = QTime::currentTime().msecsSinceStartOfDay();
        const double t = clock.Timer() * 1000.0;
        const double after = QTime::currentTime().msecsSinceStartOfDay();
        ASSERT_GE(t, 0.0);
        ASSERT_LT(t, 86400000.0);
        if (after < before) continue; // midnight passed in between
        EXPECT_GE(t, before - 1.0);
        EXPECT_LE(t, after + 1.0);
    }
}

// The dispatcher wakes at the alarm's moment, well before the wait's own bound, and the latest
// setting is the one that counts. (Other events may end a wait sooner: the wait is taken again
// until the alarm has gone off.)
TEST(DispatcherAlarm, EndsTheEventPumpsWaitAtItsMoment)
{
    SystemClock clock;
    QtEventPump pump;
    DispatcherAlarm alarm;
    for (double ms : {0.0, 0.2, 1.5}) {
        const long before = alarm.expiries();
        const Stopwatch watch(clock);
        alarm.wakeIn(60000);
        alarm.wakeIn(ms);
        do pump.WaitForInput(20000);
        while (alarm.expiries() == before && watch.elapsedMs() < 10000);
        EXPECT_EQ(alarm.expiries(), before + 1) << "woken at " << ms << " ms";
        EXPECT_GE(watch.elapsedMs(), ms);
        EXPECT_LT(watch.elapsedMs(), 10000) << "woken at " << ms << " ms";
    }
}

// On the fake clock the alarm ends a wait the same way, the clock moved on to its moment; a wait
// shorter than the alarm's time runs its length and leaves the alarm set.
TEST(FakeAlarmPump, EndsAWaitAtTheAlarmsMoment)
{
    FakeClock clock(100.0, 0);
    FakeAlarmPump pump(clock);
    pump.wakeIn(2.5);
    pump.WaitForInput(1);
    EXPECT_DOUBLE_EQ(clock.peekMonotonic(), 100.001);
    pump.WaitForInput(50);
    EXPECT_DOUBLE_EQ(clock.peekMonotonic(), 100.0025);
    EXPECT_EQ(pump.alarmWakes, 1);
    pump.WaitForInput(50); // the alarm is spent
    EXPECT_DOUBLE_EQ(clock.peekMonotonic(), 100.0525);
    pump.wakeIn(3);
    pump.cancel();
    pump.WaitForInput(10);
    EXPECT_DOUBLE_EQ(clock.peekMonotonic(), 100.0625);
    EXPECT_EQ(pump.alarmWakes, 1);
}
