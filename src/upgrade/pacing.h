#pragma once
// Pacing of the download's character frames. A count stands for a fixed time, so the pace does not
// depend on how fast the computer counts; the count is held in range so it can neither overflow
// nor grow into waits longer than any boot loader needs.
#include <cstdint>

class Clock;

using PaceCount = int32_t;

// One count of the pacing wait, in microseconds: 4000 counts are 0.3 ms.
constexpr double kPaceCountUs = 0.075;
// The largest count: 75 ms before each frame.
constexpr PaceCount kMaxPaceCount = 1000000;

// A count from the user's text value, held in 0..kMaxPaceCount (not a number: 0).
PaceCount ClampPaceCount(double value);
// x 0.9 after a line slower than the target, x 1.1 after a faster one; rounded, held in range.
PaceCount AdjustPaceCount(PaceCount n, bool slower);
// Waits n counts, measured on the clock (0: no wait at all).
void PaceWait(Clock& clock, PaceCount n);
