/*
 * Reads frames straight from the adapter for a limited time, traces each one and sleeps between
 * arrivals so that the wait does not spin.
 */
#include "trace/busread.h"

#include "app/vantor.h"

namespace busread {

void Rest(Vantor& app, double remainingMs)
{
    // The cut to whole milliseconds makes a remainder below 1 ms no wait at all.
    int wait = static_cast<int>(remainingMs);
    const int hint = app.link.adapter().msUntilInput();
    if (hint >= 0 && hint < wait) wait = hint;
    if (wait > 0) app.pump.WaitForInput(wait);
}

void TraceFramesFor(Vantor& app, double ms)
{
    Link& link = app.link;
    CanMsg f;
    const Stopwatch watch(app.clock);
    for (double e = 0; e < ms && !app.pump.programClosing(); e = watch.elapsedMs()) {
        if (link.adapter().CAN_Read(f) == 0) link.TraceCanMsg(1, QStringLiteral("<< "), f, link.TimeStampSeconds());
        else Rest(app, ms - e);
    }
}

} // namespace busread
