#pragma once
// What the polling tick and the main window reach in the subsystems above the application. Each
// subsystem's installer plugs its side in; an empty port does nothing.
#include <cstdint>
#include <QString>
#include <QStringList>

#include "link/canmsg.h"

// The upgrade window's terminal: received bytes while it is visible, the adapter status.
class UpgradeTerminalPort {
public:
    virtual ~UpgradeTerminalPort() = default;
    virtual void stopTimer() {}                       // the tick disables Timer3 on every pass
    virtual void startTimer() {}                      // enables Timer3 (Store Setup, when it ends)
    // The main loop, between ticks: while Timer3 is enabled the terminal takes the received
    // frames. Returns whether any came.
    virtual bool serveTimer() { return false; }
    virtual bool terminalVisible() { return false; }
    virtual void receiveByte(int) {}                  // one data byte of a received frame
    virtual void showAdapterStatus(uint32_t) {}       // after the frame's bytes
};

// The message timing monitor: loop times, the watched frame and the gap check.
class TimingMonitorPort {
public:
    virtual ~TimingMonitorPort() = default;
    virtual void showLoopTimes(int32_t, int32_t) {}
    virtual bool monitorVisible() { return false; }
    virtual void NoFrameCheck() {}
    virtual void FrameStep(const CanMsg&, double) {}
};

// The message screen's panes: the memory dumps write their lines into the trace pane.
class MessagePanesPort {
public:
    virtual ~MessagePanesPort() = default;
    virtual void appendTraceLines(const QStringList&) {}
};

struct Ports {
    UpgradeTerminalPort* upgrade = &noUpgrade;
    TimingMonitorPort* monitor = &noMonitor;
    MessagePanesPort* panes = &noPanes;

    static inline UpgradeTerminalPort noUpgrade;
    static inline TimingMonitorPort noMonitor;
    static inline MessagePanesPort noPanes;
};
