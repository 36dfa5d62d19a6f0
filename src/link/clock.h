#pragma once
// Time of day, a monotonic clock for durations and the event pump, all injectable so tests run
// on a fake clock.
#include <cstdint>
#include <functional>
#include <memory>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with milliseconds as fraction (0 <= t < 86400). Only for
    // what a text shows (time stamps, the timer display): it jumps at midnight and whenever the
    // wall clock is set, so no duration is taken from it.
    virtual double Timer() = 0;
    // Time stamp of frames: the same seconds since midnight.
    virtual double TimeStampSeconds() { return Timer(); }
    // Seconds since some fixed moment; never steps back or jumps with the wall clock. Every
    // duration (waits, time-outs, loop times) is measured on it.
    virtual double MonotonicSeconds() = 0;
    double MonotonicMs() { return MonotonicSeconds() * 1000.0; }
};

// Measures a duration on the monotonic clock.
class Stopwatch {
public:
    explicit Stopwatch(Clock& clock) : clock_(&clock), startMs_(clock.MonotonicMs()) {}
    void start() { startMs_ = clock_->MonotonicMs(); }
    // Milliseconds since start (one reading of the clock).
    double elapsedMs() const { return clock_->MonotonicMs() - startMs_; }
    double startMs() const { return startMs_; }

private:
    Clock* clock_;
    double startMs_;
};

// Wall clock of the local time zone; steady clock for durations.
class SystemClock : public Clock {
public:
    double Timer() override;
    double MonotonicSeconds() override;
};

// A clock for tests: every reading (of either clock) advances both by `step` seconds. The time of
// day wraps at midnight and can be stepped alone, as when the user sets the clock or daylight
// saving time ends; the monotonic reading only ever moves forward with advance() and readings.
class FakeClock : public Clock {
public:
    explicit FakeClock(double start = 36000.0, double step = 0.0001) : t_(start), mono_(start), step_(step) {}
    double Timer() override;
    double MonotonicSeconds() override;
    double peek() const { return t_; }
    double peekMonotonic() const { return mono_; }
    // Sets the time of day only (the monotonic reading keeps its value).
    void set(double t) { t_ = t; }
    // Steps the time of day only, by seconds (negative: back).
    void stepTimeOfDay(double seconds);
    // Time passes: both readings move on.
    void advance(double seconds);
    void setStep(double s) { step_ = s; }

private:
    void wrap();
    double t_;
    double mono_;
    double step_;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Process pending UI events once (the DoEvents of the polling loops).
    virtual void DoEvents() = 0;
    // Nothing to do: wait up to `ms` for new input (a UI event or a frame). Must not change
    // what the user sees or the order of bus traffic; only saves the CPU.
    virtual void WaitForInput(int ms) = 0;
    // Nothing to do until a frame falls due in `ms` (fractions count), sooner than events are to
    // be taken again: block until then without taking any. Only saves the CPU.
    virtual void Sleep(double ms) = 0;
    // The program is closing (its main window has closed): every wait ends at once.
    bool programClosing() const { return closing_; }
    void setProgramClosing(bool closing) { closing_ = closing; }
    // While a UserInputHold lives, pumping leaves the user's clicks and keys queued (paint, timer
    // and other events still run); they are delivered, in order, when the outermost hold ends
    // (holdEnded), by the first pump without a hold, or at the latest as the next outermost hold
    // begins (holdBeginning).
    bool userInputHeld() const { return holds_ > 0; }

protected:
    // A hold has ended: the pump delivers the input held during it that may go now (all of it
    // when it was the outermost; inside one, only input for a box that is up).
    virtual void holdEnded() {}
    // An outermost hold is about to begin: the pump delivers what is still held first.
    virtual void holdBeginning() {}

private:
    friend class UserInputHold;
    bool closing_ = false;
    int holds_ = 0;
};

// Transfers that belong together (an access-code bracket, an address selection and its data
// access, a read-modify-write, a boot-loader step) are made while one of these lives: every wait
// inside them pumps without user input, so no click or key can start other bus work between two
// of them. Holds nest; the input waits until the outermost one ends, and is delivered then, before
// the next group begins: a procedure that repeats held groups hands the user's input over between
// any two of them. Inside the handler of a click or key, the input waits a little longer, for the
// handler's own steps after the group (a short handler's last lines, which show what its transfers
// did, come before what the user did next), but no longer than until the handler's next group
// begins: a procedure a click started makes the user wait for one group at most, as one the
// refresh runs does. A held click's own first group is its own: what was held behind the click
// follows at its next group, so what the user did takes effect in the order they did it. Long
// procedures that the user must be able to stop take no hold over their whole run (only over their
// own groups of transfers), so their stop buttons keep working; one that must not be interrupted
// holds over its whole run, and the input waits for its end.
class UserInputHold {
public:
    explicit UserInputHold(EventPump& pump) : pump_(pump)
    {
        if (pump_.holds_ == 0) pump_.holdBeginning();
        ++pump_.holds_;
        ++live_;
    }
    ~UserInputHold()
    {
        --live_;
        --pump_.holds_;
        pump_.holdEnded();
    }
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;
    // Holds living now, on any pump.
    static int live() { return live_; }

private:
    EventPump& pump_;
    static int live_;
};

// Processes Qt's pending events once. With holdInput the user's input waits: the keys, clicks,
// wheel turns and window closes that the window system hands over, and the window activations
// among them (a click on another window makes the window manager activate it), are kept in the
// order they came and delivered, before anything else, by the first pump that does not hold
// input. An activation must wait with the keys typed before it: a key goes to the window that has
// the focus when it is delivered, so an activation that overtook held keys would send them to the
// window clicked after typing them.
void PumpQtEvents(bool holdInput);

// Delivers the user's input held so far, in order, to the windows it was aimed at.
void DeliverHeldUserInput();
// Before a group of transfers begins: the input still held is delivered now, also inside the
// handler of a click or key (where the end of the previous group left it held), except before
// that handler's first group.
void DeliverHeldUserInputBeforeGroup();
// Before a modal box takes the screen: the held input is delivered now, unless a hold lives (the
// procedure that holds must not be interrupted, and the input waits for its end) or the box is
// opened by a held click being delivered (the keys typed after that click go to the box). Input
// held for a window that a box blocks is never delivered while the box is up (Qt would drop it).
void DeliverHeldUserInputBeforeBox();
// Whether the user's input waits to be delivered (held, or not yet taken from the window system).
bool UserInputWaiting();
// Whether the user's input is held at Qt's window-system queue. That needs Qt's private interface
// (src/winsys, installed at start: link/windowsystem_input.h) and is done only on the Qt the
// program was built with; on another Qt, or without it, the pumps use Qt's ExcludeUserInputEvents
// filter instead (window activations are then not held).
bool WindowSystemHoldInUse();

// Processes Qt events; waits by blocking in the event dispatcher.
class QTimer;

class QtEventPump : public EventPump {
public:
    QtEventPump();
    ~QtEventPump() override;
    void DoEvents() override;
    void WaitForInput(int ms) override;
    void Sleep(double ms) override;

protected:
    void holdEnded() override;
    void holdBeginning() override;

private:
    std::unique_ptr<QTimer> timer_; // bounds a wait; made once, a wait per exchange is common
};

// Processes Qt events (tests still use real widgets, and the user's input comes through Qt's
// window-system queue as in the program) and lets a wait advance the fake clock.
class FakeEventPump : public EventPump {
public:
    explicit FakeEventPump(FakeClock& clock) : clock_(clock) {}
    void DoEvents() override;
    void WaitForInput(int ms) override;
    void Sleep(double ms) override;
    long doEventsCount = 0;
    long waits = 0; // WaitForInput calls that waited
    long sleeps = 0;
    long groups = 0; // outermost holds begun
    // Called on every DoEvents: tests use it to act "while" a routine waits.
    std::function<void()> onDoEvents;

protected:
    void holdEnded() override;
    void holdBeginning() override;

private:
    FakeClock& clock_;
};

// Pumps events until done() is true (true), or timeoutMs has passed on the monotonic clock or the
// program is closing (false). done() is asked first, so a condition already met pumps nothing;
// between pumps the pump may rest up to pollMs waiting for input.
bool PumpUntil(EventPump& pump, Clock& clock, const std::function<bool()>& done, int timeoutMs, int pollMs = 1);
