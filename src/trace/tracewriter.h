#pragma once
// The one way frames and text lines enter the message screen's panes: kind 0 into the script
// pane (no time stamp), kind 1 into the trace pane (with time stamp), each only while the window
// is visible and the pane's switch is on.
#include <QString>

#include "link/link.h"
#include "trace/tracedecoder.h"

class Vantor;

class TraceWriter : public TraceSink {
public:
    explicit TraceWriter(Vantor& app) : app_(app) {}
    void TraceCanMsg(int kind, const QString& prefix, const CanMsg& msg, double stamp) override;
    void TraceText(int kind, const QString& text) override;

    // The trace line of a frame, with its comment and line end.
    static QString FrameLine(int kind, const QString& prefix, const CanMsg& msg, double stamp, const QString& comment);
    // A time stamp (seconds since midnight) as "00000.000".
    static QString StampText(double stamp);

    TraceDecoder decoder;

private:
    TraceContext context();
    Vantor& app_;
};
