#pragma once
// The window refresh cycle: which window numbers have a refresh routine, and the window counter.
// The routines themselves are the windows' own turn() (see Forms::runTurn).

// Window numbers with a refresh routine, in the order the dispatcher compares them (data).
extern const int kRefreshedWindows[29];
bool HasRefreshRoutine(int n);
// Advances the window counter past the numbers the cycle jumps over.
int NextWindowCounter(int counter);
