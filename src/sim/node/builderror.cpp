/*
 * Keeps one handler for the whole process and falls back to Qt's message output while it is empty.
 */
#include "sim/node/builderror.h"

#include <QtGlobal>

namespace sim {

namespace {
BuildErrorHandler& Handler()
{
    // Constructed on first use, so even an early caller finds it ready.
    static BuildErrorHandler handler;
    return handler;
}
} // namespace

BuildErrorHandler SetBuildErrorHandler(BuildErrorHandler handler)
{
    BuildErrorHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

void ReportBuildError(const std::string& what)
{
    if (Handler()) {
        Handler()(what);
        return;
    }
#ifdef NDEBUG
    qCritical("simulated drive: %s", what.c_str());
#else
    qFatal("simulated drive: %s", what.c_str());
#endif
}

} // namespace sim
