/*
 * Turns a number into a bounded count and a count into a wait. The wait spins on the clock without
 * pumping events. From 4000 counts, a slower line gives 3600 and a faster one 4400.
 */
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
    const double waitMs = n * kPaceCountUs * 1e-3;
    const Stopwatch watch(clock);
    while (watch.elapsedMs() < waitMs) {
    }
}
