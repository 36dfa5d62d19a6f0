// The program's wall clock reads local time of day, as the time-of-day clock of Qt does.
#include <gtest/gtest.h>
#include <QTime>

#include "link/clock.h"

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
