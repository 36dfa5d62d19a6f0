/*
 * Supplies the program's time and its waits, in a real form on the system's clocks and Qt's event
 * dispatcher and in a fake form whose waits only move a simulated clock. Event passes go through
 * one function, which hands them to the installed window-system object or, without one, to Qt's
 * dispatcher. Each pass carries whether user input is held, and the Deliver functions ask that
 * object to hand over held input when a group begins or ends or a box opens.
 */
#include "link/clock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

#include "link/windowsystem_input.h"

double SystemClock::Timer()
{
    // Local time of day with sub-millisecond resolution.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const double unixSeconds = duration<double>(now.time_since_epoch()).count();
    // Starts at -1 so that the first call looks the offset up; later calls within the same minute
    // reuse it.
    static qint64 lastMinute = -1;
    static int offset = 0;
    const qint64 minute = static_cast<qint64>(unixSeconds / 60);
    if (minute != lastMinute) { // the zone offset can only change on a minute boundary
        offset = QDateTime::currentDateTime().offsetFromUtc();
        lastMinute = minute;
    }
    // 23:00 UTC (82800 s) with an offset of 7200 s gives 90000, which wraps to 3600, or 01:00.
    // fmod keeps the sign of a negative sum, hence the correction below.
    double t = std::fmod(unixSeconds + offset, 86400.0);
    if (t < 0) t += 86400.0;
    return t;
}

double SystemClock::MonotonicSeconds()
{
    // Counted from the first reading in the program, so its values stay small.
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    return duration<double>(steady_clock::now() - origin).count();
}

double FakeClock::Timer()
{
    // The reading is taken before the step, so the caller sees the current time and the next
    // reading is later by step_; both kinds of reading move both times.
    double now = t_;
    advance(step_);
    return now;
}

double FakeClock::MonotonicSeconds()
{
    double now = mono_;
    advance(step_);
    return now;
}

void FakeClock::advance(double seconds)
{
    // A negative step sets back only the time of day; the monotonic time never decreases.
    if (seconds > 0) mono_ += seconds;
    t_ += seconds;
    wrap();
}

// Moves the time of day alone, like a user setting the clock, so intervals measured on the
// monotonic time are unaffected.
void FakeClock::stepTimeOfDay(double seconds)
{
    t_ += seconds;
    wrap();
}

void FakeClock::wrap()
{
    while (t_ >= 86400.0) t_ -= 86400.0;
    while (t_ < 0) t_ += 86400.0;
}

namespace {
WindowSystemInput* g_windowSystem = nullptr;

// One pass of Qt's event processing: through the window system's side where it is installed, else
// with Qt's own filter of user input.
void ProcessEvents(bool holdInput, QEventLoop::ProcessEventsFlags extra, QAbstractEventDispatcher* dispatcher)
{
    if (g_windowSystem) g_windowSystem->processEvents(holdInput, extra, dispatcher);
    else dispatcher->processEvents((holdInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents) | extra);
}
} // namespace

void InstallWindowSystemInput(WindowSystemInput* input) { g_windowSystem = input; }

void PumpQtEvents(bool holdInput)
{
    // Without a dispatcher, as before the Qt application exists, there is nothing to process.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        ProcessEvents(holdInput, QEventLoop::AllEvents, dispatcher);
}

int UserInputHold::live_ = 0;

void DeliverHeldUserInput()
{
    if (g_windowSystem) g_windowSystem->deliver(WindowSystemInput::When::GroupEnded);
}

void DeliverHeldUserInputBeforeGroup()
{
    if (g_windowSystem) g_windowSystem->deliver(WindowSystemInput::When::GroupBegins);
}

void DeliverHeldUserInputBeforeBox()
{
    // While a hold is live the input stays held even if a box opens, so a group is not interrupted
    // by it.
    if (UserInputHold::live() == 0 && g_windowSystem) g_windowSystem->deliver(WindowSystemInput::When::BoxOpens);
}

bool WindowSystemHoldInUse() { return g_windowSystem && g_windowSystem->holdsAtWindowSystemQueue(); }

bool UserInputWaiting() { return g_windowSystem && g_windowSystem->inputWaiting(); }

void QtEventPump::holdEnded() { DeliverHeldUserInput(); }

void QtEventPump::holdBeginning() { DeliverHeldUserInputBeforeGroup(); }

void QtEventPump::DoEvents()
{
    PumpQtEvents(userInputHeld());
}

QtEventPump::QtEventPump() = default;
QtEventPump::~QtEventPump() = default;

void QtEventPump::WaitForInput(int ms)
{
    if (ms <= 0) return;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // A single-shot timer bounds the wait; any other event (a click, a frame notifier) ends it sooner.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
    }
    timer_->start(ms);
    ProcessEvents(userInputHeld(), QEventLoop::WaitForMoreEvents, dispatcher);
    // Stopped so that, after an earlier wake-up, the leftover timeout does not cut a later wait
    // short.
    timer_->stop();
}

void QtEventPump::Sleep(double ms)
{
    // Blocks the thread without processing events, unlike WaitForInput.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

void FakeEventPump::DoEvents()
{
    ++doEventsCount;
    PumpQtEvents(userInputHeld());
    if (onDoEvents) onDoEvents();
}

void FakeEventPump::holdEnded() { DeliverHeldUserInput(); }

void FakeEventPump::holdBeginning()
{
    DeliverHeldUserInputBeforeGroup();
    ++groups;
}

void FakeEventPump::WaitForInput(int ms)
{
    if (ms <= 0) return;
    ++waits;
    // No real waiting and no event pass: 50 ms simply moves the simulated clock by 0.05 s.
    clock_.advance(ms / 1000.0);
}

void FakeEventPump::Sleep(double ms)
{
    ++sleeps;
    if (ms > 0) clock_.advance(ms / 1000.0);
}

bool PumpUntil(EventPump& pump, Clock& clock, const std::function<bool()>& done, int timeoutMs, int pollMs)
{
    const Stopwatch watch(clock);
    for (;;) {
        // The condition is tested before the closing flag and the timeout, so it is checked at
        // least once even with a timeout of 0, and once more after the last wait.
        if (done()) return true;
        if (pump.programClosing()) return false;
        const double elapsed = watch.elapsedMs();
        if (elapsed >= timeoutMs) return false;
        pump.DoEvents();
        const int rest = static_cast<int>(timeoutMs - elapsed);
        // The wait is cut to the time left: with a timeout of 120 and a poll of 50, the waits are
        // about 50, 50 and 20 ms. A pollMs of 0 or less pumps without resting.
        if (pollMs > 0 && rest > 0) pump.WaitForInput(rest < pollMs ? rest : pollMs);
    }
}
