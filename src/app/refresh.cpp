/*
 * Steps the window counter through its cycle and gives a window its turn: the hook runs first, for
 * whatever number, then the form's turn if the table lists it.
 */
#include "app/refresh.h"

#include "app/vantor.h"
#include "app/vform.h"

const int kRefreshedWindows[29] = {1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 20, 21, 23,
                                   24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};

bool HasRefreshRoutine(int n)
{
    for (int k : kRefreshedWindows)
        if (k == n) return true;
    return false;
}

// Jumps 3, 9, 15 to 19, 22 and 25, so 14 leads to 20 and 38 back to 1.
int NextWindowCounter(int counter)
{
    counter = counter + 1;
    if (counter == 3) counter = 4;
    if (counter == 9) counter = 10;
    if (counter == 15) counter = 20;
    if (counter == 22) counter = 23;
    if (counter == 25) counter = 26;
    if (counter >= 39) counter = 1;
    return counter;
}

void Vantor::RefreshWindow(int n)
{
    if (onRefreshWindow) onRefreshWindow(n);
    if (HasRefreshRoutine(n)) forms.runTurn(n);
}
