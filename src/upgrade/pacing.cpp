#include "upgrade/pacing.h"

#include <cmath>

#include "link/clock.h"

PaceCount ClampPaceCount(double value)
{
    if (!(value > 0)) return 0; // negative, zero or not a number
    if (value >= kMaxPaceCount) return kMaxPaceCount;
    return static_cast<PaceCount>(std::lround(value));
}

PaceCount AdjustPaceCount(PaceCount n, bool slower)
{
    return ClampPaceCount(std::round(static_cast<double>(n) * (slower ? 0.9 : 1.1)));
}

void PaceWait(Clock& clock, PaceCount n)
{
    if (n <= 0) return;
    const double waitSeconds = n * kPaceCountUs * 1e-6;
    const double start = clock.Timer();
    for (;;) {
        double e = clock.Timer() - start;
        if (e < 0) e += 86400.0; // across midnight
        if (e >= waitSeconds) return;
    }
}
