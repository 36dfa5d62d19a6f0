/*
 * Plugs the two trace windows and the trace writer into the program. InstallTrace registers a
 * factory for window 9 and one for window 22, publishes two port objects through app.ports, and
 * hands the program its trace sink. Code that uses the ports needs no knowledge of the window
 * classes: a call is forwarded to the window that the form table holds under that number.
 */
#include "trace/install.h"

#include <memory>

#include "app/controls.h"
#include "app/vantor.h"
#include "trace/form22.h"
#include "trace/form9.h"
#include "trace/tracewriter.h"

namespace {
class MonitorPort : public TimingMonitorPort {
public:
    explicit MonitorPort(Vantor& app) : app_(app) {}
    // Looked up on each call, so the port keeps no window pointer of its own.
    Form22& f() { return app_.forms.as<Form22>(22); }
    void showLoopTimes(int32_t elapsed, int32_t max) override
    {
        SetCaption(f().Text22ElapsedLoopTimeMs, QString::number(elapsed));
        SetCaption(f().Text22MaxLoopTimeMs, QString::number(max));
    }
    bool monitorVisible() override { return f().isVisible(); }
    void NoFrameCheck() override { f().NoFrameCheck(); }
    void FrameStep(const CanMsg& m, double stamp) override { f().FrameStep(m, stamp); }

private:
    Vantor& app_;
};

class PanesPort : public MessagePanesPort {
public:
    explicit PanesPort(Vantor& app) : app_(app) {}
    void appendTraceLines(const QStringList& lines) override { app_.forms.as<Form9>(9).appendTraceLines(lines); }
    void clearTracePane() override { app_.forms.as<Form9>(9).RichTextBox1_MsgBd[1]->setText(QString()); }

private:
    Vantor& app_;
};

struct TracePorts {
    MonitorPort monitor;
    PanesPort panes;
    explicit TracePorts(Vantor& app) : monitor(app), panes(app) {}
};
} // namespace

void InstallTrace(Vantor& app)
{
    const Forms::Entry windows[] = {
        {9, "Message Screen and Script Generator", [](Vantor& a) -> VForm* { return new Form9(a); }},
        {22, "Message Timing Monitor, Dec 16th, 2016", [](Vantor& a) -> VForm* { return new Form22(a); }},
    };
    app.forms.install(windows);
    // app.ports receives plain pointers into this object, so the program has to own it; a local
    // would be gone when this function returns.
    TracePorts& ports = app.own(std::make_shared<TracePorts>(app));
    app.ports.monitor = &ports.monitor;
    app.ports.panes = &ports.panes;
    app.installTraceSink(std::make_unique<TraceWriter>(app));
}
