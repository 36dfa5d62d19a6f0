#pragma once
// An alarm that ends the event pump's wait for input at a set moment: how an adapter whose frames
// fall due on a schedule of its own (the simulated bus) announces its next frame, as a real
// adapter's frame announces itself by arriving. The alarm only ends the wait; the frame is read by
// the loop that waited, as any other, so no bus traffic is ever made from it.
#include <memory>

#include "link/clock.h"

class InputAlarm {
public:
    virtual ~InputAlarm() = default;
    // The wait for input ends `ms` from now (fractions of a millisecond count); replaces the
    // moment set before.
    virtual void wakeIn(double ms) = 0;
    // No moment set.
    virtual void cancel() = 0;
};

// The alarm of Qt's event dispatcher: a system timer of sub-millisecond resolution that the
// dispatcher watches, so that its wait blocks until that moment and no longer. Made once the
// application object exists.
class DispatcherAlarm : public InputAlarm {
public:
    DispatcherAlarm();
    ~DispatcherAlarm() override;
    DispatcherAlarm(const DispatcherAlarm&) = delete;
    DispatcherAlarm& operator=(const DispatcherAlarm&) = delete;
    void wakeIn(double ms) override;
    void cancel() override;
    // Times the alarm has gone off.
    long expiries() const;

private:
    struct Timer;
    std::unique_ptr<Timer> timer_;
};

// The fake clock's pump with an alarm: a wait for input ends at the alarm's moment when that comes
// first, the clock advanced to it, as the dispatcher's wait would end.
class FakeAlarmPump : public FakeEventPump, public InputAlarm {
public:
    explicit FakeAlarmPump(FakeClock& clock) : FakeEventPump(clock), clock_(clock) {}
    void WaitForInput(int ms) override;
    void wakeIn(double ms) override { dueMs_ = clock_.peekMonotonic() * 1000.0 + (ms > 0 ? ms : 0); }
    void cancel() override { dueMs_ = -1; }
    long alarmWakes = 0; // waits the alarm ended

private:
    FakeClock& clock_;
    double dueMs_ = -1;
};
