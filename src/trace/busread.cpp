#include "trace/busread.h"

#include "app/vantor.h"

namespace busread {

int32_t Since(Vantor& app, int32_t startMs)
{
    int32_t d = app.clock.Ms() - startMs;
    return d < 0 ? d + 86400000 : d;
}

void Rest(Vantor& app, double remainingMs)
{
    int wait = static_cast<int>(remainingMs);
    const int hint = app.link.adapter().msUntilInput();
    if (hint >= 0 && hint < wait) wait = hint;
    if (wait > 0) app.pump.WaitForInput(wait);
}

void TraceFramesFor(Vantor& app, int ms)
{
    Link& link = app.link;
    CanMsg f;
    const int32_t t0 = app.clock.Ms();
    for (int32_t e = 0; e < ms; e = Since(app, t0)) {
        if (link.adapter().CAN_Read(f) == 0) link.TraceCanMsg(1, QStringLiteral("<< "), f, link.TimeStampSeconds());
        else Rest(app, ms - e);
    }
}

} // namespace busread
