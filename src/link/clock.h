#pragma once
// Time of day and the event pump, both injectable so tests run on a fake clock.
#include <cstdint>
#include <functional>

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since local midnight, with milliseconds as fraction (0 <= t < 86400).
    virtual double Timer() = 0;
    // Time stamp of frames: the same seconds since midnight.
    virtual double TimeStampSeconds() { return Timer(); }
    // Millisecond clock: Timer() * 1000 rounded to a whole number.
    int32_t Ms() { return static_cast<int32_t>(Timer() * 1000.0 + 0.5) % 86400000; }
};

// Wall clock of the local time zone.
class SystemClock : public Clock {
public:
    double Timer() override;
};

// A clock for tests: every reading advances it by `step` seconds, wrapping at midnight.
class FakeClock : public Clock {
public:
    explicit FakeClock(double start = 36000.0, double step = 0.0001) : t_(start), step_(step) {}
    double Timer() override;
    double peek() const { return t_; }
    void set(double t) { t_ = t; }
    void advance(double seconds);
    void setStep(double s) { step_ = s; }

private:
    double t_;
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
};

// Processes Qt events; waits by blocking in the event dispatcher.
class QtEventPump : public EventPump {
public:
    void DoEvents() override;
    void WaitForInput(int ms) override;
};

// Processes Qt events (tests still use real widgets) and lets a wait advance the fake clock.
class FakeEventPump : public EventPump {
public:
    explicit FakeEventPump(FakeClock& clock) : clock_(clock) {}
    void DoEvents() override;
    void WaitForInput(int ms) override;
    long doEventsCount = 0;
    // Called on every DoEvents: tests use it to act "while" a routine waits.
    std::function<void()> onDoEvents;

private:
    FakeClock& clock_;
};
